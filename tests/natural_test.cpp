/*
 * Tests the unsigned big integer natural where 64-bit words run out: decimal text, products,
 * quotients, differences and the errors. Small operands are checked against built-in integer and
 * u128 arithmetic, larger ones against known decimal strings or by undoing an operation.
 */
#include "natural.hpp"

#include "u128.hpp"

#include <gtest/gtest.h>

namespace tapdiv {
namespace {

// The smallest value that no longer fits 64 bits; its sum has to carry out of the low word.
const natural two_to_64 = natural(UINT64_MAX) + natural(1);

TEST(Natural, DecimalTextCrossesLimbAndNineDigitBoundaries) {
  EXPECT_EQ(natural().to_decimal(), "0");
  EXPECT_EQ(natural(1000000000).to_decimal(), "1000000000");
  EXPECT_EQ(natural(UINT64_MAX).to_decimal(), "18446744073709551615");
  EXPECT_EQ(two_to_64.to_decimal(), "18446744073709551616");
  EXPECT_EQ((two_to_64 * two_to_64).to_decimal(), "340282366920938463463374607431768211456");
  EXPECT_EQ(natural::power_of_ten(30).to_decimal(), "1" + std::string(30, '0'));
}

TEST(Natural, ArithmeticAgreesWith128BitWords) {
  // The list straddles the 32-bit edge and ends at the 64-bit one, so products reach nearly 2^128.
  const std::uint64_t values[] = {0, 1, 9, 0xffffffffu, 0x100000000u, 123456789012345678u, UINT64_MAX};
  for (const std::uint64_t a : values) {
    for (const std::uint64_t b : values) {
      const u128 product = static_cast<u128>(a) * b;
      const natural p = natural(a) * natural(b);
      // Dividing by 2^64 splits the product into its high word, the quotient, and its low word,
      // the remainder.
      EXPECT_EQ(natural::divide(p, two_to_64).quotient.to_u64(), static_cast<std::uint64_t>(product >> 64));
      EXPECT_EQ(natural::divide(p, two_to_64).remainder.to_u64(), static_cast<std::uint64_t>(product));
      EXPECT_EQ(natural(a) < natural(b), a < b);
      // A negative difference throws, so only pairs with a >= b are subtracted.
      if (a >= b) {
        EXPECT_EQ((natural(a) - natural(b)).to_u64(), a - b);
      }
      if (b == 0) continue;
      const natural::division d = natural::divide(natural(a), natural(b));
      EXPECT_EQ(d.quotient.to_u64(), a / b) << a << " / " << b;
      EXPECT_EQ(d.remainder.to_u64(), a % b) << a << " % " << b;
    }
  }
}

TEST(Natural, CarriesAndBorrowsRunThroughEveryLimb) {
  // 2^128 - 1 has every bit set, so adding 1 carries through its whole length and taking 1 away
  // again borrows all the way back.
  const natural all_ones = two_to_64 * two_to_64 - natural(1);
  EXPECT_EQ((all_ones + natural(1)).to_decimal(), (two_to_64 * two_to_64).to_decimal());
  EXPECT_EQ((all_ones + natural(1) - natural(1)), all_ones);
  EXPECT_FALSE(two_to_64.to_u64().has_value());
  EXPECT_THROW(natural(1) - natural(2), std::domain_error);
  EXPECT_THROW(natural::divide(natural(1), natural()), std::domain_error);
}

}  // namespace
}  // namespace tapdiv
