#include "app/chart_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImageWriter>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cerrno>
#include <cmath>

#include "app/chart_painter.h"
#include "app/run_command.h"
#include "chart/views.h"
#include "core/errors.h"
#include "core/number_text.h"

namespace {

// How far, in pixels, the mouse must move with a button down to drag rather
// than click, and how near to a point it must rest to show its values.
constexpr int kDragStart = 4;
constexpr int kPickRadius = 4;
// One notch of the wheel shows this part of the range.
constexpr double kWheelZoom = 0.8;

PixelPoint ToPixel(QPoint p) { return {p.x(), p.y()}; }

}  // namespace

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
  // The panel is painted whole on every paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

const ChartSummary& TChartWidget::Summary() {
  if (!summary_.Matches(chart_)) summary_ = SummarizeChart(chart_);
  return summary_;
}

void TChartWidget::Summarize() { Summary(); }

const std::optional<ChartView>& TChartWidget::View() {
  if (view_ && viewRevision_ != chart_.Revision()) view_.reset();
  return view_;
}

void TChartWidget::SetView(const std::optional<ChartView>& view) {
  view_ = view;
  viewRevision_ = chart_.Revision();
  update();
}

void TChartWidget::ResetView() {
  if (!view_) return;
  view_.reset();
  update();
}

const ChartLayout& TChartWidget::Layout() {
  Key key{chart_.Revision(), width(), height(), DecimalSeparator(), font().key(), View()};
  if (!(key == key_)) {
    layout_ = LayoutChart(chart_, width(), height(), MetricsOf(fontMetrics()), key.separator, key.view, &Summary());
    key_ = std::move(key);
  }
  return layout_;
}

void TChartWidget::paintEvent(QPaintEvent*) {
  const ChartLayout& layout = Layout();
  QPainter painter(this);
  PaintChart(painter, chart_, layout, palette(), 0, &scratch_);
  if (drag_ == Drag::zoom) {
    // The rectangle the drag would zoom to, or, drawn up and left, reset.
    painter.setPen(QPen(QColor(0, 0, 0), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(dragFrom_, dragTo_).normalized().adjusted(0, 0, -1, -1));
  }
}

void TChartWidget::mousePressEvent(QMouseEvent* event) {
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (drag_ == Drag::none && (pan || event->button() == Qt::LeftButton)) {
    drag_ = pan ? Drag::pan : Drag::zoom;
    dragFrom_ = dragTo_ = event->position().toPoint();
    // Moved on the plot where the drag began, though the labels of the view
    // it makes may move the plot's edge.
    panFrom_ = ShownView(Layout());
    panPlot_ = Layout().plot;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) return QWidget::mouseMoveEvent(event);
  dragTo_ = event->position().toPoint();
  if (drag_ == Drag::pan) {
    const QPoint moved = dragTo_ - dragFrom_;
    if (const auto view = Panned(panFrom_, panPlot_, moved.x(), moved.y())) SetView(view);
  } else {
    update();
  }
  event->accept();
}

void TChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::none) return QWidget::mouseReleaseEvent(event);
  const bool zoomButton = event->button() == Qt::LeftButton;
  const bool panButton = event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton;
  if ((drag_ == Drag::zoom && !zoomButton) || (drag_ == Drag::pan && !panButton)) return;
  dragTo_ = event->position().toPoint();
  if (drag_ == Drag::zoom) {
    const QPoint moved = dragTo_ - dragFrom_;
    if (moved.x() >= kDragStart && moved.y() >= kDragStart) {
      if (const auto view = ZoomedToRect(Layout(), ToPixel(dragFrom_), ToPixel(dragTo_))) SetView(view);
    } else if (moved.x() <= -kDragStart && moved.y() <= -kDragStart) {
      ResetView();
    }
  }
  drag_ = Drag::none;
  update();
  event->accept();
}

void TChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  drag_ = Drag::none;
  ResetView();
  update();
  event->accept();
}

void TChartWidget::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || drag_ != Drag::none) return QWidget::wheelEvent(event);
  const double factor = std::pow(kWheelZoom, delta / 120.0);
  if (const auto view = ZoomedAround(Layout(), ToPixel(event->position().toPoint()), factor)) {
    // Zoomed out past every point: the chart as it is without a view.
    if (factor > 1 && Covers(*view, Summary().ranges)) {
      ResetView();
    } else {
      SetView(view);
    }
  }
  event->accept();
}

bool TChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const ChartLayout& layout = Layout();
    const auto hit = NearestPoint(chart_, layout, ToPixel(help->pos()), kPickRadius, &Summary());
    if (hit) {
      // The tip stays while the mouse stays near the point.
      const QRect near(help->pos() - QPoint(kPickRadius, kPickRadius), QSize(2 * kPickRadius + 1, 2 * kPickRadius + 1));
      QToolTip::showText(help->globalPos(), ToQString(PointText(chart_, *hit, DecimalSeparator())), this, near);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void TChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  connect(menu.addAction(QStringLiteral("Reset view")), &QAction::triggered, this, &TChartWidget::ResetView);
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("Copy image")), &QAction::triggered, this, [this] { CopyPicture(1); });
  connect(menu.addAction(QStringLiteral("Copy image at twice the size")), &QAction::triggered, this,
          [this] { CopyPicture(2); });
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("Save image as\u2026")), &QAction::triggered, this, [this] { AskAndSave(1); });
  connect(menu.addAction(QStringLiteral("Save image at twice the size as\u2026")), &QAction::triggered, this,
          [this] { AskAndSave(2); });
  menu.exec(event->globalPos());
  event->accept();
}

QImage TChartWidget::Picture(int scale) {
  const ChartLayout& layout = Layout();
  QImage image(size() * scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  painter.setFont(font());
  // Larger, the lines run through the points' own places, at the image's
  // resolution; at the size shown, the picture is the screen's.
  PaintChart(painter, chart_, layout, palette(), scale > 1 ? scale : 0, &scratch_,
             scale > 1 ? LineDetail::exact : LineDetail::pixels);
  return image;
}

void TChartWidget::CopyPicture(int scale) { QGuiApplication::clipboard()->setImage(Picture(scale)); }

void TChartWidget::SavePicture(const QString& path, int scale) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw EFCreateError(CannotCreateFileMessage(path.toStdString(), errno));
  }
  bool written = false;
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // Drawn in the pixels shown, declared at scale times that size.
    const QByteArray svg = ChartSvg(chart_, Layout(), palette(), font(), scale);
    written = file.write(svg) == svg.size();
  } else {
    QImageWriter writer(&file, "png");
    written = writer.write(Picture(scale));
  }
  if (!written || !file.flush() || file.error() != QFileDevice::NoError) throw EWriteError("Stream write error");
}

void TChartWidget::AskAndSave(int scale) {
  QString filter;
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save image as"), QStringLiteral("chart.png"),
                                              QStringLiteral("PNG image (*.png);;SVG image (*.svg)"), &filter,
                                              QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
      !path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    path += filter.contains(QStringLiteral("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  RunCommand(window(), [&] { SavePicture(path, scale); });
}
