/*
 * Checks the writing of a chart as a text table and the reading of such text back into series.
 * Writing is held to known bytes and to its own single-threaded result. Reading is held to
 * hand-written cases and, for random tables, to PlainRead, a second and deliberately simple reader
 * kept here. Comparisons go through point lists or bit patterns taken from the chart after the
 * call, so they also cover what an error leaves behind. The decimal separator is state shared by
 * the process, so a test that changes it does so through SeparatorScope and leaves '.' to the next
 * one.
 */
#include "core/column_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "tests/core/points.h"
#include "core/number_text.h"
#include "core/sample_curves.h"
#include "core/series.h"
#include "tests/core/table_reading.h"

namespace {

std::vector<Points> ChartPoints(const TChart& chart) {
  std::vector<Points> all;
  for (int j = 0; j < chart.SeriesCount(); ++j) all.push_back(PointsOf(chart.Series(j)));
  return all;
}

// Expects "\r\n" after each row, the last included, as WriteTable puts it; the line ends are not
// part of the rows returned.
std::vector<std::string> Rows(const std::string& table) {
  std::vector<std::string> rows;
  for (std::size_t begin = 0; begin < table.size();) {
    const std::size_t end = table.find("\r\n", begin);
    rows.push_back(table.substr(begin, end - begin));
    begin = end + 2;
  }
  return rows;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The text follows the separator in force at the time of the call, so the same curves give other
// bytes inside a SeparatorScope(',').
std::string SampleTable() {
  TChart chart;
  CreateSampleCurves(chart);
  return WriteTable(chart);
}

// Sets the separator for the length of a block. The destructor puts back '.', not the value found
// before, so scopes are not meant to be nested; it also runs when a failed ASSERT leaves the test
// early.
class SeparatorScope {
 public:
  explicit SeparatorScope(char separator) { SetDecimalSeparator(separator); }
  ~SeparatorScope() { SetDecimalSeparator('.'); }
};

// Catches only the type asked for: an error of another type escapes and fails the test, which is
// how the cases pin down the type as well as the message. The chart belongs to the caller, who can
// look at what was read before the error.
template <typename Error>
std::string ErrorOf(const std::string& table, TChart& chart) {
  try {
    ReadTable(table, chart);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// The rows picked lie on both sides of where a curve runs out: the first has 36 points, so row 35
// holds its last value and row 36 its first "#"; the second has 71, so the same happens between
// rows 70 and 71.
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
  // Rows drops the line ends, so the one closing the table is looked at here.
  EXPECT_EQ(table.substr(table.size() - 2), "\r\n");
  EXPECT_EQ(SampleTable(), table);  // the same bytes every time
}

TEST(WriteTable, UsesTheCurrentSeparator) {
  const SeparatorScope comma(',');
  EXPECT_EQ(Rows(SampleTable())[0], "0 33,3333333333333 80 0 ");
}

// b and c tie at two points and b comes first, so the x column is 5 and 6. The others are matched
// to it by index, not by x: a's only point lands in row 0 although its x is 1, and row 1 has "#"
// for it.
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
      // Quarters are exact in binary, so the x of a row can be foretold: row 16384 has 16384 *
      // 0.25 - 7 = 4089, which is checked below.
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
    // Each field ends in a space, so the character before a space tells a "#" from a number. The x
    // counts as a field too, which makes five marks for four series.
    for (std::size_t at = 0; (at = rows[r].find(' ', at)) != std::string::npos; ++at) {
      marks += rows[r][at - 1] == '#' ? '#' : 'n';
    }
    return marks;
  };
  // The series hold 100003, 16384, 16385 and 40000 points in that order. Row 16383 is the last
  // with a point in all of them; in row 16384 the second series has run out, in row 16385 the
  // third as well, and in row 40000 only the first is left.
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
  // All 101 rows are read for each column, but a "#" gives no point, so the shorter curves come
  // back at their own lengths.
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
      // Compared as text, since the table keeps 15 digits and the number read back may differ from
      // the saved one in its last bits.
      EXPECT_EQ(NumberToText(loaded.YValues.Value(i)), NumberToText(saved.YValues.Value(i)));
    }
  }
  EXPECT_EQ(chart.Series(0).YValues.Value(0), 33.3333333333333);  // 15 digits, not 100/3
  EXPECT_EQ(chart.Series(2).YValues.Value(23), 1.5629245139571);
}

// The variants must give the very points of the "\r\n" table. In the last one the word behind the
// NUL would raise a conversion error if it were read as an x.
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

// The number of columns is the number of spaces in row 0 behind its first one: "5 1 2 " has two,
// while "5 1 2" has one, so the 2 is never a column.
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
  // The length is given for the second text because a plain literal would end at its leading NUL
  // and be the empty string again.
  for (const std::string& table : {std::string(), std::string("\0 1 2 \r\n", 8)}) {
    TChart chart;
    EXPECT_EQ(ErrorOf<EStringListError>(table, chart), "List index out of bounds (0)");
    EXPECT_EQ(chart.SeriesCount(), 0);
  }
}

