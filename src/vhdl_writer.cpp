// VHDL output: the divider entity and its testbench. Wide values are written
// as bit-string literals, never as integers, which stop at 31 bits.
#include "vhdl_writer.hpp"

#include <string_view>

namespace tapdiv::hdl {
namespace {

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string bits(std::uint64_t value, unsigned width) {
  // VHDL matches the literal's length against its target or the select expression, so callers pass
  // the width of the signal the value meets, not the shortest width that holds it.
  std::string out = "\"";
  out.append(binary(value, width)).append("\"");
  return out;
}

// The width must be at least 1: the subtraction is unsigned, so 0 would wrap to a huge bound.
// Callers test select_width for zero before declaring sel. A width of 8 gives "7 downto 0".
std::string vector_of(unsigned width) { return "std_logic_vector(" + decimal(width - 1) + " downto 0)"; }

// Exactly 64 bits: sixteen hex digits are a legal VHDL-93 bit string.
std::string word64(std::uint64_t value) { return "x\"" + hex(value, 16) + "\""; }

// The largest value of VHDL's natural that every tool must support.
constexpr std::uint64_t natural_last = 0x7fffffff;

constexpr std::string_view logic_library =
    "library ieee;\n"
    "use ieee.std_logic_1164.all;\n";

// The sel port appears when select_width is nonzero. bench_declarations repeats that test for its
// signal and port map, so the two must change together or the testbench no longer elaborates.
std::string entity(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out = "entity " + d.name + " is\n";
  out += "  generic (\n";
  out += "    -- Test hook, for testbenches that start near the end of a long period:\n";
  out += "    -- with start_override set, reset loads start_state instead of the\n";
  out += "    -- normal start. Designs leave both at their defaults.\n";
  out += "    start_override : boolean := false;\n";
  out += "    start_state    : " + vector_of(n) + " := (others => '0')\n";
  out += "  );\n";
  out += "  port (\n";
  out += "    clk  : in  std_logic;\n";
  out += "    rst  : in  std_logic;\n";
  out += "    ce   : in  std_logic;\n";
  // VHDL allows no semicolon after the last port, so the optional sel goes before tick, which
  // closes the list in either case.
  if (w > 0) out += "    sel  : in  " + vector_of(w) + ";\n";
  out += "    tick : out std_logic\n";
  out += "  );\n";
  out += "end entity " + d.name + ";\n";
  return out;
}

// Patterns and ratios are parallel lists: entry i of the table is the pattern for ratio i, and the
// ratio is written beside it as a VHDL comment. The design must hold at least one pattern, since
// the upper bound is the size minus one.
std::string pattern_table(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::vector<std::uint64_t>& patterns = d.design.patterns;
  std::string out = "  type pattern_table is array (0 to " + decimal(patterns.size() - 1) + ") of " + vector_of(n) + ";\n";
  out += "  constant patterns : pattern_table := (\n";
  // Each entry names its index because VHDL reads a lone value in parentheses as a plain
  // expression, not as a one-element array. The comma or closing parenthesis comes before the
  // ratio, as "--" would swallow it.
  for (std::size_t i = 0; i < patterns.size(); ++i)
    out += "    " + decimal(i) + " => " + bits(patterns[i], n) + (i + 1 < patterns.size() ? "," : ");") + "  -- ratio " +
           decimal(d.design.ratios[i]) + "\n";
  return out;
}

// The pattern of the ratio at index (sel, or period_sel); an index past
// the last ratio, or one that is not 0s and 1s, gives ratio 0's.
std::string pattern_choice(const hdl_design& d, std::string_view index) {
  const std::size_t k = d.design.patterns.size();
  // With a single ratio the index is not used at all, so the caller may pass the name of a signal
  // that does not exist.
  if (k == 1) return "  pattern <= patterns(0);\n";
  const unsigned w = select_width(k);
  std::string out = "  with " + std::string(index) + " select pattern <=\n";
  // Ratio 0 has no choice of its own; it falls under others, which VHDL needs anyway because
  // std_logic has nine values. With three ratios and a two-bit index, "01" and "10" are listed,
  // while "00", "11" and "XX" all take patterns(0).
  for (std::size_t i = 1; i < k; ++i) out += "    patterns(" + decimal(i) + ") when " + bits(i, w) + ",\n";
  out += "    patterns(0) when others;\n";
  return out;
}

// Counting up with several ratios: the sel value a period takes, 0 for a
// value past the last ratio.
std::string sel_index(std::size_t k) {
  const unsigned w = select_width(k);
  std::string out = "  with sel select sel_index <=\n";
  out += "    sel when ";
  // The valid values become one choice list, such as "00" | "01" | "10" for three ratios, and pass
  // through unchanged. The register fed from here therefore stores a usable index even when sel is
  // out of range.
  for (std::size_t i = 0; i < k; ++i) out += (i == 0 ? "" : " | ") + bits(i, w);
  out += ",\n";
  out += "    (others => '0') when others;\n";
  return out;
}

// Both counting modes share one shift register and differ in its two ends. Counting up starts at
// zero and ends on the ratio's pattern; otherwise the period starts from the pattern and ends on
// zero. start and the at_end comparison must swap together.
std::string architecture(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = d.design.ratios.size();
  const bool up = d.design.mode == counting_mode::up;
  const bool holds_sel = holds_period_sel(d.design);
  const std::string start = up ? "zero" : "pattern";
  std::string out = "architecture rtl of " + d.name + " is\n";
  out += "  constant xors    : " + vector_of(n) + " := " + bits(d.design.config.xors, n) + ";\n";
  out += "  constant inverts : " + vector_of(n) + " := " + bits(d.design.config.inverts, n) + ";\n";
  out += pattern_table(d);
  out += "\n";
  out += "  function parity(v : std_logic_vector) return std_logic is\n";
  out += "    variable p : std_logic := '0';\n";
  out += "  begin\n";
  out += "    for i in v'range loop\n";
  out += "      p := p xor v(i);\n";
  out += "    end loop;\n";
  out += "    return p;\n";
  out += "  end function parity;\n\n";
  // The comparison with state needs a named constant: an others aggregate has no length of its own
  // there, and VHDL rejects it.
  out += "  constant zero    : " + vector_of(n) + " := (others => '0');\n\n";
  out += "  signal state      : " + vector_of(n) + ";\n";
  if (holds_sel) {
    const unsigned w = select_width(k);
    out += "  signal period_sel : " + vector_of(w) + ";  -- the ratio of the period under way\n";
    out += "  signal sel_index  : " + vector_of(w) + ";\n";
  }
  out += std::string("  signal pattern    : ") + vector_of(n) + ";  -- " +
         (up ? "ends the period under way" : "a period starts from") + "\n";
  out += "  signal feedback   : std_logic;\n";
  out += "  signal at_end     : std_logic;\n";
  out += "begin\n";
  if (holds_sel) out += sel_index(k);
  out += pattern_choice(d, holds_sel ? "period_sel" : "sel");
  // Two inverted taps cancel in an xor chain, so all that counts is whether the number of inverts
  // is odd. With xors 1001 and inverts 0001, state 0000 feeds back 1, and the walk runs 0, 1, 2,
  // 5. With even parity the register would stay at zero.
  out += "  feedback <= parity(state and xors) xor parity(inverts);\n";
  // The end state itself occupies an enabled clock. Counting up with the walk 0, 1, 2, 5 and
  // pattern 5, at_end rises in the fourth state, which makes the ratio 4.
  out += std::string("  at_end <= '1' when state = ") + (up ? "pattern" : "zero") + " else '0';\n\n";
  out += "  process (clk)\n";
  out += "  begin\n";
  out += "    if rising_edge(clk) then\n";
  // Reset is synchronous and comes before the ce test, so it loads even while ce is low. The
  // override affects this load alone; later periods begin from the normal start.
  out += "      if rst = '1' then\n";
  out += "        if start_override then\n";
  out += "          state <= start_state;\n";
  out += "        else\n";
  out += "          state <= " + start + ";\n";
  out += "        end if;\n";
  // The held index is loaded at the same edges as the start state, here and at the end of a
  // period. A change of sel in mid-period thus cannot move the pattern that state is being
  // compared with.
  if (holds_sel) out += "        period_sel <= sel_index;\n";
  out += "      elsif ce = '1' then\n";
  out += "        if at_end = '1' then\n";
  out += "          state <= " + start + ";\n";
  if (holds_sel) out += "          period_sel <= sel_index;\n";
  out += "        else\n";
  // The top bit drops out and feedback enters at bit 0; four flip-flops give state(2 downto 0) &
  // feedback. The slice needs at least two flip-flops.
  out += "          state <= state(" + decimal(n - 2) + " downto 0) & feedback;\n";
  out += "        end if;\n";
  out += "      end if;\n";
  out += "    end if;\n";
  out += "  end process;\n\n";
  // tick is combinational: it is high before the edge that reloads state, not after it. If ce is
  // low in the end state, state waits there and tick stays low until ce returns.
  out += "  tick <= ce and not rst and at_end;\n";
  out += "end architecture rtl;\n";
  return out;
}

// The text ends the declarations with its own "begin" and continues with the instance and the
// clock, so bench_process has to follow it directly. The port map leaves the generics at their
// defaults, so the divider starts normally.
std::string bench_declarations(const hdl_design& d) {
  const unsigned w = select_width(d.design.ratios.size());
  std::string out;
  out += "  signal clk  : std_logic := '0';\n";
  out += "  signal rst  : std_logic := '1';\n";
  out += "  signal ce   : std_logic := '0';\n";
  if (w > 0) out += "  signal sel  : " + vector_of(w) + " := (others => '0');\n";
  out += "  signal tick : std_logic;\n";
  out += "  signal done : boolean := false;\n";
  out += "begin\n";
  out += "  dut : entity work." + d.name + "\n";
  out += "    port map (clk => clk, rst => rst, ce => ce, " + std::string(w > 0 ? "sel => sel, " : "") +
         "tick => tick);\n\n";
  // Once done is true, clk is assigned its own value and has no more events, which lets the
  // simulation run out and end by itself.
  out += "  clk <= not clk after 5 ns when not done else clk;\n\n";
  return out;
}

// The seed must not be zero, or the register would stay there and ce would remain low for good.
// From x"ace1" the first step gives x"e270", whose low bits are 00, so ce is low; x"7138" and
// x"389c" follow, also low, then x"1c4e" raises it.
std::string next_ce_procedure() {
  return "    -- A 16-bit Galois LFSR; ce is low when its two low bits are both zero,\n"
         "    -- which drops it for one to several clocks at irregular moments.\n"
         "    procedure next_ce is\n"
         "    begin\n"
         "      if ce_lfsr(0) = '1' then\n"
         "        ce_lfsr := ('0' & ce_lfsr(15 downto 1)) xor x\"b400\";\n"
         "      else\n"
         "        ce_lfsr := '0' & ce_lfsr(15 downto 1);\n"
         "      end if;\n"
         "      if ce_lfsr(1 downto 0) = \"00\" then\n"
         "        ce <= '0';\n"
         "      else\n"
         "        ce <= '1';\n"
         "      end if;\n"
         "    end procedure next_ce;\n\n";
}

// Inputs change and outputs are read at the falling edge, so the values
// read are the ones the next rising edge acts on. Only ratios within
// max_period are simulated, so a natural holds every simulated ratio.
constexpr std::string_view period_procedure = R"vhdl(    function switch_note(after_switch : boolean) return string is
    begin
      if after_switch then
        return " (after sel changed)";
      end if;
      return "";
    end function switch_note;

