// Following a table of 10 million rows of an x and three columns, read
// whole once: then 1,000 rows appended to its file at a time, read and added
// by the follower, beside reading the same 1,000 rows alone into an empty
// chart from memory. The first append after the whole read is timed on its
// own: the series' lists, made to the size of the table, grow then.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/column_table.h"
#include "core/series.h"
#include "core/table_follow.h"

namespace {

constexpr int kTableRows = 10'000'000, kAppended = 1000;

std::string Rows(int from, int to) {
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from) * 40);
  for (int r = from; r < to; ++r) {
    text += std::to_string(r) + ' ' + std::to_string(r % 1000) + ' ' + std::to_string(r % 77) + '.' +
            std::to_string(r % 10) + ' ' + std::to_string(-r) + " \r\n";
  }
  return text;
}

// The table's file in a folder of its own, the chart that follows it.
struct FollowedTable {
  FollowedTable() {
    folder = std::filesystem::temp_directory_path() / "twinplot-follow-bench";
    std::filesystem::create_directories(folder);
    file = (folder / TableFileName).string();
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (int r = 0; r < kTableRows; r += 100'000) out << Rows(r, r + 100'000);
    }
    follower = std::make_unique<TableFollower>(file);
    follower->Update(chart, '.');
    rows = kTableRows;
  }
  ~FollowedTable() { std::filesystem::remove_all(folder); }

  // Appends the next rows to the file.
  void Append() {
    std::ofstream(file, std::ios::binary | std::ios::app) << Rows(rows, rows + kAppended);
    rows += kAppended;
  }

  std::filesystem::path folder;
  std::string file;
  TChart chart;
  std::unique_ptr<TableFollower> follower;
  int rows = 0;
};

FollowedTable& Table() {
  static FollowedTable table;
  return table;
}

// Each iteration appends rows to the file untimed, then times their read.
FollowedTable& TimeAppends(benchmark::State& state) {
  FollowedTable& table = Table();
  for (auto _ : state) {
    state.PauseTiming();
    table.Append();
    state.ResumeTiming();
    benchmark::DoNotOptimize(table.follower->Update(table.chart, '.'));
  }
  return table;
}

void BM_FollowFirstAppend(benchmark::State& state) { TimeAppends(state); }
BENCHMARK(BM_FollowFirstAppend)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FollowAppend1000Rows(benchmark::State& state) {
  const FollowedTable& table = TimeAppends(state);
  state.counters["points"] = static_cast<double>(table.chart.Series(0).Count());
}
BENCHMARK(BM_FollowAppend1000Rows)->Iterations(500)->Repetitions(3)->Unit(benchmark::kMicrosecond);

void BM_Read1000RowsAlone(benchmark::State& state) {
  const std::string text = Rows(kTableRows, kTableRows + kAppended);
  TableReading reading;
  reading.threads = 1;
  for (auto _ : state) {
    TChart chart;
    ReadTable(text, '.', chart, reading);
    benchmark::DoNotOptimize(chart.Series(0).Count());
  }
}
BENCHMARK(BM_Read1000RowsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