// Points are kept field by field, not row by row: in "4 5 6" without a closing space the 5 is
// already in the first column when the missing field stops the reading, so that column has one
// point more than the second.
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
  // 1E400 is well formed but beyond the range of a double, so it raises another type of error than
  // a malformed field does.
  EXPECT_EQ(ErrorOf<EOverflow>("1 2 \r\n2 1E400 \r\n", chart), "Floating point overflow");
  EXPECT_EQ(ChartPoints(chart), (std::vector<Points>{{{1, 2}}}));
}

TEST(ReadTable, TheSeparatorMustMatchTheWriter) {
  std::string commaTable;
  {
    // The scope ends with this block, so the second reading below runs under '.' again. The x "0"
    // of row 0 reads under either separator, and the first y is what fails.
    const SeparatorScope comma(',');
    commaTable = SampleTable();
    TChart chart;
    ReadTable(commaTable, chart);
    EXPECT_EQ(chart.Series(0).YValues.Value(0), 33.3333333333333);
  }
  TChart chart;
  EXPECT_EQ(ErrorOf<EConvertError>(commaTable, chart), "'33,3333333333333' is not a valid floating point value");
}

// A table read the plain way, as its rows and fields are described: rows
// cut at CR, LF or NUL, one CR and then one LF skipped, the first NUL the
// end; row 0's spaces behind its first give the columns; each field is the
// text before the next space, empty with none left; a field beginning with
// "#" gives its column no point; the points of each column then put in
// order by a stable sort on x.
TableOutcome PlainRead(std::string_view text, char separator) {
  std::vector<std::string_view> rows;
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    // The set is given with its length so that the NUL counts as one of its characters. Without a
    // further line end the row goes up to the end of the text.
    const std::size_t end = std::min(text.find_first_of(std::string_view("\r\n\0", 3), at), text.size());
    rows.push_back(text.substr(at, end - at));
    at = end;
    // The order matters: "\r\n" is one line end, but after "\n\r" the CR is still there and cuts
    // an empty row.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  std::vector<std::vector<std::pair<double, double>>> columns;
  // The columns live outside the call, so the points gathered before an error are still there to
  // be sorted and compared.
  const std::string error = ReadingErrorOf([&] {
    if (rows.empty()) throw EStringListError("List index out of bounds (0)");
    if (const std::size_t first = rows[0].find(' '); first != std::string_view::npos) {
      columns.resize(static_cast<std::size_t>(std::count(rows[0].begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                                         rows[0].end(), ' ')));
    }
    for (std::string_view rest : rows) {
      const auto take = [&rest] {
        const std::size_t space = rest.find(' ');
        // Nothing is removed when no space is left, so a closing "#" without its space is met
        // again by each following column and gives none of them a point.
        if (space == std::string_view::npos) return std::string_view();
        const std::string_view field = rest.substr(0, space);
        rest.remove_prefix(space + 1);
        return field;
      };
      // Read even when there are no columns, so a bad x stops a table that would give no series.
      const double x = TextToNumber(take(), separator);
      for (auto& points : columns) {
        // Looked at before the field is converted, so text behind the "#" can never raise an
        // error.
        if (rest.starts_with('#')) {
          take();
          continue;
        }
        points.emplace_back(x, TextToNumber(take(), separator));
      }
    }
  });
  TableOutcome outcome;
  outcome.error = error;
  for (auto& points : columns) {
    // Stable, so equal x keep the order of the rows; 0 and -0 compare equal and count as such a
    // tie.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& xs = outcome.xs.emplace_back();
    auto& ys = outcome.ys.emplace_back();
    for (const auto& [x, y] : points) {
      // Kept as bits so that 0 and -0 are told apart, which comparing doubles would not do.
      xs.push_back(std::bit_cast<std::uint64_t>(x));
      ys.push_back(std::bit_cast<std::uint64_t>(y));
    }
  }
  return outcome;
}

