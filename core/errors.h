// The errors the commands raise. Every class carries the text the user reads;
// what() returns exactly that text.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

class EListError : public Exception { using Exception::Exception; };        // series or point index
class EStringListError : public Exception { using Exception::Exception; };  // row index of a table
class EFCreateError : public Exception { using Exception::Exception; };     // table file not written
class EFOpenError : public Exception { using Exception::Exception; };       // table file not read
class EWriteError : public Exception { using Exception::Exception; };       // short write
class EConvertError : public Exception { using Exception::Exception; };     // text is no number
class EOverflow : public Exception { using Exception::Exception; };         // beyond the double range
class EOutOfMemory : public Exception { using Exception::Exception; };      // "Out of memory"

// "List index out of bounds (<index>)".
std::string ListIndexMessage(long long index);

// "Cannot create file "<path>". <system text>" and "Cannot open file ...": the
// path made absolute against the working directory, the system's text for
// errorCode without trailing blanks, control characters and periods.
std::string CannotCreateFileMessage(std::string_view path, int errorCode);
std::string CannotOpenFileMessage(std::string_view path, int errorCode);
// "Cannot open file "<path>". The file kept changing while it was read": a
// load that started over on a changed file as often as it may.
std::string FileKeptChangingMessage(std::string_view path);
