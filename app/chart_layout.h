// Where everything of a chart goes, in pixels: title, plot area, axes and
// their labels, grid, legend and the lines of the series. Plain arithmetic
// over the chart model and a text measurement; no painting, no toolkit.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exact/int128.h"
#include "core/series.h"

struct AxisRange {
  double min = 0;
  double max = 0;
};

// The smallest to the largest x and y of the points of every series; series
// without points do not count; 0..0 when there is no point at all.
struct PointRanges {
  AxisRange x, y;
};
PointRanges RangesOf(const TChart& chart);
// The smallest and largest of values, which must not be empty.
AxisRange YRangeOf(std::span<const double> values) noexcept;

// A part of a chart's plane to show instead of all its points: the axes run
// over these ranges (min <= max, both finite).
struct ChartView {
  AxisRange x, y;
};

class SeriesSummary;
struct ChartSummary;

// How many labels of labelSize pixels plus a tenth of it fit on an axis of
// length pixels: at least 1.
int LabelsThatFit(int length, int labelSize);

// A label step in an exact form: mantissa x 10^exponent, mantissa 1, 2 or 5;
// mantissa 0 is no step.
struct DecimalStep {
  int mantissa = 0;
  int exponent = 0;
  double Value() const noexcept;  // the nearest double, +inf beyond the largest, 0 for none
  friend bool operator==(const DecimalStep&, const DecimalStep&) = default;
};

// The smallest of 1, 2, 5, 10, 20, ... (going below 1 only for a range below
// 1) for which (range.max - range.min) / step does not exceed
// LabelsThatFit(length, labelSize). Exact also where max - min is beyond the
// doubles or below the smallest normal one. No step for an empty range or
// one with an end that is not finite.
DecimalStep LabelStepOf(AxisRange range, int length, int labelSize);
// The same for a range from 0 to range, as a double; 0 when range is zero,
// negative or not finite.
double LabelStep(double range, int length, int labelSize);

// value in the form "#,##0.###": grouped thousands, at most three decimals
// without trailing zeros, separator as the decimal separator and '.' as the
// group separator when separator is ',', otherwise ','.
std::string LabelText(double value, char separator);

// A rectangle of pixels, all four edges included.
struct PixelRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const noexcept { return right - left + 1; }
  int Height() const noexcept { return bottom - top + 1; }
};

struct PixelPoint {
  int x = 0, y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// a + t (b - a), also where b - a is beyond the doubles: the value a fraction
// t of the way along a line, where it is cut at a view's edge or read at a
// pixel.
double Lerp(double a, double b, double t) noexcept;

// The pixel a position along an axis falls in: halves round up; far-off
// positions are held at +-2^30 and NaN at 0.
int PixelOf(double position) noexcept;

// value -> pixel along one axis: the range's ends land on the two given
// pixels; a range of one value lands halfway. Any finite range maps, also
// one whose span is beyond the doubles or below the smallest normal one.
class AxisMapping {
 public:
  AxisMapping(AxisRange range, int pixelAtMin, int pixelAtMax) noexcept;
  double operator()(double value) const noexcept { return origin_ + (value * prescale_ - min_) * scale_; }

 private:
  double prescale_ = 1, min_ = 0, origin_ = 0, scale_ = 0;
};

// The points of one pixel column, in data units: its first, lowest, highest
// and last y.
struct ColumnRun {
  int column = 0;
  double first = 0, low = 0, high = 0, last = 0;
};
// The runs of xs/ys (equal sizes, xs ascending) in the pixel columns of mx,
// in order: one pass over ys, a search over xs per column that starts
// from the count of points of the column before.
void ColumnRuns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                std::vector<ColumnRun>& out);
// The same for the points [begin, end) only; with a summary of xs/ys, reads
// of the points only what the digest does not hold.
void ColumnRuns(std::span<const double> xs, std::span<const double> ys, std::size_t begin, std::size_t end,
                const AxisMapping& mx, const SeriesSummary* summary, std::vector<ColumnRun>& out);
// The runs as a polyline in pixels through my: each run's first, lowest,
// highest and last point, without repeating a point.
void RunsToPixels(std::span<const ColumnRun> runs, const AxisMapping& my, std::vector<PixelPoint>& out);

