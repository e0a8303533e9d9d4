// Chart2 following "z.txt" through the entry of its menu while the test
// writes the file as another program would. Real events on the offscreen
// platform; each wait is bounded and looks again and again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "core/column_table.h"
#include "tests/app/chart_events.h"
#include "tests/app/form_in_fresh_directory.h"
#include "tests/app/popup_windows.h"

namespace {

// Spins the event loop until done, for ms at most.
bool WaitFor(const std::function<bool()>& done, int ms = 1000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(2);
  }
  return true;
}

void Append(const std::string& bytes) { std::ofstream(TableFileName, std::ios::binary | std::ios::app) << bytes; }

std::string Rows(int from, int to) {
  std::string text;
  for (int r = from; r < to; ++r) text += std::to_string(r) + ' ' + std::to_string(r % 7) + " \r\n";
  return text;
}

class Form1FollowTest : public FormInFreshDirectory {
 protected:
  // The texts of chart's menu; key, when given, pressed in it.
  QStringList Menu(TChartWidget* chart, Qt::Key key = Qt::Key_unknown) {
    QStringList texts;
    const QPoint at = chart->mapTo(chart->window(), ToQRect(chart->Layout().plot).center());
    WhileOpen<QMenu>([&] { QTest::mouseClick(chart->window()->windowHandle(), Qt::RightButton, {}, at); },
                     [&](QMenu* menu) {
                       for (QAction* action : menu->actions()) {
                         if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
                       }
                       if (key != Qt::Key_unknown) {
                         QTest::keyClick(menu, key);
                       } else {
                         menu->close();
                       }
                     });
    return texts;
  }
  // Chart2 follows a table of rows 0 to 10.
  void Follow() {
    std::ofstream(TableFileName, std::ios::binary) << Rows(0, 10);
    ASSERT_TRUE(Menu(form_.Chart2, Qt::Key_O).contains(QStringLiteral("F&ollow z.txt")));
    ASSERT_TRUE(WaitFor([&] { return Points() == 10; }));
  }
  int Points() { return form_.Chart2->Chart().SeriesCount() == 1 ? form_.Chart2->Chart().Series(0).Count() : -1; }
};

TEST_F(Form1FollowTest, OnlyChart2sMenuHasTheEntryAndItIsOffAtTheStart) {
  EXPECT_FALSE(Menu(form_.Chart1).contains(QStringLiteral("F&ollow z.txt")));
  std::ofstream(TableFileName, std::ios::binary) << Rows(0, 10);
  Append("");
  QTest::qWait(50);
  EXPECT_EQ(form_.Chart2->Chart().Series(0).Count(), 0);  // the design-time series, untouched
  QAction* entry = nullptr;
  const QPoint at = form_.Chart2->mapTo(&form_, ToQRect(form_.Chart2->Layout().plot).center());
  WhileOpen<QMenu>([&] { QTest::mouseClick(form_.windowHandle(), Qt::RightButton, {}, at); },
                   [&](QMenu* menu) {
                     for (QAction* action : menu->actions()) {
                       if (action->text() == QStringLiteral("F&ollow z.txt")) entry = action;
                     }
                     EXPECT_TRUE(entry != nullptr && entry->isCheckable() && !entry->isChecked());
                     menu->close();
                   });
  EXPECT_NE(entry, nullptr);
}

TEST_F(Form1FollowTest, AppendedRowsShowWithinASecondAndAZoomStays) {
  Follow();
  const QImage before = form_.Chart2->grab().toImage();
  Append(Rows(10, 20));
  EXPECT_TRUE(WaitFor([&] { return Points() == 20; }));
  EXPECT_TRUE(WaitFor([&] { return form_.Chart2->grab().toImage() != before; }));
  // Every point shown: the x range grows with the rows.
  EXPECT_EQ(form_.Chart2->ShownXRange().max, 19);

  const ChartView zoomed{{2, 5}, {1, 3}};
  form_.Chart2->SetView(zoomed);
  Append(Rows(20, 25));
  EXPECT_TRUE(WaitFor([&] { return Points() == 25; }));
  ASSERT_TRUE(form_.Chart2->View().has_value());
  EXPECT_TRUE(SameView(*form_.Chart2->View(), zoomed));
  EXPECT_TRUE(form_.Chart2->History().CanGoBack());
  // A row split across two writes waits for its line end.
  Append("25 4");
  Append(" \r\n");
  EXPECT_TRUE(WaitFor([&] { return Points() == 26; }));
}

TEST_F(Form1FollowTest, ARenameOverTheFileAndALoadAreFollowed) {
  Follow();
  std::ofstream("z.new", std::ios::binary) << Rows(0, 3);
  std::filesystem::rename("z.new", TableFileName);
  EXPECT_TRUE(WaitFor([&] { return Points() == 3; }));
  Append(Rows(3, 5));
  EXPECT_TRUE(WaitFor([&] { return Points() == 5; }));
  QTest::mouseClick(form_.Button3, Qt::LeftButton);
  Append(Rows(5, 8));
  EXPECT_TRUE(WaitFor([&] { return Points() == 8; }));
}

