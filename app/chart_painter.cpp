#include "app/chart_painter.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

QColor ToQColor(TColor color, const QPalette& palette) {
  switch (color) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clWindowText: return palette.color(QPalette::WindowText);
    default: break;
  }
  if (color & kSystemColorFlag) return palette.color(QPalette::Button);
  return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>(color & 0xFF));
}

TextMetrics MetricsOf(const QFontMetrics& metrics) {
  return {[metrics](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
          },
          metrics.height()};
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

namespace {

// A line width device pixels wide whatever the painter's scale; 0 is one.
QPen Pen(const QColor& color, qreal width, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(color, width, style);
  pen.setCosmetic(true);
  return pen;
}

// The pixels from low to high of one column; none when low > high.
struct ColumnSpan {
  int x = 0, low = 0, high = -1;
  bool Holds(int from, int to) const noexcept { return low <= std::min(from, to) && high >= std::max(from, to); }
};

// Walks the segments of a polyline as DrawSegments draws them: fill(span)
// for each column of two points or more, join(a, b) for each segment between
// two columns. With skipCovered a join between neighbouring columns whose
// spans both hold its rows is left out: such a segment runs inside the
// rectangle of those two columns and those rows, which the spans already
// fill, so it adds no pixel.
template <class Fill, class Join>
void WalkSegments(std::span<const PixelPoint> points, bool skipCovered, Fill fill, Join join) {
  const std::size_t n = points.size();
  ColumnSpan previous;
  std::size_t i = 0;
  while (i < n) {
    std::size_t end = i + 1;
    int low = points[i].y, high = points[i].y;
    while (end < n && points[end].x == points[i].x) {
      low = std::min(low, points[end].y);
      high = std::max(high, points[end].y);
      ++end;
    }
    ColumnSpan column{points[i].x, 0, -1};
    if (end > i + 1) {
      column = {points[i].x, low, high};
      fill(column);
    }
    if (i > 0) {
      const PixelPoint a = points[i - 1], b = points[i];
      const bool covered = skipCovered && std::abs(b.x - a.x) == 1 && previous.Holds(a.y, b.y) && column.Holds(a.y, b.y);
      if (!covered) join(a, b);
    }
    previous = column;
    i = end;
  }
}

// True when a column span can be filled as a rectangle one device pixel wide
// in place of its chain of segments: the painter does not scale, and a pixel
// is as wide as the pen.
bool FillsColumns(const QPainter& painter, qreal penWidth) {
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
  return painter.combinedTransform().isIdentity() && ratio == std::max<qreal>(penWidth, 1);
}

}  // namespace

void DrawSegments(QPainter& painter, std::span<const PixelPoint> points) {
  // Separate lines rather than one polyline: a polyline leaves out some
  // pixels where its segments join, and which ones depends on the segments
  // around them, so a reduced polyline would lose a few of them. The segments
  // between points of one pixel column chain up and down that column, so
  // together they cover just the pixels from its lowest to its highest point:
  // a rectangle one pixel wide fills them, at a fraction of what stroking
  // them costs, where a pixel is as wide as the pen.
  const bool fill = FillsColumns(painter, painter.pen().widthF());
  // A vector picture may be shown larger, where a segment's stroke stands
  // out of the pixels it covers here: it keeps every segment.
  const bool raster = painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
  std::vector<QLine> lines;
  std::vector<QRect> columns;
  lines.reserve(points.size());
  WalkSegments(
      points, fill && raster,
      [&](const ColumnSpan& c) {
        if (fill) {
          columns.emplace_back(c.x, c.low, 1, c.high - c.low + 1);
        } else {
          lines.emplace_back(c.x, c.low, c.x, c.high);
        }
      },
      [&](PixelPoint a, PixelPoint b) { lines.emplace_back(a.x, a.y, b.x, b.y); });
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  if (!columns.empty()) {
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawRects(columns.data(), static_cast<int>(columns.size()));
    painter.setPen(pen);
    painter.setBrush(brush);
  }
}

namespace {

// The pieces of a series' line, each at least two points.
template <class Piece>
void ForEachPiece(const SeriesLine& line, Piece piece) {
  const std::span<const PixelPoint> points(line.points);
  std::size_t begin = 0;
  for (const std::size_t end : line.breaks) {
    piece(points.subspan(begin, end - begin));
    begin = end;
  }
  piece(points.subspan(begin));
}

// The pixels the lines cover on a device of width by height, or none where
// their spans hold too few pixels to be worth an image: against the blend of
// the image, a few hundred short segments are cheaper stroked.
QRect DenseLinesBox(std::span<const SeriesLine> lines, int width, int height) {
  QRect box;
  long long spanPixels = 0;
  for (const SeriesLine& line : lines) {
    for (const PixelPoint& p : line.points) box |= QRect(p.x, p.y, 1, 1);
    ForEachPiece(line, [&](std::span<const PixelPoint> piece) {
      WalkSegments(piece, false, [&](const ColumnSpan& c) { spanPixels += c.high - c.low + 1; }, [](PixelPoint, PixelPoint) {});
    });
  }
  box &= QRect(0, 0, width, height);
  if (box.isEmpty() || spanPixels * 8 < static_cast<long long>(box.width()) * box.height()) return {};
  return box;
}

// An image holding box to draw in: kept, grown where it must be, up to the
// size of a large chart, so that a paint does not map fresh pages; else
// oneOff, just large enough.
QImage& ScratchFor(const QRect& box, QImage* kept, QImage& oneOff) {
  constexpr long long kKeptPixels = 1 << 22;
  if (kept == nullptr) kept = &oneOff;
  const int needWidth = std::max(kept->width(), box.right() + 1), needHeight = std::max(kept->height(), box.bottom() + 1);
  QImage& scratch = static_cast<long long>(needWidth) * needHeight <= kKeptPixels ? *kept : oneOff;
  if (scratch.width() <= box.right() || scratch.height() <= box.bottom()) {
    scratch = QImage(&scratch == kept ? needWidth : box.right() + 1, &scratch == kept ? needHeight : box.bottom() + 1,
                     QImage::Format_ARGB32_Premultiplied);
  }
  return scratch;
}

// The lines of every series onto a raster device that does not scale, in
// one image: the column spans are written into it directly, a row of a span
// a single store, and only the segments between columns that the spans do
// not cover are stroked, so a line of many points in each pixel column costs
// a few thousand stores and one blend instead of a call into the painter per
// pixel. The image is transparent elsewhere and every drawn pixel opaque, so
// blending it gives exactly the pixels of drawing each series in turn.
// Returns false, drawing nothing, where that does not hold.
bool DrawLinesAsImage(QPainter& painter, std::span<const SeriesLine> lines, const QPalette& palette, QImage* kept) {
  if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.device() == nullptr || !FillsColumns(painter, 0)) {
    return false;
  }
  const QRect box = DenseLinesBox(lines, painter.device()->width(), painter.device()->height());
  if (box.isEmpty()) return false;
  QImage oneOff;
  QImage& scratch = ScratchFor(box, kept, oneOff);
  if (scratch.isNull()) return false;
  uchar* const bits = scratch.bits();
  const qsizetype stride = scratch.bytesPerLine();
  const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
  for (int y = box.top(); y <= box.bottom(); ++y) std::fill_n(row(y) + box.left(), box.width(), QRgb{0});

  QPainter layer(&scratch);
  layer.setRenderHint(QPainter::Antialiasing, false);
  std::vector<QLine> joins;
  for (const SeriesLine& line : lines) {
    const QColor color = ToQColor(line.color, palette);
    const QRgb pixel = qRgb(color.red(), color.green(), color.blue());  // opaque, so premultiplied as it is
    joins.clear();
    ForEachPiece(line, [&](std::span<const PixelPoint> piece) {
      WalkSegments(
          piece, true,
          [&](const ColumnSpan& c) {
            if (c.x < box.left() || c.x > box.right()) return;
            const int top = std::max(c.low, box.top()), bottom = std::min(c.high, box.bottom());
            for (int y = top; y <= bottom; ++y) row(y)[c.x] = pixel;
          },
          [&](PixelPoint a, PixelPoint b) { joins.emplace_back(a.x, a.y, b.x, b.y); });
    });
    // Stroked before the next series writes its spans, which lie over them.
    if (!joins.empty()) {
      layer.setPen(Pen(color, 0));
      layer.drawLines(joins.data(), static_cast<int>(joins.size()));
    }
  }
  layer.end();
  painter.drawImage(box.topLeft(), scratch, box);
  return true;
}

}  // namespace

