#include "app/chart_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "app/chart_painter.h"
#include "app/chart_pictures.h"
#include "app/run_command.h"
#include "core/number_text.h"

namespace {

// How far, in pixels, the mouse must move with a button down to drag rather
// than click, and how near to a point it must rest to show its values.
constexpr int kDragStart = 4;
constexpr int kPickRadius = 4;
// The part of the view an arrow key moves it by.
constexpr double kKeyPan = 0.1;

PixelPoint ToPixel(QPoint p) { return {p.x(), p.y()}; }

bool Inside(const PixelRect& r, QPoint p) {
  return p.x() >= r.left && p.x() <= r.right && p.y() >= r.top && p.y() <= r.bottom;
}

}  // namespace

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
  // The panel is painted whole on every paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click gives the keys to the chart; Tab passes it by.
  setFocusPolicy(Qt::ClickFocus);
}

const ChartSummary& TChartWidget::Summary() {
  if (!summary_.Matches(chart_)) summary_ = SummarizeChart(chart_);
  return summary_;
}

void TChartWidget::Summarize() { Summary(); }

void TChartWidget::Sync() {
  if (viewRevision_ == chart_.Revision()) return;
  viewRevision_ = chart_.Revision();
  Forget();
}

void TChartWidget::Forget() {
  view_.reset();
  fittedY_ = true;
  history_.Clear();
  hidden_.clear();
  notchZoom_.live = false;
}

const std::optional<ChartView>& TChartWidget::View() {
  Sync();
  return view_;
}

const ViewHistory& TChartWidget::History() {
  Sync();
  return history_;
}

std::optional<ChartView> TChartWidget::Plain(const std::optional<ChartView>& view) {
  const PointRanges& all = Summary().ranges;
  if (view && SameView(view, ChartView{all.x, all.y})) return std::nullopt;
  return view;
}

AxisRange TChartWidget::ShownXRange() {
  Sync();
  return view_ ? view_->x : Summary().ranges.x;
}

bool TChartWidget::HasPoints() const noexcept {
  for (int s = 0; s < chart_.SeriesCount(); ++s) {
    if (chart_.Series(s).Count() > 0) return true;
  }
  return false;
}

void TChartWidget::Show(const ViewStep& step, Record record) {
  Sync();
  view_ = Plain(step.view);
  fittedY_ = view_ ? step.fittedY : true;
  Remember(record);
  update();
  if (linked_ && HasPoints()) emit XRangeShown(ShownXRange(), record);
}

void TChartWidget::Remember(Record record) {
  if (record == kPush) history_.Push({view_, fittedY_});
  if (record == kReplace) history_.Replace({view_, fittedY_});
}

void TChartWidget::SetView(const std::optional<ChartView>& view) {
  notchZoom_.live = false;
  Show({view, false}, kPush);
}

void TChartWidget::ResetView() {
  notchZoom_.live = false;
  Show({}, kPush);
}

void TChartWidget::ClearViews() {
  Sync();
  Forget();
  EndDrag();
  update();
}

bool TChartWidget::Back() {
  Sync();
  notchZoom_.live = false;
  const auto step = history_.Back();
  if (step) Show(*step, kNone);
  return step.has_value();
}

bool TChartWidget::Forward() {
  Sync();
  notchZoom_.live = false;
  const auto step = history_.Forward();
  if (step) Show(*step, kNone);
  return step.has_value();
}

void TChartWidget::FollowXRange(AxisRange x, int record) {
  Sync();
  if (!HasPoints()) return;
  notchZoom_.live = false;
  view_ = LinkedView(chart_, Summary(), view_, x, fittedY_);
  if (!view_) fittedY_ = true;
  Remember(static_cast<Record>(record));
  update();
}

bool TChartWidget::SeriesHidden(int series) {
  Sync();
  return series >= 0 && static_cast<std::size_t>(series) < hidden_.size() &&
         hidden_[static_cast<std::size_t>(series)];
}

void TChartWidget::SetSeriesHidden(int series, bool hidden) {
  Sync();
  if (series < 0 || series >= chart_.SeriesCount()) return;
  hidden_.resize(static_cast<std::size_t>(chart_.SeriesCount()), false);
  hidden_[static_cast<std::size_t>(series)] = hidden;
  update();
}

const ChartLayout& TChartWidget::Layout() {
  Sync();
  Key key{chart_.Revision(), width(), height(), DecimalSeparator(), font().key(), view_, hidden_};
  if (!(key == key_)) {
    layout_ = LayoutChart(chart_, width(), height(), MetricsOf(fontMetrics()), key.separator, key.view, &Summary(),
                          key.hidden);
    key_ = std::move(key);
  }
  return layout_;
}

