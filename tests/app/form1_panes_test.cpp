// F6 and Shift+F6 take the keyboard round the form's panes, through the
// window as the window system delivers keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>

#include "app/chart_widget.h"
#include "app/form1.h"
#include "tests/app/chart_events.h"
#include "tests/app/form_in_fresh_directory.h"

namespace {

class Form1PanesTest : public FormInFreshDirectory {
 protected:
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form_.windowHandle(), key, modifiers);
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
};

TEST_F(Form1PanesTest, F6GoesRoundTheButtonsAndTheChartsAndShiftF6Back) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    std::vector<QWidget*> order;
  } cases[] = {
      {"F6", Qt::NoModifier, {form_.Chart1, form_.Chart2, form_.Button1, form_.Chart1}},
      {"Shift+F6", Qt::ShiftModifier, {form_.Chart2, form_.Chart1, form_.Button1, form_.Chart2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Button1->setFocus();
    for (QWidget* next : c.order) {
      Key(Qt::Key_F6, c.modifiers);
      EXPECT_EQ(Focus(), next) << (Focus() ? Focus()->objectName().toStdString() : "none");
    }
  }
}

TEST_F(Form1PanesTest, TheButtonsPaneIsEnteredAtTheButtonLastFocused) {
  form_.Button1->setFocus();
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_EQ(Focus(), form_.Button3);
  Key(Qt::Key_F6);
  EXPECT_EQ(Focus(), form_.Chart1);
  Key(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), form_.Button3);
  // A click on a button makes it the one to come back to, too.
  QTest::mouseClick(form_.Button2, Qt::LeftButton);
  Key(Qt::Key_F6);
  Key(Qt::Key_F6);
  Key(Qt::Key_F6);
  EXPECT_EQ(Focus(), form_.Button2);
}

TEST_F(Form1PanesTest, TabStillRunsThroughTheButtonsAlone) {
  form_.Button1->setFocus();
  const std::vector<QWidget*> order{form_.Button2, form_.Button3, form_.Button1, form_.Button2};
  for (QWidget* next : order) {
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), next);
  }
  EXPECT_EQ(form_.Chart1->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(form_.Chart2->focusPolicy(), Qt::ClickFocus);
}

TEST_F(Form1PanesTest, AChartReachedByF6TakesItsKeysAndTheMenuKeyOpensItsMenu) {
  QTest::mouseClick(form_.Button1, Qt::LeftButton);
  Key(Qt::Key_F6);
  ASSERT_EQ(Focus(), form_.Chart1);
  Key(Qt::Key_Plus);
  EXPECT_TRUE(form_.Chart1->View().has_value());
  Key(Qt::Key_Backspace);
  EXPECT_FALSE(form_.Chart1->View().has_value());
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(form_.Chart1->View().has_value());
  Key(Qt::Key_Home);
  EXPECT_FALSE(form_.Chart1->View().has_value());

  // The Menu key: the chart takes it and opens its menu, where not every
  // platform turns the key into a context-menu event.
  QWidget* opened = nullptr;
  QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  WhileOpen<QMenu>([&] { QApplication::sendEvent(Focus(), &menuKey); },
                   [&](QMenu* menu) {
                     opened = menu->parentWidget();
                     menu->close();
                   });
  EXPECT_EQ(opened, form_.Chart1);
  // The keys still reach the chart after the menu.
  EXPECT_EQ(Focus(), form_.Chart1) << (Focus() ? Focus()->objectName().toStdString() : "none");
}

}  // namespace
