/*
 * Makes one drawing from the chart and its layout, then hands it to a painter or the SVG writer;
 * the drawing comes first because the colours are worked out against its panel.
 */
#include "app/chart_painter.h"

#include <QPalette>

void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth, QImage* scratch, LineDetail detail) {
  const Drawing drawing = DrawingOf(chart, layout, detail);
  PaintDrawing(painter, drawing, ChartColours(palette, drawing.panel), lineWidth, scratch);
}

QByteArray ChartSvg(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale) {
  const Drawing drawing = DrawingOf(chart, layout, LineDetail::exact);
  return SvgOfDrawing(drawing, ChartColours(palette, drawing.panel), font, scale, layout.title);
}
