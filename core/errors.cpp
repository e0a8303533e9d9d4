#include "core/errors.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

std::string ListIndexMessage(long long index) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  std::string message = "List index out of bounds (";
  message.append(digits, end);
  message += ')';
  return message;
}

namespace {

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string cwd(256, '\0');
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    // A removed or unreadable working directory: name the file as given.
    if (errno != ERANGE) return std::string(path);
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::strlen(cwd.c_str()));
  if (cwd.back() != '/') cwd += '/';
  return cwd.append(path);
}

// The system's text for errorCode without what would spoil the sentence
// around it: trailing blanks, control characters and periods.
std::string SystemText(int errorCode) {
  std::string text = std::generic_category().message(errorCode);
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.' && c != 127) break;
    text.pop_back();
  }
  return text;
}

std::string FileMessage(std::string_view head, std::string_view path, int errorCode) {
  std::string message(head);
  message += " \"";
  message += AbsolutePath(path);
  message += "\". ";
  message += SystemText(errorCode);
  return message;
}

}  // namespace

std::string CannotCreateFileMessage(std::string_view path, int errorCode) {
  return FileMessage("Cannot create file", path, errorCode);
}

std::string CannotOpenFileMessage(std::string_view path, int errorCode) {
  return FileMessage("Cannot open file", path, errorCode);
}
