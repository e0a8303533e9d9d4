/*
 * Builds the message texts for list index and file errors and returns them as strings, leaving the
 * raising to the caller; the file messages share one layout.
 */
#include "core/errors.h"

#include <charconv>

#include "core/platform.h"

std::string ListIndexMessage(long long index) {
  // The longest value, the minimum of a 64-bit long long, takes 20 characters with its sign, so
  // to_chars cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  std::string message = "List index out of bounds (";
  message.append(digits, end);
  message += ')';
  return message;
}

namespace {

// The system's text for errorCode without what would spoil the sentence
// around it: trailing blanks, control characters and periods.
std::string SystemText(int errorCode) {
  std::string text = SystemErrorText(errorCode);
  while (!text.empty()) {
    // As a signed char, a byte from 0x80 up would compare below the blank and be cut like a
    // control character.
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.' && c != 127) break;
    // "Access is denied.\r\n" loses its last three characters; a text of nothing else ends up
    // empty.
    text.pop_back();
  }
  return text;
}

std::string FileMessage(std::string_view head, std::string_view path, std::string_view reason) {
  std::string message(head);
  message += " \"";
  message += AbsoluteFileName(path);
  message += "\". ";
  message += reason;
  return message;
}

}  // namespace

std::string CannotCreateFileMessage(std::string_view path, int errorCode) {
  return FileMessage("Cannot create file", path, SystemText(errorCode));
}

std::string CannotOpenFileMessage(std::string_view path, int errorCode) {
  return FileMessage("Cannot open file", path, SystemText(errorCode));
}

std::string FileKeptChangingMessage(std::string_view path) {
  return FileMessage("Cannot open file", path, "The file kept changing while it was read");
}