    -- Counts enabled clocks up to the next tick, which must come in exactly
    -- the ratio-th of them; tick must never be high while ce is low.
    procedure expect_period(ratio : natural; period : natural) is
      variable count  : natural := 0;
      variable ticked : boolean := false;
    begin
      while not ticked loop
        wait until falling_edge(clk);
        next_ce;
        wait for 1 ns;
        assert not (tick = '1' and ce = '0')
          report "FAIL: ratio " & integer'image(ratio) & ": tick high while ce is low" & switch_note(switching)
          severity failure;
        if ce = '1' then
          count := count + 1;
        end if;
        if tick = '1' then
          assert count = ratio
            report "FAIL: ratio " & integer'image(ratio) & ": tick after " & integer'image(count) &
                   " enabled clocks in period " & integer'image(period) & switch_note(switching)
            severity failure;
          ticked := true;
        else
          assert not (ce = '1' and count = ratio)
            report "FAIL: ratio " & integer'image(ratio) & ": no tick in enabled clock " & integer'image(count) &
                   " of period " & integer'image(period) & switch_note(switching)
            severity failure;
        end if;
      end loop;
    end procedure expect_period;

)vhdl";

// Because rst falls between a rising edge and the next falling edge, the first falling edge
// expect_period waits for begins clock one of the first period. ce keeps its irregular pattern
// during reset, so loading is exercised with ce low too.
std::string reset_procedure(unsigned w) {
  std::string out = "    -- Two clocks of reset with the ratio selected; rst falls just after the\n";
  out += "    -- second rising edge.\n";
  out += "    procedure reset_to(index : natural) is\n";
  out += "    begin\n";
  out += "      wait until falling_edge(clk);\n";
  if (w > 0) out += "      sel <= std_logic_vector(to_unsigned(index, " + decimal(w) + "));\n";
  out += "      rst <= '1';\n";
  out += "      next_ce;\n";
  out += "      wait until falling_edge(clk);\n";
  out += "      next_ce;\n";
  out += "      wait until rising_edge(clk);\n";
  out += "      wait for 1 ns;\n";
  out += "      rst <= '0';\n";
  out += "    end procedure reset_to;\n\n";
  return out;
}

constexpr std::string_view ratio_procedure = R"vhdl(    -- wide is the ratio in 64 bits; ratio is the same number as a natural
    -- whenever it is within max_period, and only then is it used.
    procedure check_ratio(index : natural; wide : unsigned(63 downto 0); ratio : natural;
                          periods : natural; text : string) is
    begin
      if wide > to_unsigned(max_period, 64) then
        report "NOT CHECKED: ratio " & text & " is above max_period=" & integer'image(max_period)
          severity note;
        skipped := skipped + 1;
        return;
      end if;
      reset_to(index);
      for period in 1 to periods loop
        expect_period(ratio, period);
      end loop;
    end procedure check_ratio;

)vhdl";

