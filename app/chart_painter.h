// The painting of a chart: the chart's drawing, made from its layout, drawn
// by the back-end of the surface, with a painter or as SVG. Decides nothing
// of what is drawn; the drawing has it all.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "app/chart_colours.h"
#include "app/paint_raster.h"
#include "app/paint_svg.h"
#include "app/qt_conversions.h"
#include "chart/drawing.h"
#include "chart/layout.h"
#include "core/series.h"

class QFont;
class QImage;
class QPainter;
class QPalette;

// Paints chart as layout places it over a panel of the chart's size, in the
// colours of palette; the painter's font must be the one the layout was
// measured with. Lines are lineWidth device pixels wide, 0 for one; scratch
// as for PaintDrawing. With exact detail the curves run through the points'
// own places, for a surface finer than the layout's pixels.
void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth = 0, QImage* scratch = nullptr, LineDetail detail = LineDetail::pixels);

// chart as layout places it, as an SVG image (SvgOfDrawing) of the curves in
// exact detail, titled with the title the layout places.
QByteArray ChartSvg(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale);
