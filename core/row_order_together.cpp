#include "core/row_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/row_order_stretches.h"
#include "core/row_values.h"
#include "core/worker_pool.h"

// Rows in no order, sorted with their values: a sort of the keys alone
// leaves every column to be gathered by the sorted rows, one read from
// anywhere in a long list per value, each a wait on memory. Here the rows
// are instead dealt by key into buckets of consecutive key ranges, small
// enough for the processors' caches; each bucket is then sorted where it
// lies, its lists read in order once and every other read and write inside
// the cache. The buckets follow the keys' spread: a count of the keys in
// fine bins, whose bins are joined in key order into buckets of about
// kBucketRows rows.
//
// The memory: the deal swaps rows within their own lists, x and every
// column together, so no list is made anew; beside them, one list of 32-bit
// numbers, each row's bin before the deal and its number after it, by which
// the buckets' sort keeps equal x in row order.

namespace {

// Fewer buckets, fewer places the deal writes at once: measured on the
// bench's table, buckets of 16K to 32K rows cost less than of 4K, though a
// bucket's list (256 KB) and the sort's room then fill a processor's own
// cache and reach into the shared one.
constexpr std::size_t kBucketRows = 32768;
// A bin alone larger than this holds keys too close for the bins to tell
// apart; the sort of the keys alone is left to such tables.
constexpr std::size_t kMostBucketRows = std::size_t{1} << 16;
constexpr int kMostDigit = 11;
// Where the deal begins to fill a bucket's shares, from their starts: a
// number spread evenly and without a pattern over the buckets, so that the
// places the shares fill next meet in a set of lines of the caches no more
// than places anywhere would, whatever the distances between the buckets.
std::size_t StaggerOf(std::size_t bucket) noexcept {
  return static_cast<std::size_t>(((bucket + 1) * std::uint64_t{0x9E3779B97F4A7C15}) >> 40);
}

// The keys' bins. A table's x crowd into a few binades (keys of one sign
// and exponent, their top 12 bits) and lie far apart between them, as 0 lies
// from 1; so each binade has bins of its own, as many as its rows ask for,
// spread over its keys' range. Rows and ranges are told from a sample of
// the rows: a key outside its binade's sampled range takes the binade's
// first or last bin, and a binade the sample missed has one bin.
class KeyBins {
 public:
  static constexpr int kBinadeBits = 12;
  static constexpr std::size_t kBinades = std::size_t{1} << kBinadeBits;
  struct Binade {
    std::uint64_t least = UINT64_MAX, most = 0;
    std::size_t rows = 0;
  };

  // From the binades' sampled rows, a row for every sampled rows, and their
  // key ranges: each binade given about kBucketRows / 8 rows a bin where its
  // keys spread evenly.
  KeyBins(const std::vector<Binade>& binades, std::size_t sampled) : parts_(kBinades) {
    for (std::size_t b = 0; b < kBinades; ++b) {
      const Binade& binade = binades[b];
      Part& part = parts_[b];
      part.base = bins_;
      if (binade.rows == 0) {
        part.shift = 63;  // one bin
        ++bins_;
        continue;
      }
      const int bits = std::min<int>(20, static_cast<int>(std::bit_width(binade.rows * sampled * 8 / kBucketRows)));
      const std::uint64_t span = binade.most - binade.least;
      part.least = binade.least;
      part.shift = std::max(0, static_cast<int>(std::bit_width(span)) - bits);
      part.last = span >> part.shift;
      bins_ += static_cast<std::size_t>(part.last) + 1;
    }
  }
  std::size_t Count() const noexcept { return bins_; }
  std::size_t Of(std::uint64_t key) const noexcept {
    const Part& part = parts_[key >> (64 - kBinadeBits)];
    const std::uint64_t offset = key >= part.least ? (key - part.least) >> part.shift : 0;
    return part.base + static_cast<std::size_t>(std::min(offset, part.last));
  }

