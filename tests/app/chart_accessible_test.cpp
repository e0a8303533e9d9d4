/*
 * Drives the form's two charts through button presses, keys, menu choices and direct view calls,
 * and checks what a screen reader is given: roles, names, descriptions, child rows and events. The
 * fixture puts a listener in place around each test; it appends to the fixture's list through a
 * global pointer, and the tests count entries by type and target. The list grows through the whole
 * test, so expected counts either add up from its start or are compared with a count taken just
 * before the step. The charts' states carry over from step to step too, so the order of steps
 * within a test matters.
 */
#include "app/chart_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "core/number_text.h"
#include "tests/app/chart_events.h"
#include "tests/app/form_in_fresh_directory.h"

namespace {

// The events the charts send to a screen reader's bridge.
struct Told {
  QAccessible::Event type;
  // Compared by address in Count, so an event matches only the very interface object that a query
  // for the widget or row returns.
  QAccessibleInterface* target;
};
// Record gets nothing but the event, so it finds the running test's list through this pointer. It
// is null outside a test, and events are then dropped.
std::vector<Told>* told = nullptr;

// Copies the type and target out at once and does not keep the event itself.
void Record(QAccessibleEvent* event) {
  if (told != nullptr) told->push_back({event->type(), event->accessibleInterface()});
}

class ChartAccessibleTest : public FormInFreshDirectory {
 protected:
  // The base sets up first, with no listener yet, so events sent while it does so are not in the
  // counts.
  void SetUp() override {
    FormInFreshDirectory::SetUp();
    told = &events_;
    ListenToChartAccessibility(Record);
  }
  // The reverse of SetUp: listening stops before the base takes its part down, so nothing sent
  // during that is appended to events_.
  void TearDown() override {
    ListenToChartAccessibility(nullptr);
    told = nullptr;
    FormInFreshDirectory::TearDown();
  }

  static QAccessibleInterface* Of(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
  static QString Description(QWidget* chart) { return Of(chart)->text(QAccessible::Description); }
  // Adds 1 for each entry where both type and target match, over everything recorded since the
  // test began.
  int Count(QAccessible::Event type, QAccessibleInterface* target) const {
    int n = 0;
    for (const Told& t : events_) n += t.type == type && t.target == target;
    return n;
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // table written as "z.txt", then "load" pressed.
  void Load(const char* table) {
    QFile file(dir_.filePath(QStringLiteral("z.txt")));
    // A failed ASSERT returns from this helper alone, not from the test; callers therefore check
    // HasFatalFailure() after Load.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    // Closed before the click, so that the whole table is on disk when the button's handler reads
    // it.
    file.close();
    Click(form_.Button3);
  }

  std::vector<Told> events_;
};

TEST_F(ChartAccessibleTest, EachChartIsAChartNamedWhereItStands) {
  for (TChartWidget* chart : {form_.Chart1, form_.Chart2}) {
    QAccessibleInterface* accessible = Of(chart);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Chart);
    // No curves have been created yet, so there are no legend rows to be children.
    EXPECT_EQ(accessible->childCount(), 0);
    // It is found among the window's children, as a screen reader walks down.
    bool found = false;
    QAccessibleInterface* parent = accessible->parent();
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < parent->childCount(); ++i) found = found || parent->child(i) == accessible;
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(Of(form_.Chart1)->text(QAccessible::Name), QStringLiteral("Left chart"));
  EXPECT_EQ(Of(form_.Chart2)->text(QAccessible::Name), QStringLiteral("Right chart"));
  // A chart without a name of its own is called by its object's.
  TChartWidget bare;
  bare.setObjectName(QStringLiteral("Chart3"));
  EXPECT_EQ(Of(&bare)->role(), QAccessible::Chart);
  EXPECT_EQ(Of(&bare)->text(QAccessible::Name), QStringLiteral("Chart3"));
}

TEST_F(ChartAccessibleTest, TheDescriptionFollowsCreateLoadAndTheView) {
  EXPECT_EQ(Description(form_.Chart1), QStringLiteral("TChart. No curves. Bottom axis 0 to 0, left axis 0 to 0."));

  Click(form_.Button1);
  EXPECT_EQ(Description(form_.Chart1),
            QStringLiteral("TChart. 3 curves, 208 points. Bottom axis -20 to 100, left axis 0 to 500."));
  // Three curves came with one press, yet the description is told as changed once, and on the left
  // chart alone.
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart1)), 1);
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart2)), 0);

  Click(form_.Button2);
  Click(form_.Button3);
  // Only the start is compared: the bottom axis begins at 0 here, where the left chart's began at
  // -20, and the left axis's range is left open.
  EXPECT_TRUE(Description(form_.Chart2).startsWith(QStringLiteral("TChart. 3 curves, 208 points. Bottom axis 0 to 100,")))
      << Description(form_.Chart2).toStdString();
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart2)), 1);

  // A view, in the number text of the decimal separator in use.
  SetDecimalSeparator(',');
  form_.Chart1->SetView(ChartView{{-10.5, 20.25}, {1.5, 2}});
  EXPECT_EQ(Description(form_.Chart1),
            QStringLiteral("TChart. 3 curves, 208 points. Zoomed in: bottom axis -10,5 to 20,25, left axis 1,5 to 2; "
                           "all points: bottom axis -20 to 100, left axis 0 to 500."));
  // One event from creating the curves and one from the view; the change of separator adds none.
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart1)), 2);
  // Put back before the next description is read, which would otherwise be formatted with the
  // comma still.
  SetDecimalSeparator('.');

  // A key on the focused chart: all points again.
  form_.Chart1->setFocus();
  // The key goes to the window, which passes it to the widget with focus; without setFocus above
  // it need not reach this chart.
  QTest::keyClick(form_.windowHandle(), Qt::Key_Home);
  EXPECT_EQ(Description(form_.Chart1),
            QStringLiteral("TChart. 3 curves, 208 points. Bottom axis -20 to 100, left axis 0 to 500."));
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart1)), 3);
}

