// Tests of tapdiv's command line: the helpers in process, and the built
// binary as a user runs it, compared byte for byte with its exit status.
#include "driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine.hpp"
#include "subprocess.hpp"

namespace tapdiv {
namespace {

using testing::process_result;
using testing::run_process;
using testing::stdout_target;

// Expected when no ratio is given: no arguments at all, or a direction alone, even a bad one such
// as x.
const std::string usage_first =
    "usage: tapdiv [U|D] (list of space separated division ratios in decimal)\n"
    "       U is for up counting to a value from zero.\n"
    "       D is for down counting to zero from a value.\n";
// Expected when a ratio is given but the direction is bad. It is one space shorter than
// usage_first, and output is compared byte for byte, so the two constants can't be merged.
const std::string usage_second =
    "usage: tapdiv [U|D] (list of space separated division ratiosin decimal)\n"
    "       U is for up counting to a value from zero.\n"
    "       D is for down counting to zero from a value.\n";
const std::string ratio_too_small = "divide ratios must be at least 2\n";
const std::string ratio_two = "division ration must be greater than 2\n";
const std::string too_wide = "can't handle more than 24 flip flops.\n";
// The header for largest ratios between 9 and 15, which need four stages; the pattern lines are
// appended to it.
const std::string four_stages =
    "number of flip flops required will be  4\n"
    "xors = 00000009  inverts = 00000001 mask = 0000000f\n";

// The four-stage winner's states after 0, 1, ..., 15 clocks.
constexpr std::array<std::uint32_t, 16> four_stage_walk{0, 1, 2, 5, 10, 4, 9, 3, 6, 13, 11, 7, 14, 12, 8, 0};

// The -1 is literal text: the ratio is printed whole, padded to nine columns, and the pattern is
// the state ratio - 1 clocks from zero. Even a ten-digit ratio makes a line of 50 characters, so
// the buffer doesn't truncate it.
std::string pattern_line(std::uint32_t ratio, std::uint32_t pattern) {
  char line[64];
  std::snprintf(line, sizeof line, "the pattern for the %9u-1 code is %08x\n", ratio, pattern);
  return line;
}

struct parse_case {
  const char* text;
  std::uint32_t value;
};

class ParseRatioTest : public ::testing::TestWithParam<parse_case> {};

TEST_P(ParseRatioTest, ReadsLikeTheCommandLineAlwaysHas) {
  EXPECT_EQ(parse_ratio(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The expected values fix the reading rule: leading blanks and one sign are skipped, digits are
// read up to the first other character, and no digits gives 0. Values wrap modulo 2^32, so
// 4294967299 is 3 and -1 is 4294967295. 0x10 stops at the x and gives 0, and +-5 gives 0 because a
// second sign is not a digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRatioTest,
    ::testing::Values(parse_case{"10", 10}, parse_case{"12abc", 12}, parse_case{"0x10", 0}, parse_case{"", 0},
                      parse_case{"abc", 0}, parse_case{" \t\n\v\f\r+12", 12}, parse_case{"-1", 0xffffffffu},
                      parse_case{"-", 0}, parse_case{"+-5", 0}, parse_case{"4294967299", 3},
                      parse_case{"4294967295", 0xffffffffu}, parse_case{"16777216", 16777216}, parse_case{"1 2", 1}));

struct width_case {
  std::uint32_t value, width;
};

class RegisterWidthTest : public ::testing::TestWithParam<width_case> {};

TEST_P(RegisterWidthTest, CountsBinaryDigits) { EXPECT_EQ(register_width(GetParam().value), GetParam().width); }

// Pairs such as 255 and 256 sit on either side of a power of two, where an off-by-one would show.
// Zero still takes one digit. The step from 2^24 - 1 to 2^24 is the one that turns an accepted
// ratio into a too-wide one.
INSTANTIATE_TEST_SUITE_P(Values, RegisterWidthTest,
                         ::testing::Values(width_case{0, 1}, width_case{1, 1}, width_case{3, 2}, width_case{4, 3},
                                           width_case{7, 3}, width_case{255, 8}, width_case{256, 9},
                                           width_case{(1u << 24) - 1, 24}, width_case{1u << 24, 25},
                                           width_case{0xffffffffu, 32}));

// One run of the binary: out is the whole of standard output, not a part of it, and label serves
// only to name the case.
struct cli_case {
  const char* label;
  std::vector<std::string> args;
  std::string out;
  int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// cli_case. Without it a failure would print the raw bytes of the struct.
void PrintTo(const cli_case& c, std::ostream* os) { *os << c.label; }

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so everything
// else becomes an underscore: "2^32 + 3" turns into 2_32___3. Names must also differ within a
// suite, so two labels there can't differ in punctuation alone.
std::string label_name(const ::testing::TestParamInfo<cli_case>& info) {
  std::string name;
  // The cast matters because isalnum is undefined for a negative char.
  for (const char* c = info.param.label; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class CommandLineTest : public ::testing::TestWithParam<cli_case> {};

TEST_P(CommandLineTest, WritesExactlyThisAndExits) {
  const cli_case& c = GetParam();
  // TAPDIV_BINARY must be defined by the build as the path of the built program.
  const process_result result = run_process(TAPDIV_BINARY, c.args);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.status, c.status);
  // Usage and error messages are expected on standard output, so standard error stays empty even
  // for the failing cases.
  EXPECT_EQ(result.err, "");
}

// Status 1 means bad usage or a ratio below 2, status 2 that 2 is the largest ratio, status 3 too
// many stages. The cases also fix the order of the checks: a missing ratio is reported before a
// bad direction, and a ratio of 1 wins over a too-wide one because the width is looked at only
// after all ratios are read.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandLineTest,
    ::testing::Values(
        cli_case{"no arguments", {}, usage_first, 1}, cli_case{"direction alone", {"U"}, usage_first, 1},
        cli_case{"bad direction alone", {"x"}, usage_first, 1},
        cli_case{"bad direction with ratio", {"x", "5"}, usage_second, 1},
        cli_case{"empty direction", {"", "5"}, usage_second, 1},
        cli_case{"ratio 1 stops before 9", {"U", "5", "1", "9"}, ratio_too_small, 1},
        cli_case{"ratio 1 before a too-wide ratio", {"U", "5", "1", "16777216"}, ratio_too_small, 1},
        cli_case{"no digits", {"D", "abc"}, ratio_too_small, 1},
        cli_case{"hexadecimal is not read", {"U", "0x10"}, ratio_too_small, 1},
        cli_case{"ratio 2 alone", {"U", "2"}, ratio_two, 2}, cli_case{"ratio 2 twice", {"D", "2", "2"}, ratio_two, 2},
        cli_case{"minus one is 2^32 - 1", {"U", "-1"}, too_wide, 3},
        cli_case{"2^24 needs 25 stages", {"U", "16777216"}, too_wide, 3},
        cli_case{"width checked after every ratio", {"U", "16777216", "5"}, too_wide, 3}),
    label_name);

// Up, a pattern is the state ratio - 1 clocks after zero; down, it is the state ratio - 1 clocks
// before zero. For ratio 10 on the 15-state cycle that is entry 9 of four_stage_walk, 0xd, going
// up, and entry 15 - 9 = 6, which is 0x9, going down. When no taps reach the largest ratio, the
// flip-flop line has already been written, "not found" follows it and the status is 4.
INSTANTIATE_TEST_SUITE_P(
    Designs, CommandLineTest,
    ::testing::Values(
        cli_case{"example", {"U", "10", "5"}, four_stages + pattern_line(10, 0xd) + pattern_line(5, 0xa), 0},
        cli_case{"up table",
                 {"U", "15", "10", "5", "2"},
                 four_stages + pattern_line(15, 0x8) + pattern_line(10, 0xd) + pattern_line(5, 0xa) +
                     pattern_line(2, 0x1),
                 0},
        cli_case{"down table",
                 {"D", "15", "10", "5", "2"},
                 four_stages + pattern_line(15, 0x1) + pattern_line(10, 0x9) + pattern_line(5, 0x7) +
                     pattern_line(2, 0x8),
                 0},
        cli_case{"two stages up",
                 {"u", "2", "3"},
                 "number of flip flops required will be  2\n"
                 "xors = 00000003  inverts = 00000001 mask = 00000003\n"
                 "the pattern for the         2-1 code is 00000001\n"
                 "the pattern for the         3-1 code is 00000002\n",
                 0},
        cli_case{"two stages down",
                 {"down", "2", "3"},
                 "number of flip flops required will be  2\n"
                 "xors = 00000003  inverts = 00000001 mask = 00000003\n"
                 "the pattern for the         2-1 code is 00000002\n"
                 "the pattern for the         3-1 code is 00000001\n",
                 0},
        cli_case{"only the first letter of the direction counts",
                 {"u2", "10"},
                 four_stages + pattern_line(10, 0xd),
                 0},
        cli_case{"ratio 2 beside a larger one", {"Up", "2", "10"}, four_stages + pattern_line(2, 0x1) +
                     pattern_line(10, 0xd), 0},
        cli_case{"trailing text, blanks and plus sign",
                 {"U", "12abc", " +5"},
                 four_stages + pattern_line(12, 0x7) + pattern_line(5, 0xa),
                 0},
        cli_case{"2^32 + 3 wraps to 3",
                 {"U", "4294967299"},
                 "number of flip flops required will be  2\n"
                 "xors = 00000003  inverts = 00000001 mask = 00000003\n"
                 "the pattern for the         3-1 code is 00000002\n",
                 0},
        cli_case{"nothing found at 255", {"U", "255", "3"}, "number of flip flops required will be  8\nnot found\n", 4},
        cli_case{"nothing found at 2^24 - 1",
                 {"D", "16777215"},
                 "number of flip flops required will be 24\nnot found\n",
                 4},
        cli_case{"largest width",
                 {"D", "16777214", "3"},
                 "number of flip flops required will be 24\n"
                 "xors = 00800003  inverts = 00000001 mask = 00ffffff\n"
                 "the pattern for the  16777214-1 code is 00000001\n"
                 "the pattern for the         3-1 code is 00c00000\n",
                 0}),
    label_name);

TEST(CommandLine, ReportsEveryOneOfThirtyRatiosInOrder) {
  std::vector<std::string> args{"U"};
  std::string expected = four_stages;
  for (std::uint32_t k = 0; k < 30; ++k) {
    const std::uint32_t ratio = 2 + (k * 7) % 14;  // every ratio from 2 to 15, in a scrambled order, some twice
    args.push_back(std::to_string(ratio));
    // The walk is indexed by clocks from zero, so a count of ratio ends at entry ratio - 1: ratio
    // 9 gives entry 8, state 6.
    expected += pattern_line(ratio, four_stage_walk[ratio - 1]);
  }
  const process_result result = run_process(TAPDIV_BINARY, args);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.status, 0);
}

// The report as the walking reference gives it: the walked winner, and for
// each ratio the state its table holds where that count ends; or "not found"
// when no walk is long enough.
std::string walked_report(bool up, const std::vector<std::uint32_t>& ratios) {
  // record is global and may hold an earlier search's values, so the maximum starts again from 0.
  // The largest ratio and the width must both be set before find_taps_walked runs, as they are its
  // input.
  record.largest_ratio = 0;
  for (const std::uint32_t ratio : ratios) record.largest_ratio = std::max(record.largest_ratio, ratio);
  record.flip_flops = register_width(record.largest_ratio);
  char line[128];
  std::snprintf(line, sizeof line, "number of flip flops required will be %2u\n", record.flip_flops);
  std::string report = line;
  // A failed search still keeps the flip-flop line, as the binary does.
  if (!find_taps_walked()) return report + "not found\n";
  std::snprintf(line, sizeof line, "xors = %08x  inverts = %08x mask = %08x\n", record.xors, record.inverts,
                record.mask);
  report += line;
  // state_table[1] holds the starting zero, so the state after k clocks is in slot k + 1. Up,
  // ratio - 1 clocks lead to slot ratio; down, cycle_length - ratio + 1 clocks lead to slot
  // cycle_length - ratio + 2. With a cycle of 15 and ratio 10 these are slots 10 and 7.
  for (const std::uint32_t ratio : ratios)
    report += pattern_line(ratio, record.state_table[up ? ratio : record.cycle_length - ratio + 2]);
  return report;
}

std::vector<std::string> command_line(const char* direction, const std::vector<std::uint32_t>& ratios) {
  std::vector<std::string> args{direction};
  for (const std::uint32_t ratio : ratios) args.push_back(std::to_string(ratio));
  return args;
}

class EveryWidthTest : public ::testing::TestWithParam<std::tuple<const char*, std::uint32_t>> {};

// At each width the hardest ratio (2^n - 1, which many widths cannot reach;
// at 24 stages 2^24 - 2, since walking all 529 candidates takes seconds),
// with the smallest and a middle ratio beside it.
TEST_P(EveryWidthTest, ReportIsTheWalkedSearchs) {
  const auto& [direction, n] = GetParam();
  const std::uint32_t top = n == 24 ? (1u << 24) - 2 : (1u << n) - 1;
  // The largest ratio is not placed first, so the width has to come from the maximum and the lines
  // have to keep the order given. At two stages all three ratios are 3.
  const std::vector<std::uint32_t> ratios{3, top, (1u << (n - 1)) + 1};
  const process_result result = run_process(TAPDIV_BINARY, command_line(direction, ratios));
  const std::string expected = walked_report(direction[0] == 'U', ratios);
  EXPECT_EQ(result.out, expected);
  // The expected status follows from the walked report, so widths without a long enough cycle,
  // such as 8, need no list of their own.
  EXPECT_EQ(result.status, expected.ends_with("not found\n") ? 4 : 0);
}

// Range leaves out its end, so the widths run from 2 to 24, each in both directions.
INSTANTIATE_TEST_SUITE_P(TwoToTwentyFour, EveryWidthTest,
                         ::testing::Combine(::testing::Values("U", "D"), ::testing::Range(2u, 25u)),
                         [](const ::testing::TestParamInfo<EveryWidthTest::ParamType>& info) {
                           return std::get<0>(info.param) + std::to_string(std::get<1>(info.param)) + "_stages";
                         });

class ManyRatiosTest : public ::testing::TestWithParam<const char*> {};

// Twenty thousand ratios over the whole 24-stage cycle, in no order, the
// largest among them and some given twice: every line must be the one the
// walked table gives.
TEST_P(ManyRatiosTest, EveryLineIsTheWalkedTables) {
  constexpr std::uint32_t largest = (1u << 24) - 2;
  // A fixed seed gives the same ratios in each run, so a failure can be repeated.
  std::mt19937 random(20000);
  std::vector<std::uint32_t> ratios;
  while (ratios.size() < 20000) ratios.push_back(2 + static_cast<std::uint32_t>(random() % (largest - 1)));
  // The draw may miss the largest ratio, and with it the width and cycle would no longer be
  // certain. It is set by hand, away from the front, as are the smallest ratio and one certain
  // duplicate.
  ratios[12345] = largest;
  ratios[7] = 2;
  ratios[8] = ratios[9];
  const process_result result = run_process(TAPDIV_BINARY, command_line(GetParam(), ratios));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // EXPECT_TRUE keeps a failure short: 20000 lines of 49 characters are nearly a megabyte, which
  // EXPECT_EQ would print.
  EXPECT_TRUE(result.out == walked_report(GetParam()[0] == 'U', ratios)) << "output differs from the walked table";
}

INSTANTIATE_TEST_SUITE_P(BothDirections, ManyRatiosTest, ::testing::Values("U", "D"));

struct write_failure_case {
  stdout_target target;
  std::vector<std::string> args;
  int status;
};

class WriteFailureTest : public ::testing::TestWithParam<write_failure_case> {};

// The message goes to standard error, since standard output is the stream that failed.
TEST_P(WriteFailureTest, IsNeverReportedAsSuccess) {
  const process_result result = run_process(TAPDIV_BINARY, GetParam().args, GetParam().target);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.err, "tapdiv: cannot write standard output\n");
}

// A failed write turns both success and "not found" into status 5: U 255 would otherwise give 4. A
// run that already fails with 1 or 2 keeps that status.
INSTANTIATE_TEST_SUITE_P(
    Targets, WriteFailureTest,
    ::testing::Values(write_failure_case{stdout_target::dev_full, {"U", "10", "5"}, 5},
                      write_failure_case{stdout_target::closed, {"U", "10", "5"}, 5},
                      write_failure_case{stdout_target::dev_full, {"U", "255"}, 5},
                      write_failure_case{stdout_target::dev_full, {"U", "2"}, 2},
                      write_failure_case{stdout_target::dev_full, {}, 1}));

// The second round checks that nothing left behind by the first changes the report. The arguments
// begin with the program name, as argv does.
TEST(RunInProcess, MatchesTheBinaryAndCanRunAgain) {
  const std::array<const char*, 4> args{"tapdiv", "D", "10", "5"};
  for (int round = 0; round < 2; ++round) {
    std::ostringstream out, err;
    EXPECT_EQ(run_tapdiv(args, out, err), 0);
    EXPECT_EQ(out.str(), four_stages + pattern_line(10, 0x9) + pattern_line(5, 0x7));
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace tapdiv
