#include "app/paint_raster.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "app/qt_conversions.h"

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

// The pieces of a curve's polylines.
template <class Piece>
void ForEachPiece(const PixelPolylines& line, Piece piece) {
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
QRect DenseLinesBox(std::span<const DrawItem> curves, int width, int height) {
  QRect box;
  long long spanPixels = 0;
  for (const DrawItem& curve : curves) {
    const PixelPolylines& line = std::get<PixelPolylines>(curve.shape);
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
bool DrawLinesAsImage(QPainter& painter, std::span<const DrawItem> curves, const ChartColours& colours, QImage* kept) {
  if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.device() == nullptr || !FillsColumns(painter, 0)) {
    return false;
  }
  const QRect box = DenseLinesBox(curves, painter.device()->width(), painter.device()->height());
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
  for (const DrawItem& curve : curves) {
    const PixelPolylines& line = std::get<PixelPolylines>(curve.shape);
    const QColor color = colours(curve.colour);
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

namespace {

bool Inside(const DrawItem& item, const QRect& r);

// How each item looks in pixels, in the colours of its roles.
class RasterItems {
 public:
  RasterItems(QPainter& painter, const ChartColours& colours, qreal lineWidth)
      : painter_(painter), colours_(colours), lineWidth_(lineWidth),
        finer_(lineWidth > 1 && painter.device() != nullptr && painter.device()->devicePixelRatioF() > 1) {}

  // A text's clip stays on for the items after it that lie inside it, as
  // the rows of a legend do: setting and lifting a clip costs the painter
  // more than such an item.
  void Draw(const DrawItem& item) {
    if (clip_ && !Inside(item, *clip_)) Unclip();
    colour_ = colours_(item.colour);
    std::visit([this](const auto& shape) { (*this)(shape); }, item.shape);
  }
  // Lifts the clip of the last text drawn, if one is on.
  void Unclip() {
    if (!clip_) return;
    if (saved_) {
      painter_.restore();
      penKnown_ = false;
      saved_ = false;
    } else {
      painter_.setClipping(false);
    }
    clip_.reset();
  }
  void operator()(const FilledBox& s) { painter_.fillRect(ToQRect(s.box), colour_); }
  void operator()(const FramedBox& s) {
    if (finer_) {
      const PixelRect& r = s.box;
      const PixelLine edges[] = {{{r.left, r.top}, {r.right, r.top}},
                                 {{r.left, r.bottom}, {r.right, r.bottom}},
                                 {{r.left, r.top}, {r.left, r.bottom}},
                                 {{r.right, r.top}, {r.right, r.bottom}}};
      for (const PixelLine& edge : edges) (*this)(edge);
      return;
    }
    SetPen(Pen(colour_, lineWidth_));
    painter_.drawRect(ToQRect(s.box).adjusted(0, 0, -1, -1));
  }
  void operator()(const PixelLine& s) {
    QPen pen = Pen(colour_, lineWidth_, s.dotted ? Qt::DotLine : Qt::SolidLine);
    if (!finer_) {
      SetPen(pen);
      painter_.drawLine(s.from.x, s.from.y, s.to.x, s.to.y);
      return;
    }
    // Finer than the layout's pixels, a line runs along the middle of its
    // pixels out to their far edges, with flat ends, so that it covers just
    // the pixels it covers on the screen and its dots begin where theirs do.
    pen.setCapStyle(Qt::FlatCap);
    SetPen(pen);
    const PixelPoint a = s.from, b = s.to;
    if (a.y == b.y) {
      painter_.drawLine(QPointF(std::min(a.x, b.x), a.y + 0.5), QPointF(std::max(a.x, b.x) + 1, a.y + 0.5));
    } else if (a.x == b.x) {
      painter_.drawLine(QPointF(a.x + 0.5, std::min(a.y, b.y)), QPointF(a.x + 0.5, std::max(a.y, b.y) + 1));
    } else {
      pen.setCapStyle(Qt::SquareCap);
      SetPen(pen);
      painter_.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
    }
  }
  void operator()(const PixelPolylines& s) {
    SetPen(Pen(colour_, lineWidth_));
    ForEachPiece(s, [&](std::span<const PixelPoint> piece) { DrawSegments(painter_, piece); });
  }
  void operator()(const ExactPolylines& s) {
    SetPen(Pen(colour_, lineWidth_));
    std::vector<QPointF> places;
    for (const std::vector<PanelPoint>& run : s.runs) {
      places.clear();
      for (const PanelPoint& p : run) places.emplace_back(p.x(), p.y());
      painter_.drawPolyline(places.data(), static_cast<int>(places.size()));
    }
  }
  void operator()(const TextItem& s) {
    const int flags = s.alignment == TextAlignment::centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    if (s.clip && clip_ != ToQRect(*s.clip)) {
      Unclip();
      // A painter that clips nothing yet clips the text and then nothing
      // again, which costs less than keeping its state.
      saved_ = painter_.hasClipping();
      if (saved_) painter_.save();
      clip_ = ToQRect(*s.clip);
      painter_.setClipRect(*clip_);
    }
    // A text is drawn in its pen's colour alone, whatever its width.
    if (painter_.pen().color() != colour_) SetPen(QPen(colour_));
    painter_.drawText(ToQRect(s.box), flags, ToQString(s.text));
  }

 private:
  QPainter& painter_;
  const ChartColours& colours_;
  // Sets pen unless the painter has it already: changing it costs the
  // painter some work even when nothing changes.
  void SetPen(const QPen& pen) {
    if (penKnown_ && pen == pen_) return;
    painter_.setPen(pen);
    pen_ = pen;
    penKnown_ = true;
  }

  const qreal lineWidth_;
  // The device has more pixels than the layout and the lines are as wide as
  // one of the layout's: a picture drawn larger. (A screen of more pixels
  // draws its lines one device pixel wide, as it always has.)
  const bool finer_;
  QColor colour_;
  QPen pen_;  // the painter's pen, where penKnown_
  bool penKnown_ = false;
  std::optional<QRect> clip_;  // the clip on, a text's
  bool saved_ = false;         // the painter's state saved before it
};

// Whether item draws inside r and nothing else: a box or a line, whose
// pixels are its own. A text may stand out of its box.
bool Inside(const DrawItem& item, const QRect& r) {
  if (const auto* fill = std::get_if<FilledBox>(&item.shape)) return r.contains(ToQRect(fill->box));
  if (const auto* frame = std::get_if<FramedBox>(&item.shape)) return r.contains(ToQRect(frame->box));
  if (const auto* line = std::get_if<PixelLine>(&item.shape)) {
    return r.contains(line->from.x, line->from.y) && r.contains(line->to.x, line->to.y);
  }
  return false;
}

bool IsPixelCurve(const DrawItem& item) { return std::holds_alternative<PixelPolylines>(item.shape); }

}  // namespace

void PaintDrawing(QPainter& painter, const Drawing& drawing, const ChartColours& colours, qreal lineWidth,
                  QImage* scratch) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  RasterItems raster(painter, colours, lineWidth);
  const std::span<const DrawItem> items(drawing.items);
  for (std::size_t i = 0; i < items.size();) {
    if (!IsPixelCurve(items[i])) {
      raster.Draw(items[i++]);
      continue;
    }
    // Curves in a row through their pixels go into one image where they are
    // dense and a pixel is as wide as a line.
    raster.Unclip();
    std::size_t end = i + 1;
    while (end < items.size() && IsPixelCurve(items[end])) ++end;
    const std::span<const DrawItem> curves = items.subspan(i, end - i);
    if (lineWidth > 1 || !DrawLinesAsImage(painter, curves, colours, scratch)) {
      for (const DrawItem& curve : curves) raster.Draw(curve);
    }
    i = end;
  }
  raster.Unclip();
}