// The old file, still open elsewhere, lives on under no name: the rows
// appended to the new one under the name still show.
TEST_F(Form1FollowTest, ARenameOverAFileStillOpenIsFollowed) {
  Follow();
  std::ifstream held(TableFileName, std::ios::binary);
  std::ofstream("z.new", std::ios::binary) << Rows(0, 3);
  std::filesystem::rename("z.new", TableFileName);
  EXPECT_TRUE(WaitFor([&] { return Points() == 3; }));
  QTest::qWait(20);  // the rename's notices all in, so the append below comes after them
  Append(Rows(3, 5));
  EXPECT_TRUE(WaitFor([&] { return Points() == 5; }));
}

TEST_F(Form1FollowTest, AFieldThatIsNoNumberIsReportedOnceAndTheFollowingEnds) {
  Follow();
  QStringList boxes;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box != nullptr && OnScreen(box)) {
      boxes << box->text();
      box->done(0);
    }
  });
  poll.start();
  Append(Rows(10, 12) + "12 x \r\n");
  EXPECT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
  EXPECT_EQ(Points(), 12);
  Append(Rows(13, 20));
  EXPECT_FALSE(WaitFor([&] { return Points() != 12 || boxes.size() > 1; }, 300));
  EXPECT_EQ(boxes, QStringList{QStringLiteral("'x' is not a valid floating point value.")});
  EXPECT_FALSE(Menu(form_.Chart2).isEmpty());
}

// The table put whole in the file's place, as a program that writes a new
// file and renames it over the old one does: the follower reads it again.
void Replace(const std::string& rows) {
  std::ofstream("z.new", std::ios::binary) << rows;
  std::filesystem::rename("z.new", TableFileName);
}

// The scale entries of chart's menu: whether each is checked and enabled.
struct ScaleEntry {
  bool checked = false, enabled = false;
  bool operator==(const ScaleEntry&) const = default;
  friend void PrintTo(const ScaleEntry& e, std::ostream* out) {
    *out << (e.checked ? "checked" : "unchecked") << (e.enabled ? "" : " greyed");
  }
};
std::vector<ScaleEntry> ScaleEntries(TChartWidget* chart) {
  std::vector<ScaleEntry> entries;
  const QPoint at = chart->mapTo(chart->window(), ToQRect(chart->Layout().plot).center());
  WhileOpen<QMenu>([&] { QTest::mouseClick(chart->window()->windowHandle(), Qt::RightButton, {}, at); },
                   [&](QMenu* menu) {
                     for (QAction* action : menu->actions()) {
                       if (action->text().startsWith(QStringLiteral("Logarithmic"))) {
                         entries.push_back({action->isChecked(), action->isEnabled()});
                       }
                     }
                     menu->close();
                   });
  return entries;
}

constexpr AxisScales kLogX{AxisScale::logarithmic, AxisScale::linear};
constexpr AxisScales kLogY{AxisScale::linear, AxisScale::logarithmic};

// A table read again with no y above 0 leaves the logarithmic y axis nothing
// to place: the axis is linear, as drawn, and its entry unchecked and greyed.
TEST_F(Form1FollowTest, ATableReadAgainWithNoPointAboveZeroMakesTheLogarithmicAxisLinear) {
  Follow();
  PressInMenuOf(form_.Chart2, Qt::Key_Y);
  ASSERT_TRUE(form_.Chart2->Scales() == kLogY);
  Replace("1 -1 \r\n2 0 \r\n3 -4 \r\n");
  ASSERT_TRUE(WaitFor([&] { return Points() == 3; }));
  EXPECT_TRUE(form_.Chart2->Scales() == AxisScales{});
  EXPECT_EQ(form_.Chart2->Layout().y.scale, AxisScale::linear);
  EXPECT_EQ(ScaleEntries(form_.Chart2), (std::vector<ScaleEntry>{{false, true}, {false, false}}));
}

// Linked charts share the x scale as the followed table changes: points of
// no x above 0 make both x axes linear, and a chart without points is linear
// until points it can place on the other's logarithmic x axis come.
TEST_F(Form1FollowTest, LinkedChartsShareTheXScaleAsTheFollowedTableChanges) {
  QTest::mouseClick(form_.Button1, Qt::LeftButton);
  PressInMenuOf(form_.Chart1, Qt::Key_X);
  ChooseOn(form_.Chart1, QStringLiteral("Link x axes"));
  ASSERT_TRUE(form_.Chart1->Scales() == kLogX);
  EXPECT_TRUE(form_.Chart2->Scales() == AxisScales{});  // no point yet, drawn linear
  EXPECT_EQ(ScaleEntries(form_.Chart2), (std::vector<ScaleEntry>{{false, false}, {false, false}}));

  Follow();
  EXPECT_TRUE(form_.Chart2->Scales() == kLogX);
  EXPECT_EQ(form_.Chart2->Layout().x.scale, AxisScale::logarithmic);

  Replace("-3 1 \r\n-1 2 \r\n");
  ASSERT_TRUE(WaitFor([&] { return Points() == 2; }));
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    EXPECT_TRUE(chart->Scales() == AxisScales{});
    EXPECT_EQ(chart->Layout().x.scale, AxisScale::linear);
    EXPECT_FALSE(chart->CanUseScales(kLogX));
  }
  // Chart1 follows Chart2, which shows every point, on the linear x axis.
  EXPECT_EQ(form_.Chart1->ShownXRange().min, -3);
  EXPECT_EQ(form_.Chart1->ShownXRange().max, -1);
}

}  // namespace