void PaintChart(QPainter& painter, const TChart& chart, const ChartLayout& layout, const QPalette& palette,
                qreal lineWidth, QImage* scratch, LineDetail detail) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor panel = ToQColor(chart.Color, palette);
  painter.fillRect(0, 0, layout.width, layout.height, panel);
  // A raised one-pixel bevel sets the chart's panel off from the form.
  if (layout.width > 1 && layout.height > 1) {
    // Halfway to white, so that white stays the legend's alone.
    painter.setPen(Pen(QColor((panel.red() + 255) / 2, (panel.green() + 255) / 2, (panel.blue() + 255) / 2), lineWidth));
    painter.drawLine(0, 0, layout.width - 1, 0);
    painter.drawLine(0, 0, 0, layout.height - 1);
    painter.setPen(Pen(panel.darker(160), lineWidth));
    painter.drawLine(layout.width - 1, 0, layout.width - 1, layout.height - 1);
    painter.drawLine(0, layout.height - 1, layout.width - 1, layout.height - 1);
  }
  const QRect plot = ToQRect(layout.plot);
  if (chart.BackWall.Brush.Style != bsClear && plot.isValid()) {
    painter.fillRect(plot, ToQColor(chart.BackWall.Brush.Color, palette));
  }

  const QColor black(0, 0, 0);
  if (layout.labelledAxes && plot.isValid()) {
    QPen grid = Pen(QColor(128, 128, 128), lineWidth, Qt::DotLine);
    painter.setPen(grid);
    for (const AxisLabel& label : layout.y.labels) painter.drawLine(plot.left(), label.pixel, plot.right(), label.pixel);
    for (const AxisLabel& label : layout.x.labels) painter.drawLine(label.pixel, plot.top(), label.pixel, plot.bottom());

    painter.setPen(Pen(black, lineWidth));
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    for (const AxisLabel& label : layout.y.labels) {
      painter.drawLine(plot.left() - ChartLayout::kTick, label.pixel, plot.left() - 1, label.pixel);
      painter.drawText(ToQRect(label.box), Qt::AlignCenter, ToQString(label.text));
    }
    for (const AxisLabel& label : layout.x.labels) {
      painter.drawLine(label.pixel, plot.bottom() + 1, label.pixel, plot.bottom() + ChartLayout::kTick);
      painter.drawText(ToQRect(label.box), Qt::AlignCenter, ToQString(label.text));
    }
  } else if (plot.isValid()) {
    painter.setPen(Pen(black, lineWidth));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
  }

  if (detail == LineDetail::exact) {
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      const TLineSeries& series = chart.Series(s);
      painter.setPen(Pen(ToQColor(series.SeriesColor, palette), lineWidth));
      for (const std::vector<QPointF>& run : ExactRuns(series, layout)) {
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
      }
    }
  } else if (lineWidth > 1 || !DrawLinesAsImage(painter, layout.lines, palette, scratch)) {
    for (const SeriesLine& line : layout.lines) {
      painter.setPen(Pen(ToQColor(line.color, palette), lineWidth));
      ForEachPiece(line, [&](std::span<const PixelPoint> piece) { DrawSegments(painter, piece); });
    }
  }

  if (layout.legend) {
    const QRect box = ToQRect(layout.legendBox);
    painter.fillRect(box.translated(ChartLayout::kShadow, ChartLayout::kShadow), QColor(64, 64, 64));
    painter.fillRect(box, QColor(255, 255, 255));
    painter.setPen(Pen(black, lineWidth));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    // A text wider than its row is cut at the box's edge.
    painter.save();
    painter.setClipRect(box.adjusted(1, 1, -1, -1));
    for (const LegendRow& row : layout.legendRows) {
      // The row of a hidden curve greyed: its colour and its text pale.
      const QColor pale(160, 160, 160);
      const QColor symbol = ToQColor(row.color, palette);
      painter.setPen(Pen(row.hidden ? QColor((symbol.red() + 3 * 255) / 4, (symbol.green() + 3 * 255) / 4,
                                             (symbol.blue() + 3 * 255) / 4)
                                    : symbol,
                         lineWidth));
      painter.drawLine(row.symbol.left, row.symbol.top, row.symbol.right, row.symbol.top);
      painter.setPen(row.hidden ? pale : black);
      painter.drawText(ToQRect(row.textBox), Qt::AlignLeft | Qt::AlignVCenter, ToQString(row.text));
    }
    painter.restore();
  }

  if (!layout.title.empty()) {
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(ToQRect(layout.titleBox), Qt::AlignCenter, ToQString(layout.title));
  }
}

