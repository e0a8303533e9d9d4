// The painting of a chart: walks a chart's layout and draws it with a
// painter. Decides no place of its own; the layout has them all.
#pragma once

#include <QColor>
#include <QString>
#include <span>
#include <string>

#include "chart/layout.h"
#include "core/series.h"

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
// Draws the segments joining points in the painter's pen, each with both of
// its end pixels, so that a polyline reduced by ReduceToColumns paints the
// same pixels as the whole one.
void DrawSegments(QPainter& painter, std::span<const PixelPoint> points);
// Paints layout over a panel of the chart's size; the painter's font must be
// the one the layout was measured with. Lines are lineWidth device pixels
// wide, 0 for one. scratch, when given, is an image the caller keeps between
// paints for drawing dense lines in, so that a paint need not allocate one;
// its content does not matter.
void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth = 0, QImage* scratch = nullptr);
