#include "app/run_command.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <exception>
#include <new>

#include "app/program.h"

namespace {

// Restores the cursor however the command ends.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The error box. Its close button answers as OK does, through OK itself: the
// toolkit's own box would answer "rejected" there.
class TErrorBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (QAbstractButton* ok = button(QMessageBox::Ok)) ok->click();
  }
};

}  // namespace

void RunCommand(QWidget* owner, const std::function<void()>& command) {
  std::string text;
  {
    BusyCursor busy;
    // Short enough to need no allocation, for when there is no memory left.
    constexpr const char* kOutOfMemory = "Out of memory.";
    try {
      command();
      return;
    } catch (const std::bad_alloc&) {
      text = kOutOfMemory;  // the same words as a table too wide to load
    } catch (const std::exception& error) {
      try {
        text = ErrorBoxText(error.what());
      } catch (const std::bad_alloc&) {
        text = kOutOfMemory;
      }
    }
  }
  // A dialog's frame with a close button only; the desktop's theme would put
  // an icon on the OK button, which no desktop's own message box shows.
  TErrorBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxDisplayText(text), QMessageBox::Ok, owner,
                kErrorBoxFlags);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  // Escape answers with the only button, the box's own rule for one button.
  box.exec();
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

namespace {

bool Continuation(std::string_view text, std::size_t i) {
  return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

// The first bytes of text up to about count, not cutting a character.
std::string_view Head(std::string_view text, std::size_t count) {
  while (count > 0 && Continuation(text, count)) --count;
  return text.substr(0, count);
}

// The last bytes of text, about count, not cutting a character.
std::string_view Tail(std::string_view text, std::size_t count) {
  std::size_t begin = text.size() - count;
  while (begin < text.size() && Continuation(text, begin)) ++begin;
  return text.substr(begin);
}

}  // namespace

QString ErrorBoxDisplayText(std::string_view text, std::size_t limit, std::size_t longestRun) {
  constexpr std::size_t keep = 40;
  std::string shown;
  shown.reserve(std::min(text.size(), limit + 64));
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t blank = text.find(' ', i);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    const std::string_view run = text.substr(i, end - i);
    if (run.size() > longestRun) {
      const std::string_view head = Head(run, keep), tail = Tail(run, keep);
      char count[24];
      const auto digits = std::to_chars(count, count + sizeof count, run.size() - head.size() - tail.size()).ptr;
      shown.append(head).append(" \u2026[").append(count, digits).append(" bytes left out]\u2026 ").append(tail);
    } else {
      shown.append(run);
    }
    if (end < text.size()) shown += ' ';
    i = end + 1;
  }
  if (shown.size() > limit) {
    const std::string_view all(shown);
    shown = std::string(Head(all, limit / 2)) + " [\u2026] " + std::string(Tail(all, limit / 2));
  }
  return QString::fromStdString(shown);
}
