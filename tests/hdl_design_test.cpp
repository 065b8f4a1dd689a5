// Tests of the shared design view: literal formats, sel width, the
// testbench budget and the header text.
#include "hdl_design.hpp"

#include <gtest/gtest.h>

#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

TEST(SelectWidthTest, IsCeilingOfLogTwo) {
  const std::vector<std::pair<std::size_t, unsigned>> cases = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3},
                                                               {8, 3}, {9, 4}, {24, 5}, {33, 6}};
  for (const auto& [k, width] : cases) EXPECT_EQ(select_width(k), width) << k;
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
  EXPECT_EQ(joined(module_header(named(down_3()))).find("Changing sel"), std::string::npos);
}

TEST(HeaderTest, SixtyFourStageFieldsHaveSixteenDigits) {
  const std::string text = joined(module_header(named(up_64_stages())));
  EXPECT_NE(text.find("mask    = 0xffffffffffffffff"), std::string::npos);
  EXPECT_NE(text.find("inverts = 0x0000000000000001"), std::string::npos);
  EXPECT_NE(text.find("(taps on bits 63, 1, 0)"), std::string::npos);
  EXPECT_NE(text.find("pattern 0xdeadbeefcafef00d"), std::string::npos);
}

TEST(HeaderTest, TestbenchHeaderStatesTheSimulationLimit) {
  const std::string text = joined(testbench_header(named(up_10_5()), "Run with +vcd."));
  EXPECT_NE(text.find("default 1048576"), std::string::npos);
  EXPECT_NE(text.find("Run with +vcd."), std::string::npos);
}

TEST(CommentTest, PrefixesEveryLine) {
  EXPECT_EQ(comment_block({"a", "", "b c"}, "--"), "-- a\n--\n-- b c\n");
}

}  // namespace
}  // namespace tapdiv::hdl