// The clean switch the header promises: sel changes just after the edge
// that takes a tick, as from a register clocked with the divider.
std::string switch_procedure(unsigned w) {
  // The edge that takes the tick has already sampled the old sel, so the following period still
  // runs at the old ratio. Switching from 3 to 5 gives periods of 3, 3 and 5. A pair with a ratio
  // above max_period returns early and is not counted in switches.
  std::string out = comment_block(switch_expectation(), "    --");
  out += "    procedure check_switch(from_index : natural; from_wide : unsigned(63 downto 0); from_ratio : natural;\n";
  out += "                           to_index : natural; to_wide : unsigned(63 downto 0); to_ratio : natural) is\n";
  out += "    begin\n";
  out += "      if from_wide > to_unsigned(max_period, 64) or to_wide > to_unsigned(max_period, 64) then\n";
  out += "        return;\n";
  out += "      end if;\n";
  out += "      reset_to(from_index);\n";
  out += "      expect_period(from_ratio, 1);\n";
  out += "      wait until rising_edge(clk);\n";
  out += "      wait for 1 ns;\n";
  out += "      sel <= std_logic_vector(to_unsigned(to_index, " + decimal(w) + "));\n";
  // The flag changes no check; it just adds the note about sel to failure messages, and is cleared
  // before the next pair.
  out += "      switching := true;\n";
  out += std::string("      expect_period(") + "from_ratio" + ", 2);\n";
  out += "      expect_period(to_ratio, 3);\n";
  out += "      switching := false;\n";
  out += "      switches := switches + 1;\n";
  out += "    end procedure check_switch;\n\n";
  return out;
}

