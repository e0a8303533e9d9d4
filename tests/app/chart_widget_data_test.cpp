// The data of a chart's view through its menu: "Copy data" and "Save data
// as…" chosen by their keys, with real events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/chart_widget.h"
#include "core/number_text.h"
#include "core/table_file.h"
#include "tests/app/chart_events.h"

namespace {

using ChartDataTest = ChartInteractionTest;
using Points = std::vector<std::pair<double, double>>;

// The points of series with x in x, as the number text gives them back.
Points ShownPoints(const TLineSeries& series, AxisRange x, char separator) {
  const auto text = [&](double v) { return TextToNumber(NumberToText(v, separator), separator); };
  Points points;
  for (int i = 0; i < series.Count(); ++i) {
    const double px = series.XValues.Value(i);
    if (px >= x.min && px <= x.max) points.emplace_back(text(px), text(series.YValues.Value(i)));
  }
  return points;
}

Points AllPoints(const TLineSeries& series) {
  Points points;
  for (int i = 0; i < series.Count(); ++i) points.emplace_back(series.XValues.Value(i), series.YValues.Value(i));
  return points;
}

// Copy data (key D) of a zoom with the middle curve hidden: a header of the
// two shown curves, a row per x of the view in x order with the locale's
// decimal symbol, under the busy cursor while the clipboard takes it.
TEST_F(ChartDataTest, CopyDataPutsTheViewsPointsOnTheClipboardAsTabSeparatedText) {
  SetDecimalSeparator(',');
  widget_.SetView(ChartView{{-12, 3}, {0, 40}});
  widget_.SetSeriesHidden(1, true);
  std::optional<Qt::CursorShape> busy;
  const auto watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
    if (QApplication::overrideCursor() != nullptr) busy = QApplication::overrideCursor()->shape();
  });
  PressInMenuOf(&widget_, Qt::Key_D);
  QObject::disconnect(watch);
  EXPECT_EQ(busy, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  const QStringList rows = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  // i²/3 from -10 to 3, the sine from 0 to 3: rows for x -10 … 3, and the
  // empty piece after the last row's end.
  ASSERT_EQ(rows.size(), 1 + 14 + 1);
  EXPECT_EQ(rows[0], QStringLiteral("x\tSeries 0\tSeries 2"));
  EXPECT_EQ(rows[1], QStringLiteral("-10\t33,3333333333333\t"));
  EXPECT_EQ(rows[11], QStringLiteral("0\t0\t0"));
  const std::string sine = NumberToText(widget_.Chart().Series(2).YValues.Value(1), ',');  // 4·sin 1°
  EXPECT_EQ(rows[12], QStringLiteral("1\t0,333333333333333\t") + QString::fromStdString(sine));
  EXPECT_EQ(rows[15], QString());
  SetDecimalSeparator('.');
}

// Save data as (key A) writes the view's points as a column table that
// "load" gives back; in a view without points neither entry can be chosen.
TEST_F(ChartDataTest, SaveDataWritesATableThatLoadsBackAndBothEntriesAreGreyedWithoutPoints) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("view.txt"));
  const AxisRange x{-15.5, 40};
  widget_.SetView(ChartView{x, {0, 300}});
  PressInMenuOf(&widget_, Qt::Key_A, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    EnterFileName(dialog, path);
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  TChart loaded;
  LoadTable(loaded, QFile::encodeName(path).toStdString());
  ASSERT_EQ(loaded.SeriesCount(), 3);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(AllPoints(loaded.Series(s)), ShownPoints(widget_.Chart().Series(s), x, '.')) << s;
  }

  // Between two x of every curve: nothing to copy or save.
  widget_.SetView(ChartView{{0.25, 0.75}, {0, 1}});
  std::vector<std::pair<QString, bool>> entries;
  WhileOpen<QMenu>([&] { QTest::mouseClick(widget_.windowHandle(), Qt::RightButton, {}, Plot().center()); },
                   [&](QMenu* menu) {
                     for (QAction* action : menu->actions()) entries.emplace_back(action->text(), action->isEnabled());
                     menu->close();
                   });
  const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("Copy &data"), false},
                                                       {QStringLiteral("Save d&ata as\u2026"), false}};
  std::vector<std::pair<QString, bool>> data;
  for (const auto& entry : entries) {
    if (entry.first.contains(QStringLiteral("ata"))) data.push_back(entry);
  }
  EXPECT_EQ(data, expected);
}

}  // namespace
