// Tables that load without an error but push the chart's arithmetic to its
// ends: spans below the smallest normal double and beyond the largest, a
// span of one unit in the last place at 1e20, equal values, signed zeros,
// the largest values, series of no point, one point and a million points,
// many series, legend texts of hundreds of characters.
#pragma once

#include <string>
#include <vector>

struct HardTable {
  const char* name;
  std::string text;
  char separator = '.';
};

// count rows of x = 0, 1, ... and a y that zigzags over a thousand values.
inline std::string RowsOf(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + ' ' + std::to_string(static_cast<long long>(i) * 7919 % 1000) + " \r\n";
  return text;
}

inline std::vector<HardTable> HardTables() {
  std::vector<HardTable> tables = {
      {"subnormal y", "0 0 \r\n1 4.94065645841247E-324 \r\n"},
      {"subnormal x", "0 1 \r\n4.94065645841247E-324 2 \r\n"},
      {"subnormal both", "4.94065645841247E-324 0 \r\n0 -4.94065645841247E-324 \r\n1E-320 1E-321 \r\n"},
      {"span beyond the doubles",
       "-1.7976931348623E308 -1.7976931348623E308 \r\n1.7976931348623E308 1.7976931348623E308 \r\n"},
      {"one unit in the last place at 1e20",
       "100000000000000000000 100000000000000000000 \r\n100000000000000016384 100000000000000016384 \r\n"},
      {"equal values", "5 7 \r\n5 7 \r\n5 7 \r\n"},
      {"zero and minus zero", "0 -0 \r\n-0 0 \r\n0 0 \r\n"},
      {"near the largest", "1.7976931348623E308 1.7976931348623E308 \r\n1.7976931348622E308 -1.7976931348623E308 \r\n"},
      {"near the most negative", "-1.7976931348623E308 -1.7976931348622E308 \r\n-1.7976931348622E308 -1.7976931348623E308 \r\n"},
      {"no point", "0 # \r\n"},
      {"one point", "1 2 \r\n"},
      {"a million points", RowsOf(1'000'000)},
      {"300-character legend texts", "0 1E299 \r\n1 -1E299 \r\n2 1.7976931348623E308 \r\n"},
      {"comma separator", "0,5 1,25 -1234,5 \r\n1,5 -2,75 0,001 \r\n", ','},
      {"point separator", "0.5 1.25 -1234.5 \r\n1.5 -2.75 0.001 \r\n", '.'},
  };
  std::string many = "0 ";
  std::string manyRow = "1 ";
  for (int j = 0; j < 300; ++j) {
    many += std::to_string(j) + ' ';
    manyRow += std::to_string(-j) + "E" + std::to_string(j % 300) + ' ';
  }
  tables.push_back({"many series", many + "\r\n" + manyRow + "\r\n"});
  return tables;
}