 private:
  struct Part {
    std::uint64_t least = 0, last = 0;  // last: the binade's last bin, from its first
    std::size_t base = 0;
    int shift = 0;
  };
  std::vector<Part> parts_;
  std::size_t bins_ = 0;
};

// Where each key's row goes: its bin names its bucket; buckets hold
// consecutive bins, so their order is the keys'.
struct Buckets {
  std::vector<std::uint32_t> ofBin;
  std::vector<std::size_t> starts;  // of each bucket, then the rows' count
  std::size_t Count() const noexcept { return starts.size() - 1; }
};

// The rows of each bin in each stretch.
struct BinCounts {
  BinCounts(const KeyBins& keyBins, const Stretches& stretches)
      : bins(keyBins.Count()), counts(stretches.tasks * bins) {}
  std::size_t bins;
  std::vector<std::uint32_t> counts;  // stretch by stretch, bin by bin
};

// Joins the bins, in order, into buckets of about kBucketRows rows; false
// where one bin alone holds more than kMostBucketRows.
bool MakeBuckets(const BinCounts& bins, std::size_t tasks, Buckets& buckets) {
  std::vector<std::size_t> total(bins.bins);
  for (std::size_t task = 0; task < tasks; ++task) {
    const std::uint32_t* const c = &bins.counts[task * bins.bins];
    for (std::size_t bin = 0; bin < bins.bins; ++bin) total[bin] += c[bin];
  }
  buckets.ofBin.resize(bins.bins);
  buckets.starts.assign(1, 0);
  std::size_t filled = 0, rows = 0;
  for (std::size_t bin = 0; bin < bins.bins; ++bin) {
    if (total[bin] > kMostBucketRows) return false;
    if (total[bin] != 0 && filled != 0 && filled + total[bin] > kBucketRows) {
      buckets.starts.push_back(rows);
      filled = 0;
    }
    buckets.ofBin[bin] = static_cast<std::uint32_t>(buckets.starts.size() - 1);
    filled += total[bin];
    rows += total[bin];
  }
  buckets.starts.push_back(rows);
  return true;
}

// Every kSampled-th row's binade, the rows of each and their key range:
// enough to spread the bins by, at a fraction of a pass over the rows.
constexpr std::size_t kSampled = 16;
std::vector<KeyBins::Binade> SampledBinades(const double* x, const Stretches& stretches, WorkerPool& pool) {
  std::vector<KeyBins::Binade> each(stretches.tasks * KeyBins::kBinades);
  const auto look = [&](std::size_t task) {
    const auto [begin, end] = stretches[task];
    KeyBins::Binade* const binades = &each[task * KeyBins::kBinades];
    for (std::size_t r = (begin + kSampled - 1) / kSampled * kSampled; r < end; r += kSampled) {
      const std::uint64_t key = AscendingKey(x[r]);
      KeyBins::Binade& binade = binades[key >> (64 - KeyBins::kBinadeBits)];
      binade.least = std::min(binade.least, key);
      binade.most = std::max(binade.most, key);
      ++binade.rows;
    }
  };
  pool.Run(stretches.tasks, std::cref(look));
  std::vector<KeyBins::Binade> whole(KeyBins::kBinades);
  for (std::size_t task = 0; task < stretches.tasks; ++task) {
    for (std::size_t b = 0; b < KeyBins::kBinades; ++b) {
      const KeyBins::Binade& part = each[task * KeyBins::kBinades + b];
      whole[b] = {std::min(whole[b].least, part.least), std::max(whole[b].most, part.most), whole[b].rows + part.rows};
    }
  }
  return whole;
}

// A bucket's room: two words of 64 bits a row, two of 32 and a value.
struct BucketRoom {
  std::uint64_t* wide;
  std::uint32_t* narrow;
  double* gathered;
};

// A bucket's keys as the sort packs them: each key's distance from the
// least, in steps of the keys' lowest differing bit, needs width bits. The
// distance, not the differing bits: keys spanning a carry, as those of 1023
// to 1025 do, differ in more bits than their range needs.
struct KeyRange {
  std::uint64_t least, most;
  int low, width;
  std::uint64_t Step(std::uint64_t key) const noexcept { return (key - least) >> low; }
  double Value(std::uint64_t step) const noexcept { return KeyValue(least + (step << low)); }
};

// The places of a bucket's rows in key order: each row's word holds its
// key's step above its place, in as few bits as Word has, and a few
// counting passes sort the words. The keys are made anew from x where they
// are needed rather than kept: a list of them would crowd the bucket's
// lists out of the processor's own cache.
template <int kPasses, typename Word>
Word* SortPackedWordsIn(const double* x, std::size_t n, const KeyRange& range, int placeBits, Word* words,
                        Word* other) noexcept {
  const int digit = (range.width + kPasses - 1) / kPasses;
  const Word mask = static_cast<Word>((Word{1} << digit) - 1);
  // Every pass's digits counted as the words are made, in place of a read
  // of the words a pass; the passes' count known, so the counts' loop
  // unrolls.
  std::uint32_t counts[kPasses][std::size_t{1} << kMostDigit];
  for (int pass = 0; pass < kPasses; ++pass) std::fill(counts[pass], counts[pass] + mask + 1, 0u);
  for (std::size_t i = 0; i < n; ++i) {
    const Word word = static_cast<Word>((range.Step(AscendingKey(x[i])) << placeBits) | i);
    words[i] = word;
    for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][(word >> (placeBits + pass * digit)) & mask];
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    const int shift = placeBits + pass * digit;
    std::uint32_t* const c = counts[pass];
    std::uint32_t sum = 0;
    for (std::size_t d = 0; d <= mask; ++d) sum += std::exchange(c[d], sum);
    for (std::size_t i = 0; i < n; ++i) other[c[(words[i] >> shift) & mask]++] = words[i];
    std::swap(words, other);
  }
  return words;
}
template <typename Word>
Word* SortPackedWords(const double* x, std::size_t n, const KeyRange& range, int placeBits, Word* words,
                      Word* other) noexcept {
  switch ((range.width + kMostDigit - 1) / kMostDigit) {
    case 1: return SortPackedWordsIn<1>(x, n, range, placeBits, words, other);
    case 2: return SortPackedWordsIn<2>(x, n, range, placeBits, words, other);
    case 3: return SortPackedWordsIn<3>(x, n, range, placeBits, words, other);
    case 4: return SortPackedWordsIn<4>(x, n, range, placeBits, words, other);
    case 5: return SortPackedWordsIn<5>(x, n, range, placeBits, words, other);
    default: return SortPackedWordsIn<6>(x, n, range, placeBits, words, other);
  }
}

