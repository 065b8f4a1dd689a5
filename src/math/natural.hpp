// Unsigned integers of any size, for the exact decimal arithmetic of clock
// frequencies: products of a 64-bit ratio with decimal numerators and
// denominators outgrow every built-in type.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tapdiv {

class natural {
 public:
  natural() = default;
  natural(std::uint64_t value);  // NOLINT: a natural is any unsigned number

  static natural power_of_ten(unsigned exponent);

  bool is_zero() const { return limbs_.empty(); }
  // The value when it fits in 64 bits.
  std::optional<std::uint64_t> to_u64() const;
  std::string to_decimal() const;

  friend natural operator+(const natural& a, const natural& b);
  // Needs a >= b.
  friend natural operator-(const natural& a, const natural& b);
  friend natural operator*(const natural& a, const natural& b);
  friend std::strong_ordering operator<=>(const natural& a, const natural& b);
  friend bool operator==(const natural& a, const natural& b) = default;

  struct division;
  // Needs a non-zero divisor.
  static division divide(const natural& dividend, const natural& divisor);

 private:
  void trim();
  unsigned bit_length() const;
  bool bit(unsigned at) const;
  void shift_left_one(bool low_bit);

  std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

struct natural::division {
  natural quotient;
  natural remainder;
};

}  // namespace tapdiv
