/*
 * Drives the shown form with clicks and keys, then checks what reached the two charts, the table
 * "z.txt" and the error box. The first button fills Chart1, the second writes its curves to the
 * table, and the third reads the table into Chart2, so a test that loads must first save or write
 * the file itself. Revision numbers show whether a command touched a chart; layouts and grabbed
 * images show what was drawn. A failing load waits inside a modal box, so those clicks run under
 * WithMessageBox. The scaling test at the end builds its own forms without the fixture.
 */
#include "app/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "app/form_scaling.h"
#include "app/run_command.h"
#include "core/number_text.h"
#include "core/platform.h"
#include "core/series.h"
#include "tests/app/form_in_fresh_directory.h"
#include "tests/app/message_box.h"
#include "tests/app/pixels.h"

namespace {

QRgb Rgb(TColor color) { return qRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

// Blue text, whatever its antialiasing blends into its edges.
int CountBluish(const QImage& image, const QRect& area) {
  // Judges by tint instead of one exact colour: pure blue (0, 0, 255) counts, and so does blue
  // half blended into mid grey, about (96, 96, 223). White and grey fail because their red and
  // green are as high as their blue.
  int count = 0;
  // Clipping keeps pixel() inside the image when a box reaches past its edge. If nothing overlaps,
  // the rectangle is empty, the loops do not run and the count is 0.
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      count += qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110;
    }
  }
  return count;
}

