#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <new>
#include <stdexcept>

#include "app/program.h"
#include "core/errors.h"
#include "tests/app/message_box.h"

namespace {

TEST(RunCommand, EveryStdExceptionEndsInTheStopBox) {
  struct Case {
    const char* name;
    std::function<void()> command;
    QString text;
  } cases[] = {
      {"conversion error", [] { throw EConvertError("'x' is not a valid floating point value"); },
       QStringLiteral("'x' is not a valid floating point value.")},
      {"index error", [] { throw EListError("List index out of bounds (3)"); },
       QStringLiteral("List index out of bounds (3)")},
      {"out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
      {"a table too wide", [] { throw EOutOfMemory("Out of memory"); }, QStringLiteral("Out of memory.")},
      {"empty message", [] { throw std::runtime_error(""); }, QString()},
  };
  QWidget owner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto box = WithMessageBox([&] { RunCommand(&owner, c.command); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->title, QStringLiteral("app_widget_tests"));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box->modality, Qt::ApplicationModal);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST(RunCommand, TheBoxHasADialogFrameWithACloseButtonOnlyAndNoIconOnItsButton) {
  QWidget owner;
  const auto box = WithMessageBox([&] { RunCommand(&owner, [] { throw EListError("List index out of bounds (0)"); }); });
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(box->flags.testFlag(Qt::CustomizeWindowHint));  // only the hints below
  EXPECT_TRUE(box->flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(box->flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(box->flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(box->flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(box->flags.testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_FALSE(box->okButtonHasIcon);
  EXPECT_EQ(box->icon, QMessageBox::Critical);
}

TEST(RunCommand, EscapeAndTheCloseButtonAnswerAsOkDoes) {
  struct Case {
    const char* name;
    CloseBox how;
  } cases[] = {{"OK", CloseBox::okButton}, {"Escape", CloseBox::escapeKey}, {"close button", CloseBox::closeButton}};
  QWidget owner;
  owner.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ranAfter = false;
    const auto box = WithMessageBox(
        [&] {
          RunCommand(&owner, [] { throw EConvertError("'x' is not a valid floating point value"); });
          ranAfter = true;
        },
        c.how);
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(box->closed);
    EXPECT_TRUE(box->answeredOk);
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(RunCommand, BusyCursorWhileTheCommandRunsAndNoBoxWhenItSucceeds) {
  bool ran = false;
  bool busy = false;
  const auto box = WithMessageBox([&] {
    RunCommand(nullptr, [&] {
      ran = true;
      const QCursor* cursor = QGuiApplication::overrideCursor();
      busy = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(box.has_value());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
