// What the layout tests build charts and measure text with, without a toolkit.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/layout.h"
#include "core/series.h"

// Every character 6 pixels wide, every line 12 high.
inline TextMetrics FakeMetrics() {
  return {[](std::string_view text) { return static_cast<int>(text.size()) * 6; }, 12};
}

// A new series of chart holding points, in their order.
inline TLineSeries& AddSeries(TChart& chart, const std::vector<std::pair<double, double>>& points) {
  TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
  for (const auto& [x, y] : points) series.AddXY(x, y);
  return series;
}

// The texts of legend rows, in their order.
inline std::vector<std::string> Texts(const std::vector<LegendRow>& rows) {
  std::vector<std::string> texts;
  for (const LegendRow& row : rows) texts.push_back(row.text);
  return texts;
}
