// Tests of Miller-Rabin, Pollard's rho and the factors of 2^k - 1.
#include "primes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "u128.hpp"

namespace tapdiv {
namespace {

// One number and the verdict is_prime must give for it.
struct primality_case {
  std::uint64_t n;
  bool prime;
};

class IsPrimeTest : public ::testing::TestWithParam<primality_case> {};

TEST_P(IsPrimeTest, DecidesKnownNumbers) { EXPECT_EQ(is_prime(GetParam().n), GetParam().prime) << GetParam().n; }

// Covers 0 and 1, small primes, and composites that mislead weaker tests: 561 = 3 * 11 * 17 passes
// Fermat's test for every base coprime to it. Values near 2^64 also need modular products wider
// than 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Known, IsPrimeTest,
    ::testing::Values(primality_case{0, false}, primality_case{1, false}, primality_case{2, true},
                      primality_case{37, true}, primality_case{41, true}, primality_case{561, false},
                      primality_case{1373653, false},              // strong pseudoprime to 2 and 3
                      primality_case{3215031751, false},           // strong pseudoprime to 2, 3, 5, 7
                      primality_case{3825123056546413051, false},  // strong pseudoprime to every base up to 23
                      primality_case{4294967291, true}, primality_case{2305843009213693951, true},  // 2^61 - 1
                      primality_case{18446743979220271189ULL, false},  // (2^32 - 5)(2^32 - 17)
                      primality_case{18446744073709551557ULL, true},   // largest prime below 2^64
                      primality_case{18446744073709551615ULL, false}));

// The expected primes stand in ascending order and once each, since the vectors are compared
// element by element.
struct factor_case {
  std::uint64_t n;
  std::vector<std::uint64_t> primes;
};

class PrimeFactorsTest : public ::testing::TestWithParam<factor_case> {};

TEST_P(PrimeFactorsTest, FindsKnownFactors) { EXPECT_EQ(prime_factors(GetParam().n), GetParam().primes); }

// Repeated factors collapse: 720 = 2^4 * 3^2 * 5 gives 2, 3, 5 and 2^63 gives a single 2. For 0
// and 1 the list is empty. The product of two primes just below 2^32 is a hard case, having no
// small factor to start from.
INSTANTIATE_TEST_SUITE_P(
    Known, PrimeFactorsTest,
    ::testing::Values(factor_case{0, {}}, factor_case{1, {}}, factor_case{2, {2}},
                      factor_case{std::uint64_t{1} << 63, {2}}, factor_case{720, {2, 3, 5}},
                      factor_case{18446744073709551615ULL, {3, 5, 17, 257, 641, 65537, 6700417}},
                      factor_case{4611686018427387903ULL, {3, 715827883, 2147483647}},  // 2^62 - 1
                      factor_case{576460752303423487ULL, {179951, 3203431780337}},    // 2^59 - 1
                      factor_case{18446743979220271189ULL, {4294967279, 4294967291}},
                      factor_case{3825123056546413051, {149491, 747451, 34233211}},
                      factor_case{18446744073709551557ULL, {18446744073709551557ULL}}));

// An exponent k and the distinct primes of 2^k - 1, ascending.
struct mersenne_case {
  unsigned k;
  std::vector<std::uint64_t> primes;
};

class MersenneTest : public ::testing::TestWithParam<mersenne_case> {};

TEST_P(MersenneTest, FindsKnownFactors) { EXPECT_EQ(mersenne_prime_factors(GetParam().k), GetParam().primes); }

// At k = 1 the number is 1, which has no primes. At k = 65 it no longer fits 64 bits, though each
// of its primes does; 31 and 8191 come from the divisors 5 and 13 of 65.
INSTANTIATE_TEST_SUITE_P(Known, MersenneTest,
                         ::testing::Values(mersenne_case{1, {}}, mersenne_case{2, {3}}, mersenne_case{11, {23, 89}},
                                           mersenne_case{32, {3, 5, 17, 257, 65537}},
                                           mersenne_case{61, {2305843009213693951}},
                                           mersenne_case{64, {3, 5, 17, 257, 641, 65537, 6700417}},
                                           mersenne_case{65, {31, 8191, 145295143558111}}));

TEST(MersenneTest, PrimesOfEveryExponentRebuild2ToTheKMinus1) {
  for (unsigned k = 1; k <= max_mersenne_exponent; ++k) {
    // 128 bits are needed because 2^65 - 1 overflows a 64-bit word.
    u128 rest = (u128{1} << k) - 1;
    for (const std::uint64_t p : mersenne_prime_factors(k)) {
      EXPECT_TRUE(is_prime(p)) << k << " " << p;
      // A prime listed twice fails here, because the loop below has already divided out all its
      // powers. For k = 6, 63 falls to 7 by way of 3 twice, then to 1 by 7.
      EXPECT_EQ(rest % p, 0u) << k << " " << p;
      while (rest % p == 0) rest /= p;
    }
    // A remainder above 1 means a prime is absent from the list.
    EXPECT_EQ(rest, 1u) << k;
  }
}

TEST(MersenneTest, RefusesExponentsOutsideOneTo65) {
  // The accepted range is 1 to 65, so both neighbours must throw; 66 has to move if the upper
  // limit does.
  EXPECT_THROW(mersenne_prime_factors(0), std::invalid_argument);
  EXPECT_THROW(mersenne_prime_factors(66), std::invalid_argument);
}

}  // namespace
}  // namespace tapdiv