// The places of a bucket's rows in key order, equal keys in place order,
// where the keys spread evenly over their range, too wide for a few
// counting passes: one pass by the keys' top digit deals them into runs of
// a few rows each, which an insertion sort puts in order where they lie.
// The keys' steps come out in steps beside the places. False, the lists
// untouched, where one run would hold too many rows for the insertion
// sort, as where the keys crowd at a few points of their range.
constexpr int kTopDigit = 13;
constexpr std::uint32_t kMostRunRows = 96;
bool SortByTopDigit(const double* x, std::size_t n, const KeyRange& range, std::uint64_t* steps,
                    std::uint32_t* places) noexcept {
  // About 4 rows a run: on the bench's doubles the whole sort of 4M rows
  // took 153 ms with runs of about 16 rows, 145 with 8, 138 with 4, and no
  // less with 2, whose counts would fill the processor's nearest cache.
  const int digit = std::clamp(static_cast<int>(std::bit_width(n)) - 2, 1, kTopDigit);
  const int shift = std::max(0, range.width - digit);
  const std::size_t runs = (range.Step(range.most) >> shift) + 1;
  std::uint32_t counts[(std::size_t{1} << kTopDigit) + 1];
  std::fill(counts, counts + runs + 1, 0u);
  for (std::size_t i = 0; i < n; ++i) ++counts[(range.Step(AscendingKey(x[i])) >> shift) + 1];
  std::uint32_t longest = 0;
  for (std::size_t d = 1; d <= runs; ++d) {
    longest = std::max(longest, counts[d]);
    counts[d] += counts[d - 1];
  }
  if (longest > kMostRunRows) return false;
  // counts[d]: the next place of run d, at the end its end.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t step = range.Step(AscendingKey(x[i]));
    const std::uint32_t to = counts[step >> shift]++;
    steps[to] = step;
    places[to] = static_cast<std::uint32_t>(i);
  }
  std::uint32_t start = 0;
  for (std::size_t d = 0; d < runs; ++d) {
    const std::uint32_t end = counts[d];
    for (std::uint32_t i = start + 1; i < end; ++i) {
      const std::uint64_t step = steps[i];
      const std::uint32_t place = places[i];
      std::uint32_t j = i;
      for (; j > start && steps[j - 1] > step; --j) {
        steps[j] = steps[j - 1];
        places[j] = places[j - 1];
      }
      steps[j] = step;
      places[j] = place;
    }
    start = end;
  }
  return true;
}

// The places of a bucket's rows in key order where no two keys are equal
// and their steps, at most 2n, leave few gaps, as x of evenly spaced
// values, each in one row, leave none: each row's place written at its
// step among the slots, the slots then closed up in order, with x given
// back from the steps where x is. No counting, no passes by digit. False,
// the lists untouched, at the first key met twice.
constexpr std::uint32_t kNoRow = UINT32_MAX;
bool PlaceDistinctSteps(double* x, std::size_t n, const KeyRange& range, bool giveX, std::uint32_t* slots) noexcept {
  const std::size_t span = static_cast<std::size_t>(range.Step(range.most)) + 1;
  std::fill(slots, slots + span, kNoRow);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t& slot = slots[range.Step(AscendingKey(x[i]))];
    if (slot != kNoRow) return false;
    slot = static_cast<std::uint32_t>(i);
  }
  // The k-th row found lies at a step of at least k: closed up in place.
  std::size_t k = 0;
  for (std::size_t step = 0; step < span; ++step) {
    const std::uint32_t place = slots[step];
    if (place == kNoRow) continue;
    slots[k] = place;
    if (giveX) x[k] = range.Value(step);
    ++k;
  }
  return true;
}

// Each of lists[fromList] on, its rows [begin, begin + n) put in the order
// of the places in sorted. The rows are read in order first, which the
// processor fetches ahead of the reads, then put in place from the copy,
// in the cache.
template <typename Word>
void PutInOrder(const Word* sorted, Word placeMask, const std::vector<double*>& lists, std::size_t fromList,
                std::size_t begin, std::size_t n, double* gathered) noexcept {
  for (std::size_t list = fromList; list < lists.size(); ++list) {
    double* const values = lists[list] + begin;
    std::copy(values, values + n, gathered);
    for (std::size_t i = 0; i < n; ++i) values[i] = gathered[sorted[i] & placeMask];
  }
}

// Where the rows of a bucket lie in no order of their own, so that the
// sort of the keys alone would not keep equal x in row order: each run of
// one key among the sorted places put in the order of the rows' numbers.
// keyAt(i) tells the key at sorted place i, placeOf(word) the place.
template <typename Word, typename KeyAt, typename PlaceOf>
void OrderTiesByRow(Word* sorted, std::size_t n, const std::uint32_t* rows, KeyAt keyAt, PlaceOf placeOf) noexcept {
  const auto byRow = [rows, placeOf](Word a, Word b) { return rows[placeOf(a)] < rows[placeOf(b)]; };
  for (std::size_t i = 0; i + 1 < n;) {
    std::size_t j = i + 1;
    while (j < n && keyAt(j) == keyAt(i)) ++j;
    if (j - i > 1) std::sort(sorted + i, sorted + j, byRow);
    i = j;
  }
}

