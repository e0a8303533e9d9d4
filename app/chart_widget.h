// The chart control: owns one TChart and paints it by its layout.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/chart_layout.h"
#include "core/series.h"

class QPainter;
class QPalette;

// A TColor as a Qt colour; the system colours come from palette.
QColor ToQColor(TColor color, const QPalette& palette);
// Measures texts in the painter's font.
TextMetrics MetricsOf(const QFontMetrics& metrics);
// Draws the segments joining points in the painter's pen, each with both of
// its end pixels, so that a polyline reduced by ReduceToColumns paints the
// same pixels as the whole one.
void DrawSegments(QPainter& painter, const std::vector<PixelPoint>& points);
// Paints layout over a panel of the chart's size; the painter's font must be
// the one the layout was measured with.
void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette);

class TChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TChartWidget(QWidget* parent = nullptr);

  TChart& Chart() noexcept { return chart_; }
  const TChart& Chart() const noexcept { return chart_; }

  // The layout at the widget's size, worked out again only when the chart,
  // the size, the font or the decimal separator have changed since.
  const ChartLayout& Layout();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TChart chart_;
  ChartLayout layout_;
  struct Key {
    std::uint64_t revision = 0;
    int width = -1, height = -1;
    char separator = 0;
    QString font;
    bool operator==(const Key&) const = default;
  } key_;
};
