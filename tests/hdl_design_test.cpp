// Tests of the shared design view: literal formats, sel width, the
// testbench budget and the header text.
#include "hdl_design.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>

#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

TEST(SelectWidthTest, IsCeilingOfLogTwo) {
  const std::vector<std::pair<std::size_t, unsigned>> cases = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3},
                                                               {8, 3}, {9, 4}, {24, 5}, {33, 6}};
  for (const auto& [k, width] : cases) EXPECT_EQ(select_width(k), width) << k;
}

// A bit of period_sel is kept when the values it picks from differ with it,
// encodings past the last picking the first value.
TEST(SelectBitsKeptTest, CountsTheBitsThePickedValuesDependOn) {
  const std::vector<std::pair<std::vector<std::uint64_t>, unsigned>> cases = {
      {{7}, 0},          {{7, 9}, 1},          {{7, 7}, 0},       {{7, 7, 7, 7, 7}, 0},
      {{7, 7, 9}, 2},    {{7, 9, 7, 9}, 1},    {{7, 9, 7}, 2},    {{1, 2, 3, 4, 5}, 3},
      {{7, 7, 9, 9}, 1}, {{7, 7, 7, 7, 9}, 3}};
  for (const auto& [values, kept] : cases) EXPECT_EQ(select_bits_kept(values), kept) << values.size();
}

TEST(HexTest, GrowsPastEightDigitsWithTheRegister) {
  EXPECT_EQ(hex_digits(2), 8u);
  EXPECT_EQ(hex_digits(32), 8u);
  EXPECT_EQ(hex_digits(33), 9u);
  EXPECT_EQ(hex_digits(36), 9u);
  EXPECT_EQ(hex_digits(37), 10u);
  EXPECT_EQ(hex_digits(64), 16u);
  EXPECT_EQ(hex(0xd, 8), "0000000d");
  EXPECT_EQ(hex(0xffffffffffffffff, 16), "ffffffffffffffff");
  EXPECT_EQ(hex(0x1ff, 3), "1ff");
}

TEST(BinaryTest, WritesExactlyTheRegisterWidth) {
  EXPECT_EQ(binary(0x9, 4), "1001");
  EXPECT_EQ(binary(0x1, 9), "000000001");
  EXPECT_EQ(binary(0x8000000000000001, 64), "1" + std::string(62, '0') + "1");
}

