// A chart's drawing as an SVG document: boxes and lines over the pixels they
// cover on the screen, curves as paths, texts as text.
#pragma once

#include <QByteArray>
#include <string>

#include "app/chart_colours.h"
#include "chart/drawing.h"

class QFont;

// drawing as an SVG image in its own pixels, declared scale times as large
// (at 96 pixels per inch), titled title: each run of a curve one path, the
// texts as texts in the family and size that font is drawn in, every line of
// one pixel over the pixels it covers on the screen.
QByteArray SvgOfDrawing(const Drawing& drawing, const ChartColours& colours, const QFont& font, int scale,
                        const std::string& title);
