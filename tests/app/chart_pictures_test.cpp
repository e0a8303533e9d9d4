// Every picture of a chart is drawn from its one drawing: the screen, the
// image at twice the size and the SVG agree, for many charts, and a hidden
// curve is in none of them.
#include "app/chart_pictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "chart/drawing.h"
#include "chart/plot_lines.h"
#include "chart/ranges.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "fuzz/chart_from_bytes.h"
#include "tests/app/chart_events.h"
#include "tests/app/pixels.h"
#include "tests/chart/hard_tables.h"

namespace {

// The largest difference of one channel between two colours.
int ChannelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Each pixel the mean of the pixels around it, itself included, within the
// image: the sums of three along each row, then of three of those down.
QImage Blurred(const QImage& image) {
  const QImage in = image.convertToFormat(QImage::Format_RGB32);
  const int w = in.width(), h = in.height();
  struct Sum {
    int r = 0, g = 0, b = 0, n = 0;
  };
  std::vector<Sum> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      Sum& sum = rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
      for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
        sum.r += qRed(source[xx]), sum.g += qGreen(source[xx]), sum.b += qBlue(source[xx]), ++sum.n;
      }
    }
  }
  QImage out(in.size(), QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      Sum all;
      for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
        const Sum& sum = rows[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
        all.r += sum.r, all.g += sum.g, all.b += sum.b, all.n += sum.n;
      }
      row[x] = qRgb(all.r / all.n, all.g / all.n, all.b / all.n);
    }
  }
  return out;
}

// A picture at twice the size brought back to the size shown: each pixel
// the mean of the four it became.
QImage Halved(const QImage& image) {
  const QImage twice = image.convertToFormat(QImage::Format_RGB32);
  QImage out(twice.width() / 2, twice.height() / 2, QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    const auto* top = reinterpret_cast<const QRgb*>(twice.constScanLine(2 * y));
    const auto* bottom = reinterpret_cast<const QRgb*>(twice.constScanLine(2 * y + 1));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p[] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
      const auto mean = [&](int (*channel)(QRgb)) {
        return (channel(p[0]) + channel(p[1]) + channel(p[2]) + channel(p[3]) + 2) / 4;
      };
      row[x] = qRgb(mean(qRed), mean(qGreen), mean(qBlue));
    }
  }
  return out;
}

// An SVG document drawn by the toolkit's renderer at size.
QImage Rendered(const QByteArray& svg, QSize size) {
  QSvgRenderer renderer(svg);
  EXPECT_TRUE(renderer.isValid());
  QImage out(size, QImage::Format_RGB32);
  out.fill(Qt::black);  // the SVG's own panel covers it all
  QPainter painter(&out);
  renderer.render(&painter);
  return out;
}

// How far another picture may stand from the screen's. The SVG renderer
// smooths its strokes and places its texts at fractional pixels, and the
// image at twice the size draws its curves and shapes its glyphs on a grid
// twice as fine, so a line's colour spreads over the two pixels it straddles,
// a steep line's steps fall up to a pixel apart, and single pixels at the
// edges of lines and glyphs differ by up to the whole contrast. So the
// pictures are compared after a mean over each pixel's three by three
// neighbourhood, where that spread evens out, and a pixel of one agrees when
// the other has, at most a pixel from it, one whose channels differ from its
// by at most kChannelTolerance; at most kShareTolerance of either picture's
// pixels may disagree (the glyphs' own shapes). A curve of one pixel missing
// or added differs by about 80 over a band three pixels wide: a curve 130
// pixels long is 0.33 % of a chart of 410 x 293.
constexpr int kChannelTolerance = 64;
constexpr double kShareTolerance = 0.0025;

// The share of the pixels of a with no pixel in b at most one pixel away
// within the tolerance, both blurred.
double ShareWithoutMatch(const QImage& a, const QImage& b) {
  long long unmatched = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* same = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      bool matched = ChannelDifference(ra[x], same[x]) <= kChannelTolerance;  // mostly
      for (int yy = std::max(0, y - 1); yy <= std::min(a.height() - 1, y + 1) && !matched; ++yy) {
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(yy));
        for (int xx = std::max(0, x - 1); xx <= std::min(a.width() - 1, x + 1) && !matched; ++xx) {
          matched = ChannelDifference(ra[x], rb[xx]) <= kChannelTolerance;
        }
      }
      unmatched += !matched;
    }
  }
  return static_cast<double>(unmatched) / (static_cast<double>(a.width()) * a.height());
}

