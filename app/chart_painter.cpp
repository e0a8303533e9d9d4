#include "app/chart_painter.h"

#include <QFontMetrics>
#include <QPalette>

TextMetrics MetricsOf(const QFontMetrics& metrics) {
  return {[metrics](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
          },
          metrics.height()};
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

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