TEST(PeriodsTest, ShortRatiosGetMorePeriods) {
  EXPECT_EQ(periods_to_check(2), 128u);
  EXPECT_EQ(periods_to_check(3), 86u);
  EXPECT_EQ(periods_to_check(64), 4u);
  EXPECT_EQ(periods_to_check(100), 4u);
  EXPECT_EQ(periods_to_check(0xffffffffffffffff), 4u);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(HeaderTest, GivesVersionCommandLineConfigurationAndEveryPattern) {
  const std::string text = joined(module_header(named(up_10_5())));
  EXPECT_NE(text.find("tapdiv-hdl 1.0.0"), std::string::npos);
  EXPECT_NE(text.find("\n  tapdiv-hdl U 10 5\n"), std::string::npos);
  EXPECT_NE(text.find("xors    = 0x00000009  (taps on bits 3, 0)"), std::string::npos);
  EXPECT_NE(text.find("inverts = 0x00000001"), std::string::npos);
  EXPECT_NE(text.find("mask    = 0x0000000f"), std::string::npos);
  EXPECT_NE(text.find("sel 0: ratio 10, pattern 0x0000000d"), std::string::npos);
  EXPECT_NE(text.find("sel 1: ratio 5, pattern 0x0000000a"), std::string::npos);
  EXPECT_NE(text.find("Changing sel"), std::string::npos);
  EXPECT_EQ(text.find("Widened"), std::string::npos);
  EXPECT_EQ(text.find("select ratio"), std::string::npos) << "two ratios leave no spare sel value";
}

TEST(HeaderTest, SaysWhenWidenedAndHowSpareSelValuesBehave) {
  EXPECT_NE(joined(module_header(named(up_255_widened()))).find("needs 8 flip flops, but no candidate of fewer than 9"),
            std::string::npos);
  const std::string three = joined(module_header(named(down_15_10_5())));
  EXPECT_NE(three.find("(value 3 selects ratio 15, the one for sel 0)"), std::string::npos);
  wide::design five = down_15_10_5();
  five.ratios = {6, 7, 8, 9, 10};
  five.patterns = {1, 2, 3, 4, 5};
  EXPECT_NE(joined(module_header(named(five))).find("(values 5 to 7 select ratio 6, the one for sel 0)"),
            std::string::npos);
}

// The header states the rules the module keeps: when sel takes effect, that
// rst masks tick, the reset it needs and the flip flops it costs.
TEST(HeaderTest, StatesSelRuleResetAndCost) {
  for (const wide::design& design : {up_10_5(), down_15_10_5()}) {
    const std::string text = joined(module_header(named(design)));
    EXPECT_NE(text.find("each period has the ratio that sel selects at the rising edge\nthat starts it"),
              std::string::npos);
    EXPECT_NE(text.find("0 whenever rst is high"), std::string::npos);
    EXPECT_NE(text.find("needs one reset before it counts"), std::string::npos);
    EXPECT_NE(text.find("  tick  0 0 0 1 0 1 0 0 0 1\n"), std::string::npos);
  }
  EXPECT_NE(joined(module_header(named(up_10_5()))).find("Cost: 4 flip flops for the register and 1 for period_sel (5 in all)"),
            std::string::npos);
  const std::string down = joined(module_header(named(down_15_10_5())));
  EXPECT_NE(down.find("Cost: 4 flip flops for the register,\n"), std::string::npos);
  EXPECT_EQ(down.find("Repeated ratios"), std::string::npos);
  EXPECT_NE(down.find("rst, ce and sel must be synchronous to clk"), std::string::npos);
  EXPECT_EQ(joined(module_header(named(down_3()))).find("Changing sel"), std::string::npos);
}

// Repeated ratios keep their entries; the count is what synthesis keeps
// of period_sel, and the header says so.
TEST(HeaderTest, RepeatedRatiosCountThePeriodSelBitsSynthesisKeeps) {
  wide::design five = up_12_11_10_9();
  five.ratios = {12, 12, 12, 12, 12};
  five.patterns.assign(5, 0x7);
  const std::string same = joined(module_header(named(five)));
  EXPECT_NE(same.find("Cost: 4 flip flops for the register and 0 for period_sel (4 in all)"), std::string::npos);
  EXPECT_NE(same.find("Repeated ratios: each keeps its own sel value and entry, and period_sel\nits 3 flip flops in "
                      "the source; synthesis keeps the 0 that the values it\npicks depend on,"),
            std::string::npos)
      << same;
  wide::design three = up_12_11_10_9();
  three.ratios = {12, 12, 9};
  three.patterns = {0x7, 0x7, 0x6};
  const std::string some = joined(module_header(named(three)));
  EXPECT_NE(some.find("and 2 for period_sel (6 in all)"), std::string::npos);
  EXPECT_NE(some.find("synthesis keeps the 2 that"), std::string::npos);
  wide::design down = down_15_10_5();
  down.ratios = {15, 15};
  down.patterns = {0x1, 0x1};
  EXPECT_NE(joined(module_header(named(down))).find("Repeated ratios: each keeps its own sel value and pattern; "
                                                    "nothing holds\nsel, so none costs a flip flop."),
            std::string::npos);
}

// A recovering design's header gives its notes, the way out of the lock-up
// state, that no reset is needed and the second comparator's cost.
TEST(HeaderTest, RecoveringDesignStatesWhyAndWhatItCosts) {
  hdl_design d = named(recovering_up_200_3());
  d.recovery_notes = {"First note, long enough that it has to be wrapped onto a second line of the header text.",
                      "Second note."};
  const std::vector<std::string> lines = module_header(d);
  const auto block = std::find(lines.begin(), lines.end(), "Recovering (--recover):");
  ASSERT_NE(block, lines.end());
  // The notes, wrapped to fit 76 columns with the comment marker, then the
  // period_sel line; the words come back in order.
  std::string words;
  auto line = block + 1;
  for (; line != lines.end() && line->rfind("  ", 0) == 0 && line->find("period_sel") == std::string::npos; ++line) {
    EXPECT_LE(line->size() + 3, 76u) << *line;
    if (!words.empty()) words += ' ';
    words.append(*line, 2);
  }
  EXPECT_EQ(line - block, 4) << "two lines for the first note, one for the second";
  EXPECT_EQ(words, d.recovery_notes[0] + " " + d.recovery_notes[1]);
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(*line, "  Leaving the lock-up state also loads period_sel, as a tick does.");
  const std::string text = joined(lines);
  EXPECT_NE(text.find("Reset: none is needed before it counts"), std::string::npos);
  EXPECT_EQ(text.find("needs one reset"), std::string::npos);
  EXPECT_NE(text.find("a comparator for the pattern, one for the lock-up state"), std::string::npos);
  EXPECT_NE(text.find("left without a reset, the register stays\nunknown and tick shows X (Verilog) or 'X' (VHDL)"),
            std::string::npos);
  // The line is the compact module's: a testbench header, which serves the
  // fast style too, leaves it out, and so does another style's header.
  EXPECT_EQ(joined(testbench_header(d, "", "")).find("also loads period_sel"), std::string::npos);
  EXPECT_EQ(joined(module_header(d, {"Style: other."})).find("also loads period_sel"), std::string::npos);
  const std::string down = joined(module_header(named(recovering_down_1000_7())));
  EXPECT_EQ(down.find("period_sel"), std::string::npos);
  EXPECT_EQ(joined(module_header(named(up_10_5()))).find("Recovering"), std::string::npos);
}

TEST(HeaderTest, ListsTargetsWithUnitsUnderTheirClock) {
  hdl_design d = named(down_15_10_5());
  EXPECT_TRUE(target_lines(d).empty());
  d.clock = "150Hz";
  d.targets = {target_note{"10Hz", "10Hz", "0.000"}, std::nullopt, target_note{"0.033s", "0.033333333s", "10101.010"}};
  const std::vector<std::string> expected = {"Targets from the 150Hz clock:",
                                             "  sel 0: target 10Hz, ratio 15, reached 10Hz, error 0.000 ppm",
                                             "  sel 2: target 0.033s, ratio 5, reached 0.033333333s, error 10101.010 ppm"};
  EXPECT_EQ(target_lines(d), expected);
  const std::string text = joined(module_header(d));
  EXPECT_NE(text.find(expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\nPorts:"), std::string::npos) << text;
  d.design = up_10_5();
  d.design.ratios = {10};
  d.design.patterns = {0xd};
  d.targets = {target_note{"15Hz", "15Hz", "0.000"}};
  EXPECT_EQ(target_lines(d)[1], "  target 15Hz, ratio 10, reached 15Hz, error 0.000 ppm");
}

TEST(HeaderTest, SixtyFourStageFieldsHaveSixteenDigits) {
  const std::string text = joined(module_header(named(up_64_stages())));
  EXPECT_NE(text.find("mask    = 0xffffffffffffffff"), std::string::npos);
  EXPECT_NE(text.find("inverts = 0x0000000000000001"), std::string::npos);
  EXPECT_NE(text.find("(taps on bits 63, 1, 0)"), std::string::npos);
  EXPECT_NE(text.find("pattern 0xdeadbeefcafef00d"), std::string::npos);
}

// The header as one line of words, wherever its lines break.
std::string flowing(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + " ";
  return out;
}

TEST(HeaderTest, TestbenchHeaderSaysHowEachPeriodIsCovered) {
  const std::vector<std::string> up_lines = testbench_header(named(up_10_5()), "Seed.", "Run with +vcd.");
  for (const std::string& line : up_lines) EXPECT_LE(line.size(), 78u) << line;
  const std::string up = flowing(up_lines);
  EXPECT_NE(up.find("A period of up to 1024 enabled clocks is simulated whole"), std::string::npos);
  EXPECT_NE(up.find("watched for its first 256 enabled clocks"), std::string::npos);
  EXPECT_NE(up.find("reset lands 300 enabled clocks before the tick"), std::string::npos);
  EXPECT_NE(up.find("reset load the normal start XOR START_STATE"), std::string::npos);
  EXPECT_NE(up.find("Seed. Run with +vcd."), std::string::npos);
  EXPECT_EQ(up.find("Counting down"), std::string::npos);
  const std::string down = flowing(testbench_header(named(down_5000_10_3000()), "", ""));
  EXPECT_NE(down.find("each near-end instance has sel tied to its ratio and START_STATE set to that ratio's pattern "
                      "XOR the state 300 enabled clocks before the tick"),
            std::string::npos);
  EXPECT_EQ(down.find("dut.state"), std::string::npos);
}

// One LFSR clock, as the generated modules take it.
std::uint64_t step(const wide::configuration& c, std::uint64_t state) {
  const auto parity = [](std::uint64_t v) { return static_cast<std::uint64_t>(std::popcount(v) & 1); };
  return ((state << 1) | (parity(state & c.xors) ^ parity(c.inverts))) & c.mask;
}

// Clocks from state to target, stepping at most limit times; limit + 1 when
// the target is not reached.
std::uint64_t clocks_to(const wide::configuration& c, std::uint64_t state, std::uint64_t target, std::uint64_t limit) {
  for (std::uint64_t clocks = 0; clocks <= limit; ++clocks, state = step(c, state))
    if (state == target) return clocks;
  return limit + 1;
}

// What reset loads with the hook set: the normal start XOR START_STATE.
std::uint64_t hooked_reset(const wide::design& design, const near_end& end) {
  return design.mode == counting_mode::up ? end.start : design.patterns[end.index] ^ end.start;
}

// A near-end instance's reset lands exactly lead_clocks enabled clocks
// before the tick of its ratio: lead_clocks - 1 clocks from there to the
// state that ticks (the pattern counting up, zero counting down), and that
// state not met before. Counting down that holds only for the pattern of
// the instance's own ratio, so a module with another pattern misses it.
TEST(NearEndTest, ResetLandsLeadClocksBeforeTheTick) {
  const std::vector<std::uint64_t> ratios = {5000, 3, 0x8000000000, 1024};
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const std::optional<wide::design> design = wide::design_divider(mode, ratios, true);
    ASSERT_TRUE(design.has_value());
    const std::vector<near_end> ends = near_ends(*design);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].index, 0u);
    EXPECT_EQ(ends[1].index, 2u);
    for (const near_end& end : ends) {
      const std::uint64_t ticking = mode == counting_mode::up ? design->patterns[end.index] : 0;
      EXPECT_EQ(clocks_to(design->config, hooked_reset(*design, end), ticking, lead_clocks), lead_clocks - 1);
    }
    if (mode == counting_mode::down) {
      const std::uint64_t other_pattern = design->patterns[2];
      EXPECT_GT(clocks_to(design->config, other_pattern ^ ends[0].start, 0, lead_clocks), lead_clocks);
    }
  }
  EXPECT_TRUE(near_ends(*wide::design_divider(counting_mode::down, std::vector<std::uint64_t>{1024, 3}, true)).empty());
}

TEST(CommentTest, PrefixesEveryLine) {
  EXPECT_EQ(comment_block({"a", "", "b c"}, "--"), "-- a\n--\n-- b c\n");
}

}  // namespace
}  // namespace tapdiv::hdl