// Adds short cuts to the table and the charts. They rely on SetUp of the base class having made
// dir_ the working directory and shown the form.
class Form1Test : public FormInFreshDirectory {
 protected:
  // The full path of the file that the commands reach by its relative name, since dir_ is the
  // working directory. The error message quotes this same path.
  QString TablePath() const { return dir_.filePath(QStringLiteral("z.txt")); }
  // Writes the bytes as given, with no line-end translation, so a test can mix line ends. The file
  // is closed when f goes out of scope, before the caller can click "load". A failed ASSERT here
  // leaves this helper but not the test that called it.
  void WriteTable(const QByteArray& bytes) {
    QFile f(TablePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The click is handled before this returns, so results can be checked on the next line. If the
  // command opens the error box, it does not return until that box is closed.
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  TChart& Chart1() { return form_.Chart1->Chart(); }
  TChart& Chart2() { return form_.Chart2->Chart(); }
};

TEST_F(Form1Test, IsLaidOutAsStored) {
  EXPECT_EQ(form_.windowTitle(), QStringLiteral("Form1"));
  // The frame geometry includes the title bar and borders, so position and size here are those of
  // the outer window, while the children below are placed relative to their own parent.
  EXPECT_EQ(form_.frameGeometry().topLeft(), QPoint(197, 106));
  EXPECT_EQ(form_.frameGeometry().size(), QSize(961, 472));
  EXPECT_EQ(form_.font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(form_.font().pixelSize(), 10);
  struct Case {
    QWidget* child;
    const char* name;
    QRect geometry;
    const char* text;
  } cases[] = {
      {form_.Button1, "Button1", {20, 13, 124, 40}, "create"},
      {form_.Button2, "Button2", {171, 13, 124, 40}, "save"},
      {form_.Button3, "Button3", {306, 13, 124, 40}, "load"},
      {form_.Chart1, "Chart1", {20, 65, 410, 293}, nullptr},
      {form_.Chart2, "Chart2", {452, 65, 410, 293}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.child->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.child->geometry(), c.geometry);
    // A null text marks a chart, which has no caption; the cast to QPushButton would yield null
    // for it.
    if (c.text != nullptr) {
      EXPECT_EQ(qobject_cast<QPushButton*>(c.child)->text(), QString::fromLatin1(c.text));
    }
  }
  // Creation order is the tab order.
  EXPECT_EQ(form_.Button1->nextInFocusChain(), form_.Button2);
  EXPECT_EQ(form_.Button2->nextInFocusChain(), form_.Button3);
}

TEST_F(Form1Test, StartsWithTheDesignTimeSeriesAndEmptyAxes) {
  // Both charts start alike except for the name of their single series, so one list of checks
  // serves both.
  struct Case {
    const char* name;
    TChartWidget* chart;
  } cases[] = {{"Series1", form_.Chart1}, {"LineSeries1", form_.Chart2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChart& chart = c.chart->Chart();
    EXPECT_FALSE(chart.View3D);
    EXPECT_EQ(chart.Title, "TChart");
    EXPECT_EQ(chart.BackWall.Brush.Color, clWhite);
    EXPECT_EQ(chart.BackWall.Brush.Style, bsClear);
    ASSERT_EQ(chart.SeriesCount(), 1);
    const TLineSeries& series = chart.Series(0);
    EXPECT_EQ(series.Name, c.name);
    EXPECT_EQ(series.Count(), 0);
    EXPECT_EQ(series.SeriesColor, clRed);
    EXPECT_FALSE(series.ShowInLegend);
    EXPECT_FALSE(series.Marks.Visible);
    EXPECT_EQ(series.Marks.ArrowLength, 8);
    EXPECT_FALSE(series.Dark3D);
    EXPECT_FALSE(series.Pointer.Visible);
    EXPECT_EQ(series.Pointer.Style, psRectangle);
    EXPECT_TRUE(series.Pointer.InflateMargins);
    EXPECT_EQ(series.XValues.Name, "X");
    EXPECT_EQ(series.XValues.Order(), loAscending);
    EXPECT_EQ(series.YValues.Name, "Y");
    EXPECT_EQ(series.YValues.Order(), loNone);

    const ChartLayout& layout = c.chart->Layout();
    EXPECT_TRUE(layout.labelledAxes);
    // With no points the range collapses to 0..0, yet the axes still count as labelled.
    EXPECT_EQ(layout.x.range.min, 0);
    EXPECT_EQ(layout.x.range.max, 0);
    EXPECT_EQ(layout.y.range.max, 0);
    EXPECT_FALSE(layout.legend);
    const QImage image = Grab(c.chart);
    EXPECT_EQ(CountPixels(image, image.rect(), qRgb(255, 255, 255)), 0);  // no legend, no back wall
    // The series is red but has no points, so no pure red pixel may appear.
    EXPECT_EQ(CountPixels(image, image.rect(), qRgb(255, 0, 0)), 0);
    EXPECT_GT(CountBluish(image, ToQRect(layout.titleBox)), 10);
  }
}

TEST_F(Form1Test, CreateSaveLoadThroughClicks) {
  // Revision() serves as a change mark: an equal number later means that the chart was not
  // modified in between, which a series count could not show.
  const std::uint64_t chart2Before = Chart2().Revision();
  Click(form_.Button1);
  ASSERT_EQ(Chart1().SeriesCount(), 3);
  Click(form_.Button2);
  EXPECT_EQ(Chart2().Revision(), chart2Before);  // "create" and "save" leave Chart2 alone

  QFile table(TablePath());
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QByteArray bytes = table.readAll();
  EXPECT_EQ(bytes.size(), 3139);
  EXPECT_EQ(bytes.count("\r\n"), 101);
  // A row is x followed by one value for each curve: here x = 0 with 33.3333333333333, 80 and 0.
  // The 101 line ends match the 101 points of the longest curve loaded below.
  EXPECT_TRUE(bytes.startsWith("0 33.3333333333333 80 0 \r\n"));

  const std::uint64_t chart1Before = Chart1().Revision();
  Click(form_.Button3);
  EXPECT_EQ(Chart1().Revision(), chart1Before);  // "load" leaves Chart1 alone
  ASSERT_EQ(Chart2().SeriesCount(), 3);
  EXPECT_EQ(Chart2().Series(0).Count(), 36);
  EXPECT_EQ(Chart2().Series(1).Count(), 71);
  EXPECT_EQ(Chart2().Series(2).Count(), 101);

  const ChartLayout& layout = form_.Chart2->Layout();
  EXPECT_EQ(layout.x.range.min, 0);
  EXPECT_EQ(layout.x.range.max, 100);
  EXPECT_EQ(layout.legendRows.size(), 3u);

  const QImage image = Grab(form_.Chart2);
  const QRect plot = ToQRect(layout.plot);
  const QRect legend = ToQRect(layout.legendBox);
  for (const TColor color : {clRed, clGreen, clYellow}) {
    SCOPED_TRACE(color);
    // The thresholds are floors, not exact counts, as antialiasing and line joins vary. A curve
    // crosses the plot and leaves many pixels, while its mark in the legend is small.
    EXPECT_GT(CountPixels(image, plot, Rgb(color)), 100);
    // Each legend row shows its colour; the box around them is white.
    EXPECT_GT(CountPixels(image, legend, Rgb(color)), 5);
  }
  // More than half of the legend box must be background, with text and colour marks taking the
  // rest.
  EXPECT_GT(CountPixels(image, legend, qRgb(255, 255, 255)), legend.width() * legend.height() / 2);
}

TEST_F(Form1Test, LoadWithoutATableShowsCannotOpenFileAndLeavesChart2Empty) {
  const auto box = WithMessageBox([&] { Click(form_.Button3); });
  ASSERT_TRUE(box.has_value());
  const QString message = QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(TablePath());
  EXPECT_EQ(box->text, ErrorBoxDisplayText(message.toStdString()));  // itself, unless the path is very long
  EXPECT_EQ(box->title, QStringLiteral("app_widget_tests"));
  EXPECT_EQ(box->icon, QMessageBox::Critical);
  EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box->modality, Qt::ApplicationModal);  // every other window is blocked
  // Chart2 started with its one design-time series, so 0 shows that "load" removes the old series
  // before it fails on the file. Chart1 keeps its own.
  EXPECT_EQ(Chart2().SeriesCount(), 0);
  EXPECT_EQ(Chart1().SeriesCount(), 1);
  // No override cursor may be left set after the command has failed.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // The window goes on: "create" still works.
  Click(form_.Button1);
  EXPECT_EQ(Chart1().SeriesCount(), 3);
  EXPECT_EQ(Chart2().SeriesCount(), 0);
}

TEST_F(Form1Test, EachFailureReachesTheBoxWithItsPeriodRule) {
  // The cases run in order on the same form, so each starts from what the one before left in the
  // table and in Chart2. One expected text ends without a period and the other with one; both are
  // compared whole.
  struct Case {
    const char* name;
    std::function<void(const QString&)> prepare;
    QPushButton* button;
    QString text;
    int chart2Series;
  } cases[] = {
      {"an empty table", [](const QString& path) { QFile f(path); f.open(QIODevice::WriteOnly); },
       form_.Button3, QStringLiteral("List index out of bounds (0)"), 0},
      {"a field that is no number",
       [](const QString& path) {
         // WriteOnly truncates, so this replaces the empty table of the case before. The row "1 2"
         // gives the series its one point; the next row stops at "x4" and adds none, hence one
         // series with one point at the end.
         QFile f(path);
         f.open(QIODevice::WriteOnly);
         f.write("1 2 \r\n3 x4 \r\n");
       },
       form_.Button3, QStringLiteral("'x4' is not a valid floating point value."), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(TablePath());
    const auto box = WithMessageBox([&] { Click(c.button); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(Chart2().SeriesCount(), c.chart2Series);
  }
  // What the failing "load" had read before the bad field stays.
  ASSERT_EQ(Chart2().SeriesCount(), 1);
  EXPECT_EQ(Chart2().Series(0).Count(), 1);
}

TEST_F(Form1Test, AGiganticBadFieldGivesABoxOfBoundedText) {
  {
    // The inner scope closes the file, and so flushes it, before "load" reads it.
    QFile f(TablePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0 ");
    f.write(QByteArray(50'000'000, '7') + "x");
    f.write(" \r\n");
  }
  const auto box = WithMessageBox([&] { Click(form_.Button3); });
  ASSERT_TRUE(box.has_value());
  // The field has 50,000,001 characters, but the box quotes just its beginning and its end, so the
  // text stays under 200.
  EXPECT_LT(box->text.size(), 200);
  EXPECT_TRUE(box->text.startsWith(QStringLiteral("'7777")));
  EXPECT_TRUE(box->text.endsWith(QStringLiteral("77x' is not a valid floating point value.")));
  ASSERT_EQ(Chart2().SeriesCount(), 1);
  // The bad field is in the first row: the series has been created by then, but no point was added
  // to it.
  EXPECT_EQ(Chart2().Series(0).Count(), 0);
}

TEST_F(Form1Test, AOneColumnTableListsItsYValuesInTheLegend) {
  // The rows are out of order in x and mix two kinds of line end. The series sorts by ascending x,
  // so x = 1, 2, 3 lists 1234.25, 7.5 and -2, the first with its thousands separator. With one
  // series the legend has a row per point, not per series.
  WriteTable("2 7.5 \r\n1 1234.25 \n3 -2 \r\n");
  Click(form_.Button3);
  ASSERT_EQ(Chart2().SeriesCount(), 1);
  std::vector<std::string> rows;
  for (const LegendRow& row : form_.Chart2->Layout().legendRows) rows.push_back(row.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"1,234.25 ", "7.5 ", "-2 "}));
  const QImage image = Grab(form_.Chart2);
  const QRect plot = ToQRect(form_.Chart2->Layout().plot);
  EXPECT_GT(CountPixels(image, plot, qRgb(255, 0, 0)), 100);  // the first column is red
}

// A table of values up to the largest doubles, loaded by a click: Chart2
// draws its plot on a third of its width at least, its axes with labels in
// the number text beside it, and the curve.
TEST_F(Form1Test, ATableOfHugeValuesDrawsItsAxesAndCurve) {
  // The span between the extremes, about 3.6E308, is beyond the largest double, so a plain max -
  // min would overflow to infinity.
  WriteTable("0 1.7976931348623E308 \r\n1 -1.7976931348623E308 \r\n2 1E308 \r\n3 -5E307 \r\n");
  Click(form_.Button3);
  const ChartLayout& layout = form_.Chart2->Layout();
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_GE(layout.plot.Width(), 410 / 3);
  ASSERT_GE(layout.y.labels.size(), 2u);
  EXPECT_TRUE(layout.y.numberText);
  for (const AxisLabel& label : layout.y.labels) EXPECT_GE(label.box.left, 0) << label.text;
  const QImage image = Grab(form_.Chart2);
  const QRect plot = ToQRect(layout.plot);
  EXPECT_GT(CountPixels(image, plot, qRgb(255, 0, 0)), 300);
  // The left axis and the text of its labels, left of the plot.
  EXPECT_GT(CountPixels(image, QRect(0, plot.top(), plot.left() + 1, plot.height()), qRgb(0, 0, 0)), 200);
}

// A table of x from 100000000 to 100000000.000002, loaded by a click and
// measured in the window's font: no two neighbouring labels of Chart2 read
// alike, and each lies inside the chart.
TEST_F(Form1Test, ANarrowXRangeAtAHundredMillionReadsApartInsideTheChart) {
  // Doubles near 100000000 lie about 1.5E-8 apart, so this span of 0.000002 holds some 134 of
  // them. Labels need many decimals to differ, which makes them wide enough to threaten the
  // chart's edge.
  WriteTable("100000000 1 \r\n100000000.000002 2 \r\n");
  Click(form_.Button3);
  const ChartLayout& layout = form_.Chart2->Layout();
  for (const AxisLayout* axis : {&layout.x, &layout.y}) {
    ASSERT_GE(axis->labels.size(), 2u);
    EXPECT_FALSE(NeighboursReadTheSame(axis->labels)) << axis->labels[0].text;
    for (const AxisLabel& label : axis->labels) {
      EXPECT_TRUE(label.box.left >= 0 && label.box.top >= 0 && label.box.right < layout.width &&
                  label.box.bottom < layout.height)
          << label.text << " at " << label.box.left << ".." << label.box.right;
    }
  }
}

TEST_F(Form1Test, RepeatedCommandsKeepTheChartsApart) {
  Click(form_.Button1);
  Click(form_.Button2);
  Click(form_.Button3);
  // Taken after a full round, so that both charts already hold curves when the commands are
  // repeated.
  const std::uint64_t chart2 = Chart2().Revision();
  Click(form_.Button1);
  Click(form_.Button2);
  EXPECT_EQ(Chart2().Revision(), chart2);
  const std::uint64_t chart1 = Chart1().Revision();
  Click(form_.Button3);
  Click(form_.Button3);
  EXPECT_EQ(Chart1().Revision(), chart1);
  EXPECT_EQ(Chart1().SeriesCount(), 3);
  // Loading twice still gives three series: "load" replaces the curves and does not append to
  // them.
  EXPECT_EQ(Chart2().SeriesCount(), 3);
}

TEST_F(Form1Test, ACommaLocaleWritesCommas) {
  // Must come after SetUp, which sets '.', and before the clicks that write and read numbers. The
  // SetUp of the next fixture test puts '.' back.
  SetDecimalSeparator(',');
  Click(form_.Button1);
  Click(form_.Button2);
  QFile table(TablePath());
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  EXPECT_TRUE(table.readAll().startsWith("0 33,3333333333333 80 0 \r\n1 27 72,2 0,069809625749134 \r\n"));
  Click(form_.Button3);
  ASSERT_EQ(Chart2().SeriesCount(), 3);
  // The table holds 15 significant digits, so what comes back is this literal and not the nearest
  // double to 100/3.
  EXPECT_EQ(Chart2().Series(0).YValues[0], 33.3333333333333);
}

// The window reads the separator as the core does, by the core's one rule.
TEST_F(Form1Test, ALocaleChangeReadsTheSeparatorAgain) {
  // A marker that shows whether the event really caused a new reading; without it, an unchanged
  // '.' could pass unnoticed.
  SetDecimalSeparator('x');
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(&form_, &change);
  EXPECT_NE(DecimalSeparator(), 'x');
  EXPECT_EQ(DecimalSeparator(), UserDecimalSeparator());
}

TEST_F(Form1Test, ResizingMovesNothingAndShowsScrollBarsWhenTooSmall) {
  auto* scroller = form_.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
  // Chart2 reaches to x = 452 + 410 = 862 and y = 65 + 293 = 358, so 400 x 200 is too small both
  // ways and 1400 x 900 has room to spare.
  form_.resize(400, 200);
  QApplication::processEvents();
  EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
  EXPECT_EQ(form_.Button2->geometry(), QRect(171, 13, 124, 40));
  form_.resize(1400, 900);
  QApplication::processEvents();
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_EQ(form_.Chart2->geometry(), QRect(452, 65, 410, 293));
}

TEST_F(Form1Test, ReturnAndKeypadEnterPressTheFocusedButtonAsSpaceDoes) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"Space", Qt::Key_Space, Qt::NoModifier},
      {"Return", Qt::Key_Return, Qt::NoModifier},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
  };
  QWindow* window = form_.windowHandle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Button1->setFocus();
    // From the second case on there are already three series, so a changed revision is what proves
    // that this key pressed the button.
    const std::uint64_t before = Chart1().Revision();
    // Through the window, as the window system delivers a key.
    QTest::keyClick(window, c.key, c.modifiers);
    EXPECT_NE(Chart1().Revision(), before);
    EXPECT_EQ(Chart1().SeriesCount(), 3);
  }
  // Other keys press nothing.
  const std::uint64_t before = Chart1().Revision();
  // Button1 still has the focus here, so a key that wrongly pressed it would change the revision
  // of Chart1.
  QTest::keyClick(window, Qt::Key_A);
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(Chart1().Revision(), before);

  // The tab order is the creation order, and Return presses where Tab went.
  form_.Button1->setFocus();
  QTest::keyClick(window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form_.Button2);
  QTest::keyClick(window, Qt::Key_Return);
  // The table appears now because Return ran "save" on the curves created above; the keypad Enter
  // below then loads it.
  EXPECT_TRUE(QFile::exists(TablePath()));
  QTest::keyClick(window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form_.Button3);
  QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Chart2().SeriesCount(), 3);
}

