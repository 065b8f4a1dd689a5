// Tests of the cycle predictor and the jump-ahead: against the walk up to 24
// stages, and by certificate and by stepping beyond, where no walk ends.
#include "cycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "candidates.hpp"
#include "engine.hpp"
#include "primes.hpp"

namespace tapdiv {
namespace {

template <class Check>
void for_each_candidate(unsigned n, Check&& check) {
  search_candidates<std::uint64_t>(n, [&](std::uint64_t xors, std::uint64_t inverts) {
    check(feedback{n, xors, inverts});
    return false;
  });
}

class WalkedWidthTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(WalkedWidthTest, PredictionMatchesTheWalkOfEveryCandidate) {
  const unsigned n = GetParam();
  record.mask = static_cast<std::uint32_t>(feedback_mask(n));
  record.largest_ratio = 0;
  std::mt19937_64 random(n);
  for_each_candidate(n, [&](const feedback& f) {
    run_sequence(static_cast<std::uint32_t>(f.xors), static_cast<std::uint32_t>(f.inverts));
    const std::uint64_t walked = record.cycle_length;
    ASSERT_EQ(predicted_cycle_length(f), walked) << std::hex << f.xors << " " << f.inverts;
    EXPECT_TRUE(cycle_reaches(f, walked));
    EXPECT_FALSE(cycle_reaches(f, walked + 1));
    for (int hop = 0; hop < 8; ++hop) {
      const std::uint64_t clocks = random() % (walked + 1);
      EXPECT_EQ(jump_ahead(f, clocks), record.state_table[clocks + 1]) << clocks;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(EveryWidthUpTo24, WalkedWidthTest, ::testing::Range(2u, 25u));

class WideWidthTest : public ::testing::TestWithParam<unsigned> {};

// T is the order of x modulo the minimal polynomial exactly when x^T = 1 and
// no x^(T/p) is, for the primes p of T found afresh; and it is the length of
// the walk exactly when the state T clocks after zero is zero and the state
// T/p clocks after zero is not.
TEST_P(WideWidthTest, EveryPredictedOrderIsCertified) {
  for_each_candidate(GetParam(), [](const feedback& f) {
    const std::uint64_t order = predicted_cycle_length(f);
    const gf2::modulus mod(orbit_from_zero(f).minimal);
    ASSERT_EQ(mod.power_of_x(order), gf2::one) << std::hex << f.xors << " " << f.inverts;
    EXPECT_EQ(jump_ahead(f, order), 0u);
    for (const std::uint64_t p : prime_factors(order)) {
      EXPECT_NE(mod.power_of_x(order / p), gf2::one) << std::hex << f.xors << " " << f.inverts << " " << p;
      EXPECT_NE(jump_ahead(f, order / p), 0u) << std::hex << f.xors << " " << f.inverts << " " << p;
    }
    EXPECT_TRUE(cycle_reaches(f, order));
    if (order != ~std::uint64_t{0}) {
      EXPECT_FALSE(cycle_reaches(f, order + 1));
    }
  });
}

// The search gives up on a candidate as soon as the degrees of its factors
// rule the length out; near the top of the range that happens early.
TEST_P(WideWidthTest, ReachesAgreesWithTheExactLengthNearTheTop) {
  const unsigned n = GetParam();
  const std::uint64_t top = feedback_mask(n);
  for_each_candidate(n, [top](const feedback& f) {
    const std::uint64_t order = predicted_cycle_length(f);
    for (const std::uint64_t largest : {top, top - 1, top / 2 + 2, top / 4 * 3, top / 3})
      EXPECT_EQ(cycle_reaches(f, largest), order >= largest) << std::hex << f.xors << " " << f.inverts << " " << largest;
  });
}

TEST_P(WideWidthTest, JumpAheadAgreesWithSteppingOnShortHops) {
  std::mt19937_64 random(GetParam());
  for_each_candidate(GetParam(), [&random](const feedback& f) {
    std::uint64_t from_zero = 0;
    for (std::uint64_t clocks = 0; clocks < 100; ++clocks, from_zero = next_state(f, from_zero))
      ASSERT_EQ(jump_ahead(f, clocks), from_zero) << std::hex << f.xors << " " << f.inverts << " " << clocks;
    const std::uint64_t start = random() >> 1;
    const std::uint64_t hop = 1 + random() % 200;
    std::uint64_t state = jump_ahead(f, start);
    for (std::uint64_t i = 0; i < hop; ++i) state = next_state(f, state);
    EXPECT_EQ(state, jump_ahead(f, start + hop)) << std::hex << f.xors << " " << f.inverts;
  });
}

TEST_P(WideWidthTest, WalkFromZeroClosesAfterTheCycleLength) {
  std::mt19937_64 random(GetParam() + 1000);
  for_each_candidate(GetParam(), [&random](const feedback& f) {
    const std::uint64_t cycle = predicted_cycle_length(f);
    EXPECT_EQ(jump_ahead(f, cycle), 0u);
    EXPECT_NE(jump_ahead(f, cycle - 1), 0u);
    // Short of the cycle, and short enough that one more cycle stays in 64 bits.
    const std::uint64_t clocks = random() % std::min(cycle, ~std::uint64_t{0} - cycle + 1);
    EXPECT_EQ(jump_ahead(f, clocks + cycle), jump_ahead(f, clocks));
  });
}

INSTANTIATE_TEST_SUITE_P(BeyondTheWalk, WideWidthTest, ::testing::Values(25u, 32u, 48u, 64u));

TEST(OrbitTest, StartsWithTheWalkAndItsMinimalPolynomialAnnihilatesIt) {
  const feedback f{4, 0x9, 0x1};
  const start_orbit orbit = orbit_from_zero(f);
  ASSERT_EQ(gf2::degree(orbit.minimal), 5);
  const std::uint64_t walk[] = {0, 1, 2, 5, 10, 4, 9, 3, 6, 13, 11};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(orbit.states[k], walk[k]);
  // m(M) v_j = 0 for every j: the coefficients combine any five consecutive
  // vectors (state, 1) to zero.
  for (std::size_t j = 0; j + 5 < std::size(walk); ++j) {
    std::uint64_t state = 0, constant = 0;
    for (int i = 0; i <= 5; ++i)
      if ((orbit.minimal >> i) & 1) {
        state ^= walk[j + static_cast<std::size_t>(i)];
        constant ^= 1;
      }
    EXPECT_EQ(state, 0u) << j;
    EXPECT_EQ(constant, 0u) << j;
  }
}

TEST(OrbitTest, EvenInvertParityStaysAtZero) {
  const feedback f{6, 0x23, 0x3};
  EXPECT_EQ(orbit_from_zero(f).minimal, gf2::poly{3});
  EXPECT_EQ(predicted_cycle_length(f), 1u);
  EXPECT_EQ(jump_ahead(f, 12345), 0u);
}

TEST(OrbitTest, RefusesWidthsOutsideOneTo64) {
  EXPECT_THROW(orbit_from_zero(feedback{0, 0, 1}), std::invalid_argument);
  EXPECT_THROW(orbit_from_zero(feedback{65, 1, 1}), std::invalid_argument);
}

struct order_case {
  gf2::poly p;
  u128 order;
};

class OrderTest : public ::testing::TestWithParam<order_case> {};

TEST_P(OrderTest, KnownOrders) { EXPECT_EQ(order_of_x(GetParam().p), GetParam().order); }

INSTANTIATE_TEST_SUITE_P(
    Known, OrderTest,
    ::testing::Values(order_case{0x3, 1},                   // x + 1
                      order_case{0x13, 15},                 // x^4 + x + 1, primitive
                      order_case{0x1f, 5},                  // x^4 + x^3 + x^2 + x + 1
                      order_case{0xf, 4},                   // (x + 1)^3
                      order_case{0x11, 4},                  // (x + 1)^4
                      order_case{0x33, 8},                  // (x + 1)^5
                      order_case{0x15, 6},                  // (x^2 + x + 1)^2
                      order_case{0x8001, 15},               // x^15 + 1
                      order_case{0x31, 21},                 // (x^2 + x + 1)(x^3 + x + 1)
                      order_case{(u128{1} << 64) | 0x1b, ~std::uint64_t{0}}));  // x^64 + x^4 + x^3 + x + 1

TEST(OrderTest, RefusesMultiplesOfX) { EXPECT_THROW(order_of_x(0x6), std::invalid_argument); }

}  // namespace
}  // namespace tapdiv
