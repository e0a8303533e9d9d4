#include "app/chart_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/chart_accessible.h"
#include "app/chart_colours.h"
#include "app/chart_painter.h"
#include "app/chart_pictures.h"
#include "app/run_command.h"
#include "chart/readout.h"
#include "chart/view_data.h"
#include "core/number_text.h"
#include "core/table_file.h"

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

// The busy cursor over the whole program while a long task runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
  // The panel is painted whole on every paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A click gives the keys to the chart; Tab passes it by.
  setFocusPolicy(Qt::ClickFocus);
  InstallChartAccessibility();
  // Moves without a button reach the chart: the readout follows them, and
  // they end a drag whose release went elsewhere.
  setMouseTracking(true);
}

const ChartSummary& TChartWidget::Summary() {
  if (!summary_.Matches(chart_)) summary_ = SummarizeChart(chart_);
  return summary_;
}

void TChartWidget::Summarize() { Summary(); }

void TChartWidget::PointsAdded(std::uint64_t revisionBefore, const std::vector<std::size_t>* firstChanged) {
  const auto series = static_cast<std::size_t>(chart_.SeriesCount());
  if (firstChanged != nullptr && summary_.revision == revisionBefore && summary_.series.size() == series &&
      firstChanged->size() == series) {
    ExtendChartSummary(summary_, chart_, *firstChanged);
  } else {
    summary_ = SummarizeChart(chart_);
  }
  // A view made on the points before stays; one made on others is dropped
  // at the next look, as for any change.
  if (viewRevision_ == revisionBefore) {
    viewRevision_ = chart_.Revision();
    const AxisScales scales = state_.Scales();
    state_.PointsAdded({chart_, summary_});
    // A scale the points no longer allow is gone, with any drag made on it.
    if (!(state_.Scales() == scales)) EndDrag();
  }
  update();
}

void TChartWidget::DropViewsOfChangedChart() {
  if (viewRevision_ == chart_.Revision()) return;
  viewRevision_ = chart_.Revision();
  state_.PointsChanged();
}

ChartViewState& TChartWidget::ViewState() {
  DropViewsOfChangedChart();
  return state_;
}

ChartPoints TChartWidget::Points() {
  DropViewsOfChangedChart();
  return {chart_, Summary()};
}

const std::optional<ChartView>& TChartWidget::View() { return ViewState().View(); }

const ViewHistory& TChartWidget::History() { return ViewState().History(); }

AxisRange TChartWidget::ShownXRange() { return ViewState().Shown(Points()).x; }

bool TChartWidget::HasPoints() const noexcept { return ::HasPoints(chart_); }

void TChartWidget::Announce(const ViewChange& change) {
  if (!change.shown) return;
  update();
  ChartShownChanged(this);
  emit ViewChanged(change);
  // The mouse resting over the plot now points at another x.
  if (hover_) emit CursorMoved(ValueAt(Layout(), ToPixel(*hover_)).x);
}

void TChartWidget::SetView(const std::optional<ChartView>& view) { Announce(state_.SetView(Points(), view)); }

void TChartWidget::ResetView() { Announce(state_.Reset(Points())); }

void TChartWidget::FitYToView() { Announce(state_.FitYToView(Points())); }

void TChartWidget::ClearViews(bool pointsChanged) {
  const AxisScale y = ViewState().Scales().y;
  state_.PointsChanged();
  // Points unchanged, the y axis keeps its scale, which still places them.
  if (!pointsChanged) state_.SetScales(Points(), {AxisScale::linear, y});
  EndDrag();
  update();
  ChartShownChanged(this);
}

AxisScales TChartWidget::Scales() { return ViewState().Scales(); }

bool TChartWidget::CanUseScales(AxisScales scales) { return ViewState().CanUseScales(Points(), scales); }

bool TChartWidget::SetScales(AxisScales scales) {
  const bool changed = !(ViewState().Scales() == scales);
  if (!state_.SetScales(Points(), scales)) return false;
  if (changed) {
    EndDrag();
    update();
    ChartShownChanged(this);
  }
  return true;
}

bool TChartWidget::ChooseScales(AxisScales scales) {
  if (!SetScales(scales)) return false;
  emit ScalesChanged(scales);
  Announce(state_.Reset(Points()));
  return true;
}

