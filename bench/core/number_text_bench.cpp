// NumberToText and TextToNumber beside the standard library's conversions on
// the same numbers: std::to_chars with 15 significant digits writes about the
// same text, std::from_chars reads it. The reader also with and without its
// shortcut, in bytes a second, on the fields of a table as "save" writes it
// and on texts of every kind.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.h"

namespace {

// Every finite double is as likely as its bit pattern, plus the kind of
// values a chart holds: magnitudes from 1e-3 to 1e6.
std::vector<double> RandomDoubles() {
  std::vector<double> values;
  // The fixed seed repeats the same draws on every run, so timings of two runs compare like with
  // like.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> exponent(-3, 6);
  // A pass adds one value or two, so the set may end at 8193; the item counts below therefore ask
  // for its size.
  while (values.size() < 8192) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaNs, about one bit pattern in 2048, are left out.
    if (std::isfinite(v)) values.push_back(v);
    // The exponent is drawn evenly, not the value, so 0.001 to 0.01 comes up as often as 100000 to
    // 1000000.
    values.push_back(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
  }
  return values;
}

const std::vector<double>& Doubles() {
  static const std::vector<double> values = RandomDoubles();
  return values;
}

const std::vector<std::string>& Texts() {
  // Made from Doubles() once and kept, so both readers parse identical text.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (const double v : Doubles()) all.push_back(NumberToText(v));
    return all;
  }();
  return texts;
}

void BM_NumberToText(benchmark::State& state) {
  char text[kMaxNumberText];
  for (auto _ : state) {
    for (const double v : Doubles()) {
      benchmark::DoNotOptimize(FormatNumber(v, '.', text));
      // The returned length alone would not keep the characters; this makes the compiler treat
      // text as read after each call.
      benchmark::ClobberMemory();
    }
  }
  // One iteration converts the whole set, so the rate comes out per number.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Doubles().size()));
}
BENCHMARK(BM_NumberToText);

void BM_NumberToText_String(benchmark::State& state) {
  for (auto _ : state) {
    // Unlike the benchmark above, this one also pays for making and destroying a std::string.
    for (const double v : Doubles()) benchmark::DoNotOptimize(NumberToText(v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Doubles().size()));
}
BENCHMARK(BM_NumberToText_String);

void BM_Baseline_ToCharsGeneral15(benchmark::State& state) {
  // The longest text takes 22 characters: sign, 15 digits, point and an exponent such as e-308.
  char text[32];
  for (auto _ : state) {
    for (const double v : Doubles()) {
      benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Doubles().size()));
}
BENCHMARK(BM_Baseline_ToCharsGeneral15);

// Texts laid end to end in one buffer, as the fields lie in a table's file,
// and looked at through views, so that the reading and not the fetching of
// scattered strings is timed.
struct TextRun {
  std::string bytes;
  std::vector<std::string_view> texts;
};

TextRun Laid(const std::vector<std::string>& texts) {
  TextRun run;
  for (const std::string& text : texts) run.bytes += text + ' ';
  for (std::size_t at = 0; at < run.bytes.size();) {
    const std::size_t end = run.bytes.find(' ', at);
    run.texts.emplace_back(run.bytes.data() + at, end - at);
    at = end + 1;
  }
  return run;
}

// The fields of the load's benchmark table: x the row number, here from the
// middle of its ten million rows, then three columns spread over -1000 to
// 1000, each written with 15 digits.
const TextRun& TableFields() {
  static const TextRun run = [] {
    std::vector<std::string> all;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> y(-1000, 1000);
    for (int row = 5000000; all.size() < 8192; ++row) {
      all.push_back(NumberToText(row));
      for (int column = 0; column < 3; ++column) all.push_back(NumberToText(y(random)));
    }
    return Laid(all);
  }();
  return run;
}

const TextRun& AllKinds() {
  static const TextRun run = Laid(Texts());
  return run;
}

std::int64_t TotalBytes(const TextRun& run) {
  std::int64_t bytes = 0;
  for (const std::string_view text : run.texts) bytes += static_cast<std::int64_t>(text.size());
  return bytes;
}

// The reader on texts, in bytes and numbers a second.
template <ReadResult (*read)(std::string_view, char) noexcept>
void ReadAll(benchmark::State& state, const TextRun& run) {
  for (auto _ : state) {
    for (const std::string_view text : run.texts) benchmark::DoNotOptimize(read(text, '.'));
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(run));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.texts.size()));
}

void BM_ReadNumber_TableFields(benchmark::State& state) { ReadAll<ReadNumber>(state, TableFields()); }
BENCHMARK(BM_ReadNumber_TableFields);

// The same fields one after the other as a table's row is read: each up
// to its space, where the next one starts, so that finding a field's end is
// timed with its number.
void BM_ReadCommonField_TableFields(benchmark::State& state) {
  const TextRun& run = TableFields();
  const char* const end = run.bytes.data() + run.bytes.size();
  bool whole = true;
  for (auto _ : state) {
    for (const char* p = run.bytes.data(); whole && p != end;) {
      double value;
      const char* const space = ReadCommonField(p, end, '.', value);
      benchmark::DoNotOptimize(value);
      whole = space != nullptr;
      p = whole ? space + 1 : p;
    }
    if (!whole) {
      state.SkipWithError("a field left to the full reader");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(run));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.texts.size()));
}
BENCHMARK(BM_ReadCommonField_TableFields);

void BM_ReadNumberWithoutShortcut_TableFields(benchmark::State& state) {
  ReadAll<ReadNumberWithoutShortcut>(state, TableFields());
}
BENCHMARK(BM_ReadNumberWithoutShortcut_TableFields);

void BM_ReadNumber_AllKinds(benchmark::State& state) { ReadAll<ReadNumber>(state, AllKinds()); }
BENCHMARK(BM_ReadNumber_AllKinds);

void BM_ReadNumberWithoutShortcut_AllKinds(benchmark::State& state) {
  ReadAll<ReadNumberWithoutShortcut>(state, AllKinds());
}
BENCHMARK(BM_ReadNumberWithoutShortcut_AllKinds);

void BM_Baseline_FromChars_TableFields(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view text : TableFields().texts) {
      double v;
      benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), v));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(TableFields()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TableFields().texts.size()));
}
BENCHMARK(BM_Baseline_FromChars_TableFields);

void BM_TextToNumber(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : Texts()) benchmark::DoNotOptimize(TextToNumber(text));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Texts().size()));
}
BENCHMARK(BM_TextToNumber);

void BM_Baseline_FromChars(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : Texts()) {
      double v;
      benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), v));
      // The result above holds just the end pointer and error code, so the parsed value must be
      // kept separately.
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Texts().size()));
}
BENCHMARK(BM_Baseline_FromChars);

}  // namespace
