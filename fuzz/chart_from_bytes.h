// A chart, its size, its text measurements and the decimal separator, made
// from any bytes: the chart layout's fuzz target lays it out, and a widget
// test paints the same charts. Every value is finite, as the table reader
// gives them; the bytes choose them raw, from the values at the ends of the
// doubles, a few units in the last place from the one before, or small whole
// numbers. Bytes that run out read as 0.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/axis_scale.h"
#include "core/series.h"

struct FuzzedChart {
  int width = 0, height = 0;
  char separator = '.';
  int charWidth = 0;   // every character this wide
  int lineHeight = 0;  // every line this high
  AxisScales scales;   // from the byte after the series: bit 0 x, bit 1 y logarithmic
};

class ChartBytes {
 public:
  ChartBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
  // True once every byte has been read.
  bool Done() const noexcept { return at_ >= size_; }
  int Number(int modulo) noexcept {
    const int high = Byte(), low = Byte();
    return (high << 8 | low) % modulo;
  }
  double Value() noexcept {
    const std::uint8_t tag = Byte();
    const int arg = tag >> 2;
    switch (tag & 3) {
      case 0: {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        // An exponent of all ones (infinity, NaN) loses its top bit.
        if ((bits >> 52 & 0x7FF) == 0x7FF) bits &= ~(std::uint64_t{1} << 62);
        previous_ = std::bit_cast<double>(bits);
        break;
      }
      case 1: {
        static const double kEnds[] = {0.0, -0.0, 4.94065645841247e-324, -4.94065645841247e-324, DBL_MIN,
                                       DBL_MAX, -DBL_MAX, 1e20, 1e20 + 16384, 1.7976931348623e308,
                                       -1.7976931348623e308, 1e-320, 0.1, 1, -1, 100};
        previous_ = kEnds[static_cast<std::size_t>(arg) % std::size(kEnds)];
        break;
      }
      case 2:
        // A few units in the last place up from the value before.
        for (int i = 0; i < arg % 8 + 1; ++i) {
          const double next = std::nextafter(previous_, INFINITY);
          if (std::isfinite(next)) previous_ = next;
        }
        break;
      default:
        previous_ = arg - 32;
        break;
    }
    return previous_;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  double previous_ = 0;
};

// Fills chart (emptied first) from the bytes and returns the rest.
inline FuzzedChart ChartFromBytes(const std::uint8_t* data, std::size_t size, TChart& chart) {
  ChartBytes bytes(data, size);
  FuzzedChart made;
  const std::uint8_t flags = bytes.Byte();
  made.separator = (flags & 1) != 0 ? ',' : '.';
  const std::uint8_t seriesByte = bytes.Byte();
  // Now and then many series, mostly a few; more than a legend has rows for
  // show nothing new.
  const int seriesCount = seriesByte < 240 ? seriesByte % 9 : (seriesByte - 239) * 10;
  made.width = bytes.Number(4001);
  made.height = bytes.Number(4001);
  made.charWidth = bytes.Byte() % 16;
  made.lineHeight = bytes.Byte() % 41;

  // Beyond the first, lowest, highest and last point of each pixel column a
  // chart draws nothing more of a series: its long series together get a
  // few points a column of its width, not thousands a column.
  std::size_t longPoints = 8 * (static_cast<std::size_t>(made.width) + 1);

  chart.DestroyAllSeries();
  for (int s = 0; s < seriesCount; ++s) {
    TLineSeries& series = chart.AddSeries(std::make_unique<TLineSeries>());
    const std::uint8_t head = bytes.Byte();
    const std::uint8_t settings = bytes.Byte();
    series.ShowInLegend = (settings & 1) == 0;
    if ((settings & 2) != 0) series.Name = std::string(300, static_cast<char>('A' + s % 26));
    std::vector<double> xs, ys;
    if (head >= 250) {
      // A long series: x from a start on by a stride, y cycling through four values.
      const std::size_t count = std::min(static_cast<std::size_t>(head - 249) * 5000, longPoints);
      longPoints -= count;
      const double start = bytes.Value(), stride = bytes.Value();
      const double cycle[4] = {bytes.Value(), bytes.Value(), bytes.Value(), bytes.Value()};
      xs.reserve(count), ys.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const double x = start + static_cast<double>(i) * stride;
        xs.push_back(std::isfinite(x) ? x : std::copysign(DBL_MAX, x));
        ys.push_back(cycle[i % 4]);
      }
    } else {
      for (int i = 0; i < head % 64; ++i) {
        xs.push_back(bytes.Value());
        ys.push_back(bytes.Value());
      }
    }
    if ((settings & 4) != 0 || xs.size() > 64) {
      series.AddXYs(std::move(xs), std::move(ys));
    } else {
      for (std::size_t i = 0; i < xs.size(); ++i) series.AddXY(xs[i], ys[i]);
    }
  }
  // Last, so that inputs made before logarithmic axes keep their charts.
  const std::uint8_t scales = bytes.Byte();
  made.scales = {(scales & 1) != 0 ? AxisScale::logarithmic : AxisScale::linear,
                 (scales & 2) != 0 ? AxisScale::logarithmic : AxisScale::linear};
  return made;
}
