/*
 * Renders a chart to an image in memory or to a file, and asks for that file's name. Saving picks
 * the format from the path's ending alone, so the dialog's chosen type is passed on as an ending
 * added to the name.
 */
#include "app/chart_pictures.h"

#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QPainter>
#include <cerrno>

#include "app/chart_painter.h"
#include "core/errors.h"

QImage ChartPicture(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale, QImage* scratch) {
  QImage image(QSize(layout.width, layout.height) * scale, QImage::Format_RGB32);
  // A 400 by 300 layout at scale 2 gets 800 by 600 pixels, and this ratio lets the painter keep
  // using the layout's 400 by 300 coordinates.
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  painter.setFont(font);
  // Larger, the lines run through the points' own places, at the image's
  // resolution; at the size shown, the picture is the screen's.
  PaintChart(painter, chart, layout, palette, scale > 1 ? scale : 0, scratch,
             scale > 1 ? LineDetail::exact : LineDetail::pixels);
  return image;
}

void SaveChartPicture(const QString& path, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                      const QFont& font, int scale) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw EFCreateError(CannotCreateFileMessage(path.toStdString(), errno));
  }
  bool written = false;
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // Drawn in the pixels shown, declared at scale times that size.
    const QByteArray svg = ChartSvg(chart, layout, palette, font, scale);
    written = file.write(svg) == svg.size();
  } else {
    QImageWriter writer(&file, "png");
    written = writer.write(ChartPicture(chart, layout, palette, font, scale));
  }
  // QFile buffers what is written, so a full disk may show only at the flush; the destructor's
  // close would report nothing.
  if (!written || !file.flush() || file.error() != QFileDevice::NoError) throw EWriteError("Stream write error");
}

QString AskPictureFile(QWidget* parent) {
  QString filter;
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save image as"), QStringLiteral("chart.png"),
                                              QStringLiteral("PNG image (*.png);;SVG image (*.svg)"), &filter,
                                              QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return path;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
      !path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // With the SVG type chosen "plot" becomes "plot.svg"; with PNG "plot.jpg" becomes
    // "plot.jpg.png".
    path += filter.contains(QStringLiteral("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  return path;
}
