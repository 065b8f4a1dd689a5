// VHDL output: the divider's self-checking testbench for GHDL. Wide values
// are written as bit-string literals, never as integers, which stop at 31
// bits.
#include "vhdl_testbench.hpp"

#include <string_view>

#include "vhdl_text.hpp"

namespace tapdiv::hdl {
namespace {

using vhdl_text::bits;
using vhdl_text::logic_library;
using vhdl_text::vector_of;

// Exactly 64 bits: sixteen hex digits are a legal VHDL-93 bit string.
std::string word64(std::uint64_t value) { return "x\"" + hex(value, 16) + "\""; }

// The testbench's process: the model, the random inputs and the checks.
// Lines marked @SEL@ are kept only with a sel port, @ONE@ only without
// one, @SPARE@ only when sel has values past the last ratio, @NEAR@ only
// with near-end instances and @TIED@ only when, counting down, those have
// sel tied to their ratios. Inputs change at the
// falling edge and tick is compared 1 ns later, so the values compared are
// the ones the next rising edge acts on.
constexpr std::string_view bench_model = R"vhdl(  process
    -- The model of the instance compared: the period's ratio and the
    -- enabled clocks left in it, its tick's included.
    variable rng          : unsigned(63 downto 0);
    variable known        : boolean := false;
    variable watched      : natural := 0;
    variable remaining    : unsigned(63 downto 0) := (others => '0');
    variable age          : unsigned(63 downto 0) := (others => '0');
    variable from_start   : boolean := false;
    variable period_index : natural := 0;
    -- What has been seen: whole periods of each ratio, long periods watched
    -- from their start, ticks of each near-end instance, ticks in all.
    variable whole_periods  : count_table(0 to ratio_count - 1) := (others => 0);
    variable starts_seen    : count_table(0 to ratio_count - 1) := (others => 0);
    variable near_end_ticks : count_table(1 to near_end_count) := (others => 0);@NEAR@
    variable ticks_taken    : natural := 0;
    variable sel_changes    : natural := 0;@SEL@
    variable l              : line;

    -- xorshift64: the next random word.
    procedure roll is
    begin
      rng := rng xor shift_left(rng, 13);
      rng := rng xor shift_right(rng, 7);
      rng := rng xor shift_left(rng, 17);
    end procedure roll;

    -- A 64-bit number as decimal digits.
    function decimal(value : unsigned(63 downto 0)) return string is
      variable rest   : unsigned(63 downto 0) := value;
      variable digits : string(1 to 20);
      variable at     : natural := 20;
    begin
      loop
        digits(at) := character'val(character'pos('0') + to_integer(rest rem 10));
        rest := rest / 10;
        exit when rest = 0;
        at := at - 1;
      end loop;
      return digits(at to 20);
    end function decimal;

    -- The ratio index a sel value selects.
    function index_of(value : std_logic_vector) return natural is@SEL@
    begin@SEL@
      if to_integer(unsigned(value)) < ratio_count then@SEL@
        return to_integer(unsigned(value));@SEL@
      end if;@SEL@
      return 0;@SEL@
    end function index_of;@SEL@
@SEL@
    -- A sel value for home: for ratio 0, now and then one past the last ratio.
    function home_value(home : natural; draw : unsigned(@W@ downto 0)) return std_logic_vector is@SEL@
    begin@SEL@
      if home = 0 and draw(0) = '1' and to_integer(draw(@W@ downto 1)) >= ratio_count then@SPARE@
        return std_logic_vector(draw(@W@ downto 1));@SPARE@
      end if;@SPARE@
      return std_logic_vector(to_unsigned(home, @W@));@SEL@
    end function home_value;@SEL@
@SEL@
    -- The ratio of the period a tick starts: sel's, but counting down a
    -- near-end instance has sel tied to its own ratio.
    impure function index_after_tick return natural is@TIED@
    begin@TIED@
      if watched = 0 then@TIED@
        return index_of(sel);@TIED@
      end if;@TIED@
      return near_end_index(watched);@TIED@
    end function index_after_tick;@TIED@
@TIED@
    procedure start_period(index : natural) is
    begin
      period_index := index;
      remaining := ratios(index);
      age := (others => '0');
      from_start := true;
    end procedure start_period;

