// Tests of the VHDL entity and testbench writer.
#include "hdl_modules.hpp"
#include "vhdl_testbench.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "hdl_lexer.hpp"
#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

// Puts double quotes around the digits from binary(), as VHDL writes a bit string. With the quotes
// in the search text, a match covers the whole literal and never part of a longer one.
std::string quoted_bits(std::uint64_t value, unsigned bits) {
  std::string out = "\"";
  return out.append(binary(value, bits)).append("\"");
}

// Rebuilds the table's text entry by entry, so that one search checks order, values, punctuation
// and the trailing ratio comments together. With two ratios, entry 0 ends in a comma and entry 1
// in ");", which closes the table. Ratios and patterns are read by the same index and must be
// equally long.
std::string pattern_table(const wide::design& design) {
  const unsigned n = design.config.flip_flops;
  std::string out = "  constant patterns : pattern_table := (\n";
  for (std::size_t i = 0; i < design.patterns.size(); ++i)
    out += "    " + std::to_string(i) + " => " + quoted_bits(design.patterns[i], n) +
           (i + 1 < design.patterns.size() ? "," : ");") + "  -- ratio " + std::to_string(design.ratios[i]) + "\n";
  return out;
}

// The tests search the generated text for literal fragments, so no VHDL simulator is needed.
// Spacing and alignment are part of each fragment: a mere layout change in the writer means
// changing these strings too.
class VhdlDesignTest : public ::testing::TestWithParam<wide::design> {};

TEST_P(VhdlDesignTest, ConstantsAreTheDesigns) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const std::string code = vhdl_module(named(design));
  // The register has n stages, numbered n - 1 down to 0; four flip-flops give std_logic_vector(3
  // downto 0).
  const std::string vector = "std_logic_vector(" + std::to_string(n - 1) + " downto 0)";
  EXPECT_NE(code.find("constant xors    : " + vector + " := " + quoted_bits(design.config.xors, n) + ";\n"),
            std::string::npos);
  EXPECT_NE(code.find("constant inverts : " + vector + " := " + quoted_bits(design.config.inverts, n) + ";\n"),
            std::string::npos);
  EXPECT_NE(code.find("signal state      : " + vector + ";"), std::string::npos);
  EXPECT_NE(code.find(pattern_table(design)), std::string::npos) << pattern_table(design);
  // The shift drops the top bit and takes the feedback in as bit 0. With n = 4, state(2 downto 0)
  // and one feedback bit make up the four bits again.
  EXPECT_NE(code.find("state(" + std::to_string(n - 2) + " downto 0) & feedback"), std::string::npos);
}

// The hook and the names other tools and testbenches rely on; rst masks tick.
TEST_P(VhdlDesignTest, KeepsTheContractOfPortsHookAndReset) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const std::string code = vhdl_module(named(design));
  // Counting up starts at zero and ends at the pattern; counting down starts at the pattern and
  // ends at zero. The start and at_end strings below follow from this one flag.
  const bool up = design.mode == counting_mode::up;
  const std::string start = up ? "zero" : "pattern";
  // The fragment runs on to the port clause, so these two generics must stay last and in this
  // order. Their defaults leave the hook off for an instance that doesn't map them.
  EXPECT_NE(code.find("    start_override : boolean := false;\n    start_state    : std_logic_vector(" +
                      std::to_string(n - 1) + " downto 0) := (others => '0')\n  );\n  port (\n"),
            std::string::npos);
  // Counting down, the hook combines start_state with the selected pattern, so loading a state s
  // takes a start_state of pattern xor s.
  const std::string hooked = up ? "start_state" : "pattern xor start_state";
  EXPECT_NE(code.find("if rst = '1' then\n        if start_override then\n          state <= " + hooked + ";\n"
                      "        else\n          state <= " + start + ";\n        end if;\n"),
            std::string::npos);
  // The reload at the end of a period uses the plain start and doesn't look at start_override, so
  // the hook changes just the period that begins with a reset.
  EXPECT_NE(code.find("if at_end = '1' then\n          state <= " + start + ";"), std::string::npos);
  EXPECT_NE(code.find(std::string("at_end <= '1' when state = ") + (up ? "pattern" : "zero") + " else '0';"),
            std::string::npos);
  // In simulation an unknown state, or period_sel, shows on tick.
  EXPECT_NE(code.find(std::string("tick <= ce and not rst and unless_unknown(at_end, ") +
                      (holds_period_sel(design) ? "state & period_sel" : "state") + ");"),
            std::string::npos);
  // A single process accounts for both occurrences: its opening and its "end process".
  EXPECT_EQ(occurrences(code, "process"), 2u) << "one clocked process, everything else concurrent";
}