// The polyline through xs/ys (equal sizes, xs ascending) mapped to pixels,
// with each run of points that fall into one pixel column reduced to its
// first, lowest, highest and last point, which covers the same pixels as
// every segment when each segment is drawn with both its ends. Fewer than two
// points give no line.
void ReduceToColumns(std::span<const double> xs, std::span<const double> ys, const AxisMapping& mx,
                     const AxisMapping& my, std::vector<PixelPoint>& out);

// The polyline through xs/ys (equal sizes, xs ascending, at least two
// points) where it crosses view, in pixels of plot, where view's ranges span
// from the left to the right and from the bottom to the top edge: reduced to
// pixel columns as ReduceToColumns does for the points inside the view's x
// range, and cut where it leaves the view, at the plot's edge. Its pieces
// begin at 0 and at each index in breaks.
void ClipToView(std::span<const double> xs, std::span<const double> ys, const SeriesSummary* summary,
                const ChartView& view, const PixelRect& plot, std::vector<PixelPoint>& points,
                std::vector<std::size_t>& breaks);

// The text that names series index of chart in a legend of several series:
// its name, or "Series <index>".
std::string SeriesLegendText(const TChart& chart, int index);

struct LegendRow {
  std::string text;
  TColor color = clBlack;
  PixelRect symbol;   // a short line in color across its middle
  PixelRect textBox;  // the text, left-aligned and centred vertically
};
// At most maxRows legend rows: for two or more series one per series shown in
// the legend, its name or "Series <index>"; for exactly one series one per
// point, its y as a label followed by a blank. Reads only the rows it returns.
std::vector<LegendRow> LegendRows(const TChart& chart, int maxRows, char separator);

struct TextMetrics {
  std::function<int(std::string_view)> width;  // advance of a UTF-8 text
  int height = 0;                              // one line
};

// A label's place among the multiples of its step: multiple x step is its value.
using LabelMultiple = Int128;

struct AxisLabel {
  double value = 0;  // the nearest double to multiple x step, within the range
  std::string text;  // multiple x step, exactly, in the label format
  PixelRect box;     // where the text goes, centred in it
  int pixel = 0;     // where the value lies on the axis: grid line and tick
  LabelMultiple multiple = 0;
};

// The labels of an axis from range.min at pixelAtMin to range.max at
// pixelAtMax: the multiples of step inside the range (give or take a
// billionth of the step, for ends that are a decimal's nearest double), in
// ascending order, at most maxCount of them, their boxes left empty. A range
// of one value gets one label there, halfway between the pixels, without a
// step.
std::vector<AxisLabel> AxisLabels(AxisRange range, DecimalStep step, int pixelAtMin, int pixelAtMax,
                                  int maxCount, char separator);

struct AxisLayout {
  AxisRange range;
  double step = 0;  // 0: no labels; the nearest double to decimalStep
  DecimalStep decimalStep;
  std::vector<AxisLabel> labels;
};

struct SeriesLine {
  TColor color = clBlack;
  std::vector<PixelPoint> points;
  std::vector<std::size_t> breaks;  // where a line cut by a view begins anew
};

struct ChartLayout {
  int width = 0, height = 0;
  std::string title;
  PixelRect titleBox;
  PixelRect plot;
  bool labelledAxes = false;  // left and bottom labelled; otherwise four bare axes
  AxisLayout x, y;
  bool legend = false;
  PixelRect legendBox;  // its shadow lies kShadow pixels right and below
  std::vector<LegendRow> legendRows;
  std::vector<SeriesLine> lines;  // in series order: later ones are drawn on top
  static constexpr int kShadow = 2;
  static constexpr int kTick = 3;
};

// The layout of chart on a panel of width x height pixels: of all its points,
// or, with a view, of that part of the plane. A summary that Matches chart
// spares reading most of the points; the layout is the same without it.
ChartLayout LayoutChart(const TChart& chart, int width, int height, const TextMetrics& metrics,
                        char separator, const std::optional<ChartView>& view = std::nullopt,
                        const ChartSummary* summary = nullptr);