namespace {

// The indices of the points of xs/ys from begin to end that a line through
// them at eight columns to the pixel of mx needs: in each column the first,
// lowest, highest and last, in their order.
std::vector<std::size_t> ColumnPoints(std::span<const double> xs, std::span<const double> ys, std::size_t begin,
                                      std::size_t end, const AxisMapping& mx) {
  std::vector<std::size_t> kept;
  for (std::size_t i = begin; i < end;) {
    const double column = std::floor(mx(xs[i]) * 8);
    std::size_t low = i, high = i, j = i + 1;
    for (; j < end && std::floor(mx(xs[j]) * 8) == column; ++j) {
      if (ys[j] < ys[low]) low = j;
      if (ys[j] > ys[high]) high = j;
    }
    std::size_t picks[] = {i, std::min(low, high), std::max(low, high), j - 1};
    for (const std::size_t k : picks) {
      if (kept.empty() || kept.back() != k) kept.push_back(k);
    }
    i = j;
  }
  return kept;
}

// The part of the segment from a to b inside range (x and y), as the
// fractions t0 <= t1 of the way along it; none when it lies outside. In
// halves, so that no difference leaves the doubles.
bool ClipSegment(double ax, double ay, double bx, double by, const ChartView& range, double& t0, double& t1) {
  t0 = 0, t1 = 1;
  const double dx = bx / 2 - ax / 2, dy = by / 2 - ay / 2;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {ax / 2 - range.x.min / 2, range.x.max / 2 - ax / 2, ay / 2 - range.y.min / 2,
                      range.y.max / 2 - ay / 2};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

}  // namespace

std::vector<std::vector<QPointF>> ExactRuns(const TLineSeries& series, const ChartLayout& layout) {
  std::vector<std::vector<QPointF>> runs;
  const auto xs = series.XValues.Values(), ys = series.YValues.Values();
  const std::size_t n = std::min(xs.size(), ys.size());
  const PixelRect& plot = layout.plot;
  if (n < 2 || plot.right <= plot.left || plot.bottom <= plot.top) return runs;
  const ChartView shown{layout.x.range, layout.y.range};
  const AxisMapping mx(shown.x, plot.left, plot.right), my(shown.y, plot.bottom, plot.top);
  // The points of the shown x range and one on either side, whose segments
  // cross its edges.
  auto [begin, end] = PointsInXRange(xs.first(n), nullptr, shown.x.min, shown.x.max);
  if (begin > 0) --begin;
  if (end < n) ++end;
  const std::vector<std::size_t> points = ColumnPoints(xs, ys, begin, end, mx);
  const auto place = [&](double x, double y) { return QPointF(mx(x) + 0.5, my(y) + 0.5); };
  std::vector<QPointF> run;
  const auto close = [&] {
    if (run.size() >= 2) runs.push_back(std::move(run));
    run.clear();
  };
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const std::size_t a = points[k], b = points[k + 1];
    double t0 = 0, t1 = 1;
    if (!ClipSegment(xs[a], ys[a], xs[b], ys[b], shown, t0, t1)) {
      close();
      continue;
    }
    if (t0 > 0) close();
    if (run.empty()) {
      run.push_back(t0 > 0 ? place(Lerp(xs[a], xs[b], t0), Lerp(ys[a], ys[b], t0)) : place(xs[a], ys[a]));
    }
    run.push_back(t1 < 1 ? place(Lerp(xs[a], xs[b], t1), Lerp(ys[a], ys[b], t1)) : place(xs[b], ys[b]));
    if (t1 < 1) close();
  }
  close();
  return runs;
}

