#include "app/run_program.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/form_scaling.h"
#include "app/program.h"

// Where the leak sanitizer runs, it checks at exit, which the quick end
// skips; it is asked to check before.
#if defined(__SANITIZE_ADDRESS__)
#define TWINPLOT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWINPLOT_LEAK_CHECKED 1
#endif
#endif
#ifndef TWINPLOT_LEAK_CHECKED
#define TWINPLOT_LEAK_CHECKED 0
#endif
#if TWINPLOT_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A message the toolkit logged while it was starting, kept until it is
// known whether a window can be opened at all.
struct HeldMessage {
  QtMsgType type;
  QByteArray category, file, function;
  int line;
  QString text;
};

std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

// While the application object starts, the only fatal error the toolkit
// raises is that no platform could open a display; it would abort with a
// core dump after a screenful of advice. One line and exit code 1 instead.
void StartingMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplayMessage, stderr);
    std::fflush(stderr);
    std::_Exit(1);  // the toolkit is half built: run no destructors
  }
  Held().push_back({type, QByteArray(context.category), QByteArray(context.file), QByteArray(context.function),
                    context.line, text});
}

// Hands the messages held while the toolkit started to the handler before.
void PassOnHeldMessages() {
  for (const HeldMessage& m : Held()) {
    const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                     m.function.isEmpty() ? nullptr : m.function.constData(),
                                     m.category.isEmpty() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  Held().clear();
}

// Ends the process with code now. The program asks nothing and saves
// nothing at its end, so tearing the window down, series by series, would
// only keep the process alive after the window has gone, for longer the
// more points are loaded: the system takes the memory back at once. Only a
// picture the program still owns on the clipboard waits for the toolkit's
// teardown, which hands it to a clipboard manager: then this returns.
void EndAtOnce(int code) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard != nullptr && clipboard->ownsClipboard()) return;
  std::fflush(nullptr);
#if TWINPLOT_LEAK_CHECKED
  // What is still held is reachable from here; anything else was lost.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

// The icon resource "MAINICON", read as the PNG it is. Left to guess, the
// image reader would load every image-format plugin (the SVG one with the
// SVG module) to ask each whether it reads the file.
QIcon MainIcon() {
  QImageReader reader(QStringLiteral(":/MAINICON"), "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

// Gives the program its icon once window has shown its first picture:
// decoding the icon's 256 x 256 pixels and handing them to the window system
// at the loop's first turn would hold that picture back, as before the map it
// would hold the map back. The picture is painted as the window system first
// reports the window exposed, the icon at the turn after. A window that is
// not exposed (started minimised) gets it at once, one not exposed within a
// second (opened on a desktop not in view) then.
class IconAfterFirstPicture : public QObject {
 public:
  explicit IconAfterFirstPicture(QWidget* window) : QObject(window) {
    QWindow* handle = window->windowHandle();
    if (handle != nullptr) handle->installEventFilter(this);
    QTimer::singleShot(handle == nullptr || window->isMinimized() ? 0 : 1000, this, &IconAfterFirstPicture::Set);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, &IconAfterFirstPicture::Set);
    }
    return false;
  }

 private:
  void Set() {
    if (set_) return;
    set_ = true;
    QApplication::setWindowIcon(MainIcon());
    deleteLater();
  }

  bool set_ = false;
};

}  // namespace

int RunProgram(const char* programPath, const std::function<void(TForm1&)>& shown) {
  // The program takes no command line, so the toolkit sees only the
  // program's name and none of its own options can change the window.
  // Its name outlives the application object, as the toolkit requires.
  static std::string name;
  name = programPath != nullptr ? programPath : "twinplot";
  int toolkitArgc = 1;
  char* toolkitArgv[] = {name.data(), nullptr};

  const QtMessageHandler previous = qInstallMessageHandler(StartingMessages);
  QApplication application(toolkitArgc, toolkitArgv);
  qInstallMessageHandler(previous);
  PassOnHeldMessages();

  // The title is no display name: the toolkit would append that to the
  // window's caption.
  application.setApplicationName(ApplicationTitle());
  application.setDesktopFileName(QStringLiteral("twinplot"));

  ReadDecimalSeparator();
  TForm1 Form1;
  const StartupShow request = StartupShow::normal;  // a Linux desktop passes no show request
  if (request == StartupShow::minimizedNoActivate) Form1.setAttribute(Qt::WA_ShowWithoutActivating);
  Form1.setWindowState(StartupWindowState(request));
  Form1.show();
  new IconAfterFirstPicture(&Form1);  // the form owns it
  if (shown) shown(Form1);
  const int code = application.exec();
  EndAtOnce(code);
  return code;
}
