#include "app/run_program.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/form_scaling.h"
#include "app/program.h"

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
  for (const HeldMessage& m : Held()) {
    const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                     m.function.isEmpty() ? nullptr : m.function.constData(),
                                     m.category.isEmpty() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  Held().clear();

  // The title is no display name: the toolkit would append that to the
  // window's caption.
  application.setApplicationName(ApplicationTitle());
  application.setDesktopFileName(QStringLiteral("twinplot"));
  application.setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));

  ReadDecimalSeparator();
  TForm1 Form1;
  const StartupShow request = StartupShow::normal;  // a Linux desktop passes no show request
  if (request == StartupShow::minimizedNoActivate) Form1.setAttribute(Qt::WA_ShowWithoutActivating);
  Form1.setWindowState(StartupWindowState(request));
  Form1.show();
  if (shown) shown(Form1);
  return application.exec();
}