void TChartWidget::paintEvent(QPaintEvent*) {
  const ChartLayout& layout = Layout();
  QPainter painter(this);
  PaintChart(painter, chart_, layout, palette(), 0, &scratch_);
  // The rectangle a zoom drag would zoom to, across the plot for one axis;
  // none where it would show all points again or do nothing.
  const QPoint moved = dragTo_ - dragFrom_;
  QRect band;
  if (Zooms(drag_, moved)) {
    const QRect plot = ToQRect(layout.plot);
    band = drag_ == Drag::zoomX   ? QRect(QPoint(dragFrom_.x(), plot.top()), QPoint(dragTo_.x() - 1, plot.bottom()))
           : drag_ == Drag::zoomY ? QRect(QPoint(plot.left(), dragFrom_.y()), QPoint(plot.right(), dragTo_.y() - 1))
                                  : QRect(dragFrom_, dragTo_).normalized().adjusted(0, 0, -1, -1);
  }
  if (band.isValid()) {
    painter.setPen(QPen(QColor(0, 0, 0), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
  }
}

bool TChartWidget::Zooms(Drag drag, QPoint moved) noexcept {
  switch (drag) {
    case Drag::zoom: return moved.x() >= kDragStart && moved.y() >= kDragStart;
    case Drag::zoomX: return moved.x() >= kDragStart;
    case Drag::zoomY: return moved.y() >= kDragStart;
    case Drag::pan:
    case Drag::none: break;
  }
  return false;
}

ZoomAxes TChartWidget::AxisAt(QPoint p) {
  const ChartLayout& layout = Layout();
  const PixelRect& plot = layout.plot;
  if (!layout.labelledAxes || plot.right <= plot.left || plot.bottom <= plot.top) return ZoomAxes::both;
  if (p.y() > plot.bottom && p.x() >= plot.left && p.x() <= plot.right) return ZoomAxes::x;
  if (p.x() < plot.left && p.y() >= plot.top && p.y() <= plot.bottom) return ZoomAxes::y;
  return ZoomAxes::both;
}

int TChartWidget::LegendSeriesAt(QPoint p) {
  const ChartLayout& layout = Layout();
  if (!layout.legend || chart_.SeriesCount() < 2) return -1;
  for (const LegendRow& row : layout.legendRows) {
    if (row.series >= 0 && Inside({row.symbol.left, row.textBox.top, row.textBox.right, row.textBox.bottom}, p)) {
      return row.series;
    }
  }
  return -1;
}

void TChartWidget::CancelDrag() {
  if (drag_ == Drag::none) return;
  // A pan cancelled puts back the view it began on.
  if (drag_ == Drag::pan) Show(panFrom_, kNone);
  EndDrag();
  update();
}

void TChartWidget::EndDrag() {
  drag_ = Drag::none;
  pressedRow_ = -1;
  unsetCursor();
  setMouseTracking(false);
}

void TChartWidget::mousePressEvent(QMouseEvent* event) {
  // Another button while one drags cancels the drag; the same one again
  // went up unseen, and begins anew.
  if (drag_ != Drag::none) {
    const bool again = event->button() == dragButton_;
    CancelDrag();
    if (!again) return QWidget::mousePressEvent(event);
  }
  const QPoint at = event->position().toPoint();
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (pan || event->button() == Qt::LeftButton) {
    const ZoomAxes axis = AxisAt(at);
    drag_ = pan                     ? Drag::pan
            : axis == ZoomAxes::x ? Drag::zoomX
            : axis == ZoomAxes::y ? Drag::zoomY
                                    : Drag::zoom;
    dragButton_ = event->button();
    dragFrom_ = dragTo_ = at;
    pressedRow_ = pan ? -1 : LegendSeriesAt(at);
    // Moved on the plot where the drag began, though the labels of the view
    // it makes may move the plot's edge.
    panFrom_ = {View(), fittedY_};
    panFromShown_ = ShownView(Layout());
    panPlot_ = Layout().plot;
    if (pan) setCursor(Qt::ClosedHandCursor);
    // Moves without the button then reach the chart too, and end the drag.
    setMouseTracking(true);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) return QWidget::mouseMoveEvent(event);
  // The button went up where this chart did not see it, as when another
  // window took the mouse: the drag ends with nothing done.
  if (!(event->buttons() & dragButton_)) return CancelDrag();
  dragTo_ = event->position().toPoint();
  const QPoint moved = dragTo_ - dragFrom_;
  if (drag_ == Drag::pan) {
    if (const auto view = Panned(panFromShown_, panPlot_, moved.x(), moved.y())) {
      Show({view, panFrom_.fittedY && moved.y() == 0}, kNone);
    }
  } else {
    if (!Zooms(drag_, moved)) {
      unsetCursor();
    } else {
      setCursor(drag_ == Drag::zoomX ? Qt::SizeHorCursor : drag_ == Drag::zoomY ? Qt::SizeVerCursor : Qt::CrossCursor);
    }
    update();
  }
  event->accept();
}

// The three ends of a drag side by side (a zoom, a one-axis zoom, a pan),
// which share what the drag holds; so past a screen.
void TChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::none || event->button() != dragButton_) return QWidget::mouseReleaseEvent(event);
  dragTo_ = event->position().toPoint();
  const QPoint moved = dragTo_ - dragFrom_;
  const Drag drag = drag_;
  const int row = pressedRow_;
  EndDrag();
  notchZoom_.live = false;
  const PointRanges all = Summary().ranges;
  const ChartView shown = ShownView(Layout());
  const PixelPoint from = ToPixel(dragFrom_), to = ToPixel(dragTo_);
  switch (drag) {
    case Drag::zoom:
      if (Zooms(drag, moved)) {
        if (const auto view = ZoomedToRect(Layout(), from, to)) Show({view, false}, kPush);
      } else if (moved.x() <= -kDragStart && moved.y() <= -kDragStart) {
        Show({}, kPush);
      } else if (std::abs(moved.x()) < kDragStart && std::abs(moved.y()) < kDragStart && row >= 0 &&
                 LegendSeriesAt(dragTo_) == row) {
        SetSeriesHidden(row, !SeriesHidden(row));
      }
      break;
    case Drag::zoomX:
      // Right zooms x alone, left shows all of x again; y stays.
      if (Zooms(drag, moved)) {
        if (const auto view = ZoomedToRect(Layout(), from, to, ZoomAxes::x)) Show({view, fittedY_}, kPush);
      } else if (moved.x() <= -kDragStart) {
        Show({ChartView{all.x, shown.y}, fittedY_}, kPush);
      }
      break;
    case Drag::zoomY:
      // Down zooms y alone, up shows all of y again; x stays.
      if (Zooms(drag, moved)) {
        if (const auto view = ZoomedToRect(Layout(), from, to, ZoomAxes::y)) Show({view, false}, kPush);
      } else if (moved.y() <= -kDragStart) {
        Show({ChartView{shown.x, all.y}, true}, kPush);
      }
      break;
    case Drag::pan:
      // The moves showed the view; the release makes it a step.
      if (!SameView(panFrom_.view, view_)) {
        history_.Push({view_, fittedY_});
        if (linked_ && HasPoints()) emit XRangeShown(ShownXRange(), kPush);
      }
      break;
    case Drag::none: break;
  }
  update();
  event->accept();
}

void TChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  CancelDrag();
  // On a legend row the second click of a pair hides or shows as the first.
  if (const int row = LegendSeriesAt(event->position().toPoint()); row >= 0) {
    SetSeriesHidden(row, !SeriesHidden(row));
  } else {
    ResetView();
  }
  event->accept();
}

void TChartWidget::ZoomNotches(std::optional<QPoint> at, ZoomAxes axes, double notches) {
  Sync();
  NotchZoom& z = notchZoom_;
  // A notch at another place, on other axes, or after another view began
  // anew from what is shown.
  if (!z.live || z.at != at || z.axes != axes || !SameView(z.made, view_)) {
    const ChartLayout& layout = Layout();
    z = NotchZoom{true, at, axes, at ? ValueAt(layout, ToPixel(*at)) : CentreOf(ShownView(layout)), {view_, fittedY_},
                  ShownView(layout), 0, view_};
  }
  const bool first = z.notches == 0 && SameView(z.made, z.before.view);
  auto view = ZoomedByNotches(z.base, z.anchor, z.notches + notches, axes);
  if (!view) return;
  z.notches += notches;
  const bool fitted = axes == ZoomAxes::x ? z.before.fittedY : false;
  ViewStep step{z.notches == 0 ? z.before.view : view, z.notches == 0 ? z.before.fittedY : fitted};
  // Out past every point: the chart as it is without a view, and the next
  // notch begins anew from there.
  if (notches < 0 && step.view && Covers(*step.view, Summary().ranges)) {
    step = {};
    z.live = false;
  }
  Show(step, first ? kPush : kReplace);
  z.made = view_;
}

