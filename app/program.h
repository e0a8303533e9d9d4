// The program's life apart from its window: the application title and the
// decimal separator from the locale.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The executable's file name without its folder, cut at its first ".", every
// character after the first in lower case: "/opt/PLOT.EXE" gives "Plot".
std::string ApplicationTitle(std::string_view executablePath);
// ApplicationTitle of the running executable.
QString ApplicationTitle();

// Sets the process's decimal separator from the user's regional settings, as
// the core reads them from the system.
void ReadDecimalSeparator();
