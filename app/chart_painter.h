// The painting of a chart: walks a chart's layout and draws it with a
// painter. Decides no place of its own; the layout has them all.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <span>
#include <string>
#include <vector>

#include "chart/layout.h"
#include "core/series.h"

class QFont;
class QFontMetrics;
class QImage;
class QPainter;
class QPalette;

// A TColor as a Qt colour; the system colours come from palette.
QColor ToQColor(TColor color, const QPalette& palette);
// Measures texts in the painter's font.
TextMetrics MetricsOf(const QFontMetrics& metrics);
// A UTF-8 text as the toolkit's.
QString ToQString(const std::string& text);
// The pixels of r, its right and bottom ones included, as the toolkit's.
QRect ToQRect(const PixelRect& r);
// Draws the segments joining points in the painter's pen, each with both of
// its end pixels, so that a polyline reduced by ReduceToColumns paints the
// same pixels as the whole one.
void DrawSegments(QPainter& painter, std::span<const PixelPoint> points);
// How the series' lines are drawn: through the pixels the layout reduced
// them to, as on the screen, or through the points' own places, for a
// picture drawn at a higher resolution.
enum class LineDetail { pixels, exact };

// Paints layout over a panel of the chart's size; the painter's font must be
// the one the layout was measured with. Lines are lineWidth device pixels
// wide, 0 for one. scratch, when given, is an image the caller keeps between
// paints for drawing dense lines in, so that a paint need not allocate one;
// its content does not matter.
void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth = 0, QImage* scratch = nullptr, LineDetail detail = LineDetail::pixels);

// The line of series as layout shows it, through its points' own places on
// the panel (a pixel's centre half a pixel right of and below its corner),
// at full precision: cut where it leaves the plot, one run per unbroken
// piece; of the points in one eighth of a pixel column only the first,
// lowest, highest and last. None for a series of fewer than two points.
std::vector<std::vector<QPointF>> ExactRuns(const TLineSeries& series, const ChartLayout& layout);

// layout as an SVG image in its own pixels, declared scale times as large
// (at 96 pixels per inch): each unbroken run of a series one path through
// ExactRuns, the texts as texts in the family and size that font is drawn
// in, every line of one pixel over the pixels it covers on the screen.
QByteArray ChartSvg(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale);
