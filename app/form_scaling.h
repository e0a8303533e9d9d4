// The form's scaling and placement: its show state at start, its font and
// children scaled for the screen's resolution, and its frame kept on the
// screen. Integer arithmetic apart from the widgets.
#pragma once

#include <Qt>

// How the program was asked to show its window when it started.
enum class StartupShow { normal, maximized, minimizedNoActivate };
Qt::WindowStates StartupWindowState(StartupShow request) noexcept;

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int MulDiv(int a, int b, int c) noexcept;

// The form is laid out for this many pixels per inch, its font this many
// pixels high.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignFontPixels = 10;

// The form's font height on a screen of pixelsPerInch.
int ScaledFontPixels(int pixelsPerInch) noexcept;
struct ChildBounds {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const ChildBounds&, const ChildBounds&) = default;
};
// The font's size, in hundredths of a pixel, at which its text height is
// measured for a screen of pixelsPerInch: its design size scaled by
// pixelsPerInch / 96, kept apart from the rounding of the font actually used.
int MeasuringFontPixels(int pixelsPerInch) noexcept;
// A child's bounds with its four edges scaled by textHeight / designTextHeight,
// both the font's measured text height, at the screen's resolution and at 96
// pixels per inch; designTextHeight > 0.
ChildBounds ScaledChild(ChildBounds bounds, int textHeight, int designTextHeight) noexcept;
// Device pixels in the toolkit's logical pixels, ratio device pixels to one,
// to the nearest; ratio > 0.
int ToLogicalPixels(int devicePixels, double ratio) noexcept;
// bounds with each edge in logical pixels, so that the width follows the edges.
ChildBounds ToLogicalPixels(ChildBounds bounds, double ratio) noexcept;
// frame moved into area where it would stand past one of its edges, and cut
// to area where it is larger.
ChildBounds MoveInside(ChildBounds frame, ChildBounds area) noexcept;