TEST_F(ChartAccessibleTest, TheLegendsRowsAreAnnouncedWhenTheyComeOnly) {
  QAccessibleInterface* chart1 = Of(form_.Chart1);
  Click(form_.Button1);
  EXPECT_EQ(chart1->childCount(), 3);
  EXPECT_EQ(Count(QAccessible::ObjectReorder, chart1), 1);
  EXPECT_EQ(Count(QAccessible::ObjectReorder, Of(form_.Chart2)), 0);
  // The same three rows once more: nothing new to tell.
  Click(form_.Button1);
  EXPECT_EQ(Count(QAccessible::ObjectReorder, chart1), 1);
}

// A logarithmic axis says so before its range, which is that of the points
// it places; each change of scale is told.
TEST_F(ChartAccessibleTest, ALogarithmicAxisIsSaidToBeOneWhenItsScaleChanges) {
  // Every x is above 0, so a logarithmic bottom axis places all three points; the y of 0 has no
  // place on a logarithmic left axis.
  Load("1 0 \r\n10 2 \r\n1000000 500 \r\n");
  ASSERT_FALSE(HasFatalFailure());
  TChartWidget* const chart = form_.Chart2;
  // Must outlive the cases below, the last of which points into its text.
  const std::string linear = "TChart. 1 curve, 3 points. Bottom axis 1 to 1000000, left axis 0 to 500.";
  ASSERT_EQ(Description(chart).toStdString(), linear);
  struct Case {
    const char* name;
    Qt::Key key;  // pressed in the chart's menu
    const char* description;
  };
  // The order matters, as each key toggles one axis and the state carries on: X, Y, X, Y gives x,
  // then both, then y, then neither. With y logarithmic the point (1, 0) drops out, so the ranges
  // start at the next point, (10, 2), though the text still counts 3 points.
  const Case cases[] = {
      {"x", Qt::Key_X, "TChart. 1 curve, 3 points. Bottom axis logarithmic, 1 to 1000000, left axis 0 to 500."},
      {"x and y, the point at y 0 left out",
       Qt::Key_Y,
       "TChart. 1 curve, 3 points. Bottom axis logarithmic, 10 to 1000000, left axis logarithmic, 2 to 500."},
      {"y, the point at y 0 still left out",
       Qt::Key_X,
       "TChart. 1 curve, 3 points. Bottom axis 10 to 1000000, left axis logarithmic, 2 to 500."},
      {"neither", Qt::Key_Y, linear.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = Count(QAccessible::DescriptionChanged, Of(chart));
    PressInMenuOf(chart, c.key);
    EXPECT_EQ(Description(chart).toStdString(), c.description);
    EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(chart)), before + 1);
  }
  // A view says it of the ranges shown and of all points alike.
  PressInMenuOf(chart, Qt::Key_X);
  // The loop ended with both axes linear, so the X pressed just above makes the bottom one
  // logarithmic again.
  chart->SetView(ChartView{{100, 10000}, {0, 500}});
  EXPECT_EQ(Description(chart).toStdString(),
            "TChart. 1 curve, 3 points. Zoomed in: bottom axis logarithmic, 100 to 10000, left axis 0 to 500; "
            "all points: bottom axis logarithmic, 1 to 1000000, left axis 0 to 500.");
}

