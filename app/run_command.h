// Running a command for a button, and the error box that reports its failure.
#pragma once

#include <QString>
#include <Qt>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

// The error box's frame: a dialog's, with a title and a close button only.
inline constexpr Qt::WindowFlags kErrorBoxFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Runs command with the busy cursor. Any std::exception it raises, out of
// memory included, ends in a modal box over owner with the stop icon, one OK
// button without an icon (Escape and closing the box answer as it does), the
// application title as caption and ErrorBoxText of the message;
// then the program goes on. This is the one place where errors are caught.
void RunCommand(QWidget* owner, const std::function<void()>& command);

// The error box's text: message with one "." appended when it is not empty
// and its last character's code is above that of ".".
std::string ErrorBoxText(std::string_view message);
// text as the box shows it. A run of more than longestRun bytes without a
// blank (a bad field echoed in the message, say) keeps its first and last 40
// bytes around a note of how many were left out; what is still longer than
// limit bytes keeps its beginning and end around "[...]". So a gigantic
// message can neither stall the box's text layout nor make it wider than the
// screen. Never cuts a UTF-8 character.
QString ErrorBoxDisplayText(std::string_view text, std::size_t limit = 2000, std::size_t longestRun = 100);
