// The painting of a chart: the chart's drawing, made from its layout, drawn
// by the back-end of the surface, with a painter or as SVG. Decides nothing
// of what is drawn; the drawing has it all.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <string>

#include "app/chart_colours.h"
#include "app/paint_raster.h"
#include "app/paint_svg.h"
#include "chart/drawing.h"
#include "chart/layout.h"
#include "core/series.h"

class QFont;
class QFontMetrics;
class QImage;
class QPainter;
class QPalette;

// Measures texts in the painter's font.
TextMetrics MetricsOf(const QFontMetrics& metrics);
// A UTF-8 text as the toolkit's.
QString ToQString(const std::string& text);
// The pixels of r, its right and bottom ones included, as the toolkit's.
QRect ToQRect(const PixelRect& r);

// Paints chart as layout places it over a panel of the chart's size, in the
// colours of palette; the painter's font must be the one the layout was
// measured with. Lines are lineWidth device pixels wide, 0 for one; scratch
// as for PaintDrawing. With exact detail the curves run through the points'
// own places, for a surface finer than the layout's pixels.
void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth = 0, QImage* scratch = nullptr, LineDetail detail = LineDetail::pixels);

// chart as layout places it, as an SVG image (SvgOfDrawing) of the curves in
// exact detail, titled with the chart's title.
QByteArray ChartSvg(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale);