// Counting up with several ratios, period_sel holds the period's ratio,
// loaded from sel (0 past the last ratio) with the reset and each tick.
TEST_P(VhdlDesignTest, PeriodSelHoldsTheRatioOnlyCountingUpWithSeveral) {
  const wide::design& design = GetParam();
  const std::string code = vhdl_module(named(design));
  const std::size_t k = design.ratios.size();
  if (!holds_period_sel(design)) {
    EXPECT_EQ(tokens_in(code, "--").identifiers.count("period_sel"), 0u);
    return;
  }
  const unsigned w = select_width(k);
  EXPECT_NE(code.find("signal period_sel : std_logic_vector(" + std::to_string(w - 1) + " downto 0);"),
            std::string::npos);
  // The two counts work as a pair: the first finds loads from sel_index, the second finds
  // assignments from whatever source. Both being 2 rules out a load from anywhere else.
  EXPECT_EQ(occurrences(code, "period_sel <= sel_index;"), 2u);
  EXPECT_EQ(occurrences(code, "period_sel <="), 2u);
  // Joins the valid sel values into a VHDL choice list; three ratios with two bits give "00" |
  // "01" | "10", and "11" is left to the others branch, which yields zeros.
  std::string valid;
  for (std::size_t i = 0; i < k; ++i) valid += (i ? " | " : "") + quoted_bits(i, w);
  EXPECT_NE(code.find("with sel select sel_index <=\n    sel when " + valid +
                      ",\n    unless_unknown((sel'range => '0'), sel) when others;"),
            std::string::npos);
  // The pattern follows the held period_sel and not sel itself, so a change of sel during a period
  // doesn't move that period's end.
  EXPECT_NE(code.find("with period_sel select pattern <="), std::string::npos);
}

// No integer literal may need more than 31 bits: wide values are bit strings.
TEST_P(VhdlDesignTest, WritesNoIntegerBeyondThirtyOneBits) {
  const hdl_design d = named(GetParam());
  // Nine digits are at most 999999999, below the limit of 2147483647, so stoull is called just for
  // ten digits or more. A number too large even for 64 bits makes it throw, which fails the test
  // as well.
  for (const std::string& code : {vhdl_module(d), vhdl_testbench(d)})
    for (const std::string& number : tokens_in(code, "--").numbers)
      EXPECT_TRUE(number.size() < 10 || std::stoull(number) <= 0x7fffffffull) << number;
}

// Every ratio is checked, and must have been seen, in the way its length
// allows: whole, or at the start and (through a near-end instance started
// by the hook) at the end of a period.
TEST_P(VhdlDesignTest, TestbenchCoversEveryRatio) {
  const wide::design& design = GetParam();
  const std::string code = vhdl_testbench(named(design));
  const std::size_t k = design.ratios.size();
  const std::vector<near_end> ends = near_ends(design);
  for (std::size_t i = 0; i < k; ++i) {
    const std::string index = std::to_string(i);
    const std::string call = "check_ratio(" + index + ", " + std::to_string(periods_to_check(design.ratios[i])) + ");";
    EXPECT_NE(code.find(call), std::string::npos) << call;
    // Ratios are written as sixteen hexadecimal digits, which hold 64 bits, because a large ratio
    // wouldn't fit a VHDL integer literal.
    EXPECT_NE(code.find("    " + index + " => x\"" + hex(design.ratios[i], 16) + "\""), std::string::npos);
    const bool whole = design.ratios[i] <= whole_period_limit;
    // Comparing the search result with a flag checks absence as well as presence: a ratio up to
    // whole_period_limit must have the first message and not the second, and a longer one the
    // reverse.
    EXPECT_EQ(code.find("missing(" + index + ", \"two whole periods\");") != std::string::npos, whole) << index;
    EXPECT_EQ(code.find("missing(" + index + ", \"the end of a period\");") != std::string::npos, !whole) << index;
  }
  const unsigned n = design.config.flip_flops;
  // Near-end instances are numbered from 1, hence j + 1; in the testbench a watched value of 0
  // means dut.
  for (std::size_t j = 0; j < ends.size(); ++j) {
    EXPECT_EQ(occurrences(code, "check_near_end(" + std::to_string(j + 1)), 3u);
    EXPECT_NE(code.find(std::to_string(j + 1) + " => " + quoted_bits(ends[j].start, n)), std::string::npos);
  }
  EXPECT_EQ(code.find("generic map (start_override => true, start_state => near_end_states(nth))") != std::string::npos,
            !ends.empty());
  // A divider with one ratio has no sel port, so this check is expected only with several ratios.
  EXPECT_EQ(code.find("check_restless(") != std::string::npos, k > 1);
  EXPECT_NE(code.find("dut : entity work.lfsr_divider\n"), std::string::npos);
}

