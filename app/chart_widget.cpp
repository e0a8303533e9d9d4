#include "app/chart_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <vector>

#include "core/number_text.h"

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

TextMetrics MetricsOf(const QFontMetrics& metrics) {
  return {[metrics](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
          },
          metrics.height()};
}

namespace {

QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void DrawSegments(QPainter& painter, const std::vector<PixelPoint>& points) {
  // Separate lines rather than one polyline: a polyline leaves out some
  // pixels where its segments join, and which ones depends on the segments
  // around them, so a reduced polyline would lose a few of them.
  std::vector<QLine> lines;
  lines.reserve(points.size());
  for (std::size_t i = 1; i < points.size(); ++i) {
    lines.emplace_back(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor panel = ToQColor(chart.Color, palette);
  painter.fillRect(0, 0, layout.width, layout.height, panel);
  // A raised one-pixel bevel sets the chart's panel off from the form.
  if (layout.width > 1 && layout.height > 1) {
    // Halfway to white, so that white stays the legend's alone.
    painter.setPen(QPen(QColor((panel.red() + 255) / 2, (panel.green() + 255) / 2, (panel.blue() + 255) / 2), 0));
    painter.drawLine(0, 0, layout.width - 1, 0);
    painter.drawLine(0, 0, 0, layout.height - 1);
    painter.setPen(QPen(panel.darker(160), 0));
    painter.drawLine(layout.width - 1, 0, layout.width - 1, layout.height - 1);
    painter.drawLine(0, layout.height - 1, layout.width - 1, layout.height - 1);
  }
  const QRect plot = ToQRect(layout.plot);
  if (chart.BackWall.Brush.Style != bsClear && plot.isValid()) {
    painter.fillRect(plot, ToQColor(chart.BackWall.Brush.Color, palette));
  }

  const QColor black(0, 0, 0);
  if (layout.labelledAxes && plot.isValid()) {
    QPen grid(QColor(128, 128, 128), 0, Qt::DotLine);
    painter.setPen(grid);
    for (const AxisLabel& label : layout.y.labels) painter.drawLine(plot.left(), label.pixel, plot.right(), label.pixel);
    for (const AxisLabel& label : layout.x.labels) painter.drawLine(label.pixel, plot.top(), label.pixel, plot.bottom());

    painter.setPen(QPen(black, 0));
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    for (const AxisLabel& label : layout.y.labels) {
      painter.drawLine(plot.left() - ChartLayout::kTick, label.pixel, plot.left() - 1, label.pixel);
      painter.drawText(ToQRect(label.box), Qt::AlignCenter, ToQString(label.text));
    }
    for (const AxisLabel& label : layout.x.labels) {
      painter.drawLine(label.pixel, plot.bottom() + 1, label.pixel, plot.bottom() + ChartLayout::kTick);
      painter.drawText(ToQRect(label.box), Qt::AlignCenter, ToQString(label.text));
    }
  } else if (plot.isValid()) {
    painter.setPen(QPen(black, 0));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
  }

  for (const SeriesLine& line : layout.lines) {
    painter.setPen(QPen(ToQColor(line.color, palette), 0));
    DrawSegments(painter, line.points);
  }

  if (layout.legend) {
    const QRect box = ToQRect(layout.legendBox);
    painter.fillRect(box.translated(ChartLayout::kShadow, ChartLayout::kShadow), QColor(64, 64, 64));
    painter.fillRect(box, QColor(255, 255, 255));
    painter.setPen(QPen(black, 0));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    // A text wider than its row is cut at the box's edge.
    painter.save();
    painter.setClipRect(box.adjusted(1, 1, -1, -1));
    for (const LegendRow& row : layout.legendRows) {
      painter.setPen(QPen(ToQColor(row.color, palette), 0));
      painter.drawLine(row.symbol.left, row.symbol.top, row.symbol.right, row.symbol.top);
      painter.setPen(black);
      painter.drawText(ToQRect(row.textBox), Qt::AlignLeft | Qt::AlignVCenter, ToQString(row.text));
    }
    painter.restore();
  }

  if (!layout.title.empty()) {
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(ToQRect(layout.titleBox), Qt::AlignCenter, ToQString(layout.title));
  }
}

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
  // The panel is painted whole on every paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

const ChartLayout& TChartWidget::Layout() {
  Key key{chart_.Revision(), width(), height(), DecimalSeparator(), font().key()};
  if (!(key == key_)) {
    layout_ = LayoutChart(chart_, width(), height(), MetricsOf(fontMetrics()), key.separator);
    key_ = std::move(key);
  }
  return layout_;
}

void TChartWidget::paintEvent(QPaintEvent*) {
  const ChartLayout& layout = Layout();
  QPainter painter(this);
  PaintChart(painter, chart_, layout, palette());
}
