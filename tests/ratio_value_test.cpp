// Ratios as exact values: every way of writing one, every refusal, and the
// phase's schedule of long and short periods against ceil(j * q) worked
// out on naturals, for small ratios and for the largest parts.
#include "ratio_value.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tapdiv::ratio {
namespace {

// The braces of expected give the whole part, the remainder and the denominator in lowest terms,
// so 54.25 is {54, 1, 4}. A whole part under 2 marks a text that must be refused.
struct read_case {
  const char* text;
  value expected;
};

TEST(RatioRead, ReducesFractionsAndDecimals) {
  // The nineteen-digit decimal is the longest that fits: its denominator, 10^19, is still below
  // 2^64, while 10^20 is not.
  const read_case table[] = {
      {"54.25", {54, 1, 4}},
      {"2083.3333", {2083, 3333, 10000}},
      {"6250/3", {2083, 1, 3}},
      {"0x10/0x6", {2, 2, 3}},
      {"0X1f/2", {15, 1, 2}},
      {"6/3", {2, 0, 1}},
      {"2.00", {2, 0, 1}},
      {"7/2", {3, 1, 2}},
      {"2.5000000000000000001", {2, 5000000000000000001, 10000000000000000000u}},
      {"18446744073709551615/18446744073709551614", {1, 0, 1}},  // value under 2: refused below
      {"18446744073709551615/7", {2635249153387078802, 1, 7}},
      {"18446744073709551614.5", {UINT64_MAX - 1, 1, 2}},
      {"18446744073709551615.0", {UINT64_MAX, 0, 1}},
  };
  for (const read_case& c : table) {
    const freq::checked<value> read = parse_fractional(c.text);
    // For a refused row only the missing value is checked; the expected numbers merely mark it and
    // are not compared.
    if (c.expected.whole < 2) {
      EXPECT_FALSE(read.value) << c.text;
      continue;
    }
    ASSERT_TRUE(read.value) << c.text << ": " << read.problem;
    EXPECT_EQ(*read.value, c.expected) << c.text;
  }
}

TEST(RatioRead, NamesWhatIsWrong) {
  // A whole part of 2^64 - 1 is refused with a fraction but read with .0, because a long period
  // would then last 2^64 clocks, one more than 64 bits hold.
  const std::pair<const char*, const char*> table[] = {
      {"3/0", "its denominator is 0"},
      {"3/2", "its value, 3/2, is under 2"},
      {"1.5", "its value, 3/2, is under 2"},
      {"0/5", "its value, 0, is under 2"},
      {"2.5.1", "not a decimal with digits either side of one point"},
      {".5", "not a decimal with digits either side of one point"},
      {"5.", "not a decimal with digits either side of one point"},
      {"-7/2", "not a fraction P/Q"},
      {"7/", "not a fraction P/Q"},
      {"/3", "not a fraction P/Q"},
      {"10/3/2", "not a fraction P/Q"},
      {"7/2.5", "not a fraction P/Q"},
      {"7/0x", "not a fraction P/Q"},
      {"18446744073709551616/3", "its part '18446744073709551616' passes 2^64 - 1"},
      {"3/0x10000000000000000", "its part '0x10000000000000000' passes 2^64 - 1"},
      {"2.12345678901234567890", "more than 19 digits after the point"},
      {"18446744073709551615.5", "its whole part passes 2^64 - 2"},
      {"18446744073709551616.0", "its whole part passes 2^64 - 1"},
  };
  for (const auto& [text, problem] : table) {
    // Even a malformed text must look fractional, so that its refusal comes with the reason for a
    // ratio.
    EXPECT_TRUE(looks_fractional(text)) << text;
    const freq::checked<value> read = parse_fractional(text);
    EXPECT_FALSE(read.value) << text;
    EXPECT_NE(read.problem.find(problem), std::string::npos) << text << ": " << read.problem;
  }
}

TEST(RatioRead, TellsFractionsFromOtherText) {
  for (const char* text : {"12", "0x1f", "9600Hz", "1.5kHz", "+5", "abc", ""}) EXPECT_FALSE(looks_fractional(text)) << text;
}

TEST(RatioRead, ExactFractionsReduceOrSayWhyNot) {
  const auto exact = [](std::uint64_t n, std::uint64_t d) { return from_fraction({natural(n), natural(d)}); };
  // 48000 goes 2083 times into 100000000 and leaves 16000, a third of 48000.
  EXPECT_EQ(*exact(100000000, 48000).value, (value{2083, 1, 3}));
  EXPECT_EQ(*exact(100000000, 1000000).value, (value{100, 0, 1}));
  EXPECT_NE(exact(3, 2).problem.find("3/2, under 2"), std::string::npos);
  // Three times 2^64 - 1 needs more than 64 bits. Five times it plus 1 shares no factor with it,
  // so that fraction cannot be reduced and its denominator stays too large.
  const natural big = natural(UINT64_MAX) * natural(3);
  EXPECT_NE(from_fraction({big + natural(1), big}).problem.find("under 2"), std::string::npos);
  EXPECT_NE(from_fraction({big * natural(5) + natural(1), big}).problem.find("denominator passes 2^64 - 1"),
            std::string::npos);
  EXPECT_NE(from_fraction({big * natural(UINT64_MAX), natural(1)}).problem.find("above the largest"),
            std::string::npos);
}

TEST(RatioText, WritesTheReducedFraction) {
  EXPECT_EQ(fraction_text({2083, 1, 3}), "6250/3");
  EXPECT_EQ(fraction_text({54, 0, 1}), "54");
  // The numerator is 2 * (2^64 - 2) + 1 = 2^65 - 3, so the text cannot be worked out in 64 bits.
  EXPECT_EQ(fraction_text({UINT64_MAX - 1, 1, 2}), "36893488147419103229/2");
}

// ceil(j * q) = ceil(j * (I * Q + R) / Q), on naturals.
natural tick_clock(const value& q, std::uint64_t j) {
  const natural numerator = natural(j) * (natural(q.whole) * natural(q.denominator) + natural(q.remainder));
  // Adding Q - 1 before the rounded-down division gives the ceiling: for 54 1/4 and j = 2, (434 +
  // 3) / 4 gives 109, the ceiling of 108.5.
  return natural::divide(numerator + natural(q.denominator - 1), natural(q.denominator)).quotient;
}

// Steps the phase over periods first .. first + count - 1 (from the phase
// after first - 1 periods) and checks each period's end against the rule.
void check_periods(const value& q, std::uint64_t first, std::uint64_t count) {
  // first must be at least 1, or first - 1 would wrap. A failed ASSERT here leaves only this
  // helper, and the calling test goes on.
  std::uint64_t phase = first == 1 ? start_phase(q) : phase_after(q, first - 1);
  natural end = tick_clock(q, first - 1);
  for (std::uint64_t j = first; j < first + count; ++j) {
    const period p = next_period(q, phase);
    // Comparing running ends, not just lengths, catches a long period that comes in the wrong
    // place even when their number is right.
    end = end + natural(p.long_one ? q.long_period() : q.short_period());
    ASSERT_EQ(end, tick_clock(q, j)) << fraction_text(q) << ", period " << j;
    ASSERT_LT(p.phase, q.denominator);
    ASSERT_EQ(p.phase, phase_after(q, j)) << fraction_text(q) << ", period " << j;
    phase = p.phase;
  }
}

TEST(RatioSchedule, SmallRatiosEndEveryPeriodAtTheCeiling) {
  for (std::uint64_t denominator = 1; denominator <= 24; ++denominator)
    for (std::uint64_t numerator = 2 * denominator; numerator < 7 * denominator; ++numerator) {
      const freq::checked<value> q = from_fraction({natural(numerator), natural(denominator)});
      ASSERT_TRUE(q.value);
      // The schedule repeats after at most denominator periods, so this covers three whole rounds
      // and a little of the next.
      check_periods(*q.value, 1, 3 * denominator + 5);
    }
}

TEST(RatioSchedule, LargestPartsStayExactAnywhereInARun) {
  const value table[] = {
      {UINT64_MAX - 1, 1, 2},
      {UINT64_MAX - 1, UINT64_MAX - 1, UINT64_MAX},
      {UINT64_MAX - 1, 1, UINT64_MAX},
      {std::uint64_t{1} << 63, 1, 3},
      {std::uint64_t{1} << 63, 1, 4294967291},
      {2, 0x9e3779b97f4a7c15, UINT64_MAX},
      {2083, 1, 3},
  };
  std::mt19937_64 random(19);
  for (const value& q : table) {
    check_periods(q, 1, 2000);
    // Setting the lowest bit keeps the random first period from being 0.
    for (int start = 0; start < 20; ++start) check_periods(q, random() | 1, 200);
  }
}

TEST(RatioSchedule, LongPeriodsComeRInEveryQ) {
  // Seven periods must last 7 * 54 + 3 = 381 clocks. The ceilings 55, 109, 164, 218, 273, 327 and
  // 381 make periods 1, 3 and 5 the long ones, and the phase is then back at its start.
  const value q{54, 3, 7};
  std::uint64_t phase = start_phase(q), longs = 0;
  for (int j = 0; j < 7; ++j) {
    const period p = next_period(q, phase);
    longs += p.long_one;
    phase = p.phase;
  }
  EXPECT_EQ(longs, 3u);
  EXPECT_EQ(phase, start_phase(q));
  EXPECT_TRUE(next_period(q, start_phase(q)).long_one) << "the first period of a run is the long one";
}

// The phase stays below the denominator, so the width is that of denominator - 1: 4 needs two bits
// for 3, 5 needs three for 4, and a whole ratio needs none.
TEST(RatioSchedule, PhaseBitsHoldTheLargestPhase) {
  EXPECT_EQ(phase_bits({5, 0, 1}), 0u);
  EXPECT_EQ(phase_bits({5, 1, 2}), 1u);
  EXPECT_EQ(phase_bits({5, 1, 4}), 2u);
  EXPECT_EQ(phase_bits({5, 1, 5}), 3u);
  EXPECT_EQ(phase_bits({5, 1, UINT64_MAX}), 64u);
}

}  // namespace
}  // namespace tapdiv::ratio