TEST_F(ChartAccessibleTest, ALinkedChartThatFollowsAZoomSaysSo) {
  Click(form_.Button1);
  Click(form_.Button2);
  Click(form_.Button3);
  emit form_.Chart1->LinkToggled(true);
  // Taken after linking, so that an event sent by the linking itself would not be counted as the
  // zoom's.
  const int before = Count(QAccessible::DescriptionChanged, Of(form_.Chart2));
  form_.Chart1->SetView(ChartView{{10, 20}, {0, 500}});
  // The x range is the left chart's exactly; the left axis's range is not checked, so the text is
  // matched only up to there.
  EXPECT_TRUE(Description(form_.Chart2).contains(QStringLiteral("Zoomed in: bottom axis 10 to 20, left axis ")))
      << Description(form_.Chart2).toStdString();
  EXPECT_EQ(Count(QAccessible::DescriptionChanged, Of(form_.Chart2)), before + 1);
}

TEST_F(ChartAccessibleTest, TheRowsOfSeveralSeriesHideAndShowTheirCurves) {
  Click(form_.Button1);
  QAccessibleInterface* chart = Of(form_.Chart1);
  ASSERT_EQ(chart->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* row = chart->child(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Series %1").arg(i));
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->parent(), chart);
    // Going down to a child and asking for its index must agree, as must the way back up through
    // parent().
    EXPECT_EQ(chart->indexOfChild(row), i);
    EXPECT_TRUE(row->state().checkable);
    EXPECT_TRUE(row->state().checked);
    // The row lies where it is drawn.
    EXPECT_EQ(chart->childAt(row->rect().center().x(), row->rect().center().y()), row);
  }
  QAccessibleInterface* row = chart->child(1);
  QAccessibleActionInterface* action = row->actionInterface();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});

  action->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(form_.Chart1->SeriesHidden(1));
  EXPECT_FALSE(row->state().checked);
  EXPECT_EQ(Count(QAccessible::StateChanged, row), 1);
  // Only the toggled row is told of; its neighbour has no event.
  EXPECT_EQ(Count(QAccessible::StateChanged, chart->child(0)), 0);
  // The 71 points of the second curve are not shown.
  EXPECT_EQ(chart->text(QAccessible::Description),
            QStringLiteral("TChart. 2 of 3 curves shown, 137 points. Bottom axis -20 to 100, left axis 0 to 500."));

  action->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(form_.Chart1->SeriesHidden(1));
  EXPECT_TRUE(row->state().checked);
  // One event for hiding and one for showing again.
  EXPECT_EQ(Count(QAccessible::StateChanged, row), 2);
}

TEST_F(ChartAccessibleTest, TheRowsOfOneSeriesNameItsPointsAndDoNothing) {
  // The x values stand in the order 2, 1, 3, and the line ends are mixed.
  Load("2 7.5 \r\n1 1234.25 \n3 -2 \r\n");
  ASSERT_FALSE(HasFatalFailure());
  QAccessibleInterface* chart = Of(form_.Chart2);
  EXPECT_EQ(chart->text(QAccessible::Description),
            QStringLiteral("TChart. 1 curve, 3 points. Bottom axis 1 to 3, left axis -2 to 1234.25."));
  ASSERT_EQ(chart->childCount(), 3);
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    names << chart->child(i)->text(QAccessible::Name);
    EXPECT_EQ(chart->child(i)->actionInterface(), nullptr);
    EXPECT_FALSE(chart->child(i)->state().checkable);
  }
  // The rows do not keep the file's order: 7.5 comes first there and second here. They also group
  // thousands, "1,234.25", where the description above has 1234.25.
  EXPECT_EQ(names, (QStringList{QStringLiteral("1,234.25"), QStringLiteral("7.5"), QStringLiteral("-2")}));
  // A table of two columns in its place: the rows name series, and say so.
  Load("1 1 2 \r\n2 3 4 \r\n");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(chart->childCount(), 2);
  EXPECT_EQ(chart->child(0)->text(QAccessible::Name), QStringLiteral("Series 0"));
  // Row 0 was called "1,234.25" until this load. At least one event is asked for, not an exact
  // number.
  EXPECT_GE(Count(QAccessible::NameChanged, chart->child(0)), 1);
  EXPECT_NE(chart->child(0)->actionInterface(), nullptr);
  // The row that was third for the three points is gone, and an index past the end gives null.
  EXPECT_EQ(chart->child(2), nullptr);
}

}  // namespace
