// The program's entry, apart from main so that a test can drive the very
// window the program opens.
#pragma once

#include <functional>

class TForm1;

// The line on standard error when no platform can open a window.
inline constexpr const char* kNoDisplayMessage =
    "twinplot: no display to open the window on (looked at DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM)\n";

// Starts the application object, shows Form1 and runs the message loop until
// the window is closed; then ends the process with the loop's exit code
// (returns it only where the program still owns the clipboard, so that the
// toolkit's teardown can hand its contents on). Where the toolkit finds no
// display, writes kNoDisplayMessage and ends the process with exit code 1.
// shown, when given, runs once Form1 has been shown (tests only).
int RunProgram(const char* programPath, const std::function<void(TForm1&)>& shown = {});
