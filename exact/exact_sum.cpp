#include "exact/exact_sum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Magnitude = ExactTerm::Magnitude;

// An unsigned integer of up to kLimbs 64-bit words, least significant first.
class Wide {
 public:
  static constexpr int kLimbs = 72;  // 4608 bits: the largest term is below 2^4200

  explicit Wide(Magnitude value) noexcept {
    limbs_[0] = value.Low();
    limbs_[1] = value.High();
    size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
  }

  void Multiply(std::uint64_t factor) noexcept {
    Magnitude carry = 0;
    for (int i = 0; i < size_; ++i) {
      // A carry below 2^64 and a product up to (2^64 - 1)^2: below 2^128.
      carry += Magnitude::WideProduct(limbs_[i], factor);
      limbs_[i] = carry.Low();
      carry >>= 64;
    }
    if (carry != 0 && size_ < kLimbs) limbs_[size_++] = carry.Low();
  }

  void MultiplyByPowerOfFive(int exponent) noexcept {
    constexpr std::uint64_t kFiveTo27 = 7450580596923828125ULL;  // the largest power of 5 below 2^64
    for (; exponent >= 27; exponent -= 27) Multiply(kFiveTo27);
    std::uint64_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    Multiply(rest);
  }

  void ShiftLeft(int bits) noexcept {
    if (size_ == 0) return;
    const int words = bits / 64, shift = bits % 64;
    const int top = std::min(size_ + words + 1, kLimbs);
    for (int i = top - 1; i >= 0; --i) {
      const int from = i - words;
      const std::uint64_t high = from >= 0 && from < size_ ? limbs_[from] : 0;
      const std::uint64_t low = from - 1 >= 0 && from - 1 < size_ ? limbs_[from - 1] : 0;
      limbs_[i] = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
    }
    size_ = top;
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  void Add(const Wide& other) noexcept {
    const int n = std::max(size_, other.size_);
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t a = i < size_ ? limbs_[i] : 0, b = i < other.size_ ? other.limbs_[i] : 0;
      const std::uint64_t sum = a + b;
      const std::uint64_t total = sum + carry;
      carry = (sum < a) || (total < sum) ? 1 : 0;
      limbs_[i] = total;
    }
    size_ = n;
    if (carry != 0 && size_ < kLimbs) limbs_[size_++] = carry;
  }

  friend int Compare(const Wide& a, const Wide& b) noexcept {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::uint64_t limbs_[kLimbs] = {};
  int size_ = 0;
};

}  // namespace

ExactTerm TermOfDouble(double value, int sign, std::uint64_t factor, int twos, int fives) noexcept {
  if (value == 0 || sign == 0 || factor == 0) return {};
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // 53 bits hold the significand of every double, subnormal ones too.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return {value < 0 ? -sign : sign, significand, factor, twos + exponent - 53, fives};
}

int SignOfSum(std::span<const ExactTerm> terms) noexcept {
  int twos = std::numeric_limits<int>::max(), fives = twos;
  for (const ExactTerm& term : terms) {
    if (term.sign == 0 || term.coefficient == 0 || term.factor == 0) continue;
    twos = std::min(twos, term.twos);
    fives = std::min(fives, term.fives);
  }
  // Both sides over the common factor 2^twos x 5^fives.
  Wide above(0), below(0);
  for (const ExactTerm& term : terms) {
    if (term.sign == 0 || term.coefficient == 0 || term.factor == 0) continue;
    Wide value(term.coefficient);
    value.Multiply(term.factor);
    value.MultiplyByPowerOfFive(term.fives - fives);
    value.ShiftLeft(term.twos - twos);
    (term.sign > 0 ? above : below).Add(value);
  }
  return Compare(above, below);
}
