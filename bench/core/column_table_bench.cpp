// "save" and "load" of a table of a million rows and three columns, beside a
// bare loop over the same numbers: formatting them into one buffer, or
// splitting one buffer and parsing them. The load reports its peak memory
// against the points it keeps. Then the load of tables of 1, 4 and 10
// million rows of an x and three columns, ascending, descending and in
// random order, on one thread and on every processor, beside a bare
// single-thread parse of the same file: read whole, split at spaces and row
// ends, each field through std::from_chars. And tables of 100,000 and
// 1,000,000 columns with few points, beside the making of their series.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/core/large_table.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/table_file.h"
#include "core/series.h"

// Every allocation of the process is counted, so the load's peak is the
// real one, vectors, file buffer and all.
namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};

void* Allocate(std::size_t size) {
  // The size rides in front of the block, so a delete without a size can
  // take it back off the count.
  auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
  if (block == nullptr) throw std::bad_alloc();
  *block = size;
  const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block + 2;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<std::size_t*>(p) - 2;
  g_live.fetch_sub(*block, std::memory_order_relaxed);
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

constexpr int kRows = 1'000'000;
constexpr int kColumns = 3;

// x = 0, 1, 2, ...; y spread over magnitudes a chart shows, negative too.
const TChart& Curves() {
  static const TChart* const chart = [] {
    auto* made = new TChart;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> y(-1000, 1000);
    for (int j = 0; j < kColumns; ++j) {
      std::vector<double> xs, ys;
      for (int i = 0; i < kRows; ++i) {
        xs.push_back(i);
        ys.push_back(y(random));
      }
      made->AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
    }
    return made;
  }();
  return *chart;
}

// The tables' folder, removed when the run ends: the large tables alone
// take 1.4 GB. The removal is registered once the name is made, so it runs
// before the name goes.
const std::string& Directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/twinplot-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  [[maybe_unused]] static const int removal = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  return dir;
}

// The ascending table, and the same rows in reverse order.
const std::string& AscendingFile() {
  static const std::string file = [] {
    const std::string path = Directory() + "/ascending.txt";
    std::ofstream(path, std::ios::binary) << WriteTable(Curves());
    return path;
  }();
  return file;
}

const std::string& DescendingFile() {
  static const std::string file = [] {
    const std::string table = WriteTable(Curves());
    std::vector<std::string_view> rows;
    for (std::size_t begin = 0; begin < table.size();) {
      const std::size_t end = table.find('\n', begin) + 1;
      rows.emplace_back(table.data() + begin, end - begin);
      begin = end;
    }
    std::string reversed;
    reversed.reserve(table.size());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) reversed.append(*it);
    const std::string path = Directory() + "/descending.txt";
    std::ofstream(path, std::ios::binary) << reversed;
    return path;
  }();
  return file;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void BM_WriteTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WriteTable(Curves()));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