// The tests branch on direction, on whether period_sel is held, on the number of ratios and on
// near ends. Keep a design for each branch when changing this list, or that branch goes untested.
INSTANTIATE_TEST_SUITE_P(Designs, VhdlDesignTest,
                         ::testing::Values(up_10_5(), up_12_11_10_9(), down_15_10_5(), down_3(), up_255_widened(),
                                           up_64_stages(), down_5000_10_3000()));

// Counting down, each near-end instance has sel tied to its own ratio, so
// that its reset loads that ratio's pattern XOR start_state, and the model
// gives the period after its tick that ratio too; counting up they share
// dut's sel.
TEST(VhdlTestbenchTest, NearEndInstancesCountingDownHaveSelTied) {
  const std::string down = vhdl_testbench(named(down_5000_10_3000()));
  // Ratios 5000 and 3000 have indexes 0 and 2, so instances 1 and 2 get sel "00" and "10". Ratio
  // 10 at index 1 has no near-end instance.
  EXPECT_NE(down.find("  constant near_end_sels : sel_table := (1 => \"00\", 2 => \"10\");\n"), std::string::npos);
  EXPECT_NE(down.find("  constant near_end_index : index_table := (1 => 0, 2 => 2);\n"), std::string::npos);
  EXPECT_NE(down.find("port map (clk => clk, rst => rst, ce => ce, sel => near_end_sels(nth), tick => ticks(nth));"),
            std::string::npos);
  // For dut the next ratio is read from the live sel; for a near-end instance it is a constant
  // from the table, as its sel is tied.
  EXPECT_NE(down.find("      if watched = 0 then\n        return index_of(sel);\n      end if;\n"
                      "      return near_end_index(watched);\n"),
            std::string::npos);
  EXPECT_NE(down.find("start_period(index_after_tick);"), std::string::npos);
  // Flipping the mode alone leaves patterns made for counting down. That doesn't matter here,
  // since the checks concern which declarations and port maps are written.
  wide::design up = down_5000_10_3000();
  up.mode = counting_mode::up;
  const std::string up_bench = vhdl_testbench(named(up));
  EXPECT_EQ(up_bench.find("near_end_sels"), std::string::npos);
  EXPECT_NE(up_bench.find("sel => sel, tick => ticks(nth));"), std::string::npos);
  EXPECT_EQ(up_bench.find("index_after_tick"), std::string::npos);
}

// Designs for this suite must have lockup_state set, as the test dereferences it without checking.
class VhdlRecoveryTest : public ::testing::TestWithParam<wide::design> {};

