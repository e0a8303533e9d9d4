// What the core asks of the system besides the table file: file names, error
// texts and the user's decimal symbol. Each platform implements it beside its
// table file (table_file_posix.cpp, table_file_windows.cpp).
#pragma once

#include <string>
#include <string_view>

// path made absolute against the working directory, or as given when the
// working directory cannot be told.
std::string AbsoluteFileName(std::string_view path);
// The system's text for one of its error codes, as it gives it.
std::string SystemErrorText(int errorCode);

// The decimal symbol of the user's regional settings as the separator: the
// symbol when it is one byte, '.' when it is longer or cannot be read.
char UserDecimalSeparator();