std::string check_procedures(const hdl_design& d) {
  const unsigned w = select_width(d.design.ratios.size());
  // VHDL requires a subprogram to be declared before its use: the period and reset procedures come
  // first because check_ratio and check_switch call them.
  std::string out(period_procedure);
  out += reset_procedure(w);
  out += ratio_procedure;
  if (w > 0) out += switch_procedure(w);
  return out;
}

// A ratio as the natural the testbench counts with, or 0 when it is beyond
// natural (then it is never simulated).
std::string as_natural(std::uint64_t ratio) { return decimal(ratio <= natural_last ? ratio : 0); }

std::string bench_process(const hdl_design& d) {
  const std::size_t k = d.design.ratios.size();
  const std::string tb = d.name + "_tb";
  std::string out;
  out += "  process\n";
  out += "    variable ce_lfsr   : unsigned(15 downto 0) := x\"ace1\";\n";
  out += "    variable skipped   : natural := 0;\n";
  out += "    variable switches  : natural := 0;\n";
  out += "    variable switching : boolean := false;\n";
  out += "    variable l         : line;\n\n";
  out += next_ce_procedure();
  out += check_procedures(d);
  out += "  begin\n";
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  for (std::size_t i = 0; i < k; ++i)
    out += "    check_ratio(" + decimal(i) + ", " + word64(ratios[i]) + ", " + as_natural(ratios[i]) + ", " +
           decimal(periods_to_check(ratios[i])) + ", \"" + decimal(ratios[i]) + "\");\n";
  // Each ratio hands over to its successor and the last wraps to the first: three ratios give 0 to
  // 1, 1 to 2 and 2 to 0. The k > 1 test matters because a single ratio has no other to switch to.
  for (std::size_t i = 0; k > 1 && i < k; ++i) {
    const std::size_t to = (i + 1) % k;
    out += "    check_switch(" + decimal(i) + ", " + word64(ratios[i]) + ", " + as_natural(ratios[i]) + ", " + decimal(to) +
           ", " + word64(ratios[to]) + ", " + as_natural(ratios[to]) + ");\n";
  }
  // This comes after the checks, so the ratios within max_period are still simulated, but one
  // skipped ratio is enough to stop the run before PASS is printed.
  out += "    assert skipped = 0\n";
  out += "      report \"NOT VERIFIED: \" & integer'image(skipped) & \" of " + decimal(k) + " ratios were not simulated;\" &\n";
  out += "             \" rerun with -gmax_period= at least the ratio\"\n";
  out += "      severity failure;\n";
  // The string' qualification is needed because textio overloads write, and a bare literal could
  // be a string or a bit_vector. With several ratios the message is split to splice in the
  // run-time switch count.
  out += "    write(l, string'(\"PASS " + tb + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") +
         " checked over several periods with ce gaps" +
         (k > 1 ? ", and \") &\n             integer'image(switches) & string'(\" sel switches\"));\n" : "\"));\n");
  out += "    writeline(output, l);\n";
  out += "    done <= true;\n";
  // Without this wait the process would start again from the top, as VHDL processes loop.
  out += "    wait;\n";
  out += "  end process;\n";
  return out;
}

}  // namespace

std::string vhdl_module(const hdl_design& d) {
  std::string out = comment_block(module_header(d), "--");
  out += "\n";
  out += logic_library;
  out += "\n";
  out += entity(d);
  out += "\n";
  out += architecture(d);
  return out;
}

std::string vhdl_testbench(const hdl_design& d) {
  const std::string tb = d.name + "_tb";
  std::string out = comment_block(
      testbench_header(d, "Run GHDL with --vcd=" + tb + ".vcd after the unit name for the waveform."), "--");
  out += "\n";
  out += logic_library;
  // The testbench needs numeric_std for unsigned and to_unsigned, and textio for line, write and
  // writeline. The divider uses neither package.
  out += "use ieee.numeric_std.all;\n";
  out += "use std.textio.all;\n\n";
  out += "entity " + tb + " is\n";
  // As a generic, the limit can be raised when the simulation is run, without writing the
  // testbench again.
  out += "  generic (max_period : natural := " + decimal(default_max_period) + ");\n";
  out += "end entity " + tb + ";\n\n";
  out += "architecture bench of " + tb + " is\n";
  out += bench_declarations(d);
  out += bench_process(d);
  out += "end architecture bench;\n";
  return out;
}

}  // namespace tapdiv::hdl
