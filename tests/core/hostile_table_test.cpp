// Tables that no "save" writes: what a user's editor, script or accident may
// leave under the table's name. Each loads as the rows say or fails with the
// error of the field where the reading stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/column_table.h"
#include "core/errors.h"
#include "core/series.h"
#include "tests/core/table_reading.h"

namespace {

struct Outcome {
  std::string error;  // the message, empty when the table loaded
  std::vector<int> counts;
};

Outcome Load(const std::string& table) {
  TChart chart;
  Outcome outcome;
  try {
    ReadTable(table, chart);
  } catch (const Exception& e) {
    outcome.error = e.what();
  }
  for (int j = 0; j < chart.SeriesCount(); ++j) outcome.counts.push_back(chart.Series(j).Count());
  return outcome;
}

std::string Invalid(const std::string& field) { return "'" + field + "' is not a valid floating point value"; }

TEST(HostileTable, RowsFieldsAndBytes) {
  using namespace std::string_literals;
  const std::string noRow = "List index out of bounds (0)";
  const struct {
    const char* name;
    std::string table;
    Outcome outcome;
  } cases[] = {
      {"empty file", "", {noRow, {}}},
      {"first byte NUL", "\0001 2 \r\n"s, {noRow, {}}},
      {"NUL in the middle ends the text", "1 2 \r\n3 4 \r\n\0005 x \r\n"s, {"", {2}}},
      {"NUL inside a field", "1 2 \r\n3 4\0005 \r\n"s, {Invalid(""), {1}}},
      {"CR only", "1 2 \r3 4 \r", {"", {2}}},
      {"LF only", "1 2 \n3 4 \n", {"", {2}}},
      {"LF CR gives an empty row", "1 2 \n\r3 4 \r\n", {Invalid(""), {1}}},
      {"CR CR gives an empty row", "1 2 \r\r3 4 \r\n", {Invalid(""), {1}}},
      {"only line ends", "\r\n\r\n", {Invalid(""), {}}},
      {"last row without line end", "1 2 \r\n3 4 ", {"", {2}}},
      {"tab between fields", "1\t2 \r\n", {Invalid("1\t2"), {}}},
      {"invalid UTF-8", "1 2 \r\n2 \xff\xfe \r\n", {Invalid("\xff\xfe"), {1}}},
      {"control bytes", "1 2 \r\n\x01\x7f 3 \r\n", {Invalid("\x01\x7f"), {1}}},
      {"UTF-8 byte-order mark", "\xef\xbb\xbf" "1 2 \r\n", {Invalid("\xef\xbb\xbf" "1"), {0}}},
      {"a number in words", "1 2 \r\n2 two \r\n", {Invalid("two"), {1}}},
      {"thousands separator", "1 1,000 \r\n", {Invalid("1,000"), {0}}},
      {"INF and NAN are not numbers here", "1 INF \r\n", {Invalid("INF"), {0}}},
      {"beyond the double range", "1 1E309 \r\n", {"Floating point overflow", {0}}},
      {"beyond the extended range", "1 1E5000 \r\n", {Invalid("1E5000"), {0}}},
      {"a hash where the x stands", "# 2 \r\n", {Invalid("#"), {0}}},
      {"hash columns only", "1 # # \r\n2 # # \r\n", {"", {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = Load(c.table);
    EXPECT_EQ(got.error, c.outcome.error);
    EXPECT_EQ(got.counts, c.outcome.counts);
    const TableOutcome serial = ReadSerially(c.table, '.');
    for (const TableReading& share : Shares()) {
      EXPECT_TRUE(ReadShared(c.table, '.', share) == serial) << share.threads << " threads, pieces of " << share.pieceBytes;
    }
  }
}

TEST(HostileTable, WideAndLongRows) {
  std::string wide = "0 ";
  for (int j = 0; j < 100000; ++j) wide += "1 ";
  const Outcome twoRows = Load(wide + "\r\n" + wide + "\r\n");
  EXPECT_EQ(twoRows.error, "");
  EXPECT_EQ(twoRows.counts, std::vector<int>(100000, 2));

  // One field of 50 MB: the reading names it whole.
  const std::string huge(50'000'000, '7');
  const Outcome longField = Load("1 " + huge + " \r\n");
  EXPECT_EQ(longField.error, Invalid(huge));
  EXPECT_EQ(longField.counts, std::vector<int>{0});

  // A row of 50 MB of fields: more columns than any chart can hold apart.
  std::string manyFields;
  manyFields.reserve(50'000'004);
  manyFields += "1 ";
  while (manyFields.size() < 50'000'000) manyFields += "# ";
  EXPECT_EQ(Load(manyFields + "\r\n").error, "Out of memory");

  // Just within the limit, every column is made.
  std::string widest = "1 ";
  for (std::size_t j = 0; j < kMaxColumns; ++j) widest += "# ";
  const Outcome atLimit = Load(widest);
  EXPECT_EQ(atLimit.error, "");
  EXPECT_EQ(atLimit.counts.size(), kMaxColumns);
}

TEST(HostileTable, ALargeTableOfValidRowsLoadsWhole) {
  // About 200 MB: 4 million rows of an x and three 15-digit columns.
  std::string table;
  const std::string row = " 123.456789012345 -0.000123456789012345 98765432109876.5 \r\n";
  table.reserve(4'000'000 * (row.size() + 8));
  for (int i = 0; i < 4'000'000; ++i) table.append(std::to_string(i)).append(row);
  ASSERT_GT(table.size(), 200'000'000u);
  TChart chart;
  ReadTable(table, chart);
  ASSERT_EQ(chart.SeriesCount(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(chart.Series(j).Count(), 4'000'000);
  EXPECT_EQ(chart.Series(1).YValues.Value(3'999'999), -0.000123456789012345);
  EXPECT_EQ(chart.Series(2).XValues.Value(3'999'999), 3'999'999);
}

}  // namespace
