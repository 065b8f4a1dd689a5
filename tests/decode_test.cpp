#include "decode.hpp"

#include <gtest/gtest.h>

#include "design_for.hpp"

#include <random>
#include <vector>

#include "cycle.hpp"
#include "gf2poly.hpp"

namespace tapdiv::decode {
namespace {

using testing::design_for;

feedback feedback_of(const wide::design& d) { return wide::step_of(d.config); }

std::uint64_t largest(const wide::design& d) { return *std::max_element(d.ratios.begin(), d.ratios.end()); }

// What the divider shows k clocks after zero on its free cycle: the count
// since zero (up) or until zero (down) when it holds that state, else off.
std::optional<std::uint64_t> expected_at(const wide::design& d, std::uint64_t k) {
  const std::uint64_t count = d.mode == counting_mode::up ? k : (d.config.cycle_length - k) % d.config.cycle_length;
  return count < largest(d) ? std::optional(count) : std::nullopt;
}

// A state on a short cycle, so never on the long one from zero: the walk
// vector combined by the largest irreducible factor f of the minimal
// polynomial is annihilated by the cofactor, whose order is small. Checked
// here by stepping it back to itself.
std::uint64_t state_on_a_short_cycle(const wide::design& d, std::uint64_t& cycle) {
  const feedback f = feedback_of(d);
  const start_orbit orbit = orbit_from_zero(f);
  gf2::poly top = 1;
  for (const gf2::factor& factor : gf2::factorize(orbit.minimal))
    if (gf2::degree(factor.irreducible) > gf2::degree(top)) top = factor.irreducible;
  std::uint64_t state = 0;
  for (int i = 0; i <= gf2::degree(top); ++i)
    if ((top >> i) & 1) state ^= jump_ahead(f, static_cast<std::uint64_t>(i));
  std::uint64_t s = next_state(f, state);
  for (cycle = 1; s != state && cycle < 100000; ++cycle) s = next_state(f, s);
  return state;
}

// Every value of a small register against a walk of its whole cycle.
TEST(Decode, EveryValueOfSmallRegistersAgreesWithTheWalk) {
  const std::vector<wide::design> designs = {
      design_for(counting_mode::up, {200, 7, 100}),   design_for(counting_mode::down, {200, 7, 100}),
      design_for(counting_mode::up, {255}),           design_for(counting_mode::down, {255, 3}),
      design_for(counting_mode::up, {3}),             design_for(counting_mode::down, {10, 5}),
      // Prime powers in the cycle length, so Pohlig-Hellman takes more than
      // one digit: 63 = 3^2 * 7 at 6 stages, 4092 = 2^2 * 3 * 11 * 31 at 12.
      design_for(counting_mode::up, {40}),            design_for(counting_mode::down, {40, 7}),
      design_for(counting_mode::up, {4000, 3}),       design_for(counting_mode::down, {4000}),
  };
  for (const wide::design& d : designs) {
    const decoder decode(d);
    const unsigned n = d.config.flip_flops;
    std::vector<std::optional<std::uint64_t>> expected(std::size_t{1} << n);
    std::uint64_t state = 0;
    for (std::uint64_t k = 0; k < d.config.cycle_length; ++k, state = next_state(feedback_of(d), state))
      expected[state] = expected_at(d, k);
    for (std::uint64_t value = 0; value < expected.size(); ++value)
      EXPECT_EQ(decode.clocks(value), expected[value]) << n << " stages, value " << value;
    EXPECT_EQ(decode.clocks(std::uint64_t{1} << n), std::nullopt);  // wider than the register
  }
}

// Longer registers: the walk from zero, the walk around the largest ratio
// (where held values end), a short cycle off the walk and random values.
void check_long(const wide::design& d, unsigned from_zero, unsigned near_end, unsigned random_values) {
  const decoder decode(d);
  const feedback f = feedback_of(d);
  const std::uint64_t top = largest(d);
  const std::uint64_t cycle = d.config.cycle_length;
  std::uint64_t state = 0;
  for (std::uint64_t k = 0; k < from_zero; ++k, state = next_state(f, state))
    EXPECT_EQ(decode.clocks(state), expected_at(d, k)) << "k " << k;
  // Up, the last held value is largest - 1 clocks after zero; down, the
  // first is largest - 1 clocks before it.
  const std::uint64_t edge = d.mode == counting_mode::up ? top - 1 : cycle - top + 1;
  std::uint64_t k = edge - near_end;
  state = jump_ahead(f, k);
  for (; k <= edge + near_end; ++k, state = next_state(f, state))
    EXPECT_EQ(decode.clocks(state), expected_at(d, k)) << "k " << k;
  std::mt19937_64 random(d.config.flip_flops);
  for (unsigned i = 0; i < random_values; ++i) {
    const std::uint64_t at = random() % top;
    const std::uint64_t position = d.mode == counting_mode::up ? at : (cycle - at) % cycle;
    EXPECT_EQ(decode.clocks(jump_ahead(f, position)), std::optional(at)) << "k " << position;
  }
  std::uint64_t short_cycle = 0;
  const std::uint64_t off = state_on_a_short_cycle(d, short_cycle);
  ASSERT_LT(short_cycle, 100000u) << "the constructed state must lie on a short cycle";
  EXPECT_EQ(decode.clocks(off), std::nullopt);
  if (d.config.flip_flops < 64) {
    EXPECT_EQ(decode.clocks(d.config.mask + 1), std::nullopt);
  }
}

TEST(Decode, TwentyFourStagesOnAndOffTheSequence) {
  check_long(design_for(counting_mode::up, {10000000, 3}), 3000, 3, 200);
  check_long(design_for(counting_mode::down, {16000000, 1000}), 3000, 3, 200);
}

TEST(Decode, FortyOneStagesOnAndOffTheSequence) {
  check_long(design_for(counting_mode::up, {(std::uint64_t{1} << 40) + 1, 5}), 1000, 3, 30);
  check_long(design_for(counting_mode::down, {(std::uint64_t{1} << 40) + 12345}), 1000, 3, 30);
}

// The cycles of these registers have primes of 4.4e12 (49 stages) and
// 3.2e12 (64), searched by Frobenius classes.
TEST(Decode, FortyNineStagesOnAndOffTheSequence) {
  check_long(design_for(counting_mode::up, {(std::uint64_t{1} << 48) + 1, 3}), 300, 2, 40);
  check_long(design_for(counting_mode::down, {(std::uint64_t{1} << 48) + 77}), 300, 2, 40);
}

TEST(Decode, SixtyFourStagesOnAndOffTheSequence) {
  check_long(design_for(counting_mode::up, {0x8000000000000001u, 3}), 300, 2, 100);
  check_long(design_for(counting_mode::down, {0xfedcba9876543210u}), 300, 2, 100);
}

}  // namespace
}  // namespace tapdiv::decode