void TChartWidget::wheelEvent(QWheelEvent* event) {
  // Some systems turn a wheel with Shift held into a sideways one.
  const QPoint angle = event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  if (delta == 0 || drag_ != Drag::none) return QWidget::wheelEvent(event);
  const QPoint at = event->position().toPoint();
  const NotchZoom& z = notchZoom_;
  ZoomAxes axes = ZoomAxes::both;
  bool onAxis = false;
  if (z.live && z.onAxis && z.at == at && SameView(z.made, View())) {
    // The labels' new width moves the axis' edge under a cursor that stays:
    // the notches in a row keep the axis they began on.
    axes = z.axes;
    onAxis = true;
  } else {
    axes = AxisAt(at);
    onAxis = axes != ZoomAxes::both;
    if (!onAxis && (event->modifiers() & Qt::ControlModifier)) {
      axes = ZoomAxes::x;
    } else if (!onAxis && (event->modifiers() & Qt::ShiftModifier)) {
      axes = ZoomAxes::y;
    }
  }
  ZoomNotches(at, axes, delta / 120.0);
  notchZoom_.onAxis = onAxis;
  event->accept();
}

void TChartWidget::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  const auto pan = [this](double fx, double fy) {
    notchZoom_.live = false;
    if (const auto view = PannedBy(ShownView(Layout()), fx, fy)) Show({view, fittedY_ && fy == 0}, kPush);
  };
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomNotches(std::nullopt, ZoomAxes::both, 1); break;
    case Qt::Key_Minus: ZoomNotches(std::nullopt, ZoomAxes::both, -1); break;
    case Qt::Key_Left:
      if (alt) Back(); else pan(-kKeyPan, 0);
      break;
    case Qt::Key_Right:
      if (alt) Forward(); else pan(kKeyPan, 0);
      break;
    case Qt::Key_Up: pan(0, kKeyPan); break;
    case Qt::Key_Down: pan(0, -kKeyPan); break;
    case Qt::Key_Backspace: Back(); break;
    case Qt::Key_Home:
    case Qt::Key_0: ResetView(); break;
    case Qt::Key_Escape:
      if (drag_ == Drag::none) return QWidget::keyPressEvent(event);
      CancelDrag();
      break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

bool TChartWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const ChartLayout& layout = Layout();
      const auto hit = NearestPoint(chart_, layout, ToPixel(help->pos()), kPickRadius, &Summary(), hidden_);
      if (hit) {
        // The tip stays while the mouse stays near the point.
        const QRect near(help->pos() - QPoint(kPickRadius, kPickRadius),
                         QSize(2 * kPickRadius + 1, 2 * kPickRadius + 1));
        QToolTip::showText(help->globalPos(), ToQString(PointText(chart_, *hit, DecimalSeparator())), this, near);
      } else {
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    // Whatever takes the mouse or the keys away ends a drag, leaving nothing.
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide: CancelDrag(); break;
    default: break;
  }
  return QWidget::event(event);
}

void TChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  CancelDrag();
  Sync();
  QMenu menu(this);
  // Each entry with its keys after the tab, as the menu shows them.
  const auto add = [&](const char* text, auto&& action) {
    QAction* entry = menu.addAction(QString::fromUtf8(text));
    connect(entry, &QAction::triggered, this, action);
    return entry;
  };
  add("&Reset view\tHome, 0", [this] { ResetView(); });
  add("&Back\tBackspace, Alt+Left", [this] { Back(); })->setEnabled(history_.CanGoBack());
  add("&Forward\tAlt+Right", [this] { Forward(); })->setEnabled(history_.CanGoForward());
  menu.addSeparator();
  QAction* link = add("&Link x axes", [this](bool on) {
    linked_ = on;
    emit LinkToggled(on);
  });
  link->setCheckable(true);
  link->setChecked(linked_);
  menu.addSeparator();
  add("&Copy image", [this] { CopyPicture(1); });
  add("Copy image at &twice the size", [this] { CopyPicture(2); });
  menu.addSeparator();
  add("&Save image as\u2026", [this] { AskAndSave(1); });
  add("Save image at twice the si&ze as\u2026", [this] { AskAndSave(2); });
  menu.exec(event->globalPos());
  event->accept();
}

QImage TChartWidget::Picture(int scale) { return ChartPicture(chart_, Layout(), palette(), font(), scale, &scratch_); }

void TChartWidget::CopyPicture(int scale) { QGuiApplication::clipboard()->setImage(Picture(scale)); }

void TChartWidget::SavePicture(const QString& path, int scale) {
  SaveChartPicture(path, chart_, Layout(), palette(), font(), scale);
}

void TChartWidget::AskAndSave(int scale) {
  const QString path = AskPictureFile(this);
  if (!path.isEmpty()) RunCommand(window(), [&] { SavePicture(path, scale); });
}
