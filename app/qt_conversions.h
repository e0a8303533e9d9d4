// The engine's texts, rectangles and text measurement as the toolkit's.
#pragma once

#include <QRect>
#include <QString>
#include <string>

#include "chart/layout.h"
#include "chart/pixels.h"

class QFontMetrics;

// Measures texts in the painter's font.
TextMetrics MetricsOf(const QFontMetrics& metrics);
// A UTF-8 text as the toolkit's.
QString ToQString(const std::string& text);
// The pixels of r, its right and bottom ones included, as the toolkit's.
QRect ToQRect(const PixelRect& r);