void BM_SaveTable(benchmark::State& state) {
  const std::string file = Directory() + "/saved.txt";
  for (auto _ : state) SaveTable(Curves(), file);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows of chart, each number through std::to_chars with 15 digits, into
// one buffer made to the size of the longest rows.
std::string BareRows(const TChart& chart) {
  std::string buffer(static_cast<std::size_t>(kRows) * (kColumns + 1) * 24, '\0');
  char* p = buffer.data();
  const auto put = [&p](double v) {
    p = std::to_chars(p, p + 24, v, std::chars_format::general, 15).ptr;
    *p++ = ' ';
  };
  for (std::size_t r = 0; r < kRows; ++r) {
    put(chart.Series(0).XValues[r]);
    for (int j = 0; j < kColumns; ++j) put(chart.Series(j).YValues[r]);
    *p++ = '\r';
    *p++ = '\n';
  }
  buffer.resize(static_cast<std::size_t>(p - buffer.data()));
  return buffer;
}

void BM_Baseline_FormatIntoOneBuffer(benchmark::State& state) {
  const TChart& chart = Curves();
  for (auto _ : state) benchmark::DoNotOptimize(BareRows(chart));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_FormatIntoOneBuffer)->Unit(benchmark::kMillisecond);

// The bare save "save" is held against: the numbers through std::to_chars
// into one buffer, as above, then one file written with it and synced.
void BM_Baseline_FormatWriteAndSync(benchmark::State& state) {
  const TChart& chart = Curves();
  const std::string file = Directory() + "/bare.txt";
  for (auto _ : state) {
    const std::string buffer = BareRows(chart);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::size_t size = buffer.size();
    if (fd < 0 || write(fd, buffer.data(), size) != static_cast<ssize_t>(size) || fsync(fd) != 0) {
      state.SkipWithError("bare write failed");
    }
    if (fd >= 0) close(fd);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_FormatWriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The save on one thread, beside the one on every processor above.
void BM_SaveTable_OneThread(benchmark::State& state) {
  const std::string file = Directory() + "/saved-alone.txt";
  for (auto _ : state) WriteTableFile(file, WriteTable(Curves(), '.', 1));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SaveTable_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads file, on threads threads (0: every processor), and reports the peak
// of all allocations against the points the chart keeps (16 bytes each),
// against the file's size plus twice the points' own storage, and against
// the file's size plus twice what the loaded chart keeps, series objects
// included.
void Load(benchmark::State& state, const std::string& file, unsigned threads = 0) {
  const std::size_t fileSize = std::filesystem::file_size(file);
  std::size_t peak = 0, kept = 0, points = 0;
  for (auto _ : state) {
    TChart chart;
    const std::size_t before = g_live.load();
    g_peak.store(before);
    try {
      LoadTable(chart, file, DecimalSeparator(), OpenTableFile, {.threads = threads});
    } catch (const std::exception&) {
      // Tables that stop at a bad field are measured as far as they get.
    }
    peak = std::max(peak, g_peak.load() - before);
    kept = g_live.load() - before;
    points = 0;
    for (int j = 0; j < chart.SeriesCount(); ++j) points += static_cast<std::size_t>(chart.Series(j).Count());
  }
  const auto mb = [](double bytes) { return bytes / 1e6; };
  const double pointBytes = 16.0 * static_cast<double>(points);
  state.counters["file_MB"] = mb(static_cast<double>(fileSize));
  state.counters["peak_MB"] = mb(static_cast<double>(peak));
  state.counters["peak_per_points"] = static_cast<double>(peak) / pointBytes;
  state.counters["peak_per_points_budget"] =
      static_cast<double>(peak) / (static_cast<double>(fileSize) + 2 * pointBytes);
  state.counters["peak_per_chart_budget"] =
      static_cast<double>(peak) / (static_cast<double>(fileSize) + 2 * static_cast<double>(kept));
  // The goal: a quarter above what the chart keeps, and twice the file.
  state.counters["peak_per_goal"] =
      static_cast<double>(peak) / (1.25 * static_cast<double>(kept) + 2 * static_cast<double>(fileSize));
}

void BM_LoadTable_Ascending(benchmark::State& state) { Load(state, AscendingFile()); }
BENCHMARK(BM_LoadTable_Ascending)->Unit(benchmark::kMillisecond);

void BM_LoadTable_Descending(benchmark::State& state) { Load(state, DescendingFile()); }
BENCHMARK(BM_LoadTable_Descending)->Unit(benchmark::kMillisecond);

// Tables no "save" writes, each made once into a file of its own.
const std::string& MadeFile(const std::string& name, std::string (*make)()) {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [n, path] : made) {
    if (n == name) return path;
  }
  const std::string path = Directory() + "/" + name + ".txt";
  std::ofstream(path, std::ios::binary) << make();
  made.emplace_back(name, path);
  return made.back().second;
}

std::string WideTable() {  // row 0 and one more, 100,000 columns each
  std::string row = "0 ";
  for (int j = 0; j < 100000; ++j) row += "1.5 ";
  row += "\r\n";
  return row + row;
}

std::string MostlyHashTable() {  // a million rows, two of three columns without points
  std::string table;
  for (int i = 0; i < kRows; ++i) table.append(std::to_string(i)).append(" # 12.5 # \r\n");
  return table;
}

std::string StopsAtRowOneTable() {  // a million rows, the second one bad
  std::string table = "0 1 2 3 \r\n1 x 2 3 \r\n";
  for (int i = 2; i < kRows; ++i) table.append(std::to_string(i)).append(" 1 2 3 \r\n");
  return table;
}

std::string LargeTable() {  // about 200 MB of valid rows
  std::string table;
  const std::string row = " 123.456789012345 -0.000123456789012345 98765432109876.5 \r\n";
  for (int i = 0; i < 4'000'000; ++i) table.append(std::to_string(i)).append(row);
  return table;
}

void BM_LoadTable_Wide(benchmark::State& state) { Load(state, MadeFile("wide", WideTable)); }
BENCHMARK(BM_LoadTable_Wide)->Unit(benchmark::kMillisecond);

// Row 0 with a point in its last column only, then rows of an x and a "#"
// that give no column a point: 10,000 of them beside 100,000 columns, 1,000
// beside 1,000,000. Items are columns, so a load in time in proportion to
// them shows the same rate for both.
template <std::size_t kWideColumns>
std::string WideSparseTable() {
  std::string table = "0 ";
  for (std::size_t j = 0; j + 1 < kWideColumns; ++j) table += "# ";
  table += "1 \r\n";
  for (std::size_t k = 1; k <= 1'000'000'000 / kWideColumns / 1000; ++k) table += std::to_string(k) + " #\r\n";
  return table;
}

void BM_LoadTable_WideSparse(benchmark::State& state) {
  const auto columns = static_cast<std::size_t>(state.range(0));
  Load(state, columns == 100'000 ? MadeFile("wide-sparse-100000", WideSparseTable<100'000>)
                                 : MadeFile("wide-sparse-1000000", WideSparseTable<1'000'000>));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadTable_WideSparse)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a load does for every column: a series made and attached, its
// automatic colour sought among those the chart's series have taken.
void BM_AttachSeries(benchmark::State& state) {
  for (auto _ : state) {
    TChart chart;
    for (std::int64_t j = 0; j < state.range(0); ++j) chart.AddSeries(std::make_unique<TLineSeries>()).Clear();
    benchmark::DoNotOptimize(chart.SeriesCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AttachSeries)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadTable_MostlyHash(benchmark::State& state) { Load(state, MadeFile("hash", MostlyHashTable)); }
BENCHMARK(BM_LoadTable_MostlyHash)->Unit(benchmark::kMillisecond);

void BM_LoadTable_StopsAtRowOne(benchmark::State& state) { Load(state, MadeFile("stops", StopsAtRowOneTable)); }
BENCHMARK(BM_LoadTable_StopsAtRowOne)->Unit(benchmark::kMillisecond);

void BM_LoadTable_200MB(benchmark::State& state) { Load(state, MadeFile("large", LargeTable)); }
BENCHMARK(BM_LoadTable_200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare parse both baselines time: the table cut at its CR LF and its
// spaces, every field read with std::from_chars into one list, its room
// made for rows rows at the start.
std::vector<double> SplitAndParse(std::string_view table, std::size_t rows) {
  std::vector<double> values;
  values.reserve(rows * (kColumns + 1));
  const char* p = table.data();
  const char* const end = p + table.size();
  while (p < end) {
    const char* const rowEnd = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    while (p < rowEnd) {
      const char* const space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(rowEnd - p)));
      double v;
      std::from_chars(p, space, v);
      values.push_back(v);
      p = space + 1;
    }
    p = rowEnd + 2;
  }
  return values;
}

void BM_Baseline_SplitAndParseOneBuffer(benchmark::State& state) {
  const std::string table = ReadFile(AscendingFile());
  for (auto _ : state) {
    const std::vector<double> values = SplitAndParse(table, static_cast<std::size_t>(kRows));
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_SplitAndParseOneBuffer)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Large tables (large_table.h), each written once and kept for the run.

const std::string& LargeFile(int rows, RowOrder order) {
  static std::vector<std::pair<std::string, std::string>> made;
  const std::string name = std::to_string(rows) + "-" + std::to_string(static_cast<int>(order));
  for (const auto& [n, path] : made) {
    if (n == name) return path;
  }
  const std::string path = Directory() + "/large-" + name + ".txt";
  if (!WriteLargeTable(path, rows, order)) std::abort();
  made.emplace_back(name, path);
  return made.back().second;
}

// The load at 1 and 2 threads (arguments 1 and 2) and at every processor
// (argument 0).
void BM_Load(benchmark::State& state, int rows, RowOrder order) {
  Load(state, LargeFile(rows, order), static_cast<unsigned>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * rows);
}

// Reads the file whole, splits it at spaces and CR LF, each field through
// std::from_chars into one list: the least a single-thread reader does.
void BM_BareParse(benchmark::State& state, int rows, RowOrder order) {
  const std::string& file = LargeFile(rows, order);
  for (auto _ : state) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::string table(std::filesystem::file_size(file), '\0');
    if (std::fread(table.data(), 1, table.size(), in) != table.size()) state.SkipWithError("short read");
    std::fclose(in);
    const std::vector<double> values = SplitAndParse(table, static_cast<std::size_t>(rows));
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// Each load at one thread (1), two (2) and every processor (0).
#define TWINPLOT_LOAD(name, rows, order)                                                             \
  BENCHMARK_CAPTURE(BM_Load, name, rows, order)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond) \
      ->UseRealTime()
BENCHMARK_CAPTURE(BM_BareParse, 1M_ascending, 1'000'000, RowOrder::kAscending)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
TWINPLOT_LOAD(1M_ascending, 1'000'000, RowOrder::kAscending);
BENCHMARK_CAPTURE(BM_BareParse, 4M_ascending, 4'000'000, RowOrder::kAscending)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
TWINPLOT_LOAD(4M_ascending, 4'000'000, RowOrder::kAscending);
TWINPLOT_LOAD(4M_descending, 4'000'000, RowOrder::kDescending);
TWINPLOT_LOAD(4M_random, 4'000'000, RowOrder::kRandom);
BENCHMARK_CAPTURE(BM_BareParse, 10M_ascending, 10'000'000, RowOrder::kAscending)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
TWINPLOT_LOAD(10M_ascending, 10'000'000, RowOrder::kAscending)->Iterations(3);

}  // namespace