// Sorts the rows [begin, begin + n) of lists by the keys of the first
// list's values, equal keys in their order, in room for n rows; or, where
// rows is given, equal keys by rows[begin + i], the number of the row at
// place i. Where the keys' steps and the places fit a word, the words are
// sorted; wider keys spread evenly are sorted by their top digit; else the
// places are sorted by key and place. The sorted keys give the x back
// themselves unless a -0 hides among the zeros. Over 60 lines: the choice
// among the sorts and what each leaves to the gathering are read best
// together.
void SortBucket(const std::vector<double*>& lists, std::size_t begin, std::size_t n, const BucketRoom& room,
                const std::uint32_t* rows) noexcept {
  if (n < 2) return;
  if (rows != nullptr) rows += begin;
  double* const x = lists[0] + begin;
  const std::uint64_t first = AscendingKey(x[0]);
  // Four rows at a time, each into its own sums: a row's least and most
  // wait on the row's before, which one set of sums would make a chain of
  // waits through the bucket.
  constexpr std::size_t kLanes = 4;
  std::array<std::uint64_t, kLanes> differs{}, leasts, mosts, minusZeros{};
  leasts.fill(first);
  mosts.fill(first);
  const auto look = [&](std::size_t lane, std::size_t i) {
    const std::uint64_t key = AscendingKey(x[i]);
    differs[lane] |= key ^ first;
    leasts[lane] = std::min(leasts[lane], key);
    mosts[lane] = std::max(mosts[lane], key);
    minusZeros[lane] |= std::bit_cast<std::uint64_t>(x[i]) == std::bit_cast<std::uint64_t>(-0.0);
  };
  std::size_t row = 0;
  for (; row + kLanes <= n; row += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) look(lane, row + lane);
  }
  for (; row < n; ++row) look(0, row);
  std::uint64_t differ = 0, least = first, most = first;
  bool minusZero = false;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    differ |= differs[lane];
    least = std::min(least, leasts[lane]);
    most = std::max(most, mosts[lane]);
    minusZero = minusZero || minusZeros[lane] != 0;
  }
  const int placeBits = static_cast<int>(std::bit_width(n - 1));
  if (differ == 0) {  // one key: the rows are in order, or are put in the order of their numbers
    if (rows == nullptr) return;
    std::uint32_t* const places = room.narrow;
    for (std::size_t i = 0; i < n; ++i) places[i] = static_cast<std::uint32_t>(i);
    OrderTiesByRow(places, n, rows, [](std::size_t) { return 0; }, [](std::uint32_t p) { return p; });
    PutInOrder(places, ~std::uint32_t{0}, lists, 0, begin, n, room.gathered);
    return;
  }
  const int low = std::countr_zero(differ);
  const KeyRange range{least, most, low, static_cast<int>(std::bit_width((most - least) >> low))};
  // x from the sorted steps, with the runs of one key told on the way;
  // these put in row order where the rows' numbers are given.
  const auto putInOrder = [&](auto* sorted, auto stepAt, auto placeMask) {
    bool ties = true;
    std::size_t fromList = 0;  // the lists from here on are gathered
    if (!minusZero) {
      std::uint64_t last = ~std::uint64_t{0};
      ties = false;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t step = stepAt(i);
        ties = ties || step == last;
        last = step;
        x[i] = range.Value(step);
      }
      fromList = 1;
    }
    if (ties && rows != nullptr) OrderTiesByRow(sorted, n, rows, stepAt, [placeMask](auto w) { return w & placeMask; });
    PutInOrder(sorted, placeMask, lists, fromList, begin, n, room.gathered);
  };
  if (range.Step(range.most) < 2 * n && PlaceDistinctSteps(x, n, range, !minusZero, room.narrow)) {
    // No ties, and x, but for a -0, already in order.
    PutInOrder(room.narrow, ~std::uint32_t{0}, lists, minusZero ? 0 : 1, begin, n, room.gathered);
  } else if (range.width > 2 * kMostDigit && SortByTopDigit(x, n, range, room.wide, room.narrow)) {
    const std::uint64_t* const steps = room.wide;
    putInOrder(room.narrow, [steps](std::size_t i) { return steps[i]; }, ~std::uint32_t{0});
  } else if (range.width + placeBits <= 32) {
    std::uint32_t* const sorted = SortPackedWords(x, n, range, placeBits, room.narrow, room.narrow + n);
    putInOrder(sorted, [sorted, placeBits](std::size_t i) { return std::uint64_t{sorted[i] >> placeBits}; },
               static_cast<std::uint32_t>((std::uint32_t{1} << placeBits) - 1));
  } else if (range.width + placeBits <= 64) {
    std::uint64_t* const sorted = SortPackedWords(x, n, range, placeBits, room.wide, room.wide + n);
    putInOrder(sorted, [sorted, placeBits](std::size_t i) { return sorted[i] >> placeBits; },
               (std::uint64_t{1} << placeBits) - 1);
  } else {
    // Keys too wide to share a word with the place: the places sorted by
    // key, then place or row.
    std::uint64_t* const keys = room.wide;
    std::uint64_t* const places = room.wide + n;
    for (std::size_t i = 0; i < n; ++i) {
      keys[i] = AscendingKey(x[i]);
      places[i] = i;
    }
    std::sort(places, places + n, [keys, rows](std::uint64_t a, std::uint64_t b) {
      if (keys[a] != keys[b]) return keys[a] < keys[b];
      return rows != nullptr ? rows[a] < rows[b] : a < b;
    });
    PutInOrder(places, ~std::uint64_t{0}, lists, 0, begin, n, room.gathered);
  }
}

