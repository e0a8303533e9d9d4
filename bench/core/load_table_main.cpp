// A whole "load" as a process of its own, for timing against other table
// readers from outside: load_table FILE [THREADS] loads FILE (0 or no
// THREADS: every processor) and prints the points of its first column and
// the sum of their x, so the work cannot be left out.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "core/column_table.h"
#include "core/number_text.h"
#include "core/series.h"
#include "core/table_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: load_table FILE [THREADS]\n", stderr);
    return 2;
  }
  unsigned threads = 0;
  if (argc > 2) std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), threads);
  TChart chart;
  try {
    LoadTable(chart, argv[1], '.', OpenTableFile, {.threads = threads});
  } catch (const std::exception& error) {
    std::fputs(error.what(), stderr);
    std::fputc('\n', stderr);
    return 1;
  }
  double sum = 0;
  int count = 0;
  if (chart.SeriesCount() > 0) {
    count = chart.Series(0).Count();
    for (const double x : chart.Series(0).XValues.Values()) sum += x;
  }
  char line[32 + kMaxNumberText];
  char* p = std::to_chars(line, line + 32, count).ptr;
  *p++ = ' ';
  p += FormatNumber(sum, '.', p);
  *p++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(p - line), stdout);
  return 0;
}
