#include "app/paint_svg.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRect>
#include <algorithm>
#include <charconv>
#include <variant>
#include <vector>

#include "app/qt_conversions.h"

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
// screen dots it (one pixel drawn, two left) when dotted. A slanting line
// runs from the first pixel's centre to the last one's.
void SvgLine(SvgText& svg, int x1, int y1, int x2, int y2, const QColor& color, bool dotted = false) {
  // Through the pixels' centres, out to their far edges.
  const bool slanting = x1 != x2 && y1 != y2;
  const double ax = slanting ? x1 + 0.5 : std::min(x1, x2) + (x1 == x2 ? 0.5 : 0.0);
  const double ay = slanting ? y1 + 0.5 : std::min(y1, y2) + (y1 == y2 ? 0.5 : 0.0);
  const double bx = slanting ? x2 + 0.5 : std::max(x1, x2) + (x1 == x2 ? 0.5 : 1.0);
  const double by = slanting ? y2 + 0.5 : std::max(y1, y2) + (y1 == y2 ? 0.5 : 1.0);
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

// A polyline as one path through places.
template <class Places>
void SvgPath(SvgText& svg, const Places& places, const QColor& color) {
  svg << "<path fill=\"none\" stroke=\"" << color << "\" stroke-width=\"1\" stroke-linejoin=\"round\" d=\"M";
  bool first = true;
  for (const auto& p : places) {
    svg << (first ? "" : " L") << p.x() << ' ' << p.y();
    first = false;
  }
  svg << "\"/>\n";
}

// How each item looks in the document, in the colours of its roles.
class SvgItems {
 public:
  SvgItems(SvgText& svg, const ChartColours& colours, const QFont& font)
      : svg_(svg), colours_(colours), metrics_(font) {}

  void Draw(const DrawItem& item) {
    colour_ = colours_(item.colour);
    std::visit([this](const auto& shape) { (*this)(shape); }, item.shape);
  }
  void operator()(const FilledBox& s) { SvgFill(svg_, ToQRect(s.box), colour_); }
  void operator()(const FramedBox& s) { SvgFrame(svg_, s.box, colour_); }
  void operator()(const PixelLine& s) { SvgLine(svg_, s.from.x, s.from.y, s.to.x, s.to.y, colour_, s.dotted); }
  void operator()(const PixelPolylines& s) {
    // Through the pixels' centres, as the finest this detail knows.
    std::vector<PanelPoint> places;
    for (std::size_t piece = 0, begin = 0; piece <= s.breaks.size(); ++piece) {
      const std::size_t end = piece < s.breaks.size() ? s.breaks[piece] : s.points.size();
      places.clear();
      for (std::size_t i = begin; i < end; ++i) places.emplace_back(s.points[i].x + 0.5, s.points[i].y + 0.5);
      if (places.size() >= 2) SvgPath(svg_, places, colour_);
      begin = end;
    }
  }
  void operator()(const ExactPolylines& s) {
    for (const std::vector<PanelPoint>& run : s.runs) SvgPath(svg_, run, colour_);
  }
  // The layout fits the texts to their boxes, so the clip is left out
  // (which SVG Tiny, as many viewers read it, lacks).
  void operator()(const TextItem& s) {
    SvgLabel(svg_, s.box, s.text, colour_, metrics_, s.alignment == TextAlignment::centred);
  }

 private:
  SvgText& svg_;
  const ChartColours& colours_;
  const QFontMetricsF metrics_;
  QColor colour_;
};

}  // namespace

QByteArray SvgOfDrawing(const Drawing& drawing, const ChartColours& colours, const QFont& font, int scale,
                        const std::string& title) {
  SvgText svg;
  // The family and size the toolkit found for font, which the screen shows,
  // rather than the one asked for.
  const QFontInfo drawn(font);
  const double millimetres = 25.4 / 96 * scale;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << drawing.width * millimetres
      << "mm\" height=\"" << drawing.height * millimetres << "mm\" viewBox=\"0 0 " << drawing.width << ' '
      << drawing.height << "\" font-family=\"";
  svg.Escaped(drawn.family()) << "\" font-size=\"" << drawn.pixelSize() << "\" font-weight=\"" << drawn.weight()
                              << "\"" << (drawn.italic() ? " font-style=\"italic\"" : "") << ">\n<title>";
  svg.Escaped(ToQString(title)) << "</title>\n";
  SvgItems items(svg, colours, font);
  for (const DrawItem& item : drawing.items) items.Draw(item);
  svg << "</svg>\n";
  return svg.Take();
}
