// The chart model the commands work on: a chart holds an ordered list of line
// series, a series holds points ordered by ascending x.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// 0x00RRGGBB for plain colours; values with kSystemColorFlag set name a colour
// of the desktop's palette, which only the window can resolve.
using TColor = std::uint32_t;
inline constexpr TColor kSystemColorFlag = 0x80000000u;

inline constexpr TColor clRed = 0xFF0000, clGreen = 0x008000, clYellow = 0xFFFF00,
                        clBlue = 0x0000FF, clWhite = 0xFFFFFF, clGray = 0x808080,
                        clFuchsia = 0xFF00FF, clTeal = 0x008080, clNavy = 0x000080,
                        clMaroon = 0x800000, clLime = 0x00FF00, clOlive = 0x808000,
                        clPurple = 0x800080, clSilver = 0xC0C0C0, clAqua = 0x00FFFF,
                        clBlack = 0x000000;
inline constexpr TColor clBtnFace = kSystemColorFlag | 1;     // the button-face colour
inline constexpr TColor clWindowText = kSystemColorFlag | 2;  // the window-text colour
inline constexpr TColor clAutomatic = kSystemColorFlag | 3;   // "automatic": not yet given

// The sixteen colours handed out, in order, to series attached with clAutomatic.
inline constexpr TColor kAutomaticColors[16] = {
    clRed,  clGreen,  clYellow, clBlue,   clWhite, clGray,   clFuchsia, clTeal,
    clNavy, clMaroon, clLime,   clOlive,  clPurple, clSilver, clAqua,   clBlack};

enum TChartListOrder { loNone, loAscending };
enum TSeriesPointerStyle { psRectangle };
enum TBrushStyle { bsSolid, bsClear };

class TChart;
class TLineSeries;

// One coordinate of every point of a series. Read-only outside the series.
// Lists of equal values may share one store (the x of a table's columns):
// a shared store is never changed, a series changing its list makes the
// list its own first, so a span from Values() stays valid as long as its
// series is not changed.
class TChartValueList {
 public:
  TChartValueList(std::string name, TChartListOrder order) : Name(std::move(name)), order_(order) {}

  int Count() const noexcept { return static_cast<int>(Values().size()); }
  double Value(int index) const;  // throws EListError when index is not below Count()
  double operator[](std::size_t index) const noexcept { return (*values_)[index]; }  // unchecked
  std::span<const double> Values() const noexcept {
    return values_ ? std::span<const double>(*values_) : std::span<const double>();
  }
  TChartListOrder Order() const noexcept { return order_; }

  std::string Name;
  double Multiplier = 1;
  bool DateTime = false;

 private:
  friend class TLineSeries;
  using Store = std::shared_ptr<std::vector<double>>;
  // The store held alone, copied first where it is shared, with room for
  // one more value. Or std::bad_alloc, the list as it was.
  std::vector<double>& Own();
  std::vector<double>& OwnAnew();  // Own where the store is shared or there is none
  // values as a store of their own. Or std::bad_alloc.
  static Store Hold(std::vector<double> values);
  TChartListOrder order_;
  Store values_;  // null while empty
};

class TLineSeries {
 public:
  TLineSeries();
  TLineSeries(const TLineSeries&) = delete;
  TLineSeries& operator=(const TLineSeries&) = delete;

  TChart* ParentChart() const noexcept { return parent_; }

  int Count() const noexcept { return XValues.Count(); }
  // Ordered insertion: behind the last point whose x is <= x. Returns the index.
  int AddXY(double x, double y);
  // The same as AddXY for each (xs[i], ys[i]) in turn, but in O(n log n) at
  // worst and O(n) for rows that arrive ascending or descending. Takes the
  // vectors' storage; xs and ys must have equal sizes.
  void AddXYs(std::vector<double> xs, std::vector<double> ys);
  // AddXYs for points already in the order it would give them, on a series
  // without points: xs ascending, none NaN. Takes the storage, in O(1).
  void TakeOrderedXYs(std::vector<double> xs, std::vector<double> ys);
  // The points (xOf's x[i], ys[i]) on a series without points, in O(1): the
  // two series share one list of x, which either copies when it changes.
  // ys must have xOf.Count() values.
  void TakeYsAtXOf(const TLineSeries& xOf, std::vector<double> ys);
  void Clear();

  TChartValueList XValues{"X", loAscending};
  TChartValueList YValues{"Y", loNone};

  std::string Name;
  TColor SeriesColor = clAutomatic;
  bool ShowInLegend = true;
  bool Dark3D = true;
  struct { bool Visible = false; int ArrowLength = 8; } Marks;
  struct {
    bool Visible = false;
    TSeriesPointerStyle Style = psRectangle;
    bool InflateMargins = true;
  } Pointer;

 private:
  friend class TChart;
  void Changed() noexcept;
  TChart* parent_ = nullptr;
};

// A chart owns the series attached to it.
class TChart {
 public:
  TChart() = default;
  TChart(const TChart&) = delete;
  TChart& operator=(const TChart&) = delete;
  ~TChart();

  int SeriesCount() const noexcept { return static_cast<int>(series_.size()); }
  TLineSeries& Series(int index);  // throws EListError when index is not below SeriesCount()
  const TLineSeries& Series(int index) const;

  // Appends a new series and gives an automatic colour a concrete one.
  TLineSeries& AddSeries(std::unique_ptr<TLineSeries> series);
  // Attaches a series held by another chart (it leaves that one); a series
  // already in this chart stays where it is.
  void AddSeries(TLineSeries& series);
  // Destroys the series; the ones behind it move down by one.
  void DestroySeries(int index);  // throws EListError when index is not below SeriesCount()
  void DestroyAllSeries() noexcept;

  // Counts every change of the chart or of its series' points: a painter that
  // cached something for one revision knows when to drop it.
  std::uint64_t Revision() const noexcept { return revision_; }

  std::string Title = "TChart";
  bool View3D = true;
  TColor Color = clBtnFace;  // the panel
  struct { struct { TColor Color = clWhite; TBrushStyle Style = bsSolid; } Brush; } BackWall;

 private:
  friend class TLineSeries;
  TColor FreeAutomaticColor() const noexcept;
  void ReserveOneMore();  // room for one more series, or std::bad_alloc
  std::unique_ptr<TLineSeries> Detach(TLineSeries& series);
  std::vector<std::unique_ptr<TLineSeries>> series_;
  std::uint64_t revision_ = 0;
};
