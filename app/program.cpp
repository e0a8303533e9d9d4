#include "app/program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <charconv>
#include <exception>
#include <new>

#include "core/number_text.h"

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

char DecimalSeparatorOf(const QLocale& locale) {
  return DecimalSeparatorFromSymbol(locale.decimalPoint().toStdString());
}

void ReadDecimalSeparator() { SetDecimalSeparator(DecimalSeparatorOf(QLocale::system())); }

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

namespace {

// Restores the cursor however the command ends.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void RunCommand(QWidget* owner, const std::function<void()>& command) {
  std::string text;
  {
    BusyCursor busy;
    try {
      command();
      return;
    } catch (const std::exception& error) {
      try {
        text = ErrorBoxText(error.what());
      } catch (const std::bad_alloc&) {
        // No room even for the message: the box still tells that it failed.
      }
    }
  }
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxDisplayText(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

QString ErrorBoxDisplayText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::size_t keep = limit / 2;
  // Cut on UTF-8 character boundaries: never just before a continuation byte.
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  std::size_t headEnd = keep;
  while (headEnd > 0 && continuation(headEnd)) --headEnd;
  std::size_t tailBegin = text.size() - keep;
  while (tailBegin < text.size() && continuation(tailBegin)) ++tailBegin;
  char count[24];
  const auto end = std::to_chars(count, count + sizeof count, tailBegin - headEnd).ptr;
  const std::string_view head = text.substr(0, headEnd), tail = text.substr(tailBegin);
  return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())) +
         QStringLiteral(" \u2026[") + QString::fromLatin1(count, end - count) +
         QStringLiteral(" bytes left out]\u2026 ") +
         QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}