// The work of one sort of rows with their columns, in the order it is done.
class TogetherSort {
 public:
  TogetherSort(RowValues& x, std::vector<RowValues>& columns, std::size_t rows, WorkerPool& pool)
      : x_(x), columns_(columns), rows_(rows), pool_(pool), stretches_(rows, pool) {}

  // False, every list as it was, where the keys do not spread over the
  // buckets or the room cannot be had.
  bool Plan();
  // The rows dealt into their buckets, then each bucket sorted.
  void Run();

 private:
  void CountBins(const KeyBins& keyBins, BinCounts& bins);
  void DealInPlace();
  // Chains of moves followed at once, so their waits on memory overlap: on
  // the bench's sort of 4M rows one chain took a tenth longer than four,
  // and eight as long as four.
  static constexpr std::size_t kChains = 4;
  // A thread's free places of every bucket: [head, room), then, once
  // those are filled, [later, laterRoom); and room for the places of the
  // first markRoom rows it marks.
  struct Shares {
    std::size_t *head, *room, *later, *laterRoom;
    std::uint32_t* markedAt = nullptr;
    std::size_t markRoom = 0;
  };
  template <typename Rows>
  std::size_t DealChains(const std::vector<double*>& lists, const Rows& found, const Shares& shares,
                         std::size_t thread);
  template <std::size_t kLists, typename Rows>
  std::size_t DealChainsOf(const std::vector<double*>& lists, const Rows& found, const Shares& shares,
                           std::size_t thread);
  void GatherMarked(const std::vector<double*>& lists);
  void SortBuckets();
  std::vector<double*> Lists();

  RowValues& x_;
  std::vector<RowValues>& columns_;
  const std::size_t rows_;
  WorkerPool& pool_;
  const Stretches stretches_;
  std::optional<KeyBins> keyBins_;
  Buckets buckets_;
  // Each row's bin until the row is dealt, then the number of the row at
  // each place; and the room for the rows carried.
  std::unique_ptr<std::uint32_t[]> rowNumbers_;
  std::vector<double> carried_;
  // Thread by thread, bucket by bucket: the next free place of the thread's
  // share of the bucket and the end of its free places, then the places it
  // fills once those are filled and their end; and the rows each thread
  // found no room for, with the places of the first markRoom_ of them.
  std::vector<std::size_t> heads_, rooms_, laters_, laterRooms_, noRoom_;
  std::size_t markRoom_ = 0;
  std::unique_ptr<std::uint32_t[]> markedAt_;
  // The bucket sort's tasks: the first bucket of each, then the count; and
  // room for the largest bucket on each thread, which a task takes while
  // it runs, as a BucketRoom.
  std::vector<std::size_t> taskBuckets_;
  std::size_t roomRows_ = 0;
  std::vector<std::uint64_t> wide_;
  std::vector<std::uint32_t> narrow_;
  std::vector<double> gathered_;
  std::vector<std::atomic<bool>> roomTaken_;
};

// The rows of each bin in each stretch; and each row's bin in its number's
// place, so that the deal tells every row's bucket without its key.
void TogetherSort::CountBins(const KeyBins& keyBins, BinCounts& bins) {
  const double* const x = &x_[0];
  std::uint32_t* const binOf = rowNumbers_.get();
  const auto count = [&](std::size_t task) {
    const auto [begin, end] = stretches_[task];
    std::uint32_t* const c = &bins.counts[task * bins.bins];
    for (std::size_t r = begin; r < end; ++r) {
      const std::size_t bin = keyBins.Of(AscendingKey(x[r]));
      ++c[bin];
      binOf[r] = static_cast<std::uint32_t>(bin);
    }
  };
  pool_.Run(stretches_.tasks, std::cref(count));
}

