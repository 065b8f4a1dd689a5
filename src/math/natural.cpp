// Schoolbook arithmetic on 32-bit limbs; the numbers here have a few hundred
// bits at most, so plain quadratic algorithms are the fast ones.
#include "natural.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace tapdiv {

natural::natural(std::uint64_t value) {
  // Zero pushes no limb, so its one form is the empty vector, which is_zero and the defaulted ==
  // rely on. 2^32 + 5 becomes {5, 1}.
  for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
}

natural natural::power_of_ten(unsigned exponent) {
  natural result = 1;
  for (unsigned i = 0; i < exponent; ++i) result = result * natural(10);
  return result;
}

std::optional<std::uint64_t> natural::to_u64() const {
  // The top limb is never zero, so three limbs already mean at least 2^64.
  if (limbs_.size() > 2) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = limbs_.size(); i-- > 0;) value = (value << 32) | limbs_[i];
  return value;
}

std::string natural::to_decimal() const {
  if (is_zero()) return "0";
  // Peel off nine digits at a time by short division.
  std::vector<std::uint32_t> rest = limbs_;
  std::string digits;
  while (!rest.empty()) {
    std::uint64_t carry = 0;
    for (std::size_t i = rest.size(); i-- > 0;) {
      const std::uint64_t current = (carry << 32) | rest[i];
      // The carry is below 10^9, so current is below 10^9 * 2^32 and the quotient fits one limb.
      rest[i] = static_cast<std::uint32_t>(current / 1000000000u);
      carry = current % 1000000000u;
    }
    while (!rest.empty() && rest.back() == 0) rest.pop_back();
    // Lower groups are written with all nine digits, zeros included; the top group stops when its
    // value runs out, so no leading zeros appear. 1000000007 gives 7 and eight zeros, then 1,
    // before the reversal.
    for (int i = 0; i < 9 && (carry != 0 || !rest.empty()); ++i, carry /= 10)
      digits.push_back(static_cast<char>('0' + carry % 10));
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

void natural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

unsigned natural::bit_length() const {
  if (limbs_.empty()) return 0;
  return static_cast<unsigned>(32 * (limbs_.size() - 1)) + static_cast<unsigned>(std::bit_width(limbs_.back()));
}

bool natural::bit(unsigned at) const { return at / 32 < limbs_.size() && ((limbs_[at / 32] >> (at % 32)) & 1u); }

// Doubles the number and adds low_bit. Zero with a clear low_bit stays empty, so no zero limb is
// created on top.
void natural::shift_left_one(bool low_bit) {
  std::uint32_t carry = low_bit ? 1u : 0u;
  for (std::uint32_t& limb : limbs_) {
    const std::uint32_t next = limb >> 31;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry != 0) limbs_.push_back(carry);
}

natural operator+(const natural& a, const natural& b) {
  natural sum;
  const std::size_t size = std::max(a.limbs_.size(), b.limbs_.size());
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The 64-bit second operand widens the sum, so it cannot wrap at 32 bits; the carry left for
    // the next limb is 0 or 1.
    carry += (i < a.limbs_.size() ? a.limbs_[i] : 0u) + std::uint64_t{i < b.limbs_.size() ? b.limbs_[i] : 0u};
    sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
    carry >>= 32;
  }
  if (carry != 0) sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
  return sum;
}

natural operator-(const natural& a, const natural& b) {
  if (a < b) throw std::domain_error("natural subtraction below zero");
  natural difference = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < difference.limbs_.size(); ++i) {
    std::int64_t current = std::int64_t{difference.limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
    // A negative limb borrows 2^32 from the next one. For 2^32 - 1 the low limb goes from -1 to
    // 4294967295 and the top limb becomes 0, which trim drops.
    borrow = current < 0 ? 1 : 0;
    if (current < 0) current += std::int64_t{1} << 32;
    difference.limbs_[i] = static_cast<std::uint32_t>(current);
  }
  difference.trim();
  return difference;
}

natural operator*(const natural& a, const natural& b) {
  if (a.is_zero() || b.is_zero()) return {};
  natural product;
  product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // This cannot overflow: (2^32 - 1)^2 plus two terms of 2^32 - 1 is exactly 2^64 - 1.
      carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j];
      product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    // Earlier rows end one limb lower, so this limb is still 0 and can be assigned.
    product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  product.trim();
  return product;
}

std::strong_ordering operator<=>(const natural& a, const natural& b) {
  // With no zero limbs on top, the longer number is the larger.
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
  for (std::size_t i = a.limbs_.size(); i-- > 0;)
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
  return std::strong_ordering::equal;
}

natural::division natural::divide(const natural& dividend, const natural& divisor) {
  if (divisor.is_zero()) throw std::domain_error("natural division by zero");
  // Binary long division: one bit of the quotient per bit of the dividend.
  division result;
  for (unsigned at = dividend.bit_length(); at-- > 0;) {
    result.remainder.shift_left_one(dividend.bit(at));
    result.quotient.shift_left_one(false);
    // The remainder was below the divisor before the shift, so one subtraction is enough. For 13 /
    // 3 the remainders are 1, 0, 0, 1 and the quotient bits 0100.
    if (result.remainder >= divisor) {
      result.remainder = result.remainder - divisor;
      // Shifting an empty quotient leaves it empty, so the first 1 bit has to create the limb.
      if (result.quotient.limbs_.empty())
        result.quotient.limbs_.push_back(1);
      else
        result.quotient.limbs_[0] |= 1u;
    }
  }
  return result;
}

}  // namespace tapdiv
