#include "app/chart_colours.h"

#include <algorithm>
#include <cmath>

QColor ToQColor(TColor color, const QPalette& palette) {
  switch (color) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clWindowText: return palette.color(QPalette::WindowText);
    default: break;
  }
  if (color & kSystemColorFlag) return palette.color(QPalette::Button);
  return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>(color & 0xFF));
}

namespace {

// The relative luminance of an sRGB colour: each channel made linear, then
// weighted by how bright the eye finds it.
double Luminance(const QColor& c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// The colour a share of step / 255 of the way from a to b, rounded.
QColor Mixed(const QColor& a, const QColor& b, int step) {
  const auto channel = [step](int from, int to) {
    return from + ((to - from) * step + (to > from ? 127 : -127)) / 255;
  };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// Halfway between a and b, halves rounded up.
QColor Halfway(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red() + 1) / 2, (a.green() + b.green() + 1) / 2, (a.blue() + b.blue() + 1) / 2);
}

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// The edges of a raised bevel on face: the light one halfway to white, so
// that white stays the legend's alone.
QColor Light(const QColor& face) {
  return QColor((face.red() + 255) / 2, (face.green() + 255) / 2, (face.blue() + 255) / 2);
}
QColor Dark(const QColor& face) { return face.darker(160); }

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& wanted, const QColor& behind) {
  if (ContrastRatio(wanted, behind) >= kReadableContrast) return wanted;
  // Against any colour, white or black has a contrast of at least the square
  // root of 21, about 4.58: the walk ends at the latest there.
  const QColor end = ContrastRatio(kWhite, behind) >= ContrastRatio(kBlack, behind) ? kWhite : kBlack;
  for (int step = 1; step < 255; ++step) {
    const QColor mixed = Mixed(wanted, end, step);
    if (ContrastRatio(mixed, behind) >= kReadableContrast) return mixed;
  }
  return end;
}

ChartColours::ChartColours(const QPalette& palette, TColor panel) : palette_(palette), panel_(panel) {
  const QColor face = ToQColor(panel, palette);
  light_ = Light(face);
  dark_ = Dark(face);
  text_ = Readable(palette.color(QPalette::WindowText), face);
  // A grey halfway from the text to the panel's end of the scale: 128 for
  // black text on a light panel, and as far from light text on a dark one.
  grid_ = Halfway(text_, Luminance(face) >= Luminance(text_) ? kWhite : kBlack);
  // Blue as the chart has it, lightened on a panel too dark for pure blue.
  title_ = Readable(QColor(0, 0, 255), face);
}

QColor ChartColours::operator()(const ItemColour& colour) const {
  switch (colour.role) {
    case ColourRole::panel:
    case ColourRole::backWall:
    case ColourRole::series: return ToQColor(colour.color, palette_);
    case ColourRole::bevelLight: return colour.color == panel_ ? light_ : Light(ToQColor(colour.color, palette_));
    case ColourRole::bevelDark: return colour.color == panel_ ? dark_ : Dark(ToQColor(colour.color, palette_));
    case ColourRole::axis:
    case ColourRole::axisText: return text_;
    case ColourRole::grid: return grid_;
    case ColourRole::title: return title_;
    case ColourRole::legendShadow: return QColor(64, 64, 64);
    case ColourRole::legendBox: return kWhite;
    case ColourRole::legendFrame:
    case ColourRole::legendText: return kBlack;
    case ColourRole::hiddenSymbol: {
      // The curve's colour three quarters of the way to the box's white.
      const QColor c = ToQColor(colour.color, palette_);
      return QColor((c.red() + 3 * 255) / 4, (c.green() + 3 * 255) / 4, (c.blue() + 3 * 255) / 4);
    }
    case ColourRole::hiddenText: return QColor(160, 160, 160);
  }
  return kBlack;
}