    -- The model takes the rising edge that follows.
    procedure take_edge is
    begin
      if rst = '1' then
        known := true;
        if watched = 0 then
          start_period(@SEL_INDEX@);
        else
          period_index := @NEAR_INDEX@;
          remaining := lead;
          age := (others => '0');
          from_start := false;
        end if;
      elsif ce = '1' then
        if remaining = 1 then
          ticks_taken := ticks_taken + 1;
          if from_start then
            whole_periods(period_index) := whole_periods(period_index) + 1;
          else@NEAR@
            near_end_ticks(watched) := near_end_ticks(watched) + 1;@NEAR@
          end if;
          start_period(@NEXT_INDEX@);
        else
          remaining := remaining - 1;
          age := age + 1;
          if from_start and age = watch then
            starts_seen(period_index) := starts_seen(period_index) + 1;
          end if;
        end if;
      end if;
    end procedure take_edge;

    procedure report_mismatch(expected : std_logic) is
    begin
      if from_start then
        report "FAIL: ratio " & decimal(ratios(period_index)) & ": tick is " & std_logic'image(ticks(watched)) &
               " in enabled clock " & decimal(age + 1) & " of a period, where " & std_logic'image(expected) &
               " is expected (ce " & std_logic'image(ce) & ", instance " & integer'image(watched) & ")"
          severity failure;
      end if;
      report "FAIL: ratio " & decimal(ratios(period_index)) & ": tick is " & std_logic'image(ticks(watched)) &
             " with " & decimal(remaining) &
             " enabled clocks to the end of the period, where " & std_logic'image(expected) & " is expected (ce " &
             std_logic'image(ce) & ", near-end instance " & integer'image(watched) & ")"
        severity failure;
    end procedure report_mismatch;

    -- At a falling edge, with the inputs for the next rising edge set:
    -- compares tick with the model, lets the model take that edge, and
    -- waits for the next falling edge.
    procedure clock_edge is
      variable expected : std_logic := '0';
    begin
      wait for 1 ns;
      assert not (rst = '1' and ticks /= no_ticks) report "FAIL: tick is not 0 while rst is high" severity failure;
      expected := '0';
      if known and rst = '0' and ce = '1' and remaining = 1 then
        expected := '1';
      end if;
      if ticks(watched) /= expected then
        report_mismatch(expected);
      end if;
      take_edge;
      wait until falling_edge(clk);
    end procedure clock_edge;

    -- ce is high three clocks in four.
    procedure draw_ce is
    begin
      roll;
      if rng(1 downto 0) = "00" then
        ce <= '0';
      else
        ce <= '1';
      end if;
    end procedure draw_ce;

    -- sel moves at random moments: calm,
    -- now and then to any value and soon back to home; restless, to a new
    -- value one clock in four.
    procedure next_inputs(restless : boolean; home : natural) is@SEL@
    procedure next_inputs is@ONE@
      variable next_sel : std_logic_vector(@W1@ downto 0);@SEL@
    begin
      draw_ce;
      next_sel := sel;@SEL@
      if (restless and rng(3 downto 2) = "00") or (not restless and rng(7 downto 2) = "000000") then@SEL@
        next_sel := std_logic_vector(rng(15 + @W@ downto 16));@SEL@
      elsif not restless and rng(10 downto 8) = "000" then@SEL@
        next_sel := @HOME_VALUE@;@SEL@
      end if;@SEL@
      if next_sel /= sel then@SEL@
        sel_changes := sel_changes + 1;@SEL@
      end if;@SEL@
      sel <= next_sel;@SEL@
    end procedure next_inputs;

    -- One to three clocks of reset with sel on home, the first with ce as it
    -- is.
    procedure reset_on(home : natural) is@SEL@
    procedure reset_on is@ONE@
      variable clocks : natural;
    begin
      roll;
      clocks := to_integer(rng(1 downto 0));
      if clocks = 0 then
        clocks := 1;
      end if;
      rst <= '1';
      sel <= @HOME_VALUE@;@SEL@
      clock_edge;
      for n in 2 to clocks loop
        draw_ce;
        clock_edge;
      end loop;
      rst <= '0';
    end procedure reset_on;

    impure function long_period_watched return boolean is
    begin
      return from_start and ratios(period_index) > whole and age >= watch;
    end function long_period_watched;