// The larger share of pixels of either picture that the other does not
// match within the tolerance.
double ShareBeyondTolerance(const QImage& screen, const QImage& other) {
  EXPECT_EQ(screen.size(), other.size());
  if (screen.size() != other.size()) return 1;
  if (screen.isNull()) return 0;
  const QImage a = Blurred(screen), b = Blurred(other);
  return std::max(ShareWithoutMatch(a, b), ShareWithoutMatch(b, a));
}

// How many doubles lie from range.min to range.max, both counted; at most
// about 2^62.
std::uint64_t DoublesIn(AxisRange range) {
  // Their bits, read as integers in the doubles' order.
  const auto ordered = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t a = ordered(range.min) / 4, b = ordered(range.max) / 4;
  return static_cast<std::uint64_t>(b - a) * 4 + 1;
}

// Where a view cuts a curve between doubles so close that only a few lie
// across it, the screen cuts the curve through the values there and the
// finer pictures between the pixels of its points, and the two part by up
// to the width of the view: such a view is held to no tolerance between its
// pictures, only to its hidden curves. Without a view no curve is cut.
bool ResolvedByTheDoubles(const ChartLayout& layout) {
  return DoublesIn(layout.x.range) > 1u << 16 && DoublesIn(layout.y.range) > 1u << 16;
}

// The pixels of area near colour: within the reach of a smoothed stroke
// that covers most of a pixel.
int CountNear(const QImage& image, const QRect& area, QRgb colour) {
  int count = 0;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += ChannelDifference(image.pixel(x, y), colour) <= 40;
  }
  return count;
}

// The colour a hidden curve is given, which nothing else of a chart is
// drawn in, nor near: no other curve, no text, no frame.
constexpr TColor kHiddenColour = clFuchsia;
const QRgb kHiddenRgb = qRgb(255, 0, 255);

// A chart to draw: how to fill it, its size, the part of it to show (from
// its ranges) and the series to hide.
struct PictureCase {
  std::string name;
  std::function<void(TChart&)> fill;
  QSize size{410, 293};
  std::function<std::optional<ChartView>(const PointRanges&)> view;
  std::vector<int> hide;
  AxisScales scales = {};  // where they place a point
};

// The part of the plane from fx0 to fx1 of the x range and fy0 to fy1 of
// the y range.
std::function<std::optional<ChartView>(const PointRanges&)> Part(double fx0, double fx1, double fy0, double fy1) {
  return [=](const PointRanges& all) -> std::optional<ChartView> {
    const auto at = [](AxisRange r, double f) { return Lerp(r.min, r.max, f); };
    return ChartView{{at(all.x, fx0), at(all.x, fx1)}, {at(all.y, fy0), at(all.y, fy1)}};
  };
}

std::function<void(TChart&)> TableOf(std::string text) {
  return [text = std::move(text)](TChart& chart) { ReadTable(text, chart); };
}