// A table of rows mostly as a save writes them, with now and then a field,
// a field's end or a row's end of another kind: numbers of every shape, "#"
// and text behind it, blanks, the other separator, extra or missing
// fields, every line end, a NUL; failing fields rare enough that most
// tables read far.
std::string MixedTable(std::mt19937_64& random, char separator, int columns, int rows) {
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  std::uniform_real_distribution<double> magnitude(-6, 18);
  const auto number = [&] {
    // The exponent is drawn evenly, so small and large magnitudes from 1e-6 to 1e18 come up
    // equally often, in both signs.
    const double value = std::pow(10.0, magnitude(random)) * (pick(2) == 0 ? -1 : 1);
    return NumberToText(pick(8) == 0 ? std::round(value) : value, separator);
  };
  const std::string odd[] = {"#", "#x", "+7", "5" + std::string(1, separator), std::string(1, separator) + "5",
                             "1e5", "2E-3", "1E0500", "0012", "1234567890123456789012", "1e-999", "-0",
                             " 3", "4 ", "", "1.5E+2"};
  // Holds both "1,5" and "1.5", so that under '.' or ',' one of them has the wrong separator.
  const std::string failing[] = {"x", "1.2.3", "1E5000", "1E999", "- 5", "1,5", "1.5"};
  std::string table;
  for (int r = 0; r < rows; ++r) {
    // One row in forty draws -1, 0 or 1 more fields than its columns call for.
    const int fields = 1 + columns + (pick(40) == 0 ? pick(3) - 1 : 0);
    for (int f = 0; f < fields; ++f) {
      // Of 1000 draws, 12 give an odd field and one a failing field; the rest give the row number
      // as x in the first field and a random number in the others.
      const int kind = pick(1000);
      table += kind < 12 ? odd[static_cast<std::size_t>(pick(static_cast<int>(std::size(odd))))]
               : kind == 12 ? failing[static_cast<std::size_t>(pick(static_cast<int>(std::size(failing))))]
               : f == 0      ? NumberToText(r, separator)
                             : number();
      if (f + 1 < fields || pick(200) != 0) table += ' ';
    }
    const std::string_view ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
    table += pick(100) != 0 ? ends[0] : ends[static_cast<std::size_t>(pick(5))];
    // What follows the NUL looks like a good row, so a reader that went past the end would show an
    // extra point or another error.
    if (pick(2000) == 0) table += std::string(1, '\0') + "5 5 \r\n";
  }
  // One table in four loses up to two bytes at its end, which can leave half a line end or none.
  if (pick(4) == 0) table.resize(table.size() - static_cast<std::size_t>(pick(3)));
  return table;
}

// The reading, on one thread and on several, ends in the plain reading's
// outcome, to the bit, for tables of rows of every shape, under separators
// that the grammar or the rows meet in other roles too. Each table is read
// from a heap block of exactly its size, so that a sanitizer sees any byte
// read beyond it.
TEST(ReadTable, RowsOfEveryShapeReadAsTheirFieldsOneByOne) {
  std::mt19937_64 random(20270105);
  std::size_t pointsRead = 0, pointsWritten = 0;
  for (int t = 0; t < 600; ++t) {
    // Half of the tables use '.' or ','; the others use a character that is also an exponent mark,
    // the hole mark, a digit or the end of a field.
    const char separator = ".,.,e#5 "[t % 8];
    const int columns = t % 5, rows = 1 + t % 97;
    const std::string table = MixedTable(random, separator, columns, rows);
    const bool usual = separator == '.' || separator == ',';  // the others break numbers apart
    if (usual) pointsWritten += static_cast<std::size_t>(columns * rows);
    const std::unique_ptr<char[]> block(new char[table.size()]);
    std::copy(table.begin(), table.end(), block.get());
    const std::string_view text(block.get(), table.size());
    SCOPED_TRACE(testing::Message() << "table " << t << " under '" << separator << "'");
    const TableOutcome plain = PlainRead(text, separator);
    // A mismatch here ends the test and prints the table, as the shared readings below would most
    // likely only repeat it.
    ASSERT_TRUE(ReadSerially(text, separator) == plain) << table;
    EXPECT_TRUE(ReadShared(text, separator, {.threads = 2, .pieceBytes = 7}) == plain);
    EXPECT_TRUE(ReadShared(text, separator, {.threads = 1, .pieceBytes = 64}, 5) == plain) << "read 5 bytes at a time";
    for (const auto& xs : plain.xs) pointsRead += usual ? xs.size() : 0;
  }
  // The tables of the usual separators were mostly read, not stopped at
  // their first rows.
  EXPECT_GT(pointsRead, pointsWritten / 3) << pointsWritten;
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
  // In "\0005" the escape takes three octal digits, which makes a NUL followed by the character 5.
  // The field of 5000 digits is longer than the largest piece, so it has to be put together from
  // several reads.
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
    // Pieces of one byte hand over the CR and the LF of a line end in separate reads.
    for (const std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
      SCOPED_TRACE("table " + std::to_string(t) + ", pieces of " + std::to_string(piece));
      const TableChunkReader read = [&](std::uint64_t offset, char* into, std::size_t room) {
        // Returning 0 tells the end of the text; it also keeps the subtraction below from wrapping
        // round.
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
    // The first read succeeds with a complete row, so the error comes in the middle of a reading
    // under way and must leave ReadTable with its type unchanged.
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
