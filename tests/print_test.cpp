// Tests of the printers on small hand-made forms: how registers become
// statements, how each language spells aliases, names in comments and
// indexes, checks beside the module in SystemVerilog only, and that a
// printer refuses a name the module does not declare.
#include "print_support.hpp"
#include "rtl.hpp"
#include "sv_printer.hpp"
#include "verilog_printer.hpp"
#include "vhdl_printer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tapdiv::print {
namespace {

// A two-bit register that counts through a table and restarts at its end,
// with a one-bit flag that keeps its value but at the end.
rtl::module counter() {
  rtl::module m;
  m.name = "counter";
  m.header = {"counter: a test module."};
  m.parameter_lead = {"@start@ is where reset puts the count."};
  m.parameters.push_back({.name = "start", .of = rtl::bits(2)});
  m.ports = {{"clk", rtl::direction::in, rtl::one_bit},
             {"rst", rtl::direction::in, rtl::one_bit},
             {"ce", rtl::direction::in, rtl::one_bit},
             {"sel", rtl::direction::in, rtl::bits(2)},
             {"tick", rtl::direction::out, rtl::one_bit}};
  m.constants.push_back({.name = "zero", .of = rtl::bits(2), .alias = true});
  m.constants.push_back({.name = "step_by", .of = rtl::bits(2), .value = 1});
  m.tables.push_back({.name = "ends",
                      .type_name = "end_table",
                      .of = rtl::bits(2),
                      .entries = {{3, "first"}, {2, "second"}, {1, "third"}}});
  const rtl::expr count = rtl::ref("count", 2);
  const rtl::expr at_end = rtl::ref("at_end", 1);
  m.registers.push_back({.name = "count",
                         .of = rtl::bits(2),
                         .reset = rtl::ref("start", 2),
                         .step = rtl::branch(at_end, rtl::ref("zero", 2), count ^ rtl::ref("step_by", 2))});
  m.registers.push_back({.name = "flag",
                         .of = rtl::one_bit,
                         .reset = rtl::bit_lit(false),
                         .step = rtl::branch(at_end, ~rtl::ref("flag", 1), rtl::ref("flag", 1))});
  m.wires.push_back(
      {.name = "limit", .of = rtl::bits(2), .value = rtl::table_at("ends", rtl::ref("sel", 2), 2), .own_line = true});
  m.wires.push_back({.name = "at_end", .of = rtl::one_bit, .value = rtl::equal(count, rtl::ref("limit", 2))});
  m.outputs.push_back({.port = "tick", .value = rtl::ref("ce", 1) & at_end});
  return m;
}

TEST(Statements, RegistersThatBranchOnOneConditionShareTheIfAndHoldsAreLeftOut) {
  const rtl::module m = counter();
  const std::vector<statement> list = statements({{"count", m.registers[0].step}, {"flag", m.registers[1].step}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(rtl::same(list[0].condition, rtl::ref("at_end", 1)));
  ASSERT_EQ(list[0].then.size(), 2u);
  EXPECT_EQ(list[0].then[1].target, "flag");
  ASSERT_EQ(list[0].otherwise.size(), 1u) << "flag keeps its value: no assignment";
  EXPECT_EQ(list[0].otherwise[0].target, "count");
}

TEST(Statements, DifferentConditionsMakeTwoIfs) {
  const rtl::expr a = rtl::ref("a", 1);
  const rtl::expr b = rtl::ref("b", 1);
  const std::vector<statement> list = statements({{"x", rtl::branch(a, b, a)}, {"y", rtl::branch(b, a, b)}});
  EXPECT_EQ(list.size(), 2u);
}

TEST(VerilogPrinter, SpellsAliasesByValueAndConstantsAndParametersInUpperCase) {
  const std::string code = verilog(counter());
  EXPECT_NE(code.find("  // START is where reset puts the count.\n  parameter [1:0] START = 2'h0\n"), std::string::npos);
  EXPECT_NE(code.find("  localparam [1:0] STEP_BY = 2'h1;\n"), std::string::npos);
  EXPECT_EQ(code.find("ZERO"), std::string::npos);
  EXPECT_NE(code.find("      if (at_end) begin\n        count <= 2'h0;\n        flag <= ~flag;\n"
                      "      end else begin\n        count <= count ^ STEP_BY;\n      end\n"),
            std::string::npos)
      << code;
  EXPECT_NE(code.find("    if (rst) begin\n      count <= START;\n      flag <= 1'b0;\n"), std::string::npos);
}

TEST(VerilogPrinter, WritesATableAsAChainWithEntryZeroLastForIndexesPastTheEnd) {
  const std::string code = verilog(counter());
  EXPECT_NE(code.find("  wire [1:0] limit =\n"
                      "      (sel == 2'd1) ? 2'h2 :  // 1: second\n"
                      "      (sel == 2'd2) ? 2'h1 :  // 2: third\n"
                      "      2'h3;  // 0 and past the last: first\n"),
            std::string::npos)
      << code;
}

TEST(VhdlPrinter, DeclaresAliasesAndTablesAndSelectsByIndex) {
  const std::string code = vhdl(counter());
  EXPECT_NE(code.find("    -- start is where reset puts the count.\n    start : std_logic_vector(1 downto 0) := (others => '0')\n"),
            std::string::npos)
      << code;
  EXPECT_NE(code.find("  constant zero    : std_logic_vector(1 downto 0) := (others => '0');\n"), std::string::npos);
  EXPECT_NE(code.find("  type end_table is array (0 to 2) of std_logic_vector(1 downto 0);\n"), std::string::npos);
  EXPECT_NE(code.find("  with sel select limit <=\n    ends(1) when \"01\",\n    ends(2) when \"10\",\n"
                      "    unless_unknown(ends(0), sel) when others;\n"),
            std::string::npos)
      << "an unknown index gives an unknown entry";
  EXPECT_NE(code.find("  at_end <= '1' when count = limit else '0';\n"), std::string::npos);
  EXPECT_NE(code.find("        if at_end = '1' then\n          count <= zero;\n          flag <= not flag;\n"
                      "        else\n          count <= count xor step_by;\n        end if;\n"),
            std::string::npos)
      << code;
  EXPECT_NE(code.find("  tick <= ce and at_end;\n"), std::string::npos);
}

// plus: Verilog's + in a parenthesised operand, and in VHDL the helper
// function, declared once and only in a module that adds.
TEST(Printers, SpellPlusAndDeclareTheVhdlHelperOnlyWhereUsed) {
  rtl::module m = counter();
  EXPECT_EQ(vhdl(m).find("function plus"), std::string::npos);
  const rtl::expr count = rtl::ref("count", 2);
  m.registers[0].step = rtl::branch(rtl::ref("at_end", 1), rtl::ref("zero", 2),
                                    rtl::plus(count, rtl::ref("step_by", 2)) ^ rtl::ref("limit", 2));
  const std::string verilog_code = verilog(m);
  EXPECT_NE(verilog_code.find("count <= (count + STEP_BY) ^ limit;"), std::string::npos) << verilog_code;
  const std::string vhdl_code = vhdl(m);
  EXPECT_NE(vhdl_code.find("count <= plus(count, step_by) xor limit;"), std::string::npos) << vhdl_code;
  const std::size_t declared = vhdl_code.find("  function plus(a : std_logic_vector; b : std_logic_vector)");
  ASSERT_NE(declared, std::string::npos);
  EXPECT_EQ(vhdl_code.find("function plus(", declared + 20), std::string::npos) << "declared once";
  EXPECT_THROW(rtl::plus(count, rtl::ref("flag", 1)), std::logic_error) << "operands of one width";
}

// A register of every clock whose step branches is written as ifs, all such
// registers in one block; VHDL's not, which binds tighter than a relation,
// is kept off it by parentheses, and so is a logical operand of a relation,
// which binds less tightly.
TEST(Printers, WriteBranchingRegistersOfEveryClockAsIfsAndNotOfARelationInParentheses) {
  rtl::module m = counter();
  m.ports.push_back({"go", rtl::direction::in, rtl::one_bit});
  m.wires.push_back({.name = "moved", .of = rtl::one_bit, .value = ~rtl::equal(rtl::ref("count", 2), rtl::ref("zero", 2))});
  m.wires.push_back({.name = "stepped_to",
                     .of = rtl::one_bit,
                     .value = rtl::equal(rtl::ref("count", 2) ^ rtl::ref("step_by", 2), rtl::ref("limit", 2))});
  const rtl::expr rst = rtl::ref("rst", 1), go = rtl::ref("go", 1);
  m.registers.push_back({.name = "busy",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::branch(rst, rtl::bit_lit(false), rtl::branch(go, rtl::bit_lit(true), rtl::ref("busy", 1)))});
  m.registers.push_back({.name = "seen",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::branch(rst, rtl::bit_lit(true), rtl::ref("moved", 1))});
  const std::string verilog_code = verilog(m);
  EXPECT_NE(verilog_code.find("  always @(posedge clk) begin\n    if (rst) begin\n      busy <= 1'b0;\n      seen <= 1'b1;\n"
                              "    end else begin\n      if (go) begin\n        busy <= 1'b1;\n      end\n"
                              "      seen <= moved;\n    end\n  end\n"),
            std::string::npos)
      << verilog_code;
  const std::string vhdl_code = vhdl(m);
  EXPECT_NE(vhdl_code.find("      if rst = '1' then\n        busy <= '0';\n        seen <= '1';\n      else\n"
                           "        if go = '1' then\n          busy <= '1';\n        end if;\n        seen <= moved;\n"),
            std::string::npos)
      << vhdl_code;
  EXPECT_NE(vhdl_code.find("moved <= '1' when not (count = zero) else '0';"), std::string::npos) << vhdl_code;
  EXPECT_NE(vhdl_code.find("stepped_to <= '1' when (count xor step_by) = limit else '0';"), std::string::npos) << vhdl_code;
}

// The counter with a check of each kind: a watch, an assertion about the
// clock before, and a cover.
rtl::module checked_counter() {
  rtl::module m = counter();
  m.watches.push_back({.name = "ran", .of = rtl::one_bit, .initial = 0, .step = rtl::bit_lit(true), .comment = "ran"});
  const rtl::expr ran = rtl::ref("ran", 1);
  m.assertions.push_back({.guard = ran & rtl::past(rtl::ref("ce", 1)),
                          .holds = rtl::equal(rtl::ref("flag", 1), rtl::past(rtl::ref("flag", 1) ^ rtl::ref("at_end", 1))),
                          .label = "flag_flips",
                          .lead = {"flag flips at each end."}});
  m.covers.push_back({.happens = rtl::ref("tick", 1), .label = "ticks"});
  m.checks_lead = {"Checks."};
  return m;
}

TEST(SvPrinter, PrintsTheModuleWithLogicAndAlwaysFfAndTheChecksOutOfIcarusAndSynthesis) {
  const std::string code = system_verilog(checked_counter());
  EXPECT_NE(code.find("  output logic tick\n"), std::string::npos) << code;
  EXPECT_NE(code.find("  logic [1:0] count;\n  logic flag;\n"), std::string::npos) << code;
  EXPECT_NE(code.find("  always_ff @(posedge clk) begin\n    if (rst) begin\n"), std::string::npos) << code;
  EXPECT_NE(code.find("`ifndef SYNTHESIS\n`ifndef __ICARUS__\n  // Checks.\n\n"
                      "  logic ran = 1'b0;  // ran\n\n"
                      "  always_ff @(posedge clk) begin\n    ran <= 1'b1;\n  end\n\n"
                      "  always_ff @(posedge clk) begin\n"
                      "    // flag flips at each end.\n"
                      "    if (ran && $past(ce))\n"
                      "      flag_flips: assert (flag == $past(flag ^ at_end));\n"
                      "    ticks: cover (tick);\n"
                      "  end\n`endif  // __ICARUS__\n`endif  // SYNTHESIS\n\nendmodule\n"),
            std::string::npos)
      << code;
}

// Watches and covers are for a printer that writes checks: the module
// reads the same in Verilog and VHDL with them or without (and VHDL prints
// no assertions either).
TEST(Printers, VerilogAndVhdlLeaveTheChecksOut) {
  rtl::module watched = checked_counter();
  watched.assertions.clear();
  EXPECT_EQ(verilog(watched), verilog(counter()));
  EXPECT_EQ(vhdl(checked_counter()), vhdl(counter()));
  EXPECT_EQ(system_verilog(counter()).find("ifndef"), std::string::npos) << "no checks, no section";
}

TEST(Printers, RefuseANameTheModuleDoesNotDeclare) {
  rtl::module m = counter();
  m.outputs[0].value = rtl::ref("nowhere", 1);
  EXPECT_THROW(verilog(m), std::logic_error);
  EXPECT_THROW(vhdl(m), std::logic_error);
}

}  // namespace
}  // namespace tapdiv::print