    -- A clock of dut with calm inputs. A long period is cut short by a
    -- reset once watched; now and then a reset comes at a random moment,
    -- and one tick in four is overridden by a reset, which must mask it.
    procedure calm_clock(home : natural) is@SEL@
    procedure calm_clock is@ONE@
    begin
      next_inputs(false, home);@SEL@
      next_inputs;@ONE@
      -- ce takes its new value only at the next wait: rng still holds it.
      if long_period_watched or rng(31 downto 20) = 0 or
         (rng(1 downto 0) /= "00" and remaining = 1 and rng(33 downto 32) = "00") then
        reset_on(home);@SEL@
        reset_on;@ONE@
      else
        clock_edge;
      end if;
    end procedure calm_clock;

    -- From a reset of dut on the ratio at index: periods more whole periods
    -- of it when it is short, its first watch enabled clocks when long.
    procedure check_ratio(index : natural; periods : natural) is
      variable goal : natural;
    begin
      watched := 0;
      reset_on(index);@SEL@
      reset_on;@ONE@
      if ratios(index) <= whole then
        goal := whole_periods(index) + periods;
        while whole_periods(index) < goal loop
          calm_clock(index);@SEL@
          calm_clock;@ONE@
        end loop;
      else
        goal := starts_seen(index) + 1;
        while starts_seen(index) < goal loop
          calm_clock(index);@SEL@
          calm_clock;@ONE@
        end loop;
      end if;
    end procedure check_ratio;

    procedure restless_clock is
    begin
      next_inputs(true, 0);@SEL@
      next_inputs;@ONE@
      clock_edge;
    end procedure restless_clock;

    -- From a reset of near-end instance which with sel on home: its tick,
    -- and the period that tick starts, whole when short, its first watch
    -- enabled clocks when long, under restless sel.
    procedure check_near_end(which : natural; home : natural) is@NEAR@@SEL@
    procedure check_near_end(which : natural) is@NEAR@@ONE@
      variable goal : natural;@NEAR@
    begin@NEAR@
      watched := which;@NEAR@
      reset_on(home);@NEAR@@SEL@
      reset_on;@NEAR@@ONE@
      goal := ticks_taken + 1;@NEAR@
      while ticks_taken < goal loop@NEAR@
        restless_clock;@NEAR@
      end loop;@NEAR@
      goal := ticks_taken + 1;@NEAR@
      if ratios(period_index) <= whole then@NEAR@
        while ticks_taken < goal loop@NEAR@
          restless_clock;@NEAR@
        end loop;@NEAR@
      else@NEAR@
        while age < watch loop@NEAR@
          restless_clock;@NEAR@
        end loop;@NEAR@
      end if;@NEAR@
    end procedure check_near_end;@NEAR@
@NEAR@
    -- dut under restless sel for a number of clocks, long periods cut
    -- short by a reset once watched.
    procedure check_restless(clocks : natural) is@SEL@
    begin@SEL@
      watched := 0;@SEL@
      reset_on(0);@SEL@
      for n in 1 to clocks loop@SEL@
        next_inputs(true, 0);@SEL@
        if long_period_watched then@SEL@
          reset_on(0);@SEL@
        else@SEL@
          clock_edge;@SEL@
        end if;@SEL@
      end loop;@SEL@
    end procedure check_restless;@SEL@
@SEL@
    procedure missing(index : natural; what : string) is
    begin
      report "FAIL: ratio " & decimal(ratios(index)) & ": " & what & " not seen" severity failure;
    end procedure missing;
  begin
    rng := to_unsigned(seed, 63) & '1';
    write(l, string'("seed ") & integer'image(seed));
    writeline(output, l);
    -- rst is high from time zero: tick must be 0 before the first reset too.
    wait for 1 ns;
    assert ticks = no_ticks report "FAIL: tick is not 0 while rst is high before the first reset" severity failure;
    wait until falling_edge(clk);
)vhdl";