// count points of a curve that zigzags through many pixels of each column.
void Dense(TChart& chart, int count) {
  for (int s = 0; s < 3; ++s) {
    std::vector<double> xs, ys;
    for (int i = 0; i < count; ++i) {
      xs.push_back(i);
      ys.push_back((s + 1) * std::sin(i * 5e-5) + std::sin(i * 0.37) * 0.2);
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
}

// Curves over decades: x from 1 to 10^5, one y from 10^-3 to 10^7, one
// swinging through 0, so that on a logarithmic y axis it breaks.
void Decades(TChart& chart) {
  for (int s = 0; s < 2; ++s) {
    std::vector<double> xs, ys;
    for (int i = 0; i <= 100; ++i) {
      xs.push_back(std::pow(10.0, i / 20.0));
      ys.push_back(s == 0 ? std::pow(10.0, i / 10.0 - 3) : std::pow(10.0, i / 25.0) * std::sin(i / 7.0));
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
}

std::vector<PictureCase> MadeCases() {
  const auto dense = [](TChart& c) { Dense(c, 200'000); };
  const AxisScales logXY{AxisScale::logarithmic, AxisScale::logarithmic};
  const AxisScales logY{AxisScale::linear, AxisScale::logarithmic};
  const auto decadesZoomed = [](const PointRanges&) { return std::optional(ChartView{{10, 1000}, {0.1, 100}}); };
  const QSize usual(410, 293);
  std::vector<PictureCase> cases = {
      {"sample curves", CreateSampleCurves, usual, {}, {}},
      {"sample curves, one hidden", CreateSampleCurves, usual, {}, {1}},
      {"sample curves, two hidden", CreateSampleCurves, usual, {}, {0, 2}},
      {"sample curves zoomed, one hidden", CreateSampleCurves, usual, Part(0.1, 0.4, 0.05, 0.3), {0}},
      {"sample curves panned off their points", CreateSampleCurves, usual, Part(2, 3, 2, 3), {}},
      {"sample curves, a small chart", CreateSampleCurves, {150, 90}, {}, {2}},
      {"sample curves, a large chart", CreateSampleCurves, {900, 600}, Part(0.3, 0.35, 0.2, 0.6), {1}},
      {"dense curves", dense, usual, {}, {1}},
      {"dense curves zoomed", dense, usual, Part(0.4, 0.41, 0, 1), {0}},
      {"decades on logarithmic axes", Decades, usual, {}, {}, logXY},
      {"decades on logarithmic axes zoomed", Decades, usual, decadesZoomed, {}, logXY},
      {"decades on a logarithmic y axis, one hidden", Decades, usual, {}, {0}, logY},
      {"dense curves on a logarithmic y axis", dense, usual, {}, {1}, logY},
  };
  for (const HardTable& table : HardTables()) {
    if (table.separator != '.') continue;  // the tables are read with the point
    // Whole, a million points zigzagging over all of y in every column make
    // a path the SVG renderer takes seconds to stroke; the dense curves
    // above stand for it, and it is drawn zoomed.
    if (std::string_view(table.name) != "a million points") {
      cases.push_back({table.name, TableOf(table.text), usual, {}, {1}});
    }
    cases.push_back({std::string(table.name) + ", zoomed", TableOf(table.text), usual, Part(0.25, 0.5, 0.1, 0.9), {}});
  }
  return cases;
}

// The charts the chart layout's fuzz target kept, each at its own size held
// to a screen's, every other series hidden.
std::vector<PictureCase> FuzzCases() {
  namespace fs = std::filesystem;
  std::vector<PictureCase> cases;
  for (const char* folder : {"corpus", "regressions"}) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(TWINPLOT_SOURCE_DIR) / "fuzz" / folder / "chart_layout_fuzz";
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      TChart probe;
      const FuzzedChart made = ChartFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), probe);
      const QSize size(std::clamp(made.width, 1, 1000), std::clamp(made.height, 1, 700));
      std::vector<int> hide;
      for (int s = 1; s < probe.SeriesCount(); s += 2) hide.push_back(s);
      const auto fill = [bytes](TChart& chart) {
        ChartFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), chart);
      };
      cases.push_back({file.filename().string(), fill, size, {}, hide, made.scales});
      cases.push_back({file.filename().string() + ", zoomed", fill, size, Part(0.2, 0.7, 0.3, 0.8), hide});
    }
  }
  return cases;
}

// The drawing of layout lists no curve of a hidden series, and its legend
// row, if it has one, greyed.
void ExpectNoItemOfHiddenCurves(const TChart& chart, const ChartLayout& layout, const std::vector<int>& hide) {
  for (const LineDetail detail : {LineDetail::pixels, LineDetail::exact}) {
    const Drawing drawing = DrawingOf(chart, layout, detail);
    for (const DrawItem& item : drawing.items) {
      if (std::find(hide.begin(), hide.end(), item.series) == hide.end()) continue;
      EXPECT_TRUE(std::holds_alternative<PixelLine>(item.shape) || std::holds_alternative<TextItem>(item.shape));
      EXPECT_TRUE(item.colour.role == ColourRole::hiddenSymbol || item.colour.role == ColourRole::hiddenText);
    }
  }
}

