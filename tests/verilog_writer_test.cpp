// Tests of the Verilog module and testbench writer.
#include "hdl_modules.hpp"
#include "verilog_testbench.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "hdl_lexer.hpp"
#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

std::string sized(std::uint64_t value, unsigned bits) { return std::to_string(bits) + "'h" + hex(value, (bits + 3) / 4); }

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string bit_range(unsigned n) {
  std::string out = "[";
  return out.append(std::to_string(n - 1)).append(":0]");
}

// The continuous assignment that chooses the pattern: ratio i's for index i,
// ratio 0's for everything else.
std::string pattern_choice(const wide::design& design) {
  const unsigned n = design.config.flip_flops;
  const std::string head = "  wire " + bit_range(n) + " pattern =";
  if (design.patterns.size() == 1) return head + " " + sized(design.patterns[0], n) + ";";
  const std::string index = holds_period_sel(design) ? "period_sel" : "sel";
  const unsigned w = select_width(design.patterns.size());
  std::string out = head + "\n";
  for (std::size_t i = 1; i < design.patterns.size(); ++i)
    out += "      (" + index + " == " + std::to_string(w) + "'d" + std::to_string(i) + ") ? " +
           sized(design.patterns[i], n) + " :  // " + std::to_string(i) + ": ratio " + std::to_string(design.ratios[i]) +
           "\n";
  return out + "      " + sized(design.patterns[0], n) + ";";
}

class VerilogDesignTest : public ::testing::TestWithParam<wide::design> {};

TEST_P(VerilogDesignTest, ConstantsAreTheDesigns) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const std::string code = verilog_module(named(design));
  const std::string range = bit_range(n);
  EXPECT_NE(code.find("localparam " + range + " XORS    = " + sized(design.config.xors, n) + ";\n"), std::string::npos);
  EXPECT_NE(code.find("localparam " + range + " INVERTS = " + sized(design.config.inverts, n) + ";\n"),
            std::string::npos);
  EXPECT_NE(code.find("reg  " + range + " state;\n"), std::string::npos);
  EXPECT_NE(code.find(pattern_choice(design)), std::string::npos) << pattern_choice(design);
  EXPECT_NE(code.find("{state[" + std::to_string(n - 2) + ":0], feedback}"), std::string::npos);
}

// The hook and the names other tools and testbenches rely on; rst masks
// tick, and nothing depends on an always @* block running at time zero.
TEST_P(VerilogDesignTest, KeepsTheContractOfPortsHookAndReset) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const std::string code = verilog_module(named(design));
  const bool up = design.mode == counting_mode::up;
  const std::string start = up ? sized(0, n) : "pattern";
  EXPECT_NE(code.find("  parameter [0:0] START_OVERRIDE = 1'b0,\n  parameter " + bit_range(n) + " START_STATE = " +
                      sized(0, n) + "\n) (\n"),
            std::string::npos);
  const std::string hooked = up ? "START_STATE" : "pattern ^ START_STATE";
  EXPECT_NE(code.find("    if (rst) begin\n      state <= START_OVERRIDE ? " + hooked + " : " + start + ";\n"),
            std::string::npos);
  EXPECT_NE(code.find("      if (at_end) begin\n        state <= " + start + ";\n"), std::string::npos);
  EXPECT_NE(code.find("wire at_end = (state == " + (up ? std::string("pattern") : sized(0, n)) + ");"),
            std::string::npos);
  EXPECT_NE(code.find("assign tick = ce & ~rst & at_end;"), std::string::npos);
  EXPECT_EQ(code.find("always @*"), std::string::npos);
  EXPECT_EQ(occurrences(code, "\n  always"), 1u) << "one clocked block, everything else continuous";
}

// Counting up with several ratios, period_sel holds the period's ratio: it
// is loaded from sel (0 past the last ratio) with the reset and with each
// tick, and nowhere else. Counting down the pattern is loaded at those
// same edges, so no register is needed.
TEST_P(VerilogDesignTest, PeriodSelHoldsTheRatioOnlyCountingUpWithSeveral) {
  const wide::design& design = GetParam();
  const std::string code = verilog_module(named(design));
  const std::size_t k = design.ratios.size();
  if (!holds_period_sel(design)) {
    EXPECT_EQ(tokens_in(code, "//").identifiers.count("period_sel"), 0u);
    return;
  }
  const unsigned w = select_width(k);
  EXPECT_NE(code.find("  reg  " + (w > 1 ? bit_range(w) + " " : "") + "period_sel;"), std::string::npos);
  EXPECT_EQ(occurrences(code, "period_sel <= sel_index;"), 2u);
  EXPECT_EQ(occurrences(code, "period_sel <="), 2u);
  const std::string index = k == (std::size_t{1} << w)
                                ? "sel_index = sel;"
                                : "sel_index = (sel < " + std::to_string(w) + "'d" + std::to_string(k) + ") ? sel : " +
                                      sized(0, w) + ";";
  EXPECT_NE(code.find(index), std::string::npos) << index;
}

