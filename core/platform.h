// What the core asks of the system besides the table file: file names, error
// texts, the user's decimal symbol and advice on the memory of long lists. Each platform implements it beside its
// table file (table_file_posix.cpp, table_file_windows.cpp).
#pragma once

#include <cstddef>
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

// The size of the large pages the system can be asked to back memory with, 0
// where it cannot be asked.
std::size_t LargePageBytes() noexcept;
// Asks the system to back the whole large pages in [data, data + bytes) with
// large pages. Advice only: a refusal changes nothing.
void AdviseLargePagesIn(void* data, std::size_t bytes) noexcept;
// Asks the system to give [data, data + bytes), whole large pages, its pages
// now, ready to be written, changing no byte. Where it cannot, the first
// writes get them.
void PopulatePagesIn(void* data, std::size_t bytes) noexcept;
