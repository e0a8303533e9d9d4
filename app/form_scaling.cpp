/*
 * Fits the form's stored layout to a screen. Design sizes become device pixels through MulDiv,
 * ToLogicalPixels then divides those by the device pixel ratio, and MoveInside keeps a frame
 * within an area. The functions hold no state.
 */
#include "app/form_scaling.h"

#include <algorithm>
#include <cmath>

Qt::WindowStates StartupWindowState(StartupShow request) noexcept {
  switch (request) {
    case StartupShow::maximized: return Qt::WindowMaximized;
    case StartupShow::minimizedNoActivate: return Qt::WindowMinimized;
    case StartupShow::normal: break;
  }
  return Qt::WindowNoState;
}

int MulDiv(int a, int b, int c) noexcept {
  // Widened before multiplying, so the product cannot overflow int.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  // Division truncates toward zero, so a negative product is negated first: -5 / 2 gives -(6 / 2)
  // = -3.
  return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

int ScaledFontPixels(int pixelsPerInch) noexcept {
  return MulDiv(kDesignFontPixels, pixelsPerInch, kDesignPixelsPerInch);
}

int MeasuringFontPixels(int pixelsPerInch) noexcept {
  return MulDiv(100 * kDesignFontPixels, pixelsPerInch, kDesignPixelsPerInch);
}

ChildBounds ScaledChild(ChildBounds bounds, int textHeight, int designTextHeight) noexcept {
  const int left = MulDiv(bounds.left, textHeight, designTextHeight);
  const int top = MulDiv(bounds.top, textHeight, designTextHeight);
  // Far edges are rounded, not sizes, so children sharing an edge still meet: top 13, height 40 at
  // 100 / 96 gives edges 14 and 55, height 41, not 42.
  const int right = MulDiv(bounds.left + bounds.width, textHeight, designTextHeight);
  const int bottom = MulDiv(bounds.top + bounds.height, textHeight, designTextHeight);
  return {left, top, right - left, bottom - top};
}

int ToLogicalPixels(int devicePixels, double ratio) noexcept {
  return static_cast<int>(std::lround(devicePixels / ratio));
}

ChildBounds ToLogicalPixels(ChildBounds bounds, double ratio) noexcept {
  const int left = ToLogicalPixels(bounds.left, ratio);
  const int top = ToLogicalPixels(bounds.top, ratio);
  const int right = ToLogicalPixels(bounds.left + bounds.width, ratio);
  const int bottom = ToLogicalPixels(bounds.top + bounds.height, ratio);
  return {left, top, right - left, bottom - top};
}

ChildBounds MoveInside(ChildBounds frame, ChildBounds area) noexcept {
  frame.width = std::min(frame.width, area.width);
  frame.height = std::min(frame.height, area.height);
  // Needs the size already cut: std::clamp is undefined when its upper bound is below its lower.
  frame.left = std::clamp(frame.left, area.left, area.left + area.width - frame.width);
  frame.top = std::clamp(frame.top, area.top, area.top + area.height - frame.height);
  return frame;
}
