// The multi-word integer on the work it does, beside Boost.Multiprecision's
// fixed-size cpp_int on the same work where Boost is there (the host's
// headers; the Windows cross build has none): the lattice's exact sum, where
// a hard axis range spends its time, and the reader's limit digits, the
// widest number the core forms.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "exact/big_unsigned.h"
#include "exact/exact_sum.h"

#ifdef TWINPLOT_HAVE_BOOST
#include <boost/multiprecision/cpp_int.hpp>
#endif

namespace {

// The shape of a hard range's decision: terms a few hundred powers of five
// and a few thousand powers of two apart, as a subnormal against a step of
// 10^300 gives.
struct Term {
  std::uint64_t low, high, factor;
  int twos, fives;
  bool above;
};
constexpr std::array<Term, 6> kTerms = {{
    {0x1FFFFFFFFFFFFF, 0, 7108, 0, 0, true},
    {0x10000000000001, 0, 7108, 2200, 0, false},
    {0x1ABCDEF0123457, 0, 3554, 3100, 300, false},
    {0x123456789ABCD, 0x1F, 1, 1500, 310, true},
    {0x1FFFFFFFFFFFFF, 0, 3553, 2900, 280, true},
    {0x10000000000001, 0, 2, 40, 0, false},
}};

// The library's SignOfSum, on BigUnsigned<72>.
int SignWithSignOfSum() {
  std::array<ExactTerm, kTerms.size()> terms{};
  for (std::size_t i = 0; i < kTerms.size(); ++i) {
    const Term& t = kTerms[i];
    terms[i] = {t.above ? 1 : -1, UInt128(t.high, t.low), t.factor, t.twos, t.fives};
  }
  benchmark::DoNotOptimize(terms.data());
  return SignOfSum(terms);
}

void BM_ExactSum_SignOfSum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SignWithSignOfSum());
}
BENCHMARK(BM_ExactSum_SignOfSum);

void BM_LimitDigits_BigUnsigned(benchmark::State& state) {
  for (auto _ : state) {
    BigUnsigned<256> limit(UInt128(1, ~std::uint64_t{0}));
    limit <<= 16319;
    std::uint32_t sum = 0;
    for (int i = 0; i < 549; ++i) sum += limit.DivideBy(1000000000);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LimitDigits_BigUnsigned);

#ifdef TWINPLOT_HAVE_BOOST
namespace mp = boost::multiprecision;

template <unsigned kBits>
using Fixed = mp::number<mp::cpp_int_backend<kBits, kBits, mp::unsigned_magnitude, mp::unchecked, void>>;

// The same sum as SignOfSum forms it, in cpp_int.
int SignWithBoost() {
  using Wide = Fixed<4608>;
  Wide above = 0, below = 0;
  std::array<Term, kTerms.size()> terms = kTerms;
  benchmark::DoNotOptimize(terms.data());
  for (const Term& t : terms) {
    Wide value = t.high;
    value <<= 64;
    value |= t.low;
    value *= t.factor;
    for (int f = t.fives; f > 0; f -= 27) {
      std::uint64_t power = 1;
      for (int i = 0; i < (f < 27 ? f : 27); ++i) power *= 5;
      value *= power;
    }
    value <<= t.twos;
    (t.above ? above : below) += value;
  }
  return above < below ? -1 : above > below ? 1 : 0;
}

void BM_ExactSum_Boost(benchmark::State& state) {
  // The two agree, or the figures compare nothing.
  if (SignWithBoost() != SignWithSignOfSum()) state.SkipWithError("Boost and SignOfSum disagree");
  for (auto _ : state) benchmark::DoNotOptimize(SignWithBoost());
}
BENCHMARK(BM_ExactSum_Boost);

void BM_LimitDigits_Boost(benchmark::State& state) {
  for (auto _ : state) {
    Fixed<16384> limit = 1;
    limit <<= 65;
    limit -= 1;
    limit <<= 16319;
    std::uint32_t sum = 0;
    for (int i = 0; i < 549; ++i) {
      sum += static_cast<std::uint32_t>(limit % 1000000000u);
      limit /= 1000000000u;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_LimitDigits_Boost);
#endif

}  // namespace
