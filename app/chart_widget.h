// The chart widget of the window: one TChart, its layout and its view.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "core/series.h"

// The chart control: paints its chart by the layout, and lets the mouse look
// closer. A left drag down and right zooms to its rectangle, the wheel zooms
// around the cursor, a double-click or a left drag up and left shows all
// points again; a middle drag, or a left drag with Shift, moves the view.
// Resting the mouse on a point shows its values; the right button opens a
// menu to reset the view and to copy or save the picture. A view changes
// nothing in the chart.
class TChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TChartWidget(QWidget* parent = nullptr);

  TChart& Chart() noexcept { return chart_; }
  const TChart& Chart() const noexcept { return chart_; }

  // The layout at the widget's size, worked out again only when the chart,
  // the view, the size, the font or the decimal separator have changed since.
  const ChartLayout& Layout();

  // The part of the plane shown; none while every point is. Any change of
  // the chart drops the view.
  const std::optional<ChartView>& View();
  void SetView(const std::optional<ChartView>& view);
  void ResetView();
  // Summarises the chart's points now rather than at the next paint: for a
  // command that has just changed them.
  void Summarize();

  // The chart as drawn, at scale times the size shown.
  QImage Picture(int scale);
  // Puts Picture(scale) on the clipboard.
  void CopyPicture(int scale);
  // Writes the chart at scale times its size to path: SVG when the name ends
  // in ".svg", else PNG. Throws EFCreateError when the file cannot be
  // created, EWriteError when it cannot be written whole.
  void SavePicture(const QString& path, int scale);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const ChartSummary& Summary();
  void AskAndSave(int scale);

  TChart chart_;
  ChartLayout layout_;
  QImage scratch_;  // where PaintChart draws dense lines, kept between paints
  ChartSummary summary_;
  std::optional<ChartView> view_;
  std::uint64_t viewRevision_ = 0;
  struct Key {
    std::uint64_t revision = 0;
    int width = -1, height = -1;
    char separator = 0;
    QString font;
    std::optional<ChartView> view;
    bool operator==(const Key& other) const {
      const auto same = [](const std::optional<ChartView>& a, const std::optional<ChartView>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->x.min == b->x.min && a->x.max == b->x.max && a->y.min == b->y.min && a->y.max == b->y.max));
      };
      return revision == other.revision && width == other.width && height == other.height &&
             separator == other.separator && font == other.font && same(view, other.view);
    }
  } key_;

  enum class Drag { none, zoom, pan };
  Drag drag_ = Drag::none;
  QPoint dragFrom_, dragTo_;
  ChartView panFrom_;
  PixelRect panPlot_;
};