namespace {

// An SVG document written piece by piece: numbers in the shortest text that
// reads back as the same double, texts escaped.
class SvgText {
 public:
  SvgText& operator<<(const char* text) {
    out_.append(text);
    return *this;
  }
  SvgText& operator<<(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<qsizetype>(end - digits));
    return *this;
  }
  SvgText& operator<<(int value) { return *this << static_cast<double>(value); }
  SvgText& operator<<(char c) {
    out_.append(c);
    return *this;
  }
  SvgText& operator<<(const QColor& color) {
    out_.append(color.name(QColor::HexRgb).toLatin1());
    return *this;
  }
  // text as XML character data or attribute value.
  SvgText& Escaped(const QString& text) {
    out_.append(text.toHtmlEscaped().replace(QLatin1Char('"'), QLatin1String("&quot;")).toUtf8());
    return *this;
  }
  QByteArray Take() { return std::move(out_); }

 private:
  QByteArray out_;
};

// A filled rectangle over the pixels of r.
void SvgFill(SvgText& svg, const QRect& r, const QColor& color) {
  svg << "<rect x=\"" << r.x() << "\" y=\"" << r.y() << "\" width=\"" << r.width() << "\" height=\"" << r.height()
      << "\" fill=\"" << color << "\"/>\n";
}

