// A chart's picture to keep: an image of it at the size shown or a multiple,
// its file in PNG or SVG, and the dialog that asks for the file's name.
#pragma once

#include <QImage>
#include <QString>

#include "chart/layout.h"
#include "core/series.h"

class QFont;
class QPalette;
class QWidget;

// chart as layout places it, in the colours of palette and the texts in
// font, at scale times its size: at the size shown the screen's picture,
// larger with the curves through their points' own places at the image's
// resolution. scratch as for PaintChart.
QImage ChartPicture(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale, QImage* scratch = nullptr);

// Writes the chart at scale times its size to path: SVG when the name ends
// in ".svg", else PNG. Throws EFCreateError when the file cannot be created,
// EWriteError when it cannot be written whole.
void SaveChartPicture(const QString& path, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                      const QFont& font, int scale);

// The name of an image file to save, asked of the user in a dialog over
// parent, ending in ".png" or ".svg" as the type chosen says; empty when
// cancelled.
QString AskPictureFile(QWidget* parent);