// Everything the sort needs besides the lists it sorts, made before any of
// them is touched.
bool TogetherSort::Plan() {
  keyBins_.emplace(SampledBinades(&x_[0], stretches_, pool_), kSampled);
  BinCounts bins(*keyBins_, stretches_);
  // Not cleared: every element is written, by the count, before it is read.
  rowNumbers_ = std::make_unique_for_overwrite<std::uint32_t[]>(rows_);
  AdviseLargePages(rowNumbers_.get(), rows_ * sizeof(std::uint32_t));
  carried_.resize((columns_.size() + 1) * kChains * pool_.Threads());
  CountBins(*keyBins_, bins);
  if (!MakeBuckets(bins, stretches_.tasks, buckets_)) return false;
  const std::size_t count = buckets_.Count();
  // The bucket sort's tasks, a few a thread, of about as many rows each.
  const std::size_t tasks = std::min<std::size_t>(count, pool_.Threads() * std::size_t{4});
  taskBuckets_.assign(1, 0);
  for (std::size_t b = 0; b < count; ++b) {
    roomRows_ = std::max(roomRows_, buckets_.starts[b + 1] - buckets_.starts[b]);
    if (b + 1 == count || buckets_.starts[b + 1] >= rows_ * taskBuckets_.size() / tasks) taskBuckets_.push_back(b + 1);
  }
  heads_.resize(pool_.Threads() * count);
  rooms_.resize(pool_.Threads() * count);
  laters_.resize(pool_.Threads() * count);
  laterRooms_.resize(pool_.Threads() * count);
  noRoom_.resize(pool_.Threads());
  // Room for the places of about four times as many marked rows as a
  // table in no order leaves a thread on up to a few dozen threads, so
  // the marked rows are found without a pass over every row's number.
  markRoom_ = rows_ / (std::size_t{64} * pool_.Threads());
  markedAt_ = std::make_unique_for_overwrite<std::uint32_t[]>(markRoom_ * pool_.Threads());
  wide_.resize(2 * roomRows_ * pool_.Threads());
  narrow_.resize(2 * roomRows_ * pool_.Threads());
  gathered_.resize(roomRows_ * pool_.Threads());
  roomTaken_ = std::vector<std::atomic<bool>>(pool_.Threads());
  return true;
}

// The rows found at the places the in-place deal takes up: at first each
// as it was before the deal, its number its place and its bin what the
// count left there; later a row that found no room, its number marked.
constexpr std::uint32_t kFoundNoRoom = std::uint32_t{1} << 31;
struct RowsAsRead {
  const std::uint32_t* bucketOf;
  const std::uint32_t* numbers;
  std::uint32_t BucketAt(std::size_t place) const noexcept { return bucketOf[numbers[place]]; }
  std::uint32_t RowAt(std::size_t place) const noexcept { return static_cast<std::uint32_t>(place); }
};
struct RowsWithoutRoom {
  const KeyBins* keyBins;
  const std::uint32_t* bucketOf;
  const double* x;
  const std::uint32_t* numbers;
  std::uint32_t BucketAt(std::size_t place) const noexcept { return bucketOf[keyBins->Of(AscendingKey(x[place]))]; }
  std::uint32_t RowAt(std::size_t place) const noexcept { return numbers[place] & ~kFoundNoRoom; }
};

// The rows are dealt in place, their numbers written beside them, in up to
// three steps. Each thread first fills its own share of every bucket's
// places (a stretch of each, as many rows as the bucket has over the
// threads), taking rows only from its shares: a row whose bucket's share is
// full is left, marked, in a place of the bucket at hand. Then each bucket's
// marked rows are put at its end, and the places they hold are dealt again,
// on one thread, as many as the rows of its own marked elsewhere. On one
// thread, the first step deals every row.
void TogetherSort::DealInPlace() {
  const std::vector<double*> lists = Lists();
  const std::size_t count = buckets_.Count(), threads = pool_.Threads();
  const RowsAsRead asRead{buckets_.ofBin.data(), rowNumbers_.get()};
  const auto share = [&](std::size_t thread) {
    const Shares shares{&heads_[thread * count], &rooms_[thread * count], &laters_[thread * count],
                        &laterRooms_[thread * count], markedAt_.get() + thread * markRoom_, markRoom_};
    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t begin = buckets_.starts[b], rows = buckets_.starts[b + 1] - begin;
      const std::size_t first = begin + rows * thread / threads, end = begin + rows * (thread + 1) / threads;
      // Each share filled from a place of its own, then from its start:
      // where the buckets are alike in size, as in a table of the places
      // shuffled, the places every share fills next would otherwise lie
      // the same distance apart and meet in the same few sets of the
      // processors' caches, which then hold few of them.
      const std::size_t from = end == first ? first : first + StaggerOf(b) % (end - first);
      shares.head[b] = from;
      shares.room[b] = end;
      shares.later[b] = first;
      shares.laterRoom[b] = from;
    }
    noRoom_[thread] = DealChains(lists, asRead, shares, thread);
  };
  pool_.Run(threads, std::cref(share));
  if (std::all_of(noRoom_.begin(), noRoom_.end(), [](std::size_t n) { return n == 0; })) return;
  GatherMarked(lists);
  const RowsWithoutRoom withoutRoom{&*keyBins_, buckets_.ofBin.data(), lists[0], rowNumbers_.get()};
  DealChains(lists, withoutRoom, {heads_.data(), rooms_.data(), laters_.data(), laterRooms_.data()}, 0);
}