// A line of one pixel over the pixels from (x1, y) to (x2, y) or from (x, y1)
// to (x, y2), both ends included, as the screen draws it; dotted as the
// screen dots it (one pixel drawn, two left) when dotted.
void SvgLine(SvgText& svg, int x1, int y1, int x2, int y2, const QColor& color, bool dotted = false) {
  // Through the pixels' centres, out to their far edges.
  const double ax = std::min(x1, x2) + (x1 == x2 ? 0.5 : 0.0), ay = std::min(y1, y2) + (y1 == y2 ? 0.5 : 0.0);
  const double bx = std::max(x1, x2) + (x1 == x2 ? 0.5 : 1.0), by = std::max(y1, y2) + (y1 == y2 ? 0.5 : 1.0);
  svg << "<line x1=\"" << ax << "\" y1=\"" << ay << "\" x2=\"" << bx << "\" y2=\"" << by << "\" stroke=\"" << color
      << "\" stroke-width=\"1\"" << (dotted ? " stroke-dasharray=\"1 2\"" : "") << "/>\n";
}

// The frame of one pixel around the edge pixels of r.
void SvgFrame(SvgText& svg, const PixelRect& r, const QColor& color) {
  SvgLine(svg, r.left, r.top, r.right, r.top, color);
  SvgLine(svg, r.left, r.bottom, r.right, r.bottom, color);
  SvgLine(svg, r.left, r.top, r.left, r.bottom, color);
  SvgLine(svg, r.right, r.top, r.right, r.bottom, color);
}

// text as drawn in box: centred, or at its left and centred in its height.
void SvgLabel(SvgText& svg, const PixelRect& box, const std::string& text, const QColor& color,
              const QFontMetricsF& metrics, bool centred) {
  const double x = centred ? (box.left + box.right + 1) / 2.0 : box.left;
  const double baseline = box.top + (box.Height() - metrics.height()) / 2 + metrics.ascent();
  svg << "<text x=\"" << x << "\" y=\"" << baseline << "\" fill=\"" << color << "\""
      << (centred ? " text-anchor=\"middle\"" : "") << ">";
  svg.Escaped(ToQString(text)) << "</text>\n";
}

}  // namespace

