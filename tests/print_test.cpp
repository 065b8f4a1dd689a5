// Tests of the printers on small hand-made forms: how registers become
// statements, how each language spells aliases, names in comments and
// indexes, checks beside the module in SystemVerilog only, and that a
// printer refuses a name the module does not declare.
#include "print_support.hpp"
#include "rtl.hpp"
#include "rtl_sim.hpp"
#include "sv_printer.hpp"
#include "verilog_printer.hpp"
#include "vhdl_printer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tapdiv::print {
namespace {

// A two-bit register that counts through a table and restarts at its end,
// with a one-bit flag that keeps its value but at the end.
rtl::module counter() {
  rtl::module m;
  m.name = "counter";
  m.header = {"counter: a test module."};
  // A name between @ signs is replaced by the spelling of the target language: START in Verilog,
  // start in VHDL.
  m.parameter_lead = {"@start@ is where reset puts the count."};
  // No value is given, so the parameter prints as zero: 2'h0 in Verilog, (others => '0') in VHDL.
  m.parameters.push_back({.name = "start", .of = rtl::bits(2)});
  m.ports = {{"clk", rtl::direction::in, rtl::one_bit},
             {"rst", rtl::direction::in, rtl::one_bit},
             {"ce", rtl::direction::in, rtl::one_bit},
             {"sel", rtl::direction::in, rtl::bits(2)},
             {"tick", rtl::direction::out, rtl::one_bit}};
  // An alias is a name for a value that Verilog writes out in place, while VHDL declares it as a
  // constant. The tests below rely on zero being an alias and step_by not.
  m.constants.push_back({.name = "zero", .of = rtl::bits(2), .alias = true});
  m.constants.push_back({.name = "step_by", .of = rtl::bits(2), .value = 1});
  // Three entries face a two-bit sel, so index 3 lies past the end and falls back to entry 0. For
  // sel 0, 1, 2, 3 the limit is therefore 3, 2, 1, 3.
  m.tables.push_back({.name = "ends",
                      .type_name = "end_table",
                      .of = rtl::bits(2),
                      .entries = {{3, "first"}, {2, "second"}, {1, "third"}}});
  const rtl::expr count = rtl::ref("count", 2);
  const rtl::expr at_end = rtl::ref("at_end", 1);
  // Both registers leave .when at its default and give a .reset, so the printer writes their reset
  // branch itself. Their steps branch on the same at_end, which lets them share one if.
  m.registers.push_back({.name = "count",
                         .of = rtl::bits(2),
                         .reset = rtl::ref("start", 2),
                         .step = rtl::branch(at_end, rtl::ref("zero", 2), count ^ rtl::ref("step_by", 2))});
  // Outside at_end the step is the register's own value. That hold is what lets the printers leave
  // the assignment out of the else part.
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
  // Takes pairs of target and next value in register order, and that order is kept within each
  // branch: count first, then flag.
  const std::vector<statement> list = statements({{"count", m.registers[0].step}, {"flag", m.registers[1].step}});
  ASSERT_EQ(list.size(), 1u);
  // The reference compared against is built afresh, so same has to match by content and not by
  // identity.
  EXPECT_TRUE(rtl::same(list[0].condition, rtl::ref("at_end", 1)));
  ASSERT_EQ(list[0].then.size(), 2u);
  EXPECT_EQ(list[0].then[1].target, "flag");
  ASSERT_EQ(list[0].otherwise.size(), 1u) << "flag keeps its value: no assignment";
  EXPECT_EQ(list[0].otherwise[0].target, "count");
}

TEST(Statements, DifferentConditionsMakeTwoIfs) {
  const rtl::expr a = rtl::ref("a", 1);
  const rtl::expr b = rtl::ref("b", 1);
  // Each value is the other's condition, but only the conditions decide on merging; a and b
  // differ, so x and y stay apart.
  const std::vector<statement> list = statements({{"x", rtl::branch(a, b, a)}, {"y", rtl::branch(b, a, b)}});
  EXPECT_EQ(list.size(), 2u);
}

TEST(VerilogPrinter, SpellsAliasesByValueAndConstantsAndParametersInUpperCase) {
  const std::string code = verilog(counter());
  EXPECT_NE(code.find("  // START is where reset puts the count.\n  parameter [1:0] START = 2'h0\n"), std::string::npos);
  EXPECT_NE(code.find("  localparam [1:0] STEP_BY = 2'h1;\n"), std::string::npos);
  // Verilog constants print in upper case, so finding no ZERO shows that the alias was replaced by
  // its value, as in count <= 2'h0 below.
  EXPECT_EQ(code.find("ZERO"), std::string::npos);
  EXPECT_NE(code.find("      if (at_end) begin\n        count <= 2'h0;\n        flag <= ~flag;\n"
                      "      end else begin\n        count <= count ^ STEP_BY;\n      end\n"),
            std::string::npos)
      << code;
  // Reset values come from each register's own .reset: the parameter for count, a literal for
  // flag.
  EXPECT_NE(code.find("    if (rst) begin\n      count <= START;\n      flag <= 1'b0;\n"), std::string::npos);
}

TEST(VerilogPrinter, WritesATableAsAChainWithEntryZeroLastForIndexesPastTheEnd) {
  const std::string code = verilog(counter());
  // Entry 0 is the arm without a condition, so both sel 0 and the unused sel 3 yield 2'h3. Moving
  // it ahead of the others would hide entries 1 and 2.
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
  // The spaces after zero line its colon up with that of the longer step_by.
  EXPECT_NE(code.find("  constant zero    : std_logic_vector(1 downto 0) := (others => '0');\n"), std::string::npos);
  EXPECT_NE(code.find("  type end_table is array (0 to 2) of std_logic_vector(1 downto 0);\n"), std::string::npos);
  // The others arm takes "00", the unused "11" and every value with an unknown bit. Since sel is
  // passed along with entry 0, an unknown select is not mistaken for a valid choice of that entry.
  EXPECT_NE(code.find("  with sel select limit <=\n    ends(1) when \"01\",\n    ends(2) when \"10\",\n"
                      "    unless_unknown(ends(0), sel) when others;\n"),
            std::string::npos)
      << "an unknown index gives an unknown entry";
  // A VHDL relation yields a boolean, so it takes when ... else to become a std_logic. The if
  // below goes the other way and compares at_end with '1'.
  EXPECT_NE(code.find("  at_end <= '1' when count = limit else '0';\n"), std::string::npos);
  EXPECT_NE(code.find("        if at_end = '1' then\n          count <= zero;\n          flag <= not flag;\n"
                      "        else\n          count <= count xor step_by;\n        end if;\n"),
            std::string::npos)
      << code;
  // Both operands are std_logic already, so the and needs no conversion.
  EXPECT_NE(code.find("  tick <= ce and at_end;\n"), std::string::npos);
}

// plus: Verilog's + in a parenthesised operand, and in VHDL the helper
// function, declared once and only in a module that adds.
TEST(Printers, SpellPlusAndDeclareTheVhdlHelperOnlyWhereUsed) {
  rtl::module m = counter();
  // Checked before the step changes: the unmodified counter adds nothing, so the helper must be
  // absent.
  EXPECT_EQ(vhdl(m).find("function plus"), std::string::npos);
  const rtl::expr count = rtl::ref("count", 2);
  // The sum is made an operand of an xor, so the two printers must show how they group it:
  // parentheses in Verilog, a function call in VHDL.
  m.registers[0].step = rtl::branch(rtl::ref("at_end", 1), rtl::ref("zero", 2),
                                    rtl::plus(count, rtl::ref("step_by", 2)) ^ rtl::ref("limit", 2));
  const std::string verilog_code = verilog(m);
  EXPECT_NE(verilog_code.find("count <= (count + STEP_BY) ^ limit;"), std::string::npos) << verilog_code;
  const std::string vhdl_code = vhdl(m);
  EXPECT_NE(vhdl_code.find("count <= plus(count, step_by) xor limit;"), std::string::npos) << vhdl_code;
  const std::size_t declared = vhdl_code.find("  function plus(a : std_logic_vector; b : std_logic_vector)");
  ASSERT_NE(declared, std::string::npos);
  // The search resumes 20 characters on, past the start of the declaration just found. A call such
  // as plus(count, step_by) does not match, as it lacks the word function.
  EXPECT_EQ(vhdl_code.find("function plus(", declared + 20), std::string::npos) << "declared once";
  // The widths are 2 and 1. The error comes while the expression is built, before any printer sees
  // it.
  EXPECT_THROW(rtl::plus(count, rtl::ref("flag", 1)), std::logic_error) << "operands of one width";
}

// A register of every clock whose step branches is written as ifs, all such
// registers in one block; VHDL's not, which binds tighter than a relation,
// is kept off it by parentheses, and so is a logical operand of a relation,
// which binds less tightly.
TEST(Printers, WriteBranchingRegistersOfEveryClockAsIfsAndNotOfARelationInParentheses) {
  rtl::module m = counter();
  m.ports.push_back({"go", rtl::direction::in, rtl::one_bit});
  // Without parentheses VHDL would read not count = zero as (not count) = zero, which compares an
  // inverted vector instead of inverting the result.
  m.wires.push_back({.name = "moved", .of = rtl::one_bit, .value = ~rtl::equal(rtl::ref("count", 2), rtl::ref("zero", 2))});
  // The opposite trap: in VHDL, count xor step_by = limit groups as count xor (step_by = limit),
  // because relations bind tighter than xor.
  m.wires.push_back({.name = "stepped_to",
                     .of = rtl::one_bit,
                     .value = rtl::equal(rtl::ref("count", 2) ^ rtl::ref("step_by", 2), rtl::ref("limit", 2))});
  const rtl::expr rst = rtl::ref("rst", 1), go = rtl::ref("go", 1);
  // A register of every clock has its reset spelled out in the step itself, here as the outer
  // branch on rst. The innermost arm is busy itself, so with neither rst nor go it holds.
  m.registers.push_back({.name = "busy",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::branch(rst, rtl::bit_lit(false), rtl::branch(go, rtl::bit_lit(true), rtl::ref("busy", 1)))});
  // The step starts with the same rst branch as busy, which allows the two to be merged into one
  // if.
  m.registers.push_back({.name = "seen",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::branch(rst, rtl::bit_lit(true), rtl::ref("moved", 1))});
  const std::string verilog_code = verilog(m);
  // Merging happens on the outer condition only: in the else part busy keeps its nested if,
  // without an else because it holds, and seen follows as a plain assignment.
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
  // It starts at 0 and is 1 from the first clock on, so it tells whether an earlier clock exists
  // for $past to look back to.
  m.watches.push_back({.name = "ran", .of = rtl::one_bit, .initial = 0, .step = rtl::bit_lit(true), .comment = "ran"});
  const rtl::expr ran = rtl::ref("ran", 1);
  // Reads one clock back: if ce was high then, flag must now equal its old value xor the old
  // at_end. An old flag of 0 with at_end high calls for 1 now.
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
  // The expected text fixes the order of the section: lead, the watch with its initial value, the
  // block that steps it, then assertions and covers in a block of their own. The `endif lines
  // close in reverse order of the `ifndef lines, and all of it stays inside the module.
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
  // Only Verilog is compared with the assertions removed; VHDL gets the full set of checks. The
  // lead text in checks_lead stays in both and must not show up either.
  watched.assertions.clear();
  EXPECT_EQ(verilog(watched), verilog(counter()));
  EXPECT_EQ(vhdl(checked_counter()), vhdl(counter()));
  EXPECT_EQ(system_verilog(counter()).find("ifndef"), std::string::npos) << "no checks, no section";
}

TEST(Printers, RefuseANameTheModuleDoesNotDeclare) {
  rtl::module m = counter();
  // rtl::ref accepts any name, so the mistake surfaces only when a printer looks the name up among
  // the declarations.
  m.outputs[0].value = rtl::ref("nowhere", 1);
  EXPECT_THROW(verilog(m), std::logic_error);
  EXPECT_THROW(vhdl(m), std::logic_error);
}


// ---------------------------------------------------------------------------
// What printed expressions mean: each case is a small module whose wire w
// (and output y) is the expression and, for one bit, whose register r
// (and output z) takes it through an if; the printed code runs in a real
// simulator over every value of the inputs a, b and c (three bits each)
// and must agree with the interpreter of the form.

struct meaning_case {
  // Used as the test's name and as part of a directory that goes unquoted into a shell command, so
  // it must be unique and made of letters, digits and underscores.
  std::string name;
  rtl::expr value;  // over a, b and c
};

// The last argument marks the reference as a vector, in line with the three-bit ports of
// meaning_module.
rtl::expr in(const char* name) { return rtl::ref(name, 3, true); }
rtl::expr bit(const char* name, unsigned i) { return rtl::bit_of(in(name), i); }

// Google Test calls this to show the parameter in its output.
void PrintTo(const meaning_case& c, std::ostream* out) { *out << c.name; }

// Most cases nest operators so that lost parentheses change the result. In or_within_and with a =
// b = c the value is (1 | 1) & 0 = 0, but read as 1 | (1 & 0) it would be 1. Others select bits
// from something that is not a plain name, which neither language can index directly;
// slice_of_slice ends up at bits 3 and 2 of the six-bit concatenation.
std::vector<meaning_case> meaning_cases() {
  const rtl::expr a = in("a"), b = in("b"), c = in("c");
  return {
      {"not_of_equal", ~rtl::equal(a, b)},
      {"xor_compared", rtl::equal(a ^ b, c)},
      {"compared_to_or", rtl::equal(c, a | b)},
      {"or_within_and", (rtl::equal(a, b) | rtl::equal(b, c)) & rtl::less(a, c)},
      {"and_within_or", rtl::less(a, c) | (rtl::equal(a, b) & rtl::equal(b, c))},
      {"bits_or_within_and", (bit("a", 0) | bit("b", 1)) & bit("c", 2)},
      {"bits_and_within_or_within_and", ((bit("a", 0) & bit("b", 0)) | bit("c", 0)) & bit("a", 2)},
      {"not_of_and", ~(bit("a", 1) & bit("b", 1))},
      {"not_of_or_of_relations", ~(rtl::less(a, b) | rtl::equal(a, c))},
      {"not_of_not_of_relation", ~~rtl::equal(a, b)},
      {"not_of_not", ~~bit("a", 0)},
      {"not_of_less", ~rtl::less(a, b)},
      {"xor_as_condition", bit("a", 0) ^ bit("b", 2)},
      {"not_of_xor", ~(bit("a", 0) ^ bit("c", 1))},
      {"choice_within_and", rtl::choose(bit("a", 0), bit("b", 0), bit("c", 0)) & bit("a", 1)},
      {"choice_within_or", bit("a", 1) | rtl::choose(bit("a", 0), bit("b", 0), bit("c", 0))},
      {"choice_of_not", rtl::choose(~~bit("a", 0), bit("b", 0), bit("c", 0))},
      {"choice_compared", rtl::equal(rtl::choose(bit("a", 0), bit("b", 0), bit("c", 0)), bit("c", 1))},
      {"slice_of_xor", rtl::slice(a ^ b, 2, 1)},
      {"bit_of_and", rtl::bit_of(a & c, 2) | bit("b", 0)},
      {"slice_of_slice", rtl::slice(rtl::slice(rtl::concat({a, b}), 4, 1), 2, 1)},
      {"bit_of_concat", rtl::bit_of(rtl::concat({a, b}), 4)},
      {"index_of_xor", rtl::bit_at(rtl::concat({a ^ b, bit("c", 2)}), rtl::slice(c, 1, 0))},
      {"parity_of_not", rtl::parity(~rtl::slice(a, 1, 0))},
      {"all_ones_of_not", rtl::all_ones(~a)},
      {"xor_of_not", a ^ ~b},
      {"not_of_choice", ~rtl::choose(rtl::equal(a, b), b, c)},
  };
}

// The order of ports matters: y is at index 6 and z, when present, at index 7, and expected_lines
// and both benches find them by position. A new port must not be put before them.
rtl::module meaning_module(const rtl::expr& value) {
  rtl::module m;
  m.name = "meaning";
  m.header = {"meaning: one expression, for a test."};
  const unsigned width = value->width;
  // The vector flag is carried over because VHDL treats a one-bit vector and a std_logic as
  // different types.
  const rtl::type of{width, value->vector, 0};
  m.ports = {{"clk", rtl::direction::in, rtl::one_bit},
             {"rst", rtl::direction::in, rtl::one_bit},
             {"ce", rtl::direction::in, rtl::one_bit},
             {"a", rtl::direction::in, rtl::bits(3)},
             {"b", rtl::direction::in, rtl::bits(3)},
             {"c", rtl::direction::in, rtl::bits(3)},
             {"y", rtl::direction::out, of}};
  m.wires.push_back({.name = "w", .of = of, .value = value});
  m.outputs.push_back({.port = "y", .value = rtl::ref("w", width, value->vector)});
  // Only a one-bit scalar can be the condition of an if, so the register and z exist for those
  // cases alone.
  if (width == 1 && !value->vector) {
    m.ports.push_back({"z", rtl::direction::out, rtl::one_bit});
    // The register has no reset and loads on every clock, so after one edge z repeats the
    // condition as the if understood it.
    m.registers.push_back({.name = "r",
                           .of = rtl::one_bit,
                           .when = rtl::reg::timing::every,
                           .step = rtl::branch(value, rtl::bit_lit(true), rtl::bit_lit(false))});
    m.outputs.push_back({.port = "z", .value = rtl::ref("r", 1)});
  }
  return m;
}

// Writes the highest bit first, as %b does in the Verilog bench. Bits above width are dropped: 5
// in three bits gives 101, and 9 gives 001.
std::string binary_of(std::uint64_t value, unsigned width) {
  std::string out;
  for (unsigned i = width; i-- > 0;) out += ((value >> i) & 1) != 0 ? '1' : '0';
  return out;
}

// The interpreter's lines: y, and z after a clock, for each value of a, b, c.
std::string expected_lines(const rtl::module& m) {
  test::rtl_sim sim(m);
  // Seven ports are always present; an eighth can only be z.
  const bool has_z = m.ports.size() > 7;
  std::string out;
  // Three inputs of three bits make 2^9 = 512 combinations. Both benches count the same way, with
  // a in the top bits and c in the lowest, so the lines correspond one to one.
  for (std::uint64_t i = 0; i < 512; ++i) {
    // The shifted values are not masked: for i = 511, b is handed 63. This relies on the simulator
    // cutting them to the three bits of the port.
    sim.set("a", i >> 6);
    sim.set("b", i >> 3);
    sim.set("c", i);
    // Read before the clock, whereas the benches print y after the edge. The two agree because y
    // depends on a, b and c alone.
    const std::uint64_t y = sim.get("y");
    sim.clock();
    // Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
    out += binary_of(y, m.ports[6].of.width);
    if (has_z) out.append(" ").append(binary_of(sim.get("z"), 1));
    out += "\n";
  }
  return out;
}

// Each round sets the inputs, waits, raises clk and waits again before printing, so the
// nonblocking assignment to r has taken effect when z is read. A z the module lacks is neither
// connected nor printed.
std::string verilog_bench(const rtl::module& m) {
  const bool has_z = m.ports.size() > 7;
  const unsigned width = m.ports[6].of.width;
  return "`timescale 1ns / 1ps\nmodule tb;\n  reg clk = 1'b0;\n  reg [2:0] a, b, c;\n  wire [" + std::to_string(width - 1) +
         ":0] y;\n  wire z;\n  integer i;\n  meaning dut(.clk(clk), .rst(1'b0), .ce(1'b1), .a(a), .b(b), .c(c), .y(y)" +
         (has_z ? ", .z(z)" : "") +
         ");\n  initial begin\n    for (i = 0; i < 512; i = i + 1) begin\n      {a, b, c} = i;\n"
         "      #1 clk = 1'b1;\n      #1 $display(\"%b" + (has_z ? std::string(" %b\", y, z);") : std::string("\", y);")) +
         "\n      clk = 1'b0;\n      #1;\n    end\n    $finish;\n  end\nendmodule\n";
}

// Follows the same timing and line format as the Verilog bench. Values pass through to_bit or
// to_bitvector because textio in VHDL-93 has no write for std_logic. The final wait without a
// condition leaves no further events, which ends the simulation.
std::string vhdl_bench(const rtl::module& m) {
  const bool has_z = m.ports.size() > 7;
  const rtl::type y = m.ports[6].of;
  // Has to match how the VHDL printer declares y: a std_logic_vector(0 downto 0) port would not
  // accept a std_logic signal.
  const bool scalar = y.width == 1 && !y.vector;
  return "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\nuse std.textio.all;\n"
         "entity tb is\nend entity tb;\narchitecture bench of tb is\n"
         "  signal clk : std_logic := '0';\n  signal a, b, c : std_logic_vector(2 downto 0);\n"
         "  signal y : " + std::string(scalar ? "std_logic" : "std_logic_vector(" + std::to_string(y.width - 1) + " downto 0)") +
         ";\n  signal z : std_logic;\nbegin\n  dut : entity work.meaning port map (clk => clk, rst => '0', ce => '1', a => a, b => b, c => c, y => y" +
         (has_z ? ", z => z" : "") +
         ");\n  process\n    variable l : line;\n    variable v : std_logic_vector(8 downto 0);\n  begin\n"
         "    for i in 0 to 511 loop\n      v := std_logic_vector(to_unsigned(i, 9));\n"
         "      a <= v(8 downto 6);\n      b <= v(5 downto 3);\n      c <= v(2 downto 0);\n"
         "      wait for 1 ns;\n      clk <= '1';\n      wait for 1 ns;\n      write(l, to_" +
         (scalar ? "bit" : "bitvector") + "(y));\n" +
         (has_z ? "      write(l, ' ');\n      write(l, to_bit(z));\n" : "") +
         "      writeline(output, l);\n      clk <= '0';\n      wait for 1 ns;\n    end loop;\n    wait;\n  end process;\n"
         "end architecture bench;\n";
}

// Returns the command's standard output on success. On failure it returns the error output after a
// line starting with "failed:", which can never equal the expected lines and so shows up in the
// test message.
std::string run(const std::string& dir, const std::string& command) {
  const std::string out = dir + "/out.txt";
  // The parentheses make the redirections cover the whole chain of commands and not just the last
  // one.
  const int status = std::system(("cd " + dir + " && (" + command + ") > out.txt 2> err.txt").c_str());
  std::ifstream file(status == 0 ? out : dir + "/err.txt");
  std::stringstream text;
  text << file.rdbuf();
  return status == 0 ? text.str() : "failed: " + command + "\n" + text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a tool
// reads it. An existing file is overwritten.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class Simulated : public ::testing::TestWithParam<meaning_case> {};

// Both printed forms are held against the same lines from the interpreter. Icarus Verilog and GHDL
// have to be on the path, for a tool that cannot start counts as a failure.
TEST_P(Simulated, VerilogAndVhdlMeanWhatTheFormMeans) {
  const rtl::module m = meaning_module(GetParam().value);
  const std::string expected = expected_lines(m);
  // A directory per case keeps the fixed file names of one case from colliding with those of
  // another when tests run in parallel.
  const std::string dir = ::testing::TempDir() + "print_meaning_" + GetParam().name;
  std::filesystem::create_directories(dir);
  write_file(dir + "/meaning.v", verilog(m));
  write_file(dir + "/tb.v", verilog_bench(m));
  write_file(dir + "/meaning.vhd", vhdl(m));
  write_file(dir + "/tb.vhd", vhdl_bench(m));
  // The grep removes what the simulator itself may write to standard output, such as a notice
  // about $finish, and leaves only the bench's lines.
  const std::string from_verilog = run(dir, "iverilog -g2005 -Wall -o sim meaning.v tb.v && vvp -n sim | grep -v '^VCD\\|finish'");
  // Compared inside EXPECT_TRUE so that a mismatch prints the module and the first 400 characters
  // of output, not two texts of 512 lines.
  EXPECT_TRUE(from_verilog == expected) << verilog(m) << from_verilog.substr(0, 400);
  // The module is analysed before the bench, which instantiates it as work.meaning; elaboration
  // and the run then start from tb.
  const std::string from_vhdl = run(dir, "ghdl -a --std=93 meaning.vhd tb.vhd && ghdl -e --std=93 tb && ghdl -r --std=93 tb");
  EXPECT_TRUE(from_vhdl == expected) << vhdl(m) << from_vhdl.substr(0, 400);
}

// Names each test after its case instead of its index, so a failure points straight to the
// expression.
INSTANTIATE_TEST_SUITE_P(Expressions, Simulated, ::testing::ValuesIn(meaning_cases()),
                         [](const ::testing::TestParamInfo<meaning_case>& info) { return info.param.name; });

}  // namespace
}  // namespace tapdiv::print
