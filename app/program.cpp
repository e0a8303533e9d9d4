#include "app/program.h"

#include <QCoreApplication>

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
