#include "core/column_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "tests/core/points.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "core/series.h"

namespace {

std::vector<Points> ChartPoints(const TChart& chart) {
  std::vector<Points> all;
  for (int j = 0; j < chart.SeriesCount(); ++j) all.push_back(PointsOf(chart.Series(j)));
  return all;
}

std::vector<std::string> Rows(const std::string& table) {
  std::vector<std::string> rows;
  for (std::size_t begin = 0; begin < table.size();) {
    const std::size_t end = table.find("\r\n", begin);
    rows.push_back(table.substr(begin, end - begin));
    begin = end + 2;
  }
  return rows;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string SampleTable() {
  TChart chart;
  CreateSampleCurves(chart);
  return WriteTable(chart);
}

class SeparatorScope {
 public:
  explicit SeparatorScope(char separator) { SetDecimalSeparator(separator); }
  ~SeparatorScope() { SetDecimalSeparator('.'); }
};

template <typename Error>
std::string ErrorOf(const std::string& table, TChart& chart) {
  try {
    ReadTable(table, chart);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(WriteTable, TheSampleCurvesGiveTheKnownBytes) {
  const std::string table = SampleTable();
  EXPECT_EQ(table.size(), 3139u);
  const std::vector<std::string> rows = Rows(table);
  ASSERT_EQ(rows.size(), 101u);
  const struct {
    std::size_t row;
    const char* text;
  } cases[] = {
      {0, "0 33.3333333333333 80 0 "},
      {1, "1 27 72.2 0.069809625749134 "},
      {23, "23 56.3333333333333 1.8 1.5629245139571 "},
      {35, "35 208.333333333333 45 2.29430574540418 "},
      {36, "36 # 51.2 2.35114100916989 "},
      {70, "70 # 500 3.75877048314363 "},
      {71, "71 # # 3.78207430239727 "},
      {100, "100 # # 3.93923101204883 "},
  };
  for (const auto& c : cases) EXPECT_EQ(rows[c.row], c.text) << "row " << c.row;
  EXPECT_EQ(table.substr(table.size() - 2), "\r\n");
  EXPECT_EQ(SampleTable(), table);  // the same bytes every time
}

TEST(WriteTable, UsesTheCurrentSeparator) {
  const SeparatorScope comma(',');
  EXPECT_EQ(Rows(SampleTable())[0], "0 33,3333333333333 80 0 ");
}

TEST(WriteTable, KeySeriesIsTheFirstWithTheMostPoints) {
  TChart chart;
  TLineSeries& a = chart.AddSeries(std::make_unique<TLineSeries>());
  TLineSeries& b = chart.AddSeries(std::make_unique<TLineSeries>());
  TLineSeries& c = chart.AddSeries(std::make_unique<TLineSeries>());
  a.AddXY(1, 10);
  b.AddXY(5, 50);
  b.AddXY(6, 60);
  c.AddXY(7, 70);
  c.AddXY(8, 80);
  EXPECT_EQ(WriteTable(chart), "5 10 50 70 \r\n6 # 60 80 \r\n");
}

// Long enough for many blocks of rows, with series that end at a block's
// edge, one row past it, and in the middle of one.
TEST(WriteTable, ALongTableIsTheSameOnAnyNumberOfThreads) {
  TChart chart;
  for (const int count : {100'003, 16'384, 16'385, 40'000}) {
    std::vector<double> xs, ys;
    for (int i = 0; i < count; ++i) {
      xs.push_back(i * 0.25 - 7);
      ys.push_back(1.0 / (i + 3) - count);
    }
    chart.AddSeries(std::make_unique<TLineSeries>()).AddXYs(std::move(xs), std::move(ys));
  }
  const std::string alone = WriteTable(chart, '.', 1);
  const std::vector<std::string> rows = Rows(alone);
  ASSERT_EQ(rows.size(), 100'003u);
  // Where each series runs out: its field turns "#".
  const auto hashes = [&rows](std::size_t r) {
    std::string marks;
    for (std::size_t at = 0; (at = rows[r].find(' ', at)) != std::string::npos; ++at) {
      marks += rows[r][at - 1] == '#' ? '#' : 'n';
    }
    return marks;
  };
  EXPECT_EQ(hashes(16'383), "nnnnn");
  EXPECT_EQ(hashes(16'384), "nn#nn");
  EXPECT_EQ(hashes(16'385), "nn##n");
  EXPECT_EQ(hashes(40'000), "nn###");
  EXPECT_EQ(rows[16'384].substr(0, 5), "4089 ");
  for (const unsigned threads : {2u, 3u, 8u, 0u}) EXPECT_EQ(WriteTable(chart, '.', threads), alone) << threads;
}

TEST(WriteTable, EmptyKeySeriesWritesNothingAndNoSeriesIsAnIndexError) {
  TChart chart;
  chart.AddSeries(std::make_unique<TLineSeries>());
  EXPECT_EQ(WriteTable(chart), "");
  chart.DestroyAllSeries();
  try {
    WriteTable(chart);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
}

TEST(ReadTable, TheSampleTableGivesThreeColumnsAgainstTheKeyX) {
  TChart original;
  CreateSampleCurves(original);
  TChart chart;
  ReadTable(WriteTable(original), chart);
  ASSERT_EQ(chart.SeriesCount(), 3);
  const int counts[] = {36, 71, 101};
  const TColor colours[] = {clRed, clGreen, clYellow};
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const TLineSeries& loaded = chart.Series(j);
    const TLineSeries& saved = original.Series(j);
    ASSERT_EQ(loaded.Count(), counts[j]);
    EXPECT_EQ(loaded.SeriesColor, colours[j]);
    for (int i = 0; i < loaded.Count(); ++i) {
      EXPECT_EQ(loaded.XValues.Value(i), i);  // paired with the key series' x
      EXPECT_EQ(NumberToText(loaded.YValues.Value(i)), NumberToText(saved.YValues.Value(i)));
    }
  }
  EXPECT_EQ(chart.Series(0).YValues.Value(0), 33.3333333333333);  // 15 digits, not 100/3
  EXPECT_EQ(chart.Series(2).YValues.Value(23), 1.5629245139571);
}

TEST(ReadTable, LineEndsAndTheEndOfTheText) {
  const std::string table = SampleTable();
  TChart expected;
  ReadTable(table, expected);
  const std::pair<const char*, std::string> variants[] = {
      {"lone LF", Replace(table, "\r\n", "\n")},
      {"lone CR", Replace(table, "\r\n", "\r")},
      {"no line end after the last row", table.substr(0, table.size() - 2)},
      {"a NUL ends the text", table + std::string(1, '\0') + "garbage that is no table\r\n"},
  };
  for (const auto& [name, variant] : variants) {
    SCOPED_TRACE(name);
    TChart chart;
    ReadTable(variant, chart);
    EXPECT_EQ(ChartPoints(chart), ChartPoints(expected));
  }
}

TEST(ReadTable, ColumnsAndFields) {
  const struct {
    const char* name;
    std::string table;
    std::vector<Points> columns;
  } cases[] = {
      {"each field followed by a space", "5 1 2 \r\n", {{{5, 1}}, {{5, 2}}}},
      {"only spaces count", "5 1 2\r\n", {{{5, 1}}}},
      {"hash and text after it give no point", "1 # 2 \r\n2 #x 3 \r\n3 4 5 \r\n",
       {{{3, 4}}, {{1, 2}, {2, 3}, {3, 5}}}},
      {"a hash without a space covers the rest of the row", "1 2 3 \r\n2 #\r\n", {{{1, 2}}, {{1, 3}}}},
      {"extra fields are ignored", "1 2 \r\n3 4 junk 5 \r\n", {{{1, 2}, {3, 4}}}},
      {"only an x field: no series", "1 \r\n2 \r\n", {}},
      {"rows out of order end up ordered, ties in file order", "3 30 \r\n1 10 \r\n3 31 \r\n2 20 \r\n",
       {{{1, 10}, {2, 20}, {3, 30}, {3, 31}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    ReadTable(c.table, chart);
    EXPECT_EQ(ChartPoints(chart), c.columns);
  }
}

TEST(ReadTable, NoRowIsAnIndexError) {
  for (const std::string& table : {std::string(), std::string("\0 1 2 \r\n", 8)}) {
    TChart chart;
    EXPECT_EQ(ErrorOf<EStringListError>(table, chart), "List index out of bounds (0)");
    EXPECT_EQ(chart.SeriesCount(), 0);
  }
}

TEST(ReadTable, AFieldThatIsNoNumberStopsWhatWasReadStays) {
  const struct {
    const char* name;
    std::string table;
    std::string message;
    std::vector<Points> columns;
  } cases[] = {
      {"a word", "1 2 \r\n3 x \r\n4 5 \r\n", "'x' is not a valid floating point value", {{{1, 2}}}},
      {"an empty row", "1 2 \r\n\r\n4 5 \r\n", "'' is not a valid floating point value", {{{1, 2}}}},
      {"LF CR makes an empty row", "1 2 \n\r4 5 \r\n", "'' is not a valid floating point value", {{{1, 2}}}},
      {"a row that begins with a space", "1 2 \r\n 3 4 \r\n", "'' is not a valid floating point value",
       {{{1, 2}}}},
      {"two spaces in a row", "1 2 3 \r\n4  5 \r\n", "'' is not a valid floating point value",
       {{{1, 2}}, {{1, 3}}}},
      {"a last field without its space", "1 2 3 \r\n4 5 6\r\n", "'' is not a valid floating point value",
       {{{1, 2}, {4, 5}}, {{1, 3}}}},
      {"a row that runs out of fields", "1 2 3 \r\n4 5\r\n", "'' is not a valid floating point value",
       {{{1, 2}}, {{1, 3}}}},
      {"a bad x with no column", "1 \r\nx \r\n", "'x' is not a valid floating point value", {}},
      {"the x is read before the columns", "1 2 \r\n3 4 \r\n2,5 6 \r\n",
       "'2,5' is not a valid floating point value", {{{1, 2}, {3, 4}}}},
      {"points so far stay ordered", "5 1 \r\n3 2 \r\nz 3 \r\n", "'z' is not a valid floating point value",
       {{{3, 2}, {5, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    EXPECT_EQ(ErrorOf<EConvertError>(c.table, chart), c.message);
    EXPECT_EQ(ChartPoints(chart), c.columns);
  }
  TChart chart;
  EXPECT_EQ(ErrorOf<EOverflow>("1 2 \r\n2 1E400 \r\n", chart), "Floating point overflow");
  EXPECT_EQ(ChartPoints(chart), (std::vector<Points>{{{1, 2}}}));
}

TEST(ReadTable, TheSeparatorMustMatchTheWriter) {
  std::string commaTable;
  {
    const SeparatorScope comma(',');
    commaTable = SampleTable();
    TChart chart;
    ReadTable(commaTable, chart);
    EXPECT_EQ(chart.Series(0).YValues.Value(0), 33.3333333333333);
  }
  TChart chart;
  EXPECT_EQ(ErrorOf<EConvertError>(commaTable, chart), "'33,3333333333333' is not a valid floating point value");
}

// What a reading ends in: every series' points, and the error if one stopped it.
std::pair<std::vector<Points>, std::string> Outcome(const std::function<void(TChart&)>& read) {
  TChart chart;
  std::string error;
  try {
    read(chart);
  } catch (const Exception& e) {
    error = e.what();
  }
  return {ChartPoints(chart), error};
}

TEST(ReadTable, PieceByPieceReadsAsTheWholeText) {
  using namespace std::string_literals;
  const std::string sample = SampleTable();
  const std::string tables[] = {
      sample,
      Replace(sample, "\r\n", "\n"),
      Replace(sample, "\r\n", "\r"),
      Replace(sample, "\r\n", "\n\r").substr(0, 700),
      "1 2 \r\r\n3 4 \n\r5 6 \r"s,
      "1 2 \r\n3 4 \r\n\0005 x \r\n"s,
      "\0001 2 \r\n"s,
      ""s,
      "1 2 \r\n3 " + std::string(5000, '5') + " \r\n4 x \r\n",
      "5 1 \r3 2 \r9 9"s,
  };
  for (std::size_t t = 0; t < std::size(tables); ++t) {
    const std::string& table = tables[t];
    const auto whole = Outcome([&](TChart& chart) { ReadTable(table, chart); });
    for (const std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
      SCOPED_TRACE("table " + std::to_string(t) + ", pieces of " + std::to_string(piece));
      const TableChunkReader read = [&](std::uint64_t offset, char* into, std::size_t room) {
        if (offset >= table.size()) return std::size_t{0};
        const std::size_t n = std::min({piece, room, table.size() - static_cast<std::size_t>(offset)});
        std::memcpy(into, table.data() + offset, n);
        return n;
      };
      EXPECT_EQ(Outcome([&](TChart& chart) { ReadTable(read, chart); }), whole);
    }
  }
}

TEST(ReadTable, AReadErrorPassesThrough) {
  const TableChunkReader failing = [](std::uint64_t offset, char* into, std::size_t) -> std::size_t {
    if (offset == 0) {
      std::memcpy(into, "1 2 \r\n", 6);
      return 6;
    }
    throw EFOpenError("read failed");
  };
  TChart chart;
  EXPECT_THROW(ReadTable(failing, chart), EFOpenError);
}

}  // namespace
