// The two other whole processes the "load" driver is timed against:
//   table_tools write FILE ROWS ORDER   writes the large table of core_bench
//                                       (ORDER: ascending, descending, random)
//   table_tools parse FILE              the bare single-thread parse: the file
//                                       read whole, cut at spaces and CR LF,
//                                       each field through std::from_chars
// The parse prints its field count and the sum of field 0, as load_table does.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/large_table.h"
#include "core/number_text.h"

namespace {

int Write(const char* path, int rows, std::string_view order) {
  RowOrder kind = RowOrder::kAscending;
  if (order == "descending") {
    kind = RowOrder::kDescending;
  } else if (order == "random") {
    kind = RowOrder::kRandom;
  } else if (order != "ascending") {
    std::fputs("order: ascending, descending or random\n", stderr);
    return 2;
  }
  return WriteLargeTable(path, rows, kind) ? 0 : 1;
}

int Parse(const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return 1;
  std::string table(std::filesystem::file_size(path), '\0');
  const bool whole = std::fread(table.data(), 1, table.size(), in) == table.size();
  std::fclose(in);
  if (!whole) return 1;
  std::vector<double> values;
  values.reserve(table.size() / 15);
  const char* p = table.data();
  const char* const end = p + table.size();
  double sum = 0;
  while (p < end) {
    const char* const rowEnd = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    bool first = true;
    while (p < rowEnd) {
      const char* const space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(rowEnd - p)));
      double v = 0;
      std::from_chars(p, space, v);
      values.push_back(v);
      if (first) sum += v;
      first = false;
      p = space + 1;
    }
    p = rowEnd + 2;
  }
  char line[32 + kMaxNumberText];
  char* q = std::to_chars(line, line + 32, values.size()).ptr;
  *q++ = ' ';
  q += FormatNumber(sum, '.', q);
  *q++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(q - line), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "write") {
    int rows = 0;
    std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), rows);
    return Write(argv[2], rows, argv[4]);
  }
  if (argc == 3 && std::string_view(argv[1]) == "parse") return Parse(argv[2]);
  std::fputs("usage: table_tools write FILE ROWS ORDER | table_tools parse FILE\n", stderr);
  return 2;
}
