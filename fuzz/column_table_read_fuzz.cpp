// ReadTable on any file contents of a few rows and columns, under either
// decimal separator, into a fresh chart: it returns or raises
// EStringListError, EConvertError or EOverflow, and either way leaves every
// series with as many y values as x values, x ascending and every value
// finite. The series, their points and the error must also be those of the
// reading done here the plain way: row by row, field by field, the points of
// each column then put in order by a stable sort on x. And what was read
// saves as a table that loads back and saves again byte for byte. (That the
// reading shared among threads ends in the same is
// column_table_shared_read_fuzz's.)

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/series.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/table_outcome.h"

namespace {

// The rows end at CR, LF or NUL; then one CR and one LF are skipped; the
// first NUL ends the text. Row 0's spaces behind its first give the columns,
// more than kMaxColumns of them refused before any series is made.
// In each row the text before the first space is a field and is removed
// with its space; without a space left the field is empty and nothing is
// removed. A field beginning with "#" gives its column no point.
TableOutcome PlainRead(std::string_view text) {
  std::vector<std::string_view> rows;
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    const std::size_t end = std::min(text.find_first_of(std::string_view("\r\n\0", 3), at), text.size());
    rows.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }

  TableOutcome outcome;
  outcome.error = TableErrorOf([&] {
    if (rows.empty()) throw EStringListError("List index out of bounds (0)");
    const std::size_t first = rows[0].find(' ');
    if (first != std::string_view::npos) {
      const std::string_view rest = rows[0].substr(first + 1);
      const auto columns = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ' '));
      if (columns > kMaxColumns) throw EOutOfMemory("Out of memory");  // before any series
      outcome.series.resize(columns);
    }
    for (std::string_view rest : rows) {
      const auto take = [&rest] {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) return std::string_view();
        const std::string_view field = rest.substr(0, space);
        rest.remove_prefix(space + 1);
        return field;
      };
      const double x = TextToNumber(take());
      for (TablePoints& points : outcome.series) {
        if (rest.starts_with('#')) {
          // With no space left every later column sees the same "#".
          if (rest.find(' ') == std::string_view::npos) break;
          take();
          continue;
        }
        const double y = TextToNumber(take());
        points.emplace_back(x, y);
      }
    }
  });
  for (TablePoints& points : outcome.series) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return outcome;
}

// A chart saves as one row per point of its longest series, each of 1 + N
// fields followed by a space and ended by CR LF. Loaded, that table saves
// the same bytes again, since every value's text reads back to a value
// with that text; except a text beyond the largest double (the text of the
// largest doubles rounds up past it), which raises EOverflow.
void CheckSavedAgain(const TChart& chart) {
  if (chart.SeriesCount() == 0) return;
  int key = 0;
  for (int j = 1; j < chart.SeriesCount(); ++j) {
    if (chart.Series(j).Count() > chart.Series(key).Count()) key = j;
  }
  const int rows = chart.Series(key).Count();
  const auto beyond = [](std::span<const double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) {
      return ReadNumber(NumberToText(v), DecimalSeparator()).status == ReadStatus::overflow;
    });
  };
  bool beyondLargest = beyond(chart.Series(key).XValues.Values());
  for (int j = 0; j < chart.SeriesCount(); ++j) beyondLargest |= beyond(chart.Series(j).YValues.Values());

  const std::string saved = WriteTable(chart);
  std::size_t rowCount = 0;
  for (std::size_t at = 0; at < saved.size(); ++rowCount) {
    const std::size_t end = saved.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view row = std::string_view(saved).substr(at, end - at);
    FUZZ_CHECK(row.ends_with(' '));
    FUZZ_CHECK(std::count(row.begin(), row.end(), ' ') == chart.SeriesCount() + 1);
    at = end + 2;
  }
  FUZZ_CHECK(rowCount == static_cast<std::size_t>(rows));

  TChart loaded;
  const std::string error = TableErrorOf([&] { ReadTable(saved, loaded); });
  if (rows == 0) {
    FUZZ_CHECK(error == "EStringListError List index out of bounds (0)");
  } else if (!error.empty()) {
    FUZZ_CHECK(beyondLargest && error == "EOverflow Floating point overflow");
  } else {
    FUZZ_CHECK(WriteTable(loaded) == saved);
  }
}

void CheckUnder(std::string_view text, char separator) {
  SetDecimalSeparator(separator);
  TChart chart;
  const TableOutcome read = ReadOutcome(text, separator, TableReading{.threads = 1, .pieceBytes = SIZE_MAX}, chart);
  for (int j = 0; j < chart.SeriesCount(); ++j) {
    const TLineSeries& series = chart.Series(j);
    const auto xs = series.XValues.Values();
    const auto ys = series.YValues.Values();
    FUZZ_CHECK(std::is_sorted(xs.begin(), xs.end()));
    FUZZ_CHECK(std::all_of(xs.begin(), xs.end(), [](double v) { return std::isfinite(v); }));
    FUZZ_CHECK(std::all_of(ys.begin(), ys.end(), [](double v) { return std::isfinite(v); }));
  }
  CheckSavedAgain(chart);

  const TableOutcome plain = PlainRead(text);
  FUZZ_CHECK(read.error == plain.error);
  FUZZ_CHECK(read.series.size() == plain.series.size());
  for (std::size_t j = 0; j < read.series.size(); ++j) {
    FUZZ_CHECK(read.series[j].size() == plain.series[j].size());
    for (std::size_t i = 0; i < read.series[j].size(); ++i) {
      FUZZ_CHECK(SameBits(read.series[j][i].first, plain.series[j][i].first));
      FUZZ_CHECK(SameBits(read.series[j][i].second, plain.series[j][i].second));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Tables of more rows or columns are left out, and not kept.
  if (!TableWithin(text, 16, 24)) return -1;
  CheckUnder(text, '.');
  CheckUnder(text, ',');
  SetDecimalSeparator('.');
  return 0;
}
