// The colour of each role of a chart's drawing on the desktop: the panel,
// its axes, labels and grid follow the palette; the title, the legend and the
// series keep the colours the chart gives them, a text made only as much
// lighter or darker as it needs to stay readable on the panel.
#pragma once

#include <QColor>
#include <QPalette>

#include "chart/drawing.h"
#include "core/series.h"

// A TColor as a Qt colour; the system colours come from palette.
QColor ToQColor(TColor color, const QPalette& palette);

// The contrast of two colours as the web's accessibility guidelines measure
// it, from their relative luminances: (lighter + 0.05) / (darker + 0.05),
// from 1 (alike) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast a text keeps against what lies behind it.
inline constexpr double kReadableContrast = 4.5;

// wanted where it has kReadableContrast against behind; else the colour
// nearest to it on its way to white or to black, whichever stands out more
// against behind, that has it (one of the two always has).
QColor Readable(const QColor& wanted, const QColor& behind);

class ChartColours {
 public:
  // The colours on a desktop of palette for a chart whose panel is panel.
  ChartColours(const QPalette& palette, TColor panel);
  // The colour an item of colour is drawn in.
  QColor operator()(const ItemColour& colour) const;

 private:
  QPalette palette_;
  TColor panel_;
  QColor light_, dark_;  // the panel's bevel
  QColor text_;          // the axes, their ticks and labels
  QColor grid_;
  QColor title_;
};