// Each bucket's marked rows put at its end, and its places from there on
// made the free ones of the deal that follows. Where every thread noted
// the places of its marked rows, each bucket's are read from their notes
// (a thread's lie bucket by bucket, as it dealt them) and swapped with the
// rows not marked among the bucket's last places; else every bucket's
// numbers are read from both ends.
void TogetherSort::GatherMarked(const std::vector<double*>& lists) {
  const std::size_t count = buckets_.Count(), threads = pool_.Threads();
  std::uint32_t* const numbers = rowNumbers_.get();
  const auto swapRows = [&lists, numbers](std::size_t i, std::size_t j) noexcept {
    for (double* const list : lists) std::swap(list[i], list[j]);
    std::swap(numbers[i], numbers[j]);
  };
  const bool noted = std::all_of(noRoom_.begin(), noRoom_.end(), [this](std::size_t n) { return n <= markRoom_; });
  const auto gather = [&](std::size_t task) {
    for (std::size_t b = count * task / threads; b < count * (task + 1) / threads; ++b) {
      const std::size_t begin = buckets_.starts[b], end = buckets_.starts[b + 1];
      std::size_t i = begin;
      if (noted) {
        const auto inBucket = [&](std::size_t thread) {
          const std::uint32_t* const at = markedAt_.get() + thread * markRoom_;
          const auto before = [](std::size_t place) { return [place](std::uint32_t p) { return p < place; }; };
          return std::pair(std::partition_point(at, at + noRoom_[thread], before(begin)),
                           std::partition_point(at, at + noRoom_[thread], before(end)));
        };
        std::size_t marked = 0;
        for (std::size_t thread = 0; thread < threads; ++thread) {
          const auto [first, last] = inBucket(thread);
          marked += static_cast<std::size_t>(last - first);
        }
        i = end - marked;
        std::size_t unmarked = i;  // the next place among the last not marked
        for (std::size_t thread = 0; thread < threads; ++thread) {
          const auto [first, last] = inBucket(thread);
          for (const std::uint32_t* p = first; p != last; ++p) {
            if (*p >= i) continue;
            while ((numbers[unmarked] & kFoundNoRoom) != 0) ++unmarked;
            swapRows(*p, unmarked++);
          }
        }
      } else {
        std::size_t j = end;
        for (;;) {
          while (i < j && (numbers[i] & kFoundNoRoom) == 0) ++i;
          while (i < j && (numbers[j - 1] & kFoundNoRoom) != 0) --j;
          if (i >= j) break;
          swapRows(i, --j);
        }
      }
      heads_[b] = i;
      rooms_[b] = end;
      laters_[b] = laterRooms_[b] = i;
    }
  };
  pool_.Run(threads, std::cref(gather));
}

template <typename Rows>
std::size_t TogetherSort::DealChains(const std::vector<double*>& lists, const Rows& found, const Shares& shares,
                                     std::size_t thread) {
  // The lists' count known to the compiler for the common tables, so the
  // rows carried stay close.
  switch (lists.size()) {
    case 3: return DealChainsOf<3>(lists, found, shares, thread);
    case 4: return DealChainsOf<4>(lists, found, shares, thread);
    case 5: return DealChainsOf<5>(lists, found, shares, thread);
    default: return DealChainsOf<0>(lists, found, shares, thread);
  }
}

