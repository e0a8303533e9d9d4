// The two other whole processes the "load" driver is timed against:
//   table_tools write FILE ROWS ORDER   writes the large table of core_bench
//                                       (ORDER: ascending, descending, random)
//   table_tools parse FILE              the bare single-thread parse: the file
//                                       read whole, cut at spaces and CR LF,
//                                       each field through std::from_chars
// The parse prints its field count and the sum of field 0, as load_table does.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.h"

namespace {

constexpr int kColumns = 3;

// The same rows as core_bench's large tables: x is the row's place, then
// three values drawn from one fixed stream in file order.
int Write(const char* path, int rows, std::string_view order) {
  std::vector<std::uint32_t> place(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < place.size(); ++i) place[i] = static_cast<std::uint32_t>(i);
  if (order == "descending") {
    std::reverse(place.begin(), place.end());
  } else if (order == "random") {
    std::shuffle(place.begin(), place.end(), std::mt19937_64(18));
  } else if (order != "ascending") {
    std::fputs("order: ascending, descending or random\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> y(-1000, 1000);
  std::string buffer;
  for (const std::uint32_t r : place) {
    char row[(kColumns + 1) * 24 + 2];
    char* p = row;
    p += FormatNumber(r, '.', p);
    *p++ = ' ';
    for (int j = 0; j < kColumns; ++j) {
      p += FormatNumber(y(random), '.', p);
      *p++ = ' ';
    }
    *p++ = '\r';
    *p++ = '\n';
    buffer.append(row, p);
    if (buffer.size() > (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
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
