/*
 * Checks exact parsing of clock frequencies and periods, and the choice of the whole ratio that
 * brings a clock nearest to a target. Literals in the ratio tests go through parsed, then
 * nearest_ratio, whose fit feeds the text and ppm-limit checks. Results are compared as exact
 * fractions or as rendered text, so no floating-point tolerance is involved. Refusals are
 * recognised by an empty value plus a fragment of the problem text.
 */
#include "frequency.hpp"

#include <gtest/gtest.h>

namespace tapdiv::freq {
namespace {

// Throws on a literal that does not parse, so a mistyped table entry fails the test with its own
// text and problem instead of dereferencing an empty value.
quantity parsed(std::string_view text) {
  const checked<quantity> q = parse_quantity(text);
  if (!q.value) throw std::invalid_argument(std::string(text) + ": " + q.problem);
  return *q.value;
}

TEST(FrequencyParse, ReadsEveryUnitExactlyInAnyCase) {
  struct entry {
    const char* text;
    dimension kind;
    const char* numerator;  // value in Hz or s = numerator / denominator
    const char* denominator;
    const char* shown;
  };
  // Case cannot separate mega from milli: "12.288mhz" is 12288000 Hz, while "2.5MS" is 25/10000 s.
  // The last column pins the normalised spelling of the unit.
  const entry table[] = {
      {"100MHz", dimension::frequency, "100000000", "1", "100MHz"},
      {"12.288mhz", dimension::frequency, "12288000", "1", "12.288MHz"},
      {"32.768kHz", dimension::frequency, "32768", "1", "32.768kHz"},
      {"2GHZ", dimension::frequency, "2000000000", "1", "2GHz"},
      {"9600hz", dimension::frequency, "9600", "1", "9600Hz"},
      {"1us", dimension::period, "1", "1000000", "1us"},
      {"3.3ns", dimension::period, "33", "10000000000", "3.3ns"},
      {"2.5MS", dimension::period, "25", "10000", "2.5ms"},
      {"1s", dimension::period, "1", "1", "1s"},
  };
  for (const entry& e : table) {
    const quantity q = parsed(e.text);
    EXPECT_EQ(q.kind, e.kind) << e.text;
    // Compare cross products, so that any equal fraction passes.
    EXPECT_EQ(q.value.numerator * natural(std::stoull(e.denominator)),
              q.value.denominator * natural(std::stoull(e.numerator)))
        << e.text;
    EXPECT_EQ(q.text, e.shown);
  }
}

TEST(FrequencyParse, TellsWhatIsWrong) {
  // Each second string need only occur somewhere in the problem, so the surrounding wording may
  // change. The last number has 41 digits, one past the limit.
  const std::pair<const char*, const char*> table[] = {
      {"5Hzz", "unknown unit 'Hzz'"},
      {"12abc", "unknown unit 'abc'"},
      {"10mHz2", "not a number followed by a unit"},
      {"1.MHz", "not a number followed by a unit"},
      {".5MHz", "not a number followed by a unit"},
      {"MHz", "not a number followed by a unit"},
      {"0MHz", "must not be zero"},
      {"0.000ns", "must not be zero"},
      {"12345678901234567890123456789012345678901Hz", "more than 40 digits"},
  };
  for (const auto& [text, problem] : table) {
    const checked<quantity> q = parse_quantity(text);
    EXPECT_FALSE(q.value.has_value()) << text;
    EXPECT_NE(q.problem.find(problem), std::string::npos) << text << ": " << q.problem;
  }
  EXPECT_NE(parse_clock("10ns").problem.find("must be a frequency"), std::string::npos);
  EXPECT_TRUE(parse_clock("10MHz").value.has_value());
}

// Judges shape, not validity: "12abc" counts as carrying a unit although parse_quantity rejects
// it. A 0x prefix, a space or a sign rules a unit out.
TEST(FrequencyParse, OnlyNumbersWithLettersCarryAUnit) {
  EXPECT_TRUE(has_unit("10MHz"));
  EXPECT_TRUE(has_unit("12abc"));
  EXPECT_TRUE(has_unit("1.5us"));
  EXPECT_FALSE(has_unit("10"));
  EXPECT_FALSE(has_unit("0x10"));
  EXPECT_FALSE(has_unit("0xffHz"));
  EXPECT_FALSE(has_unit("10 MHz"));
  EXPECT_FALSE(has_unit("-10MHz"));
}

// The signed error is relative to the target in its own dimension: reaching 3ms for 2.5ms is
// 0.5/2.5, or +200000 ppm, though the output is then slower.
struct fit_case {
  const char* clock;
  const char* target;
  std::uint64_t ratio;
  const char* reached;
  const char* ppm;
};

TEST(NearestRatio, NearestInTheTargetsOwnTermsTiesToTheLarger) {
  const fit_case table[] = {
      {"100MHz", "9600Hz", 10417, "9599.69280983Hz", "-31.999"},
      {"12.288MHz", "48kHz", 256, "48kHz", "0.000"},  // exact in decimal, not 255.99999
      {"100MHz", "1Hz", 100000000, "1Hz", "0.000"},
      // 245 / 100 = 2.45: nearest integer 2, but 245/3 Hz is nearer 100 Hz than 245/2.
      {"245Hz", "100Hz", 3, "81.666666667Hz", "-183333.333"},
      // 240 / 2 and 240 / 3 are both 20 Hz from 100 Hz: the larger ratio.
      {"240Hz", "100Hz", 3, "80Hz", "-200000.000"},
      // Periods are nearest linearly: 2.5 clocks ties to 3.
      {"1kHz", "2.5ms", 3, "3ms", "200000.000"},
      {"1kHz", "2.49ms", 2, "2ms", "-196787.149"},
      {"1GHz", "3.3ns", 3, "3ns", "-90909.091"},
      {"100MHz", "1us", 100, "1us", "0.000"},
      // 1.67: 50 MHz is nearer 60 MHz than 100 MHz is.
      {"100MHz", "60MHz", 2, "50MHz", "-166666.667"},
      {"18446744073709551615Hz", "1Hz", UINT64_MAX, "1Hz", "0.000"},
  };
  for (const fit_case& c : table) {
    const checked<fit> result = nearest_ratio(parsed(c.clock), parsed(c.target));
    // Must be ASSERT, since the following lines dereference the value.
    ASSERT_TRUE(result.value.has_value()) << c.clock << " " << c.target << ": " << result.problem;
    EXPECT_EQ(result.value->ratio, c.ratio) << c.clock << " " << c.target;
    EXPECT_EQ(reached_text(*result.value, parsed(c.target)), c.reached) << c.clock << " " << c.target;
    EXPECT_EQ(ppm_text(*result.value), c.ppm) << c.clock << " " << c.target;
  }
}

// Ratios 2 to UINT64_MAX are accepted. 100MHz to 80MHz is 1.25, below the 4/3 switch point, so the
// nearest ratio is 1 and is refused; 10GHz over 10000000000s needs 10^20, beyond 64 bits.
TEST(NearestRatio, RefusesRatiosOutsideTwoTo64) {
  const std::tuple<const char*, const char*, const char*> table[] = {
      {"100MHz", "3.3ns", "needs ratio 1, under 2"},
      {"100MHz", "80MHz", "needs ratio 1, under 2"},
      {"100MHz", "1GHz", "needs ratio 1, under 2"},
      {"10GHz", "10000000000s", "needs ratio 100000000000000000000, above the largest"},
  };
  for (const auto& [clock, target, problem] : table) {
    const checked<fit> result = nearest_ratio(parsed(clock), parsed(target));
    EXPECT_FALSE(result.value.has_value()) << clock << " " << target;
    EXPECT_NE(result.problem.find(problem), std::string::npos) << result.problem;
  }
}

TEST(NearestRatio, PpmLimitIsExactAtTheBoundary) {
  // 2000002 Hz / 2 reaches 1000001 Hz for a 1 MHz target: exactly +1 ppm.
  const checked<fit> result = nearest_ratio(parsed("2000002Hz"), parsed("1MHz"));
  ASSERT_TRUE(result.value.has_value());
  EXPECT_EQ(ppm_text(*result.value), "1.000");
  EXPECT_TRUE(within_ppm(*result.value, *parse_limit("1")));
  // These limits differ from 1 by 10^-21, which a double would round away, so they pass only if
  // the limit is kept exactly. The limit itself is inclusive.
  EXPECT_TRUE(within_ppm(*result.value, *parse_limit("1.000000000000000000001")));
  EXPECT_FALSE(within_ppm(*result.value, *parse_limit("0.999999999999999999999")));
  EXPECT_FALSE(within_ppm(*result.value, *parse_limit("0")));
  EXPECT_FALSE(parse_limit("-1").has_value());
  EXPECT_FALSE(parse_limit("1e3").has_value());
  EXPECT_FALSE(parse_limit("").has_value());
}

}  // namespace
}  // namespace tapdiv::freq