// Each bucket's places [head[b], room[b]) filled in turn. A row taken up
// from the bucket's last free place, where it belongs elsewhere, is carried
// to the next free place of its own bucket, and the row found there on,
// until a row of this bucket comes back to fill the place taken up; several
// such chains are followed at once, so their waits on memory overlap. A
// free place still holds the row found there at the start, as found tells
// it; a filled one is given the number of the row put there. A row whose
// bucket has no free place left, which only a share of the places can
// lack, is put, marked, in the place taken up; their count is returned.
// One body, as the chains' state lives in its locals, which the compiler
// keeps close only while the steps that share it are not calls apart.
template <std::size_t kLists, typename Rows>
std::size_t TogetherSort::DealChainsOf(const std::vector<double*>& lists, const Rows& found, const Shares& shares,
                                       std::size_t thread) {
  std::size_t* const head = shares.head;
  std::size_t* const room = shares.room;
  // A share's later places made its free ones once those are filled; false
  // where it has none left.
  const auto moveOn = [&shares](std::size_t b) noexcept {
    if (shares.later[b] == shares.laterRoom[b]) return false;
    shares.head[b] = std::exchange(shares.later[b], shares.laterRoom[b]);
    shares.room[b] = shares.laterRoom[b];
    return true;
  };
  const std::size_t count = buckets_.Count(), width = kLists != 0 ? kLists : lists.size();
  std::uint32_t* const numbers = rowNumbers_.get();
  std::array<double, kLists * kChains> local{};
  double* const carriedValues = kLists != 0 ? local.data() : &carried_[thread * kChains * width];
  double* const* const list = lists.data();
  // Each bucket's next places asked for ahead: the places the deal goes to
  // next follow the keys, which no prefetcher foresees. Without it the
  // bench's sort of 4M rows took a third longer on one thread; 16 or 64
  // places ahead, no less than 32.
  constexpr std::size_t kAhead = 32;
  const auto ask = [&](std::size_t at) {
#if defined(__GNUC__)
    __builtin_prefetch(numbers + at + kAhead, 1);
    for (std::size_t l = 0; l < width; ++l) __builtin_prefetch(list[l] + at + kAhead, 1);
#endif
  };
  struct Chain {
    std::uint32_t row, to;
  };
  std::array<Chain, kChains> chains{};
  std::array<std::size_t, kChains> holes{};
  std::size_t lacking = 0;
  for (std::size_t b = 0; b < count; ++b) {
    std::size_t taken = room[b];      // the places from here on are taken up or filled
    std::size_t active = 0, open = 0;  // chains, and places taken up not yet filled
    // The bucket at hand's later places, taken up from their end in turn.
    const auto moveOnHere = [&]() noexcept {
      if (!moveOn(b)) return false;
      taken = room[b];
      return true;
    };
    for (;;) {
      // As many chains as there may be, while the bucket has rows to take up.
      while (active < kChains && (head[b] < taken || moveOnHere())) {
        const std::size_t place = --taken;
        const std::uint32_t to = found.BucketAt(place);
        if (to == b) {
          numbers[place] = found.RowAt(place);
          continue;
        }
        double* const carried = carriedValues + active * width;
        for (std::size_t l = 0; l < width; ++l) carried[l] = list[l][place];
        chains[active++] = {found.RowAt(place), to};
        holes[open++] = place;
      }
      if (active == 0) break;
      // One step of each chain; a chain that fills a place taken up ends,
      // and the last one takes its slot.
      for (std::size_t c = 0; c < active;) {
        Chain& chain = chains[c];
        double* const carried = carriedValues + c * width;
        std::size_t at = 0;
        std::uint32_t mark = 0;
        if (chain.to != b && head[chain.to] < room[chain.to]) {
          at = head[chain.to]++;
        } else if (chain.to == b && head[b] < taken) {
          at = head[b]++;
        } else if (chain.to != b ? moveOn(chain.to) : moveOnHere()) {
          continue;  // the step taken again, in the share's later places
        } else {
          if (chain.to != b) {
            mark = kFoundNoRoom;
            if (lacking < shares.markRoom) shares.markedAt[lacking] = static_cast<std::uint32_t>(holes[open - 1]);
            ++lacking;
          }
          at = holes[--open];
          for (std::size_t l = 0; l < width; ++l) list[l][at] = carried[l];
          numbers[at] = chain.row | mark;
          if (c != --active) {
            chain = chains[active];
            std::copy_n(carriedValues + active * width, width, carried);
          }
          continue;
        }
        ask(at);
        const std::uint32_t to = found.BucketAt(at), row = found.RowAt(at);
        for (std::size_t l = 0; l < width; ++l) std::swap(carried[l], list[l][at]);
        numbers[at] = chain.row;
        chain = {row, to};
        ++c;
      }
    }
    room[b] = head[b];  // every place filled
  }
  return lacking;
}

std::vector<double*> TogetherSort::Lists() {
  std::vector<double*> lists;  // x first: its keys order the rest
  lists.reserve(columns_.size() + 1);
  lists.push_back(&x_[0]);
  for (RowValues& column : columns_) lists.push_back(&column[0]);
  return lists;
}

void TogetherSort::SortBuckets() {
  const std::vector<double*> lists = Lists();
  const std::uint32_t* const rows = rowNumbers_.get();  // none where the deal kept the rows' order
  const auto sort = [&](std::size_t task) {
    // No more tasks run at once than there are threads, so one room is free.
    std::size_t room = 0;
    while (roomTaken_[room].exchange(true, std::memory_order_acquire)) room = (room + 1) % roomTaken_.size();
    const BucketRoom bucketRoom{wide_.data() + 2 * roomRows_ * room, narrow_.data() + 2 * roomRows_ * room,
                                gathered_.data() + roomRows_ * room};
    for (std::size_t b = taskBuckets_[task]; b < taskBuckets_[task + 1]; ++b) {
      SortBucket(lists, buckets_.starts[b], buckets_.starts[b + 1] - buckets_.starts[b], bucketRoom, rows);
    }
    roomTaken_[room].store(false, std::memory_order_release);
  };
  pool_.Run(taskBuckets_.size() - 1, std::cref(sort));
}

void TogetherSort::Run() {
  DealInPlace();
  SortBuckets();
  rowNumbers_.reset();
}

}  // namespace

RowOrdering OrderRowsTogether(bool ascending, bool falling, RowValues& x, std::vector<RowValues>& columns,
                              const std::vector<std::size_t>& points, std::size_t rows, WorkerPool& pool) {
  // With one column the rows' numbers alone come to a quarter of the points
  // kept, before any room for the buckets' sort; the sort of the keys alone
  // is left that table. The numbers keep their top bit for a mark.
  const bool full = std::all_of(points.begin(), points.end(), [rows](std::size_t p) { return p == rows; });
  if (ascending || falling || columns.size() < 2 || !full || rows < 2 || rows >= (std::size_t{1} << 31)) {
    return OrderRows(ascending, falling, x, rows, pool);
  }
  TogetherSort sort(x, columns, rows, pool);
  bool planned = false;
  try {
    planned = sort.Plan();
  } catch (const std::bad_alloc&) {
    // Nothing is touched yet: the sort of the keys alone may still find room.
  }
  if (!planned) return OrderRows(ascending, falling, x, rows, pool);
  sort.Run();
  return RowOrdering{};
}