// The lock-up state reloads the register as the end of a period does, but
// takes no tick.
TEST_P(VhdlRecoveryTest, LockupStateReloadsTheStartWithoutATick) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const std::string code = vhdl_module(named(design));
  const std::string start = design.mode == counting_mode::up ? "zero" : "pattern";
  EXPECT_NE(code.find("  locked <= '1' when state = " + quoted_bits(*design.lockup_state, n) + " else '0';\n"),
            std::string::npos);
  // locked joins at_end in the reload condition, while the tick expression checked below still
  // takes at_end alone.
  EXPECT_NE(code.find("if at_end = '1' or locked = '1' then\n          state <= " + start + ";"), std::string::npos);
  EXPECT_NE(code.find("  signal locked     : std_logic;"), std::string::npos);
  // The three places are the declaration, the assignment and the reload condition, which leaves
  // none for tick.
  EXPECT_EQ(occurrences(code, "locked"), 3u);
  EXPECT_NE(code.find("tick <= ce and not rst and unless_unknown(at_end, "), std::string::npos);
  EXPECT_EQ(occurrences(code, "period_sel <= sel_index;"), holds_period_sel(design) ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Designs, VhdlRecoveryTest, ::testing::Values(recovering_up_200_3(), recovering_down_1000_7()));

// This is a plain substring search, so even the word "clocked" in a comment of the generated
// module would fail it.
TEST(VhdlRecoveryTest, DefaultDesignsHaveNoLockupDetector) {
  for (const wide::design& design : {up_10_5(), down_15_10_5(), up_255_widened(), up_64_stages()})
    EXPECT_EQ(vhdl_module(named(design)).find("locked"), std::string::npos);
}

// The width is the least number of bits that can number the ratios: five ratios need 3 bits, as 2
// bits give just four values.
struct sel_case {
  std::size_t ratios;
  unsigned width;  // 0: no sel port
};

class VhdlSelTest : public ::testing::TestWithParam<sel_case> {};

// Spare sel values (beyond the last ratio) fall to the first ratio's pattern.
TEST_P(VhdlSelTest, SelIsAsWideAsTheRatioCountNeeds) {
  const sel_case& c = GetParam();
  wide::design design = down_15_10_5();
  // Only the number of ratios matters here, so one ratio and one pattern are repeated. Both
  // vectors must be resized together.
  design.ratios.assign(c.ratios, 10);
  design.patterns.assign(c.ratios, 0x9);
  const std::string code = vhdl_module(named(design));
  const std::string bench = vhdl_testbench(named(design));
  if (c.width == 0) {
    // Tokens are compared here because a substring search for sel would also match select.
    EXPECT_EQ(tokens_in(code, "--").identifiers.count("sel"), 0u);
    EXPECT_EQ(tokens_in(bench, "--").identifiers.count("sel"), 0u);
    EXPECT_NE(code.find("pattern <= patterns(0);"), std::string::npos);
    return;
  }
  EXPECT_NE(code.find("sel  : in  std_logic_vector(" + std::to_string(c.width - 1) + " downto 0);"),
            std::string::npos);
  // Index 0 has no choice of its own. With five ratios and 3 bits, values 1 to 4 are listed, and
  // 0, 5, 6 and 7 share the others branch.
  for (std::size_t i = 1; i < c.ratios; ++i)
    EXPECT_NE(code.find("patterns(" + std::to_string(i) + ") when \"" + binary(i, c.width) + "\","), std::string::npos);
  EXPECT_NE(code.find("unless_unknown(patterns(0), sel) when others;"), std::string::npos);
  EXPECT_NE(bench.find("sel => sel"), std::string::npos);
}

// The counts sit around powers of two, where the width changes: 2 to 3, 4 to 5, and 9 as the first
// count that needs 4 bits.
INSTANTIATE_TEST_SUITE_P(Counts, VhdlSelTest,
                         ::testing::Values(sel_case{1, 0}, sel_case{2, 1}, sel_case{3, 2}, sel_case{4, 2},
                                           sel_case{5, 3}, sel_case{9, 4}));

TEST(VhdlTestbenchTest, FailsBySeverityFailureAndPassesOnce) {
  const std::string code = vhdl_testbench(named(up_10_5()));
  EXPECT_NE(code.find("entity lfsr_divider_tb is\n  generic (seed : natural := 1);"), std::string::npos);
  // Equal counts tie the failure messages to reports that stop the simulation; a FAIL text with a
  // milder severity would upset the balance.
  EXPECT_EQ(occurrences(code, "\"FAIL"), occurrences(code, "severity failure;"));
  EXPECT_EQ(occurrences(code, "\"PASS"), 1u);
}

}  // namespace
}  // namespace tapdiv::hdl