// Every ratio is checked, and must have been seen, in the way its length
// allows: whole, or at the start and (through a near-end instance started
// by the hook) at the end of a period.
TEST_P(VerilogDesignTest, TestbenchCoversEveryRatio) {
  const wide::design& design = GetParam();
  const std::string code = verilog_testbench(named(design));
  const std::size_t k = design.ratios.size();
  const unsigned index_bits = std::max(select_width(k), 1u);
  const std::vector<near_end> ends = near_ends(design);
  for (std::size_t i = 0; i < k; ++i) {
    const std::string call = "check_ratio(" + sized(i, index_bits) + ", " +
                             std::to_string(periods_to_check(design.ratios[i])) + ");";
    EXPECT_NE(code.find(call), std::string::npos) << call;
    const std::string ratio = "64'd" + std::to_string(design.ratios[i]);
    const bool whole = design.ratios[i] <= whole_period_limit;
    EXPECT_EQ(code.find("missing(" + ratio + ", \"two whole periods\");") != std::string::npos, whole) << ratio;
    EXPECT_EQ(code.find("missing(" + ratio + ", \"the end of a period\");") != std::string::npos, !whole) << ratio;
  }
  const unsigned n = design.config.flip_flops;
  for (std::size_t j = 0; j < ends.size(); ++j) {
    EXPECT_EQ(occurrences(code, "check_near_end(" + sized(j + 1, static_cast<unsigned>(std::bit_width(ends.size()))) +
                                    (k > 1 ? ", " + sized(ends[j].index, index_bits) + ");" : ");")),
              3u);
    EXPECT_NE(code.find(sized(ends[j].start, n)), std::string::npos);
  }
  EXPECT_EQ(code.find("#(.START_OVERRIDE(1'b1), .START_STATE(NEAR_END_STATES[") != std::string::npos, !ends.empty());
  EXPECT_EQ(code.find("check_restless(") != std::string::npos, k > 1);
  EXPECT_EQ(code.find("dut."), std::string::npos) << "ports alone, as in VHDL";
  EXPECT_NE(code.find("lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Designs, VerilogDesignTest,
                         ::testing::Values(up_10_5(), up_12_11_10_9(), down_15_10_5(), down_3(), up_255_widened(),
                                           up_64_stages(), down_5000_10_3000()));

// Counting down, each near-end instance has sel tied to its own ratio, so
// that its reset loads that ratio's pattern XOR START_STATE, and the model
// gives the period after its tick that ratio too; counting up they share
// dut's sel.
TEST(VerilogTestbenchTest, NearEndInstancesCountingDownHaveSelTied) {
  const std::string down = verilog_testbench(named(down_5000_10_3000()));
  EXPECT_NE(down.find("  localparam [3:0] NEAR_END_SELS = {2'h2, 2'h0};\n"), std::string::npos);
  EXPECT_NE(down.find(".sel(NEAR_END_SELS[(nth - 1) * 2 +: 2]), .tick(ticks[nth]));"), std::string::npos);
  EXPECT_NE(down.find("period_index = (watched == 2'h1) ? 2'h0 : 2'h2;"), std::string::npos);
  EXPECT_NE(down.find("start_period((watched == 2'h0) ? index_of(sel) : (watched == 2'h1) ? 2'h0 : 2'h2);"),
            std::string::npos);
  wide::design up = down_5000_10_3000();
  up.mode = counting_mode::up;
  const std::string up_bench = verilog_testbench(named(up));
  EXPECT_EQ(up_bench.find("NEAR_END_SELS"), std::string::npos);
  EXPECT_NE(up_bench.find(".sel(sel), .tick(ticks[nth]));"), std::string::npos);
  EXPECT_NE(up_bench.find("start_period(index_of(sel));"), std::string::npos);
}

class VerilogRecoveryTest : public ::testing::TestWithParam<wide::design> {};

// The lock-up state reloads the register as the end of a period does (and
// period_sel with it), but takes no tick; everything else is as without it.
TEST_P(VerilogRecoveryTest, LockupStateReloadsTheStartWithoutATick) {
  const wide::design& design = GetParam();
  const unsigned n = design.config.flip_flops;
  const hdl_design d = named(design);
  const std::string code = verilog_module(d);
  const std::string start = design.mode == counting_mode::up ? sized(0, n) : "pattern";
  EXPECT_NE(code.find("  wire locked = (state == " + sized(*design.lockup_state, n) + ");\n"), std::string::npos);
  EXPECT_NE(code.find("      if (at_end || locked) begin\n        state <= " + start + ";\n"), std::string::npos);
  EXPECT_EQ(occurrences(code, "locked"), 2u);
  EXPECT_NE(code.find("assign tick = ce & ~rst & at_end;"), std::string::npos);
  EXPECT_EQ(occurrences(code, "period_sel <= sel_index;"), holds_period_sel(design) ? 2u : 0u);
  EXPECT_NE(verilog_testbench(d).find("module lfsr_divider_tb;"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Designs, VerilogRecoveryTest,
                         ::testing::Values(recovering_up_200_3(), recovering_down_1000_7()));

TEST(VerilogRecoveryTest, DefaultDesignsHaveNoLockupDetector) {
  for (const wide::design& design : {up_10_5(), down_15_10_5(), up_255_widened(), up_64_stages()})
    EXPECT_EQ(verilog_module(named(design)).find("locked"), std::string::npos);
}

struct sel_case {
  std::size_t ratios;
  std::string port;  // the sel declaration, empty when there is none
};

class VerilogSelTest : public ::testing::TestWithParam<sel_case> {};

// Spare sel values (beyond the last ratio) fall to the first ratio's pattern.
TEST_P(VerilogSelTest, SelIsAsWideAsTheRatioCountNeeds) {
  const sel_case& c = GetParam();
  wide::design design = down_15_10_5();
  design.ratios.assign(c.ratios, 10);
  design.patterns.assign(c.ratios, 0x9);
  design.patterns[0] = 0x3;
  const std::string code = verilog_module(named(design));
  const std::string bench = verilog_testbench(named(design));
  if (c.port.empty()) {
    EXPECT_EQ(tokens_in(code, "//").identifiers.count("sel"), 0u);
    EXPECT_EQ(tokens_in(bench, "//").identifiers.count("sel"), 0u);
  } else {
    EXPECT_NE(code.find("  input  wire " + c.port + ",\n"), std::string::npos);
    EXPECT_NE(code.find("\n      4'h3;  // 0 and past the last: ratio 10\n"), std::string::npos);
    EXPECT_NE(bench.find(".sel(sel)"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, VerilogSelTest,
                         ::testing::Values(sel_case{1, ""}, sel_case{2, "sel"}, sel_case{3, "[1:0] sel"},
                                           sel_case{4, "[1:0] sel"}, sel_case{5, "[2:0] sel"},
                                           sel_case{9, "[3:0] sel"}));

TEST(VerilogModuleTest, RestoresDefaultNettypeAndNamesTheModule) {
  const std::string code = verilog_module(named(up_10_5(), "clock_div"));
  EXPECT_NE(code.find("`default_nettype none\n\nmodule clock_div #(\n"), std::string::npos);
  EXPECT_TRUE(code.ends_with("endmodule\n\n`default_nettype wire\n"));
}

TEST(VerilogTestbenchTest, FailsWithAStatusAndPassesOnce) {
  const std::string code = verilog_testbench(named(up_10_5()));
  EXPECT_NE(code.find("module lfsr_divider_tb;"), std::string::npos);
  EXPECT_EQ(occurrences(code, "$finish;"), 1u);
  EXPECT_LT(code.find("$display(\"PASS"), code.find("$finish;")) << "the only way to end with status 0";
  EXPECT_NE(code.find("if ($value$plusargs(\"seed=%s\", text)) begin"), std::string::npos);
  EXPECT_EQ(occurrences(code, "$display(\"PASS"), 1u);
  EXPECT_NE(code.find("if ($test$plusargs(\"vcd\"))"), std::string::npos);
}

}  // namespace
}  // namespace tapdiv::hdl
