/*
 * Checks what the user sees when a command fails: RunCommand catches the exception and shows a
 * modal error box, and the text functions shape the message in it. The RunCommand tests go through
 * WithMessageBox, which reads and closes the box from a timer, because RunCommand does not return
 * while the box is open. The text tests call ErrorBoxText, which may add a period, and
 * ErrorBoxDisplayText, which shortens long messages, directly and need no window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <new>
#include <stdexcept>
#include <string>

#include "app/run_command.h"
#include "core/errors.h"
#include "tests/app/message_box.h"

namespace {

// The cases cross the exception type with the period rule: the index message ends in ')' and gets
// none, both out of memory exceptions give the same sentence, and an empty message stays empty.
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
    // Has to be fatal: the lines below dereference the optional, which is empty when no box was
    // seen.
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->title, QStringLiteral("app_widget_tests"));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box->modality, Qt::ApplicationModal);
    // A null cursor means the override stack is empty, so the busy cursor was taken back although
    // the command left by an exception.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST(RunCommand, TheBoxHasADialogFrameWithACloseButtonOnlyAndNoIconOnItsButton) {
  QWidget owner;
  const auto box = WithMessageBox([&] { RunCommand(&owner, [] { throw EListError("List index out of bounds (0)"); }); });
  ASSERT_TRUE(box.has_value());
  // Qt::Dialog is made of more than one bit and shares the value with the hints, so the type is
  // masked out and compared whole.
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
    // Becomes true only if RunCommand returns normally, which shows that the exception went no
    // further than the box.
    bool ranAfter = false;
    const auto box = WithMessageBox(
        [&] {
          RunCommand(&owner, [] { throw EConvertError("'x' is not a valid floating point value"); });
          ranAfter = true;
        },
        c.how);
    ASSERT_TRUE(box.has_value());
    // False when the box ignored the key or click and the helper's 2000 ms fallback had to end it
    // with -1.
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
      // Read inside the command, since the override is gone again once RunCommand returns.
      const QCursor* cursor = QGuiApplication::overrideCursor();
      busy = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(box.has_value());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The last byte is compared with '.', which is 46: ')' is 41 and a blank 32, so they get no
// period, while '/' is 47 and does. The byte 0xA9 must count as 169; as a signed char it would be
// negative and get none.
TEST(ErrorBoxText, OnePeriodWhenTheLastCharacterIsAbovePeriod) {
  struct Case {
    const char* message;
    const char* text;
  } cases[] = {
      {"", ""},
      {"List index out of bounds (0)", "List index out of bounds (0)"},
      {"Cannot open file \"/w/z.txt\". No such file or directory",
       "Cannot open file \"/w/z.txt\". No such file or directory."},
      {"'x' is not a valid floating point value", "'x' is not a valid floating point value."},
      {"Stream write error", "Stream write error."},
      {"ends in a period.", "ends in a period."},
      {"ends in a minus -", "ends in a minus -"},   // 45
      {"ends in a slash /", "ends in a slash /."},  // 47
      {"ends in a blank ", "ends in a blank "},
      {"ends in \xC3\xA9", "ends in \xC3\xA9."},  // a byte above 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.text);
  }
}

TEST(ErrorBoxDisplayText, ShortTextsAsTheyAre) {
  EXPECT_EQ(ErrorBoxDisplayText("Stream write error."), QStringLiteral("Stream write error."));
  EXPECT_EQ(ErrorBoxDisplayText("caf\xC3\xA9  two blanks "), QStringLiteral("caf\u00E9  two blanks "));
  // A run of exactly 100 bytes stays whole.
  std::string message(1, '\'');
  // One quote, 98 letters and the closing quote make the 100 bytes; the blank after them ends the
  // run.
  message.append(98, 'a').append("' is not a valid floating point value.");
  EXPECT_EQ(ErrorBoxDisplayText(message), QString::fromStdString(message));
}

TEST(ErrorBoxDisplayText, ALongRunKeepsItsEndsAndSaysHowMuchWasLeftOut) {
  std::string run(1, '\'');
  run.append(50'000'000, '7').append("x'");
  std::string message = run;
  message.append(" is not a valid floating point value.");
  const QString shown = ErrorBoxDisplayText(message);
  // The run has 1 + 50,000,000 + 2 bytes, and 40 stay at each end: the quote with 39 sevens, and
  // 38 sevens with "x'". That leaves out 49,999,923, the run's size less 80.
  EXPECT_EQ(shown, QStringLiteral("'%1 \u2026[%2 bytes left out]\u2026 %3x' is not a valid floating point value.")
                       .arg(QString(39, QLatin1Char('7')))
                       .arg(run.size() - 80)
                       .arg(QString(38, QLatin1Char('7'))));
}

// No run here is longer than three bytes, so shortening single runs cannot help; the 3,000,003
// bytes are cut in the middle as a whole, with a marker that gives no count.
TEST(ErrorBoxDisplayText, ManyShortRunsAreCutToTheLimit) {
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) text += "ab ";
  text += "end";
  const QString shown = ErrorBoxDisplayText(text);
  EXPECT_LE(shown.size(), 2010);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("ab ab ")));
  EXPECT_TRUE(shown.contains(QStringLiteral(" [\u2026] ")));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("ab ab end")));
}

TEST(ErrorBoxDisplayText, NeverCutsAUtf8Character) {
  std::string text = "x";
  for (int i = 0; i < 1500; ++i) text += "\xC3\xA9";  // 3000 bytes of U+00E9 after one byte
  const QString shown = ErrorBoxDisplayText(text);
  // U+FFFD is what decoding puts in place of a broken UTF-8 sequence, so its absence shows that no
  // character was halved.
  EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
  // 40 bytes from the start end inside a character: 19 of them stay.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("x") + QString(19, QChar(0xE9)) + QStringLiteral(" \u2026[")));
  // The last 40 bytes are exactly 20 two-byte characters, so nothing more is dropped at this end.
  EXPECT_TRUE(shown.endsWith(QStringLiteral("]\u2026 ") + QString(20, QChar(0xE9))));
}

}  // namespace