class ChartPicturesTest : public PlainChartTest {
 protected:
  // Draws c on the widget as shown, at twice the size and as SVG, and holds
  // the pictures to each other and to the hidden curves.
  void Check(const PictureCase& c) {
    SCOPED_TRACE(c.name);
    TChart& chart = widget_.Chart();
    chart.DestroyAllSeries();
    c.fill(chart);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
      TLineSeries& series = chart.Series(s);
      const bool hidden = std::find(c.hide.begin(), c.hide.end(), s) != c.hide.end();
      if (hidden) series.SeriesColor = kHiddenColour;
      if (!hidden && series.SeriesColor == kHiddenColour) series.SeriesColor = clRed;
    }
    widget_.resize(c.size);
    widget_.Summarize();
    widget_.SetScales(widget_.CanUseScales(c.scales) ? c.scales : AxisScales{});
    if (c.view) widget_.SetView(c.view(RangesOf(chart)));
    for (const int s : c.hide) widget_.SetSeriesHidden(s, true);

    const QImage screen = Grab();
    const QImage twice = widget_.Picture(2).convertToFormat(QImage::Format_RGB32);
    const ChartLayout& layout = widget_.Layout();
    const QImage svg = Rendered(ChartSvg(chart, layout, widget_.palette(), widget_.font(), 1), c.size);
    ASSERT_EQ(twice.size(), 2 * c.size);
    if (!c.view || ResolvedByTheDoubles(layout)) {
      EXPECT_LE(ShareBeyondTolerance(screen, Halved(twice)), kShareTolerance) << "twice the size";
      EXPECT_LE(ShareBeyondTolerance(screen, svg), kShareTolerance) << "SVG";
    }

    ExpectNoItemOfHiddenCurves(chart, layout, c.hide);
    if (!c.hide.empty()) {
      const QRect plot = ToQRect(layout.plot);
      EXPECT_EQ(CountPixels(screen, plot, kHiddenRgb), 0);
      EXPECT_EQ(CountPixels(twice, QRect(plot.topLeft() * 2, plot.size() * 2), kHiddenRgb), 0);
      EXPECT_EQ(CountNear(svg, plot, kHiddenRgb), 0);
    }
  }
};

TEST_F(ChartPicturesTest, TheSvgAndTheImageAtTwiceTheSizeMatchTheScreenAndShowNoHiddenCurve) {
  SetDecimalSeparator('.');
  for (const PictureCase& c : MadeCases()) Check(c);
}

TEST_F(ChartPicturesTest, TheFuzzedChartsPicturesMatchTheScreenAndShowNoHiddenCurve) {
  SetDecimalSeparator('.');
  for (const PictureCase& c : FuzzCases()) Check(c);
}

// A curve hidden by a click on its legend row is drawn in no picture of the
// chart, the copies and files at both sizes and the SVG, and its row is
// greyed in each: nowhere a pixel of its green in the plot, nor a path of
// it, and the row's text grey, not black.
TEST_F(ChartPicturesTest, AHiddenCurveIsInNoPictureAndItsRowGreyedInEach) {
  CreateSampleCurves(widget_.Chart());
  widget_.SetSeriesHidden(1, true);
  const ChartLayout& layout = widget_.Layout();
  const QRect plot = ToQRect(layout.plot), row = ToQRect(layout.legendRows.at(1).textBox);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage picture = widget_.Picture(scale).convertToFormat(QImage::Format_RGB32);
    const auto scaled = [scale](const QRect& r) { return QRect(r.topLeft() * scale, r.size() * scale); };
    EXPECT_EQ(CountPixels(picture, scaled(plot), qRgb(0, 128, 0)), 0);
    EXPECT_GT(CountPixels(picture, scaled(plot), qRgb(255, 0, 0)), 100);  // the curves shown are there
    EXPECT_EQ(CountPixels(picture, scaled(row), qRgb(0, 0, 0)), 0);
    EXPECT_GT(CountPixels(picture, scaled(row), qRgb(160, 160, 160)), 5);
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QString path = dir.filePath(QStringLiteral("chart.svg"));
    widget_.SavePicture(path, scale);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    EXPECT_EQ(text.find("<path fill=\"none\" stroke=\"#008000\""), std::string::npos);
    EXPECT_NE(text.find("<path fill=\"none\" stroke=\"#ff0000\""), std::string::npos);
    EXPECT_NE(text.find("fill=\"#a0a0a0\">Series 1</text>"), std::string::npos);
    EXPECT_NE(text.find("fill=\"#000000\">Series 0</text>"), std::string::npos);
  }
}

}  // namespace
