#include "frobenius_log.hpp"

#include <gtest/gtest.h>

#include <random>

#include "gf2poly.hpp"

namespace tapdiv::decode {
namespace {

// The first irreducible polynomial of the degree (x^d plus lower terms,
// counted upwards) modulo which the order of t has the prime.
gf2::poly irreducible_with_prime(unsigned degree, std::uint64_t prime) {
  for (gf2::poly low = 1;; low += 2) {
    const gf2::poly p = (gf2::poly{1} << degree) | low;
    const std::vector<gf2::factor> factors = gf2::factorize(p);
    if (factors.size() != 1 || factors[0].multiplicity != 1) continue;
    if (gf2::modulus(p).power_of_x(((u128{1} << degree) - 1) / prime) != gf2::one) return p;
  }
}

struct field_case {
  unsigned degree;
  std::uint64_t prime;
  std::uint64_t classes;
};

// Fields whose order has the prime: 2^11 - 1 = 23 * 89, 2^12 - 1 = 3^2 * 5
// * 7 * 13, 2^13 - 1 and 2^17 - 1 prime. Few classes force many giant steps,
// rotations of every size and hits on the class of 1; each exponent of the
// small primes is tried.
TEST(FrobeniusLog, EveryExponentOfSmallFieldsComesBack) {
  const field_case cases[] = {{11, 89, 2}, {11, 23, 3}, {12, 13, 2}, {13, 8191, 5}, {13, 8191, 700}, {17, 131071, 40}};
  for (const field_case& c : cases) {
    const gf2::poly field = irreducible_with_prime(c.degree, c.prime);
    const frobenius_log log(field, c.prime, c.classes);
    const gf2::modulus mod(field);
    for (std::uint64_t k = 0; k < c.prime; k += c.prime > 10000 ? 37 : 1)
      ASSERT_EQ(log.exponent(mod.power_of_x(k)), k) << c.degree << " " << c.prime << " " << c.classes;
    // Exponents beyond the prime come back modulo it.
    EXPECT_EQ(log.exponent(mod.power_of_x(c.prime + 3)), 3u);
    EXPECT_EQ(log.exponent(0), std::nullopt);
    EXPECT_EQ(log.exponent(field), std::nullopt);
  }
}

// The large primes of wide fields: 2^59 - 1 = 179951 * 3203431780337,
// 2^49 - 1 = 127 * 4432676798593, 2^64 - 1 = 3 * 5 * 17 * 257 * 641 * 65537
// * 6700417. Random exponents of the whole field, and the same elements
// given unreduced.
TEST(FrobeniusLog, LargePrimesOfWideFields) {
  const field_case cases[] = {{59, 3203431780337, 1 << 16}, {49, 4432676798593, 1 << 16}, {64, 6700417, 1 << 12}};
  for (const field_case& c : cases) {
    const gf2::poly field = irreducible_with_prime(c.degree, c.prime);
    const frobenius_log log(field, c.prime, c.classes);
    const gf2::modulus mod(field);
    std::mt19937_64 random(c.degree);
    for (int i = 0; i < 2; ++i) {
      const std::uint64_t k = random();
      EXPECT_EQ(log.exponent(mod.power_of_x(k)), k % c.prime) << c.degree << " " << k;
      EXPECT_EQ(log.exponent(mod.power_of_x(k) ^ (field << 1)), k % c.prime) << c.degree << " " << k;
    }
  }
}

TEST(FrobeniusLog, RefusesWhatItCannotSearch) {
  const gf2::poly field = irreducible_with_prime(11, 89);
  EXPECT_THROW(frobenius_log(field, 7, 4), std::invalid_argument);        // 7 does not divide 2^11 - 1
  EXPECT_THROW(frobenius_log(field, 89, 1), std::invalid_argument);       // too few classes
  // x^4 + x^3 + x^2 + x + 1: t has order 5, so 3 divides 2^4 - 1 but not it.
  EXPECT_THROW(frobenius_log(0b11111, 3, 4), std::invalid_argument);
}

}  // namespace
}  // namespace tapdiv::decode
