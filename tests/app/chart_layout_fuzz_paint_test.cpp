// The charts that the chart layout's fuzz target kept, in its corpus and its
// regression inputs, painted onto an image: with the text measurements the
// target used, and with the widget's own font. Painting must neither crash
// nor upset the sanitizers, and the layout with the real font keeps the rules.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/chart_painter.h"
#include "app/chart_widget.h"
#include "fuzz/chart_from_bytes.h"
#include "fuzz/chart_layout_rules.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs() {
  std::vector<fs::path> files;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(TWINPLOT_SOURCE_DIR) / "fuzz" / folder / "chart_layout_fuzz";
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ChartLayoutFuzzCorpus, EveryChartPaints) {
  const std::vector<fs::path> inputs = Inputs();
  ASSERT_FALSE(inputs.empty());
  TChartWidget widget;  // for its font and palette
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TChart chart;
    const FuzzedChart made =
        ChartFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), chart);
    if (made.width == 0 || made.height == 0) continue;  // nothing to paint on
    const TextMetrics fuzzed{
        [width = made.charWidth](std::string_view text) { return static_cast<int>(text.size()) * width; },
        made.lineHeight};
    // Filled first with a colour that no part of a chart is painted in: not
    // black, which the axes, texts and a curve are, and which covers the
    // panel's last row where the plot reaches it.
    const QRgb unpainted = qRgb(1, 2, 3);
    QImage image(made.width, made.height, QImage::Format_RGB32);
    image.fill(unpainted);
    QPainter painter(&image);
    painter.setFont(widget.font());
    const TextMetrics real = MetricsOf(painter.fontMetrics());
    for (const TextMetrics* metrics : {&fuzzed, &real}) {
      const ChartLayout layout = LayoutChart(chart, made.width, made.height, *metrics, made.separator);
      EXPECT_EQ(BrokenLayoutRule(chart, layout, *metrics, made.separator), "");
      PaintChart(painter, chart, layout, widget.palette());
    }
    painter.end();
    // The panel was painted over the whole image.
    EXPECT_NE(image.pixel(made.width / 2, made.height - 1), unpainted);
  }
}

}  // namespace
