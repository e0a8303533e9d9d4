// What a screen announces about its resolution, reduced to one figure: the
// device pixels per inch that the form scales itself for.
#pragma once

class QScreen;

// The pixels per inch of a screen on which the toolkit works in logical pixels
// of logicalDpi each, devicePixelRatio device pixels to one logical pixel.
int EffectivePixelsPerInch(double logicalDpi, double devicePixelRatio) noexcept;

// The pixels per inch of an X screen of width pixels on millimetres; 0 when
// either is not positive.
int XScreenPixelsPerInch(int pixels, int millimetres) noexcept;

// The device pixels per inch of screen: what the toolkit reports once its own
// scaling (the X resource Xft.dpi, its scale factor settings, a Wayland
// output's scale) is in play; when that leaves 96, the resolution of the X
// screen, which the toolkit does not read. 96 without a screen.
int ScreenPixelsPerInch(const QScreen* screen);