QByteArray ChartSvg(const TChart& chart, const ChartLayout& layout, const QPalette& palette, const QFont& font,
                    int scale) {
  SvgText svg;
  // The family and size the toolkit found for font, which the screen shows,
  // rather than the one asked for.
  const QFontInfo drawn(font);
  const QFontMetricsF metrics(font);
  const double millimetres = 25.4 / 96 * scale;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << layout.width * millimetres
      << "mm\" height=\"" << layout.height * millimetres << "mm\" viewBox=\"0 0 " << layout.width << ' ' << layout.height
      << "\" font-family=\"";
  svg.Escaped(drawn.family()) << "\" font-size=\"" << drawn.pixelSize() << "\" font-weight=\"" << drawn.weight()
                              << "\"" << (drawn.italic() ? " font-style=\"italic\"" : "") << ">\n<title>";
  svg.Escaped(ToQString(chart.Title)) << "</title>\n";

  const QColor panel = ToQColor(chart.Color, palette), black(0, 0, 0);
  SvgFill(svg, QRect(0, 0, layout.width, layout.height), panel);
  if (layout.width > 1 && layout.height > 1) {
    const QColor light((panel.red() + 255) / 2, (panel.green() + 255) / 2, (panel.blue() + 255) / 2);
    SvgLine(svg, 0, 0, layout.width - 1, 0, light);
    SvgLine(svg, 0, 0, 0, layout.height - 1, light);
    SvgLine(svg, layout.width - 1, 0, layout.width - 1, layout.height - 1, panel.darker(160));
    SvgLine(svg, 0, layout.height - 1, layout.width - 1, layout.height - 1, panel.darker(160));
  }
  const QRect plot = ToQRect(layout.plot);
  if (chart.BackWall.Brush.Style != bsClear && plot.isValid()) {
    SvgFill(svg, plot, ToQColor(chart.BackWall.Brush.Color, palette));
  }
  if (layout.labelledAxes && plot.isValid()) {
    const QColor grey(128, 128, 128);
    for (const AxisLabel& label : layout.y.labels) SvgLine(svg, plot.left(), label.pixel, plot.right(), label.pixel, grey, true);
    for (const AxisLabel& label : layout.x.labels) SvgLine(svg, label.pixel, plot.top(), label.pixel, plot.bottom(), grey, true);
    SvgLine(svg, plot.left(), plot.top(), plot.left(), plot.bottom(), black);
    SvgLine(svg, plot.left(), plot.bottom(), plot.right(), plot.bottom(), black);
    for (const AxisLabel& label : layout.y.labels) {
      SvgLine(svg, plot.left() - ChartLayout::kTick, label.pixel, plot.left() - 1, label.pixel, black);
      SvgLabel(svg, label.box, label.text, black, metrics, true);
    }
    for (const AxisLabel& label : layout.x.labels) {
      SvgLine(svg, label.pixel, plot.bottom() + 1, label.pixel, plot.bottom() + ChartLayout::kTick, black);
      SvgLabel(svg, label.box, label.text, black, metrics, true);
    }
  } else if (plot.isValid()) {
    SvgFrame(svg, layout.plot, black);
  }

  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    const QColor color = ToQColor(series.SeriesColor, palette);
    for (const std::vector<QPointF>& run : ExactRuns(series, layout)) {
      svg << "<path fill=\"none\" stroke=\"" << color << "\" stroke-width=\"1\" stroke-linejoin=\"round\" d=\"M";
      for (std::size_t i = 0; i < run.size(); ++i) svg << (i == 0 ? "" : " L") << run[i].x() << ' ' << run[i].y();
      svg << "\"/>\n";
    }
  }

  if (layout.legend) {
    const QRect box = ToQRect(layout.legendBox);
    SvgFill(svg, box.translated(ChartLayout::kShadow, ChartLayout::kShadow), QColor(64, 64, 64));
    SvgFill(svg, box, QColor(255, 255, 255));
    const PixelRect& b = layout.legendBox;
    SvgFrame(svg, b, black);
    // The layout fits the texts to their rows, so no clip is needed (which
    // SVG Tiny, as many viewers read it, lacks).
    for (const LegendRow& row : layout.legendRows) {
      SvgLine(svg, row.symbol.left, row.symbol.top, row.symbol.right, row.symbol.top, ToQColor(row.color, palette));
      SvgLabel(svg, row.textBox, row.text, black, metrics, false);
    }
  }
  if (!layout.title.empty()) SvgLabel(svg, layout.titleBox, layout.title, QColor(0, 0, 255), metrics, true);
  svg << "</svg>\n";
  return svg.Take();
}
