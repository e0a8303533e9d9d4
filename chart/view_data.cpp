#include "chart/view_data.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "chart/legend.h"
#include "chart/plot_lines.h"
#include "core/column_table.h"
#include "core/number_text.h"
#include "core/worker_pool.h"

namespace {

// One shown series' points inside the view: its next point and its end.
struct Run {
  int series = 0;
  std::span<const double> xs, ys;
  std::size_t next = 0, end = 0;
};

std::vector<Run> RunsOf(const ViewData& data) {
  std::vector<Run> runs;
  for (int s = 0; s < data.chart.SeriesCount(); ++s) {
    if (static_cast<std::size_t>(s) < data.hidden.size() && data.hidden[static_cast<std::size_t>(s)]) continue;
    const TLineSeries& series = data.chart.Series(s);
    Run run{s, series.XValues.Values(), series.YValues.Values()};
    std::tie(run.next, run.end) =
        PointsInXRange(run.xs, &data.summary.series[static_cast<std::size_t>(s)], data.x.min, data.x.max);
    runs.push_back(run);
  }
  return runs;
}

// Calls row(x, ys) for each row in x order, ys[j] the y of run j's point in
// it or null. A row looks at every run's next point, which for the few
// curves a chart shows apart is cheaper than a heap.
template <class Row>
void ForEachRow(std::vector<Run> runs, Row&& row) {
  std::vector<const double*> ys(runs.size());
  for (;;) {
    bool any = false;
    double x = 0;
    for (const Run& run : runs) {
      if (run.next < run.end && (!any || run.xs[run.next] < x)) x = run.xs[run.next], any = true;
    }
    if (!any) return;
    for (std::size_t j = 0; j < runs.size(); ++j) {
      Run& run = runs[j];
      const bool here = run.next < run.end && run.xs[run.next] == x;
      ys[j] = here ? &run.ys[run.next++] : nullptr;
    }
    row(x, std::span<const double* const>(ys));
  }
}

// The rows of runs written by write(text, x, ys) into one text, cut into
// pieces at x values of the longest run, each piece written on a thread of
// its own: the number text of millions of points is most of the time. Every
// point with x from a cut on belongs to the piece after it, so no row is cut.
template <class Write>
std::string WriteRows(const std::vector<Run>& runs, std::string head, Write write) {
  std::size_t points = 0;
  const Run* longest = nullptr;
  for (const Run& run : runs) {
    points += run.end - run.next;
    if (longest == nullptr || run.end - run.next > longest->end - longest->next) longest = &run;
  }
  constexpr std::size_t kPiecePoints = 1 << 16;
  const std::size_t pieces =
      longest == nullptr ? 1 : std::clamp<std::size_t>(points / kPiecePoints, 1, std::min(ProcessorCount(), 16u));
  std::vector<std::vector<Run>> cut(pieces, runs);
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t length = longest->end - longest->next;
    const double at = longest->xs[longest->next + k * length / pieces];
    for (std::size_t j = 0; j < runs.size(); ++j) {
      const Run& run = runs[j];
      const auto first = run.xs.begin() + static_cast<std::ptrdiff_t>(run.next);
      const auto from = static_cast<std::size_t>(
          std::lower_bound(first, run.xs.begin() + static_cast<std::ptrdiff_t>(run.end), at) - run.xs.begin());
      cut[k - 1][j].end = cut[k][j].next = std::max(from, cut[k - 1][j].next);
    }
  }
  std::vector<std::string> texts(pieces);
  WorkerPool pool(static_cast<unsigned>(pieces));
  pool.Run(pieces, [&](std::size_t k) {
    std::size_t mine = 0;
    for (const Run& run : cut[k]) mine += run.end - run.next;
    texts[k].reserve(mine * (kMaxNumberText + 2));
    ForEachRow(cut[k], [&](double x, std::span<const double* const> ys) { write(texts[k], x, ys); });
  });
  std::size_t bytes = head.size();
  for (const std::string& text : texts) bytes += text.size();
  head.reserve(bytes);
  for (const std::string& text : texts) head += text;
  return head;
}

}  // namespace

std::size_t ViewPointCount(const ViewData& data) {
  std::size_t count = 0;
  for (const Run& run : RunsOf(data)) count += run.end - run.next;
  return count;
}

std::string ViewDataText(const ViewData& data, char separator) {
  const std::vector<Run> runs = RunsOf(data);
  std::string head = "x";
  for (const Run& run : runs) head += '\t' + SeriesLegendText(data.chart, run.series);
  head += '\n';
  return WriteRows(runs, std::move(head), [separator](std::string& text, double x, std::span<const double* const> ys) {
    const std::size_t begin = text.size();
    text.resize(begin + (ys.size() + 1) * (kMaxNumberText + 1));
    char* const start = text.data() + begin;
    char* p = start + FormatNumber(x, separator, start);
    for (const double* y : ys) {
      *p++ = '\t';
      if (y != nullptr) p += FormatNumber(*y, separator, p);
    }
    *p++ = '\n';
    text.resize(begin + static_cast<std::size_t>(p - start));
  });
}

std::string ViewDataTable(const ViewData& data, char separator) {
  return WriteRows(RunsOf(data), {}, [separator](std::string& table, double x, std::span<const double* const> ys) {
    AppendTableRow(table, x, ys, separator);
  });
}