TEST_F(Form1Test, TheWindowBehindTheErrorBoxTakesNoInputWhileItIsOpen) {
  QWindow* window = form_.windowHandle();
  // The click goes to the window, so the button's centre is needed in the form's coordinates.
  const QPoint create = form_.Button1->mapTo(&form_, form_.Button1->rect().center());
  // -1 is no possible count, so the check below also fails if the callback never ran.
  int seriesWhileOpen = -1;
  const auto box = WithMessageBox([&] { Click(form_.Button3); }, CloseBox::okButton, [&](QMessageBox*) {
    // A click and a key from the window system on "create".
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, create);
    // Sent to the window and not to the button, so that it meets the modal blocking as real input
    // would; an event handed straight to the widget could bypass that.
    QTest::keyClick(window, Qt::Key_Return);
    seriesWhileOpen = Chart1().SeriesCount();
  });
  ASSERT_TRUE(box.has_value());
  // Still the one design-time series; had the click or the key reached "create", there would be
  // three.
  EXPECT_EQ(seriesWhileOpen, 1);
  // Once it is closed, the same click reaches the button.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, create);
  EXPECT_EQ(Chart1().SeriesCount(), 3);
}

TEST_F(Form1Test, ClosingAsksNothing) {
  EXPECT_TRUE(form_.close());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Nothing was saved in this test, so closing must not write a table of its own accord.
  EXPECT_FALSE(QFile::exists(TablePath()));
}

TEST(Form1Scaling, OtherResolutionsScaleTheFontAndTheChildrenButNotTheWindow) {
  for (const int ppi : {120, 192}) {
    SCOPED_TRACE(ppi);
    // The resolution is passed in, so the result does not depend on the screen. The form is never
    // shown, so size() below is read before any window frame comes into play.
    TForm1 form(ppi, nullptr);
    EXPECT_EQ(form.font().pixelSize(), ScaledFontPixels(ppi));
    // The children scale by the ratio of two text heights, the one at this resolution to the one
    // at the design resolution, and not directly by ppi.
    const ChildBounds chart =
        ScaledChild({452, 65, 410, 293}, StandInTextHeight(ppi), StandInTextHeight(kDesignPixelsPerInch));
    EXPECT_EQ(form.Chart2->geometry(), QRect(chart.left, chart.top, chart.width, chart.height));
    // Guards against a scaling that does nothing, which the comparison with ScaledChild alone
    // would not notice.
    EXPECT_GT(form.Chart2->width(), 410);
    EXPECT_EQ(form.size(), QSize(961, 472));
  }
}

}  // namespace
