#include "app/program.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>

#include "core/number_text.h"
#include "core/platform.h"

std::string ApplicationTitle(std::string_view executablePath) {
  std::string_view name = executablePath;
  if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // ASCII only: the bytes of a UTF-8 name stay as they are.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

QString ApplicationTitle() {
  return QString::fromStdString(ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

// The system's own reading, not the toolkit's: the toolkit has locale data of
// its own, which can name a symbol for a locale the system does not have,
// and on Windows it reads the symbol as UTF-16 rather than as the one byte
// the table is written in.
void ReadDecimalSeparator() { SetDecimalSeparator(UserDecimalSeparator()); }

Qt::WindowStates StartupWindowState(StartupShow request) noexcept {
  switch (request) {
    case StartupShow::maximized: return Qt::WindowMaximized;
    case StartupShow::minimizedNoActivate: return Qt::WindowMinimized;
    case StartupShow::normal: break;
  }
  return Qt::WindowNoState;
}

int MulDiv(int a, int b, int c) noexcept {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

int ScaledFontPixels(int pixelsPerInch) noexcept {
  return MulDiv(kDesignFontPixels, pixelsPerInch, kDesignPixelsPerInch);
}

ChildBounds ScaledChild(ChildBounds bounds, int textHeight) noexcept {
  const int left = MulDiv(bounds.left, textHeight, kDesignTextHeight);
  const int top = MulDiv(bounds.top, textHeight, kDesignTextHeight);
  const int right = MulDiv(bounds.left + bounds.width, textHeight, kDesignTextHeight);
  const int bottom = MulDiv(bounds.top + bounds.height, textHeight, kDesignTextHeight);
  return {left, top, right - left, bottom - top};
}

int ToLogicalPixels(int devicePixels, double ratio) noexcept {
  return static_cast<int>(std::lround(devicePixels / ratio));
}

ChildBounds ToLogicalPixels(ChildBounds bounds, double ratio) noexcept {
  const int left = ToLogicalPixels(bounds.left, ratio);
  const int top = ToLogicalPixels(bounds.top, ratio);
  const int right = ToLogicalPixels(bounds.left + bounds.width, ratio);
  const int bottom = ToLogicalPixels(bounds.top + bounds.height, ratio);
  return {left, top, right - left, bottom - top};
}

ChildBounds MoveInside(ChildBounds frame, ChildBounds area) noexcept {
  frame.width = std::min(frame.width, area.width);
  frame.height = std::min(frame.height, area.height);
  frame.left = std::clamp(frame.left, area.left, area.left + area.width - frame.width);
  frame.top = std::clamp(frame.top, area.top, area.top + area.height - frame.height);
  return frame;
}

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
