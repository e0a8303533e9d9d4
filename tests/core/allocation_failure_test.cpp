// Memory running out at every allocation in turn, through every operation
// that changes a series and through a whole "load" of a small table. This
// binary replaces the global allocation functions: while armed, the k-th
// allocation fails, and either memory comes back at once or every later one
// fails too. After each k the chart must be whole: each series with as many
// y as x values, x ascending; an operation changes all or nothing; a load
// keeps what it read before the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/column_table.h"
#include "core/table_file.h"
#include "core/errors.h"
#include "core/series.h"

namespace {

// -1: disarmed. Otherwise the allocations still to succeed before one fails.
long long g_allowed = -1;
bool g_failForGood = false;
bool g_failed = false;

// The load allocates on several threads at once.
std::mutex g_counting;

void* Allocate(std::size_t size, std::size_t alignment) {
  {
    const std::lock_guard lock(g_counting);
    if (g_allowed == 0) {
      g_failed = true;
      if (!g_failForGood) g_allowed = -1;
      throw std::bad_alloc();
    }
    if (g_allowed > 0) --g_allowed;
  }
  if (alignment <= alignof(std::max_align_t)) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  // Over-aligned blocks by hand, as not every C library has aligned_alloc
  // (Windows' has none): the block the C library gave lies just before the
  // aligned one, for the delete to find.
  void* raw = std::malloc(size + alignment + sizeof(void*));
  if (raw == nullptr) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  void** aligned = reinterpret_cast<void**>((start + alignment - 1) / alignment * alignment);
  aligned[-1] = raw;
  return aligned;
}

void FreeAligned(void* p) noexcept {
  if (p != nullptr) std::free(static_cast<void**>(p)[-1]);
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }

namespace {

// What came of running work with the k-th allocation failing.
struct Outcome {
  bool failedOne = false;  // an allocation failed: k was not beyond what work needs
  bool threw = false;      // std::bad_alloc came out of work
};

// Runs work with the k-th allocation failing (k from 1), and every later one
// too when forGood. Only std::bad_alloc may come out of work; it is caught here.
Outcome RunFailingAt(long long k, bool forGood, const std::function<void()>& work) {
  Outcome run;
  {
    const std::lock_guard lock(g_counting);
    g_failed = false;
    g_failForGood = forGood;
    g_allowed = k - 1;
  }
  try {
    work();
  } catch (const std::bad_alloc&) {
    run.threw = true;
  }
  const std::lock_guard lock(g_counting);
  g_allowed = -1;
  run.failedOne = g_failed;
  return run;
}

using Bits = std::vector<std::uint64_t>;
struct SeriesState {
  TColor color;
  Bits xs, ys;
  bool operator==(const SeriesState&) const = default;
};
using ChartState = std::vector<SeriesState>;

Bits BitsOf(std::span<const double> values) {
  Bits bits;
  for (const double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

ChartState StateOf(const TChart& chart) {
  ChartState state;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const TLineSeries& series = chart.Series(s);
    state.push_back({series.SeriesColor, BitsOf(series.XValues.Values()), BitsOf(series.YValues.Values())});
  }
  return state;
}

// Every series whole: as many y as x values, x ascending (NaN aside).
void ExpectWhole(const TChart& chart) {
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const auto xs = chart.Series(s).XValues.Values();
    ASSERT_EQ(xs.size(), chart.Series(s).YValues.Values().size()) << "series " << s;
    for (std::size_t i = 1; i < xs.size(); ++i) {
      if (!std::isnan(xs[i]) && !std::isnan(xs[i - 1])) {
        ASSERT_LE(xs[i - 1], xs[i]) << "series " << s;
      }
    }
  }
}

void FillSample(TChart& chart) {
  chart.DestroyAllSeries();
  TLineSeries& a = chart.AddSeries(std::make_unique<TLineSeries>());
  for (const double x : {5.0, 1.0, 3.0, 3.0, 9.0}) a.AddXY(x, x * 10);
  chart.AddSeries(std::make_unique<TLineSeries>());
  TLineSeries& c = chart.AddSeries(std::make_unique<TLineSeries>());
  c.AddXY(0, 0);
  // Sharing the x of the first: a change of that one copies them first.
  chart.AddSeries(std::make_unique<TLineSeries>()).TakeYsAtXOf(a, {-1, -2, -3, -4, -5});
}

struct Operation {
  const char* name;
  std::function<void(TChart& chart, TChart& other)> run;
};

// Each operation either changes both charts as it does with memory enough,
// or leaves both as they were.
TEST(AllocationFailure, EveryChangeOfASeriesIsAllOrNothing) {
  const std::vector<double> unsorted{4, -1, 7, 2, 2, 0, -3, 8, 1};
  const std::vector<double> descending{9, 7, 7, 4, 0, -0.0, -2, -2, -5};
  const Operation operations[] = {
      {"AddXY in the middle", [](TChart& c, TChart&) { c.Series(0).AddXY(2, 7); }},
      {"AddXY at the end", [](TChart& c, TChart&) { c.Series(0).AddXY(20, 7); }},
      {"AddXYs unsorted onto points", [&](TChart& c, TChart&) { c.Series(0).AddXYs(unsorted, unsorted); }},
      {"AddXYs unsorted onto none", [&](TChart& c, TChart&) { c.Series(1).AddXYs(unsorted, unsorted); }},
      {"AddXYs descending onto none", [&](TChart& c, TChart&) { c.Series(1).AddXYs(descending, unsorted); }},
      {"AddXYs with NaN", [](TChart& c, TChart&) { c.Series(0).AddXYs({1, NAN, -4}, {1, 2, 3}); }},
      {"Clear", [](TChart& c, TChart&) { c.Series(0).Clear(); }},
      {"AddXY to the series sharing x", [](TChart& c, TChart&) { c.Series(3).AddXY(4, 7); }},
      {"AddXYs onto the series sharing x", [&](TChart& c, TChart&) { c.Series(3).AddXYs(unsorted, unsorted); }},
      {"attach a new series", [](TChart& c, TChart&) { c.AddSeries(std::make_unique<TLineSeries>()); }},
      {"attach a series of another chart", [](TChart& c, TChart& o) { o.AddSeries(c.Series(0)); }},
      {"destroy a series", [](TChart& c, TChart&) { c.DestroySeries(1); }},
      {"destroy every series", [](TChart& c, TChart&) { c.DestroyAllSeries(); }},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    TChart expected, expectedOther;
    FillSample(expected);
    operation.run(expected, expectedOther);
    const ChartState after = StateOf(expected), afterOther = StateOf(expectedOther);
    for (const bool forGood : {false, true}) {
      for (long long k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << (forGood ? " and every later one" : " alone"));
        TChart chart, other;
        FillSample(chart);
        other.AddSeries(std::make_unique<TLineSeries>());
        const ChartState before = StateOf(chart), beforeOther = StateOf(other);
        ChartState wantOther = afterOther;
        wantOther.insert(wantOther.begin(), beforeOther.begin(), beforeOther.end());
        const Outcome run = RunFailingAt(k, forGood, [&] { operation.run(chart, other); });
        ExpectWhole(chart);
        ExpectWhole(other);
        if (run.threw) {
          EXPECT_TRUE(StateOf(chart) == before);
          EXPECT_TRUE(StateOf(other) == beforeOther);
        } else {
          // Done without the memory it asked for, as a sort without its buffer is.
          EXPECT_TRUE(StateOf(chart) == after);
          EXPECT_TRUE(StateOf(other) == wantOther);
        }
        if (!run.failedOne) break;  // the operation needs fewer than k allocations
        ASSERT_LT(k, 10000);
      }
    }
  }
}

// The points of each column in file order, and the rows they came from.
struct ColumnPoints {
  std::vector<std::pair<double, double>> points;
  std::vector<int> rows;
};

// The series made from the points of the rows before `rows` in arrival
// order, stably ordered by x as the load orders them.
SeriesState FromRows(const ColumnPoints& column, int rows, TColor color) {
  std::vector<std::pair<double, double>> kept;
  for (std::size_t i = 0; i < column.points.size(); ++i) {
    if (column.rows[i] < rows) kept.push_back(column.points[i]);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  SeriesState state{color, {}, {}};
  for (const auto& [x, y] : kept) {
    state.xs.push_back(std::bit_cast<std::uint64_t>(x));
    state.ys.push_back(std::bit_cast<std::uint64_t>(y));
  }
  return state;
}

// A table of many columns, most rows giving most of them no point: row 0 a
// point in its last column only, then rows each with a point in one column
// (written as "#" up to it and one "#" for the rest), and a row with none.
struct WideTable {
  std::string table;
  int rowCount = 0;
  std::vector<ColumnPoints> columns;
};

WideTable MakeWideTable() {
  constexpr std::size_t kColumns = 200;
  WideTable wide;
  wide.columns.resize(kColumns);
  const auto add = [&](double x, std::size_t column, double y) {
    std::string row = std::to_string(static_cast<int>(x)) + " ";
    for (std::size_t j = 0; j < column; ++j) row += "# ";
    row += std::to_string(static_cast<int>(y)) + (column + 1 == kColumns ? " \r\n" : " #\r\n");
    wide.table += row;
    wide.columns[column].points.emplace_back(x, y);
    wide.columns[column].rows.push_back(wide.rowCount++);
  };
  add(0, kColumns - 1, 1);
  const struct {
    double x;
    std::size_t column;
    double y;
  } rows[] = {{3, 0, 2}, {1, 5, 3}, {4, 0, 4}, {1, 150, 5}, {5, kColumns - 1, 6}, {-9, 7, 7}};
  for (const auto& r : rows) add(r.x, r.column, r.y);
  wide.table += "2 #\r\n";
  ++wide.rowCount;
  return wide;
}

// A whole "load" of a small table, failing at every allocation in turn, read
// serially and shared among threads in pieces of a few rows: the series made
// before the failure stay, each holding the points of the rows
// read before it (with the failing row's point where it had been taken),
// or none when its own hand-over found no memory; never a torn series. The
// tables: columns with holes in no order, columns with a point in every
// row, ascending, falling and in no order (which the series take whole),
// and many columns with a point in few rows.
TEST(AllocationFailure, ALoadKeepsWhatItReadAndEverySeriesWhole) {
  struct Case {
    std::string table;
    int rowCount;
    std::vector<ColumnPoints> columns;
  };
  const Case cases[] = {
      {"0 1 2 \r\n3 # 4 \r\n1 5 # \r\n-1 6 7 \r\n2 # # \r\n1 8 9 \r\n",
       6,
       {{{{0, 1}, {1, 5}, {-1, 6}, {1, 8}}, {0, 2, 3, 5}}, {{{0, 2}, {3, 4}, {-1, 7}, {1, 9}}, {0, 1, 3, 5}}}},
      {"0 1 2 \r\n1 3 4 \r\n2 5 6 \r\n", 3, {{{{0, 1}, {1, 3}, {2, 5}}, {0, 1, 2}}, {{{0, 2}, {1, 4}, {2, 6}}, {0, 1, 2}}}},
      {"2 1 2 \r\n1 3 4 \r\n0 5 6 \r\n", 3, {{{{2, 1}, {1, 3}, {0, 5}}, {0, 1, 2}}, {{{2, 2}, {1, 4}, {0, 6}}, {0, 1, 2}}}},
      {"1 1 2 \r\n2 3 4 \r\n0 5 6 \r\n1 7 8 \r\n",
       4,
       {{{{1, 1}, {2, 3}, {0, 5}, {1, 7}}, {0, 1, 2, 3}}, {{{1, 2}, {2, 4}, {0, 6}, {1, 8}}, {0, 1, 2, 3}}}},
      {MakeWideTable().table, MakeWideTable().rowCount, MakeWideTable().columns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string& table = c.table;
    const int rowCount = c.rowCount;
    const std::vector<ColumnPoints>& columns = c.columns;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("twinplot-allocation-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    {
      std::FILE* out = std::fopen(file.string().c_str(), "wb");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(std::fwrite(table.data(), 1, table.size(), out), table.size());
      std::fclose(out);
    }

    const std::string path = file.string();
    TChart full;
    LoadTable(full, path);
    ASSERT_EQ(full.SeriesCount(), static_cast<int>(columns.size()));
    const ChartState whole = StateOf(full);
    for (std::size_t j = 0; j < columns.size(); ++j) ASSERT_TRUE(FromRows(columns[j], rowCount, whole[j].color) == whole[j]);

    const TableReading readings[] = {{.threads = 1, .pieceBytes = SIZE_MAX}, {.threads = 3, .pieceBytes = 8}};
    for (const TableReading& reading : readings) {
      int failures = 0;
      for (const bool forGood : {false, true}) {
        for (long long k = 1;; ++k) {
          SCOPED_TRACE(testing::Message() << reading.threads << " threads; allocation " << k
                                          << (forGood ? " and every later one" : " alone"));
          TChart chart;
          chart.AddSeries(std::make_unique<TLineSeries>()).AddXY(1, 1);  // destroyed by the load
          const Outcome run = RunFailingAt(k, forGood, [&] { LoadTable(chart, path, '.', OpenTableFile, reading); });
          ExpectWhole(chart);
          const ChartState state = StateOf(chart);
          if (!run.threw) {
            EXPECT_TRUE(state == whole);
          }
          if (!run.failedOne) break;
          ++failures;
          ASSERT_LE(state.size(), columns.size());
          // Some row r is where the reading stopped: every series holds the
          // rows before r, or before r + 1, or nothing.
          bool explained = false;
          for (int r = 0; r <= rowCount && !explained; ++r) {
            explained = true;
            for (std::size_t j = 0; j < state.size(); ++j) {
              const TColor color = whole[j].color;
              const bool fits = state[j] == SeriesState{color, {}, {}} || state[j] == FromRows(columns[j], r, color) ||
                                state[j] == FromRows(columns[j], r + 1, color);
              explained = explained && fits;
            }
          }
          EXPECT_TRUE(explained);
          ASSERT_LT(k, 100000);
        }
      }
      EXPECT_GT(failures, 10);
    }
    std::filesystem::remove(file);
  }
}

}  // namespace