bool TChartWidget::Back() {
  const ViewChange change = state_.Back(Points());
  Announce(change);
  return change.shown;
}

bool TChartWidget::Forward() {
  const ViewChange change = state_.Forward(Points());
  Announce(change);
  return change.shown;
}

bool TChartWidget::SeriesHidden(int series) { return ViewState().SeriesHidden(series); }

void TChartWidget::SetSeriesHidden(int series, bool hidden) {
  DropViewsOfChangedChart();
  if (state_.SetSeriesHidden(series, hidden, chart_.SeriesCount()).shown) {
    update();
    ChartShownChanged(this);
  }
}

const ChartLayout& TChartWidget::Layout() {
  DropViewsOfChangedChart();
  Key key{chart_.Revision(), width(),      height(),        DecimalSeparator(),
          font().key(),      state_.View(), state_.Hidden(), state_.Scales()};
  if (!(key == key_)) {
    layout_ = LayoutChart(chart_, width(), height(), MetricsOf(fontMetrics()), key.separator, key.view, &Summary(),
                          key.hidden, key.scales);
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
    // In the axes' colour, which a dark panel lightens as it does the axes.
    painter.setPen(QPen(ChartColours(palette(), chart_.Color)({ColourRole::axis, clBlack}), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band);
  }
  PaintReadout(painter, layout);
}

void TChartWidget::PaintReadout(QPainter& painter, const ChartLayout& layout) {
  const bool linked = state_.Linked() && HasPoints();
  std::optional<double> crossX;
  std::optional<PlanePoint> at;
  if (hover_) {
    at = ValueAt(layout, ToPixel(*hover_));
    crossX = at->x;
  } else if (linked && linkedCursorX_) {
    crossX = linkedCursorX_;
  }
  if (!crossX || !layout.labelledAxes) return;
  const ChartColours colours(palette(), chart_.Color);
  const QColor text = colours({ColourRole::axisText, clBlack});
  const QRect plot = ToQRect(layout.plot);
  painter.save();
  painter.setClipRect(plot);
  if (linked) {
    if (const auto column = CrosshairColumn(layout, *crossX)) {
      painter.setPen(QPen(text, 0));
      painter.drawLine(*column, plot.top(), *column, plot.bottom());
    }
  }
  const std::vector<std::string> lines = ReadoutLines(chart_, *crossX, at ? std::optional<double>(at->y) : std::nullopt,
                                                      linked, state_.Hidden(), DecimalSeparator());
  const QFontMetrics metrics = fontMetrics();
  int width = 0;
  QStringList texts;
  for (const std::string& line : lines) {
    texts << QString::fromStdString(line);
    width = std::max(width, metrics.horizontalAdvance(texts.back()));
  }
  constexpr int kPad = 3;
  const QRect box(plot.left() + 1, plot.top() + 1, width + 2 * kPad,
                  static_cast<int>(texts.size()) * metrics.height() + 2 * kPad);
  painter.fillRect(box, colours({ColourRole::panel, chart_.Color}));
  painter.setPen(QPen(text, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  for (int i = 0; i < texts.size(); ++i) {
    painter.drawText(box.left() + kPad, box.top() + kPad + i * metrics.height() + metrics.ascent(), texts[i]);
  }
  painter.restore();
}

void TChartWidget::Hover(std::optional<QPoint> p) {
  if (p && !Inside(Layout().plot, *p)) p.reset();
  if (p == hover_) return;
  hover_ = p;
  update();
  emit CursorMoved(p ? std::optional<double>(ValueAt(Layout(), ToPixel(*p)).x) : std::nullopt);
}

void TChartWidget::ShowLinkedCursor(std::optional<double> x) {
  if (x == linkedCursorX_) return;
  linkedCursorX_ = x;
  if (state_.Linked()) update();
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
  if (drag_ == Drag::pan) Announce(state_.PanCancel(Points()));
  EndDrag();
  update();
}

void TChartWidget::EndDrag() {
  drag_ = Drag::none;
  pressedRow_ = -1;
  unsetCursor();
}

void TChartWidget::mousePressEvent(QMouseEvent* event) {
  // A press puts the readout away until the mouse moves on without a button,
  // so a gesture shows the curves alone.
  Hover(std::nullopt);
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
    const ZoomAxes axis = AxisLabelsAt(Layout(), ToPixel(at));
    drag_ = pan                     ? Drag::pan
            : axis == ZoomAxes::x ? Drag::zoomX
            : axis == ZoomAxes::y ? Drag::zoomY
                                    : Drag::zoom;
    dragButton_ = event->button();
    dragFrom_ = dragTo_ = at;
    pressedRow_ = pan ? -1 : LegendSeriesAt(at);
    if (pan) {
      state_.PanBegin(Layout());
      setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) {
    // The readout follows the mouse moved without a button.
    if (event->buttons() == Qt::NoButton) Hover(event->position().toPoint());
    return QWidget::mouseMoveEvent(event);
  }
  // The button went up where this chart did not see it, as when another
  // window took the mouse: the drag ends with nothing done.
  if (!(event->buttons() & dragButton_)) return CancelDrag();
  dragTo_ = event->position().toPoint();
  const QPoint moved = dragTo_ - dragFrom_;
  if (drag_ == Drag::pan) {
    Announce(state_.PanMove(Points(), moved.x(), moved.y()));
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
// which share what the drag holds.
void TChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::none || event->button() != dragButton_) return QWidget::mouseReleaseEvent(event);
  dragTo_ = event->position().toPoint();
  const QPoint moved = dragTo_ - dragFrom_;
  const Drag drag = drag_;
  const int row = pressedRow_;
  EndDrag();
  const PixelPoint from = ToPixel(dragFrom_), to = ToPixel(dragTo_);
  const auto zoom = [&](ZoomAxes axes) { Announce(state_.ZoomToRect(Points(), Layout(), from, to, axes)); };
  switch (drag) {
    case Drag::zoom:
      if (Zooms(drag, moved)) {
        zoom(ZoomAxes::both);
      } else if (moved.x() <= -kDragStart && moved.y() <= -kDragStart) {
        ResetView();
      } else if (std::abs(moved.x()) < kDragStart && std::abs(moved.y()) < kDragStart && row >= 0 &&
                 LegendSeriesAt(dragTo_) == row) {
        SetSeriesHidden(row, !SeriesHidden(row));
      }
      break;
    // Right zooms x alone, left shows all of x again; y stays.
    case Drag::zoomX:
      if (Zooms(drag, moved)) {
        zoom(ZoomAxes::x);
      } else if (moved.x() <= -kDragStart) {
        Announce(state_.ShowAllX(Points()));
      }
      break;
    // Down zooms y alone, up shows all of y again; x stays.
    case Drag::zoomY:
      if (Zooms(drag, moved)) {
        zoom(ZoomAxes::y);
      } else if (moved.y() <= -kDragStart) {
        Announce(state_.ShowAllY(Points()));
      }
      break;
    case Drag::pan: Announce(state_.PanEnd(Points())); break;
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

void TChartWidget::wheelEvent(QWheelEvent* event) {
  // Some systems turn a wheel with Shift held into a sideways one.
  const QPoint angle = event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  if (delta == 0 || drag_ != Drag::none) return QWidget::wheelEvent(event);
  // As a press does, a turn puts the readout away until the mouse moves on.
  Hover(std::nullopt);
  const ZoomAxes keys = (event->modifiers() & Qt::ControlModifier) ? ZoomAxes::x
                        : (event->modifiers() & Qt::ShiftModifier) ? ZoomAxes::y
                                                                    : ZoomAxes::both;
  Announce(state_.Wheel(Points(), Layout(), ToPixel(event->position().toPoint()), delta, keys));
  event->accept();
}

void TChartWidget::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  const auto pan = [this](double fx, double fy) { Announce(state_.KeyPan(Points(), fx, fy)); };
  const auto zoom = [this](int notches) { Announce(state_.KeyZoom(Points(), Layout(), notches)); };
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoom(1); break;
    case Qt::Key_Minus: zoom(-1); break;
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
    // The Menu key and Shift+F10 open the menu at the chart's middle; taken
    // here, the Menu key makes no second menu of the platform's.
    case Qt::Key_F10:
      if (event->modifiers() != Qt::ShiftModifier) return QWidget::keyPressEvent(event);
      [[fallthrough]];
    case Qt::Key_Menu: {
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, rect().center(), mapToGlobal(rect().center()),
                             event->modifiers());
      contextMenuEvent(&menu);
      break;
    }
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

bool TChartWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const ChartLayout& layout = Layout();
      const auto hit = NearestPoint(chart_, layout, ToPixel(help->pos()), kPickRadius, &Summary(), state_.Hidden());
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
    case QEvent::WindowDeactivate: CancelDrag(); break;
    // The readout goes with the mouse.
    case QEvent::Leave:
      Hover(std::nullopt);
      break;
    case QEvent::Hide:
      CancelDrag();
      Hover(std::nullopt);
      break;
    default: break;
  }
  return QWidget::event(event);
}

void TChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  CancelDrag();
  const ViewHistory& history = History();
  QMenu menu(this);
  // Each entry with its keys after the tab, as the menu shows them.
  const auto add = [&](const char* text, auto&& action) {
    QAction* entry = menu.addAction(QString::fromUtf8(text));
    connect(entry, &QAction::triggered, this, action);
    return entry;
  };
  add("&Reset view\tHome, 0", [this] { ResetView(); });
  add("&Back\tBackspace, Alt+Left", [this] { Back(); })->setEnabled(history.CanGoBack());
  add("&Forward\tAlt+Right", [this] { Forward(); })->setEnabled(history.CanGoForward());
  add("F&it y to the view", [this] { FitYToView(); })->setEnabled(HasPoints());
  menu.addSeparator();
  // Each axis's scale: an entry that would leave no point is greyed.
  const AxisScales scales = Scales();
  const auto scaleEntry = [&](const char* text, AxisScales toggled) {
    QAction* entry = add(text, [this, toggled] { ChooseScales(toggled); });
    entry->setCheckable(true);
    entry->setChecked(!(toggled.x == scales.x) ? IsLog(scales.x) : IsLog(scales.y));
    entry->setEnabled(CanUseScales(toggled));
  };
  const auto flipped = [](AxisScale scale) { return IsLog(scale) ? AxisScale::linear : AxisScale::logarithmic; };
  scaleEntry("Logarithmic &x axis", {flipped(scales.x), scales.y});
  scaleEntry("Logarithmic &y axis", {scales.x, flipped(scales.y)});
  menu.addSeparator();
  QAction* link = add("&Link x axes", [this](bool on) { emit LinkToggled(on); });
  link->setCheckable(true);
  link->setChecked(state_.Linked());
  if (followEntry_) {
    QAction* follow = add("F&ollow z.txt", [this](bool on) { emit FollowToggled(on); });
    follow->setCheckable(true);
    follow->setChecked(following_);
  }
  menu.addSeparator();
  add("&Copy image", [this] { CopyPicture(1); });
  add("Copy image at &twice the size", [this] { CopyPicture(2); });
  menu.addSeparator();
  add("&Save image as\u2026", [this] { AskAndSave(1); });
  add("Save image at twice the si&ze as\u2026", [this] { AskAndSave(2); });
  menu.addSeparator();
  const bool inView = HasDataInView();
  add("Copy &data", [this] { CopyData(); })->setEnabled(inView);
  add("Save d&ata as\u2026", [this] { AskAndSaveData(); })->setEnabled(inView);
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

bool TChartWidget::HasDataInView() {
  return ViewPointCount({chart_, Summary(), ShownXRange(), ViewState().Hidden()}) > 0;
}

void TChartWidget::CopyData() {
  const BusyCursor busy;
  const std::string text =
      ViewDataText({chart_, Summary(), ShownXRange(), ViewState().Hidden()}, DecimalSeparator());
  // As bytes, UTF-8 already: no wide copy of a text of millions of rows.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/plain"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TChartWidget::SaveData(const QString& path) {
  const BusyCursor busy;
  WriteTableFile(QFile::encodeName(path).toStdString(),
                 ViewDataTable({chart_, Summary(), ShownXRange(), ViewState().Hidden()}, DecimalSeparator()));
}

void TChartWidget::AskAndSaveData() {
  // "load" reads the table back from "z.txt", the name offered.
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save data as"), QString::fromStdString(TableFileName),
                                   QStringLiteral("Column table (*.txt);;All files (*)"), nullptr,
                                   QFileDialog::DontUseNativeDialog);
  if (!path.isEmpty()) RunCommand(window(), [&] { SaveData(path); });
}
