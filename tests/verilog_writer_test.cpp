// Tests of the Verilog module and testbench writer.
#include "verilog_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "hdl_lexer.hpp"
#include "hdl_names.hpp"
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

// The text that chooses the pattern for each sel value, or the single
// pattern's wire when there is no sel.
std::string pattern_choice(const wide::design& design) {
  const unsigned n = design.config.flip_flops;
  const std::string range = bit_range(n);
  if (design.patterns.size() == 1) return "wire " + range + " selected = " + sized(design.patterns[0], n) + ";\n";
  const unsigned w = select_width(design.patterns.size());
  std::string out = "    case (sel)\n";
  for (std::size_t i = 0; i < design.patterns.size(); ++i)
    out += "      " + std::to_string(w) + "'d" + std::to_string(i) + ": selected = " + sized(design.patterns[i], n) + ";\n";
  return out + "      default: selected = " + sized(design.patterns[0], n) + ";\n    endcase\n";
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

TEST_P(VerilogDesignTest, DirectionSetsResetAndEndState) {
  const wide::design& design = GetParam();
  const std::string code = verilog_module(named(design));
  const std::string zero = sized(0, design.config.flip_flops);
  const bool up = design.mode == counting_mode::up;
  const std::string start = up ? zero : "selected";
  EXPECT_NE(code.find("if (rst)\n      state <= " + start + ";"), std::string::npos);
  EXPECT_NE(code.find("state <= at_end ? " + start + " :"), std::string::npos);
  EXPECT_NE(code.find("wire at_end = (state == " + (up ? std::string("selected") : zero) + ");"), std::string::npos);
  EXPECT_NE(code.find("assign tick = ce & at_end;"), std::string::npos);
}

TEST_P(VerilogDesignTest, NamesOnlyReservedWordsListedIdentifiersAndItsOwn) {
  const hdl_design d = named(GetParam(), "my_div");
  for (const std::string& code : {verilog_module(d), verilog_testbench(d)}) {
    for (const std::string& id : tokens_in(code, "//").identifiers) {
      const bool known = id == "my_div" || id == "my_div_tb" ||
                         std::ranges::count(reserved_words(), id) > 0 ||
                         std::ranges::count(generated_identifiers(), id) > 0;
      EXPECT_TRUE(known) << id;
    }
  }
}

TEST_P(VerilogDesignTest, TestbenchChecksEveryRatioWithItsPeriods) {
  const wide::design& design = GetParam();
  const std::string code = verilog_testbench(named(design));
  for (std::size_t i = 0; i < design.ratios.size(); ++i) {
    const std::string call = "check_ratio(" + std::to_string(i) + ", 64'd" + std::to_string(design.ratios[i]) + ", " +
                             std::to_string(periods_to_check(design.ratios[i])) + ");";
    EXPECT_NE(code.find(call), std::string::npos) << call;
  }
  const std::size_t k = design.ratios.size();
  for (std::size_t i = 0; k > 1 && i < k; ++i) {
    const std::size_t to = (i + 1) % k;
    const std::string call = "check_switch(" + std::to_string(i) + ", 64'd" + std::to_string(design.ratios[i]) + ", " +
                             std::to_string(to) + ", 64'd" + std::to_string(design.ratios[to]) + ");";
    EXPECT_NE(code.find(call), std::string::npos) << call;
  }
  EXPECT_EQ(code.find("check_switch(") != std::string::npos, k > 1);
  if (k > 1) {
    const bool up = design.mode == counting_mode::up;
    EXPECT_NE(code.find(std::string("expect_period(") + (up ? "to_ratio" : "from_ratio") + ", 2);"), std::string::npos);
  }
  EXPECT_NE(code.find("max_period = 64'd1048576;"), std::string::npos);
  EXPECT_NE(code.find("lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Designs, VerilogDesignTest,
                         ::testing::Values(up_10_5(), down_15_10_5(), down_3(), up_255_widened(), up_64_stages()));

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
    EXPECT_NE(code.find("default: selected = 4'h3;"), std::string::npos);
    EXPECT_NE(bench.find(".sel(sel)"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, VerilogSelTest,
                         ::testing::Values(sel_case{1, ""}, sel_case{2, "sel"}, sel_case{3, "[1:0] sel"},
                                           sel_case{4, "[1:0] sel"}, sel_case{5, "[2:0] sel"},
                                           sel_case{9, "[3:0] sel"}));

TEST(VerilogModuleTest, RestoresDefaultNettypeAndNamesTheModule) {
  const std::string code = verilog_module(named(up_10_5(), "clock_div"));
  EXPECT_NE(code.find("`default_nettype none\n\nmodule clock_div (\n"), std::string::npos);
  EXPECT_TRUE(code.ends_with("endmodule\n\n`default_nettype wire\n"));
}

TEST(VerilogTestbenchTest, FailsWithAStatusAndPassesOnce) {
  const std::string code = verilog_testbench(named(up_10_5()));
  EXPECT_NE(code.find("module lfsr_divider_tb;"), std::string::npos);
  EXPECT_NE(code.find("$fatal(1);"), std::string::npos);
  std::size_t passes = 0;
  for (std::size_t at = code.find("$display(\"PASS"); at != std::string::npos; at = code.find("$display(\"PASS", at + 1))
    ++passes;
  EXPECT_EQ(passes, 1u);
  EXPECT_NE(code.find("if ($test$plusargs(\"vcd\"))"), std::string::npos);
}

}  // namespace
}  // namespace tapdiv::hdl
