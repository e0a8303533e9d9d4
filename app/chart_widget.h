// The chart widget of the window: one TChart, its layout and its view.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart/layout.h"
#include "chart/series_summary.h"
#include "chart/view_state.h"
#include "chart/views.h"
#include "core/series.h"

// The chart control: paints its chart by the layout, and lets the mouse and
// the keys look closer. A left drag down and right zooms to its rectangle,
// along the bottom axis' labels x alone, along the left axis' labels y
// alone; the wheel zooms about the value under the cursor (over an axis, or
// with Ctrl or Shift, one axis alone); a double-click or a left drag up and
// left shows all points again; a middle drag, or a left drag with Shift,
// moves the view. Every view is a step to go back and forth through. A click
// takes the focus (a chart is no Tab stop): then + and - zoom about the
// centre, the arrows move by a tenth, Home or 0 shows all points, Escape
// cancels a drag, Backspace or Alt+Left goes back, Alt+Right forward. A
// click on a legend row of several series hides or shows its curve. Resting
// the mouse on a point shows its values; the right button, the Menu key or
// Shift+F10 opens a menu of all this, the link of the x axes, and the
// picture to copy or save. Over the plot a readout gives the cursor's
// values. A view changes nothing in the chart.
class TChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TChartWidget(QWidget* parent = nullptr);

  TChart& Chart() noexcept { return chart_; }
  const TChart& Chart() const noexcept { return chart_; }

  // The layout at the widget's size, worked out again only when the chart,
  // the view, the hidden curves, the size, the font or the decimal separator
  // have changed since.
  const ChartLayout& Layout();

  // The part of the plane shown; none while every point is. Any change of
  // the chart drops the view, its history and the hidden curves.
  const std::optional<ChartView>& View();
  // Shows view as a new step of the history, as a gesture does.
  void SetView(const std::optional<ChartView>& view);
  // Shows every point again, as a new step.
  void ResetView();
  // Fits the y range to the shown curves' points in the x range shown, as a
  // new step.
  void FitYToView();
  // Shows every point and every curve and forgets the history: for a
  // command that changed the chart, with linear axes again; or for one whose
  // linked chart it changed, with a linear x axis, as that chart's.
  void ClearViews(bool pointsChanged = true);
  // Each axis's scale, linear until chosen in the menu ("Logarithmic x axis",
  // "Logarithmic y axis") and again after a command changes the chart.
  AxisScales Scales();
  // Whether scales place some point of the chart (and, linked, a
  // logarithmic x axis one of the other chart's): otherwise the menu's entry
  // is greyed.
  bool CanUseScales(AxisScales scales);
  // Makes the axes those of scales, as the menu does: every point shown
  // again, no views to go back to; told to a linked chart. False, nothing
  // changed, where CanUseScales is not.
  bool ChooseScales(AxisScales scales);
  // The same without the reset or the telling: for a chart given the x
  // scale of its linked one, whose reset it then follows.
  bool SetScales(AxisScales scales);
  // The views shown, to step through; Back and Forward show the one before
  // or after, and are false at an end.
  const ViewHistory& History();
  bool Back();
  bool Forward();

  // The curves hidden by a click on their legend row.
  bool SeriesHidden(int series);
  void SetSeriesHidden(int series, bool hidden);

  // What the chart shows beyond its points, for the link of two charts'
  // x axes, with the points it reads them on.
  ChartViewState& ViewState();
  ChartPoints Points();
  // Whether the x axes are linked, one setting for both charts (see LinkXAxes).
  bool Linked() const noexcept { return state_.Linked(); }
  // The x range this chart shows.
  AxisRange ShownXRange();
  // True when some series holds a point: only such a chart leads or follows.
  bool HasPoints() const noexcept;

  // Summarises the chart's points now rather than at the next paint: for a
  // command that has just changed them.
  void Summarize();
  // Points were added to the chart's series since its revision was
  // revisionBefore, of series s those from (*firstChanged)[s] on new or
  // moved; or, without firstChanged, the chart was read again while
  // followed. The summary is extended where it was made at revisionBefore,
  // made again otherwise; the view, its history and the hidden curves stay,
  // as does each axis's scale where it still places a point (otherwise the
  // axis turns linear, see ChartViewState::PointsAdded), and the chart
  // repaints.
  void PointsAdded(std::uint64_t revisionBefore, const std::vector<std::size_t>* firstChanged);

  // Whether the menu has the entry that follows the table file, and whether
  // it is checked.
  void SetFollowEntry(bool shown) noexcept { followEntry_ = shown; }
  void SetFollowChecked(bool on) noexcept { following_ = on; }

  // The chart as drawn, at scale times the size shown.
  QImage Picture(int scale);
  // Puts Picture(scale) on the clipboard.
  void CopyPicture(int scale);
  // Writes the chart at scale times its size to path: SVG when the name ends
  // in ".svg", else PNG. Throws EFCreateError when the file cannot be
  // created, EWriteError when it cannot be written whole.
  void SavePicture(const QString& path, int scale);

  // The points of the shown curves inside the x range shown (see
  // ViewDataText), as tab-separated text on the clipboard, under the busy
  // cursor.
  void CopyData();
  // The same points as a column table in path (see ViewDataTable), written
  // as "save" writes "z.txt". Throws EFCreateError or EWriteError.
  void SaveData(const QString& path);
  // True when the shown curves have a point inside the x range shown.
  bool HasDataInView();

  // The x of the cursor over the linked chart's plot, none once it has left:
  // while the x axes are linked this chart draws a crosshair there and its
  // readout gives each shown curve's y nearest to it.
  void ShowLinkedCursor(std::optional<double> x);

 signals:
  // The user changed what the chart shows: change says how, for a linked chart.
  void ViewChanged(const ViewChange& change);
  // The user chose "Link x axes" in this chart's menu.
  void LinkToggled(bool linked);
  // The user chose "Follow z.txt" in this chart's menu.
  void FollowToggled(bool following);
  // The user chose another scale for an axis: a linked chart takes the x
  // scale before this chart's reset reaches it.
  void ScalesChanged(AxisScales scales);
  // The cursor's x over the plot, none when the mouse has left it.
  void CursorMoved(std::optional<double> x);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const ChartSummary& Summary();
  // Drops the views and the hidden curves of a chart that has changed.
  void DropViewsOfChangedChart();
  void AskAndSave(int scale);
  void AskAndSaveData();
  // Repaints after change and tells it to a linked chart.
  void Announce(const ViewChange& change);
  void CancelDrag();
  // Ends a drag, done or cancelled: no rectangle, the cursor as before.
  void EndDrag();
  // The series whose legend row holds p, or -1.
  int LegendSeriesAt(QPoint p);
  // The mouse at p, none when it is off the plot or a press or the wheel
  // began a gesture: the readout follows it.
  void Hover(std::optional<QPoint> p);
  // The readout and the linked crosshair over the chart as painted, no part
  // of its pictures.
  void PaintReadout(QPainter& painter, const ChartLayout& layout);

  TChart chart_;
  ChartLayout layout_;
  QImage scratch_;  // where PaintChart draws dense lines, kept between paints
  ChartSummary summary_;
  ChartViewState state_;
  std::uint64_t viewRevision_ = 0;  // the chart's revision that state_ was made on
  struct Key {
    std::uint64_t revision = 0;
    int width = -1, height = -1;
    char separator = 0;
    QString font;
    std::optional<ChartView> view;
    std::vector<bool> hidden;
    AxisScales scales;
    bool operator==(const Key& other) const {
      return revision == other.revision && width == other.width && height == other.height &&
             separator == other.separator && font == other.font && SameView(view, other.view) &&
             hidden == other.hidden && scales == other.scales;
    }
  } key_;

  enum class Drag { none, zoom, zoomX, zoomY, pan };
  // Whether a drag moved by moved zooms when let go: down and right for a
  // rectangle, right along the bottom axis' labels, down along the left's.
  static bool Zooms(Drag drag, QPoint moved) noexcept;
  Drag drag_ = Drag::none;
  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPoint dragFrom_, dragTo_;
  int pressedRow_ = -1;  // the series whose legend row the press was on
  bool followEntry_ = false, following_ = false;
  std::optional<QPoint> hover_;          // the mouse over the plot
  std::optional<double> linkedCursorX_;  // the cursor's x over the linked chart's plot
};
