// twinplot: the window with its two charts and three buttons.
#include <QApplication>
#include <QIcon>

#include "app/form1.h"
#include "app/program.h"

int main(int argc, char* argv[]) {
  // The program takes no command line, so the toolkit sees only the
  // program's name and none of its own options can change the window.
  static char fallbackName[] = "twinplot";
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
  // The form scales itself by its font when the screen is not at 96 pixels
  // per inch; the toolkit scaling everything once more would double that.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(toolkitArgc, toolkitArgv);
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
  return application.exec();
}
