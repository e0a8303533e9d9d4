/*
 * Stateless conversions that pass text by pointer and length, needing no terminator.
 */
#include "app/qt_conversions.h"

#include <QFontMetrics>
#include <string_view>

TextMetrics MetricsOf(const QFontMetrics& metrics) {
  // Captures a copy, so the caller's metrics may go first.
  return {[metrics](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
          },
          metrics.height()};
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The corner constructor includes both points: left 2, right 5 is 4 wide.
QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }
