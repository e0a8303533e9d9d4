// The program's life apart from its window: the application title, the
// decimal separator from the locale, the start-up show state, the scaling of
// the form and the text of the error box.
#pragma once

#include <functional>
#include <QString>
#include <Qt>
#include <string>
#include <string_view>

class QWidget;

// The executable's file name without its folder, cut at its first ".", every
// character after the first in lower case: "/opt/PLOT.EXE" gives "Plot".
std::string ApplicationTitle(std::string_view executablePath);
// ApplicationTitle of the running executable.
QString ApplicationTitle();

// Sets the process's decimal separator from the user's regional settings, as
// the core reads them from the system.
void ReadDecimalSeparator();

// How the program was asked to show its window when it started.
enum class StartupShow { normal, maximized, minimizedNoActivate };
Qt::WindowStates StartupWindowState(StartupShow request) noexcept;

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int MulDiv(int a, int b, int c) noexcept;

// The form is laid out for this many pixels per inch and a text height of
// this many pixels for "0" in its font.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignTextHeight = 13;
inline constexpr int kDesignFontPixels = 10;

// The form's font height on a screen of pixelsPerInch.
int ScaledFontPixels(int pixelsPerInch) noexcept;
struct ChildBounds {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const ChildBounds&, const ChildBounds&) = default;
};
// A child's bounds with its four edges scaled by textHeight / 13.
ChildBounds ScaledChild(ChildBounds bounds, int textHeight) noexcept;
// Device pixels in the toolkit's logical pixels, ratio device pixels to one,
// to the nearest; ratio > 0.
int ToLogicalPixels(int devicePixels, double ratio) noexcept;
// bounds with each edge in logical pixels, so that the width follows the edges.
ChildBounds ToLogicalPixels(ChildBounds bounds, double ratio) noexcept;
// frame moved into area where it would stand past one of its edges, and cut
// to area where it is larger.
ChildBounds MoveInside(ChildBounds frame, ChildBounds area) noexcept;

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