std::string bench_constants(const hdl_design& d, const std::vector<near_end>& ends) {
  const unsigned n = d.design.config.flip_flops;
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  const std::size_t k = ratios.size();
  std::string out;
  out += "  constant ratio_count    : natural := " + decimal(k) + ";\n";
  out += "  constant near_end_count : natural := " + decimal(ends.size()) + ";\n";
  out += "  -- A period of up to whole enabled clocks is simulated whole. A longer one is\n";
  out += "  -- watched for watch enabled clocks from its start, and its end through a\n";
  out += "  -- near-end instance, whose reset loads the state lead enabled clocks\n";
  out += "  -- before the tick.\n";
  out += "  constant whole : unsigned(63 downto 0) := " + word64(whole_period_limit) + ";\n";
  out += "  constant watch : unsigned(63 downto 0) := " + word64(watch_clocks) + ";\n";
  out += "  constant lead  : unsigned(63 downto 0) := " + word64(lead_clocks) + ";\n\n";
  out += "  type ratio_table is array (0 to ratio_count - 1) of unsigned(63 downto 0);\n";
  out += "  constant ratios : ratio_table := (\n";
  for (std::size_t i = 0; i < k; ++i)
    out += "    " + decimal(i) + " => " + word64(ratios[i]) + (i + 1 < k ? "," : ");") + "  -- " + decimal(ratios[i]) +
           "\n";
  out += "  type count_table is array (natural range <>) of natural;\n";
  if (!ends.empty()) {
    out += "  type state_table is array (1 to near_end_count) of " + vector_of(n) + ";\n";
    if (d.design.mode == counting_mode::down)
      out += "  -- Counting down, each ratio's pattern XOR the state lead enabled clocks\n"
             "  -- before the tick: reset loads the pattern of sel XOR start_state.\n";
    out += "  constant near_end_states : state_table := (\n";
    for (std::size_t j = 0; j < ends.size(); ++j)
      out += "    " + decimal(j + 1) + " => " + bits(ends[j].start, n) + (j + 1 < ends.size() ? "," : ");") +
             "  -- before the tick of ratio " + decimal(ratios[ends[j].index]) + "\n";
    out += "  type index_table is array (1 to near_end_count) of natural;\n";
    out += "  constant near_end_index : index_table := (";
    for (std::size_t j = 0; j < ends.size(); ++j)
      out += decimal(j + 1) + " => " + decimal(ends[j].index) + (j + 1 < ends.size() ? ", " : ");\n");
    const unsigned w = select_width(k);
    if (d.design.mode == counting_mode::down && w > 0) {
      out += "  -- Counting down, each near-end instance has sel tied to its ratio.\n";
      out += "  type sel_table is array (1 to near_end_count) of " + vector_of(w) + ";\n";
      out += "  constant near_end_sels : sel_table := (";
      for (std::size_t j = 0; j < ends.size(); ++j)
        out += decimal(j + 1) + " => " + bits(ends[j].index, w) + (j + 1 < ends.size() ? ", " : ");\n");
    }
  }
  out += "  constant no_ticks : std_logic_vector(near_end_count downto 0) := (others => '0');\n\n";
  return out;
}

std::string bench_signals(const hdl_design& d, const std::vector<near_end>& ends) {
  const unsigned w = select_width(d.design.ratios.size());
  const std::string sel_port = w > 0 ? "sel => sel, " : "";
  std::string out;
  out += "  signal clk   : std_logic := '0';\n";
  out += "  signal rst   : std_logic := '1';\n";
  out += "  signal ce    : std_logic := '0';\n";
  if (w > 0) out += "  signal sel   : " + vector_of(w) + " := (others => '0');\n";
  out += "  signal ticks : std_logic_vector(near_end_count downto 0);\n";
  out += "  signal done  : boolean := false;\n";
  out += "begin\n";
  out += "  dut : entity work." + d.name + "\n";
  out += "    port map (clk => clk, rst => rst, ce => ce, " + sel_port + "tick => ticks(0));\n\n";
  if (!ends.empty()) {
    const std::string near_sel_port =
        w > 0 && d.design.mode == counting_mode::down ? "sel => near_end_sels(nth), " : sel_port;
    out += "  near_end : for nth in 1 to near_end_count generate\n";
    out += "    divider : entity work." + d.name + "\n";
    out += "      generic map (start_override => true, start_state => near_end_states(nth))\n";
    out += "      port map (clk => clk, rst => rst, ce => ce, " + near_sel_port + "tick => ticks(nth));\n";
    out += "  end generate near_end;\n\n";
  }
  out += "  clk <= not clk after 5 ns when not done else clk;\n\n";
  return out;
}

std::string bench_model_text(const hdl_design& d, const std::vector<near_end>& ends) {
  const std::size_t k = d.design.ratios.size();
  const unsigned w = select_width(k);
  const bool spare = k > 1 && k < (std::size_t{1} << w);
  const std::string sel_index = k > 1 ? "index_of(sel)" : "0";
  const std::string near_index = ends.empty() ? "period_index" : k > 1 ? "near_end_index(watched)" : "0";
  const bool tied = d.design.mode == counting_mode::down && k > 1 && !ends.empty();
  const std::string text = keep_lines(bench_model, {{"@SEL@", k > 1}, {"@ONE@", k == 1}, {"@SPARE@", spare},
                                                    {"@NEAR@", !ends.empty()}, {"@TIED@", tied}});
  return fill(text, {{"W1", decimal(w > 0 ? w - 1 : 0)},
                     {"W", decimal(w)},
                     {"SEL_INDEX", sel_index},
                     {"NEAR_INDEX", near_index},
                     {"NEXT_INDEX", tied ? "index_after_tick" : sel_index},
                     {"HOME_VALUE", "home_value(home, rng(" + decimal(40 + w) + " downto 40))"}});
}

// Ratio by ratio, then the near-end instances, then restless sel; then
// what must have been seen, and the PASS line.
std::string bench_run(const hdl_design& d, const std::vector<near_end>& ends) {
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  const std::size_t k = ratios.size();
  const std::string tb = d.name + "_tb";
  std::string out;
  for (std::size_t i = 0; i < k; ++i)
    out += "    check_ratio(" + decimal(i) + ", " + decimal(periods_to_check(ratios[i])) + ");\n";
  for (std::size_t j = 0; j < ends.size(); ++j)
    for (int repeat = 0; repeat < 3; ++repeat)
      out += "    check_near_end(" + decimal(j + 1) + (k > 1 ? ", " + decimal(ends[j].index) : std::string()) + ");\n";
  if (k > 1) out += "    check_restless(" + decimal(restless_clocks) + ");\n";
  std::size_t whole = 0;
  for (std::size_t i = 0; i < k; ++i) {
    if (ratios[i] <= whole_period_limit) {
      ++whole;
      out += "    if whole_periods(" + decimal(i) + ") < 2 then\n      missing(" + decimal(i) + ", \"two whole periods\");\n    end if;\n";
      continue;
    }
    out += "    if starts_seen(" + decimal(i) + ") < 1 then\n      missing(" + decimal(i) + ", \"the start of a period\");\n    end if;\n";
    std::size_t instance = 1;
    for (std::size_t j = 0; j < ends.size(); ++j)
      if (ends[j].index == i) instance = j + 1;
    out += "    if near_end_ticks(" + decimal(instance) + ") < 1 then\n      missing(" + decimal(i) +
           ", \"the end of a period\");\n    end if;\n";
  }
  out += "    write(l, string'(\"PASS " + tb + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") + " (" + decimal(whole) +
         " simulated whole, " + decimal(k - whole) + " at the start and end of a period), \") &\n";
  out += "             integer'image(ticks_taken) & string'(\" ticks" +
         (k > 1 ? std::string(", \") & integer'image(sel_changes) & string'(\" sel changes") : std::string()) +
         "\"));\n";
  out += "    writeline(output, l);\n";
  out += "    done <= true;\n";
  out += "    wait;\n";
  out += "  end process;\n";
  return out;
}

}  // namespace

std::string vhdl_testbench(const hdl_design& d) {
  const std::string tb = d.name + "_tb";
  const std::vector<near_end> ends = near_ends(d.design);
  std::string out = comment_block(
      testbench_header(d, "Run GHDL with -gseed=N for other random inputs; GHDL refuses a value that is not a natural.",
                       "Run GHDL with --vcd=" + tb + ".vcd after the unit name for the waveform."),
      "--");
  out += "\n";
  out += logic_library;
  out += "use ieee.numeric_std.all;\n";
  out += "use std.textio.all;\n\n";
  out += "entity " + tb + " is\n";
  out += "  generic (seed : natural := 1);\n";
  out += "end entity " + tb + ";\n\n";
  out += "architecture bench of " + tb + " is\n";
  out += bench_constants(d, ends);
  out += bench_signals(d, ends);
  out += bench_model_text(d, ends);
  out += bench_run(d, ends);
  out += "end architecture bench;\n";
  return out;
}

}  // namespace tapdiv::hdl
