// VHDL output: the divider's self-checking testbench for GHDL, printed from
// its plan; the model and the checks come from templates/testbench.vhd.
// Wide values are written as bit-string literals, never as integers, which
// stop at 31 bits.
#include "vhdl_testbench.hpp"

#include <vector>

#include "hdl_template.hpp"
#include "testbench_plan.hpp"
#include "testbench_vhd.hpp"
#include "vhdl_text.hpp"

namespace tapdiv::hdl {
namespace {

using vhdl_text::bits;
using vhdl_text::logic_library;
using vhdl_text::vector_of;
using vhdl_text::word64;

// A table of 64-bit words, entry i + first values[i], one a line.
std::string word_constant(const std::string& name, const std::string& type, const std::vector<std::uint64_t>& values,
                          std::size_t first) {
  // Entries are written with their index because VHDL does not accept a one-element aggregate by
  // position. The closing bracket comes with the last entry, so values must not be empty. The
  // comma or bracket goes before the decimal comment, which would otherwise swallow it.
  std::string out = "  constant " + name + " : " + type + " := (\n";
  for (std::size_t i = 0; i < values.size(); ++i)
    out += "    " + decimal(i + first) + " => " + word64(values[i]) + (i + 1 < values.size() ? "," : ");") + "  -- " +
           decimal(values[i]) + "\n";
  return out;
}

// The near-end instances' tables: their start states, their ratios and,
// tied, their sel values.
std::string near_end_tables(const testbench_plan& p) {
  // Entry j of near_ends becomes instance j + 1 in the bench, since ticks(0) belongs to the dut.
  // The tables printed here all count from 1 for that reason.
  const std::vector<near_end>& ends = p.near_ends;
  std::string out = "  type state_table is array (1 to near_end_count) of " + vector_of(p.flip_flops) + ";\n";
  if (p.counting_down)
    out += "  -- Counting down, each ratio's pattern XOR the state lead enabled clocks\n"
           "  -- before the tick: reset loads the pattern of sel XOR start_state.\n";
  out += "  constant near_end_states : state_table := (\n";
  for (std::size_t j = 0; j < ends.size(); ++j)
    out += "    " + decimal(j + 1) + " => " + bits(ends[j].start, p.flip_flops) + (j + 1 < ends.size() ? "," : ");") +
           "  -- before the tick of ratio " + decimal(p.ratios[ends[j].index].ratio) + "\n";
  // run_starts is read in step with near_ends: entry j describes the same instance in both. The
  // two word tables print the whole of run_starts into arrays of near_end_count entries, so the
  // two lists must have the same length.
  if (p.fractional) {
    out += "  -- Where each reset lands in its run: after near_end_dones periods of it,\n"
           "  -- with near_end_lefts enabled clocks of the next to go, its tick's\n"
           "  -- included; start_phase is the phase before that period.\n";
    out += "  type phase_table is array (1 to near_end_count) of " + vector_of(p.phase_bits) + ";\n";
    out += "  constant near_end_phases : phase_table := (";
    for (std::size_t j = 0; j < ends.size(); ++j)
      out += decimal(j + 1) + " => " + bits(p.run_starts[j].phase, p.phase_bits) + (j + 1 < ends.size() ? ", " : ");\n");
    out += "  type word_table is array (1 to near_end_count) of unsigned(63 downto 0);\n";
    std::vector<std::uint64_t> dones, lefts;
    for (const run_start& at : p.run_starts) {
      dones.push_back(at.done);
      lefts.push_back(at.left);
    }
    out += word_constant("near_end_dones", "word_table", dones, 1);
    out += word_constant("near_end_lefts", "word_table", lefts, 1);
  }
  out += "  type index_table is array (1 to near_end_count) of natural;\n";
  // Maps an instance, counted from 1, to its ratio, counted from 0. Several instances may share a
  // ratio, so the two numbers cannot be derived from each other.
  out += "  constant near_end_index : index_table := (";
  for (std::size_t j = 0; j < ends.size(); ++j)
    out += decimal(j + 1) + " => " + decimal(ends[j].index) + (j + 1 < ends.size() ? ", " : ");\n");
  // near_end_sels exists only when sel is tied; bench_signals names it under the same condition.
  if (!p.tied_sel) return out;
  out += "  -- Counting down, each near-end instance has sel tied to its ratio.\n";
  out += "  type sel_table is array (1 to near_end_count) of " + vector_of(p.sel_bits) + ";\n";
  out += "  constant near_end_sels : sel_table := (";
  // The sel value that picks a ratio is the ratio's own index, here written as sel_bits wide bits.
  for (std::size_t j = 0; j < ends.size(); ++j)
    out += decimal(j + 1) + " => " + bits(ends[j].index, p.sel_bits) + (j + 1 < ends.size() ? ", " : ");\n");
  return out;
}

std::string bench_constants(const testbench_plan& p) {
  const std::size_t k = p.ratios.size();
  std::string out;
  out += "  constant ratio_count    : natural := " + decimal(k) + ";\n";
  out += "  constant near_end_count : natural := " + decimal(p.near_ends.size()) + ";\n";
  out += "  -- A period of up to whole enabled clocks is simulated whole. A longer one is\n";
  out += "  -- watched for watch enabled clocks from its start, and its end through a\n";
  out += "  -- near-end instance, whose reset loads the state lead enabled clocks\n";
  out += "  -- before the tick.\n";
  out += "  constant whole : unsigned(63 downto 0) := " + word64(p.whole) + ";\n";
  out += "  constant watch : unsigned(63 downto 0) := " + word64(p.watch) + ";\n";
  out += "  constant lead  : unsigned(63 downto 0) := " + word64(p.lead) + ";\n\n";
  out += "  type ratio_table is array (0 to ratio_count - 1) of unsigned(63 downto 0);\n";
  std::vector<std::uint64_t> ratios, wholes, rems, dens;
  // Splits the plan's records into parallel columns, so that one ratio number reads the same entry
  // in ratios, wholes, rems and dens. The last three are printed only for a fractional design.
  for (const testbench_ratio& r : p.ratios) {
    ratios.push_back(r.ratio);
    wholes.push_back(r.value.whole);
    rems.push_back(r.value.remainder);
    dens.push_back(r.value.denominator);
  }
  if (p.fractional) out += "  -- Each ratio's longer period, and q = I + R/Q exactly: wholes, rems, dens.\n";
  out += word_constant("ratios", "ratio_table", ratios, 0);
  if (p.fractional) {
    out += word_constant("wholes", "ratio_table", wholes, 0);
    out += word_constant("rems", "ratio_table", rems, 0);
    out += word_constant("dens", "ratio_table", dens, 0);
  }
  out += "  type count_table is array (natural range <>) of natural;\n";
  // Without near-end instances the tables must be left out: they would have the empty range 1 to
  // 0, and their aggregates would never be closed.
  if (!p.near_ends.empty()) out += near_end_tables(p);
  // The range goes down to 0 to match ticks, so with no near-end instances it is still one bit
  // wide, for the dut.
  out += "  constant no_ticks : std_logic_vector(near_end_count downto 0) := (others => '0');\n\n";
  return out;
}

std::string bench_signals(const testbench_plan& p) {
  const unsigned w = p.sel_bits;
  // Holds its own trailing comma, so a design without sel simply drops the association and tick
  // still follows correctly.
  const std::string sel_port = w > 0 ? "sel => sel, " : "";
  std::string out;
  out += "  signal clk   : std_logic := '0';\n";
  out += "  signal rst   : std_logic := '1';\n";
  out += "  signal ce    : std_logic := '0';\n";
  if (w > 0) out += "  signal sel   : " + vector_of(w) + " := (others => '0');\n";
  out += "  signal ticks : std_logic_vector(near_end_count downto 0);\n";
  out += "  signal done  : boolean := false;\n";
  // Ends the declarations of the architecture. Constants and signals must be printed before this
  // point, instances and processes after it.
  out += "begin\n";
  out += "  dut : entity work." + p.dut + "\n";
  out += "    port map (clk => clk, rst => rst, ce => ce, " + sel_port + "tick => ticks(0));\n\n";
  if (!p.near_ends.empty()) {
    // Tied instances keep their own constant sel; the others follow the sel signal together with
    // the dut.
    const std::string near_sel_port = p.tied_sel ? "sel => near_end_sels(nth), " : sel_port;
    out += "  near_end : for nth in 1 to near_end_count generate\n";
    out += "    divider : entity work." + p.dut + "\n";
    // The override makes reset load the instance's own start state, so the end of a long period
    // comes up soon after reset and need not be reached by counting from its start.
    out += "      generic map (start_override => true, start_state => near_end_states(nth)" +
           std::string(p.fractional ? ",\n                   start_phase => near_end_phases(nth))\n" : ")\n");
    out += "      port map (clk => clk, rst => rst, ce => ce, " + near_sel_port + "tick => ticks(nth));\n";
    out += "  end generate near_end;\n\n";
  }
  // Toggles every 5 ns, a clock period of 10 ns. Once done is true, clk is assigned its own value,
  // no further events arise, and the simulation can end by itself.
  out += "  clk <= not clk after 5 ns when not done else clk;\n\n";
  return out;
}

std::string bench_model_text(const testbench_plan& p) {
  const unsigned w = p.sel_bits;
  const bool several = p.several_ratios();
  const bool near = !p.near_ends.empty();
  // near_end_sels is printed only along with near-end instances, so the tied parts of the template
  // need both conditions.
  const bool tied = p.tied_sel && near;
  const std::string sel_index = several ? "index_of(sel)" : "0";
  // The first list switches parts of the template and the second fills in text. sel and one are
  // opposites, as are frac and int, so one of each pair holds. w1 guards against w - 1 wrapping
  // round when w is 0. The slice for home_value is w + 1 bits wide: w = 2 gives rng(42 downto 40).
  return expand_template(templates::vhdl_testbench, {"--", "tpl_"},
                         {{"sel", several},
                          {"one", !several},
                          {"spare", p.spare_sel},
                          {"near", near},
                          {"tied", tied},
                          {"frac", p.fractional},
                          {"int", !p.fractional}},
                         {{"w1", decimal(w > 0 ? w - 1 : 0)},
                          {"w", decimal(w)},
                          {"sel_index", sel_index},
                          {"near_index", !near ? "period_index" : several ? "near_end_index(watched)" : "0"},
                          {"next_index", tied ? "index_after_tick" : sel_index},
                          {"home_value", "home_value(home, rng(" + decimal(40 + w) + " downto 40))"}});
}

// An if that calls missing when a count is below its least.
std::string unless_seen(const std::string& count, unsigned least, const std::string& index, std::string_view what) {
  // count and index are VHDL expressions pasted in as they are. For ratio 0 simulated whole, the
  // condition reads whole_periods(0) < 2.
  return "    if " + count + " < " + decimal(least) + " then\n      missing(" + index + ", \"" + std::string(what) +
         "\");\n    end if;\n";
}

// What a fractional design's ratio must have been seen doing: both its
// periods, and period Q of a run.
std::string fraction_seen(const testbench_plan& p, std::size_t i) {
  const testbench_ratio& r = p.ratios[i];
  const std::string index = decimal(i);
  std::string out;
  // A ratio simulated whole is judged by complete periods; the long and short checks are added
  // only when its value has a fraction. Otherwise the start is seen on the dut and the end on a
  // near-end instance, whose number is printed without the + 1 used for j elsewhere.
  if (r.whole) {
    out += unless_seen("whole_periods(" + index + ")", 2, index, "two whole periods");
    if (r.value.fractional())
      out += unless_seen("long_seen(" + index + ")", 1, index, "a whole long period") +
             unless_seen("short_seen(" + index + ")", 1, index, "a whole short period");
  } else {
    out += unless_seen("starts_seen(" + index + ")", 1, index, "the start of a period");
    out += unless_seen("near_end_ticks(" + decimal(r.near_end) + ")", 1, index,
                       r.value.fractional() ? "the end of a long period" : "the end of a period");
  }
  // Stands outside the choice above, so a fractional ratio needs its wrap_end instance even when
  // its periods are simulated whole.
  if (r.value.fractional())
    out += unless_seen("near_end_ticks(" + decimal(r.wrap_end) + ")", 1, index, "the end of period Q of a run");
  return out;
}

// What a ratio must have been seen doing, by its plan.
std::string ratio_seen(const testbench_plan& p, std::size_t i) {
  if (p.fractional) return fraction_seen(p, i);
  const testbench_ratio& r = p.ratios[i];
  const std::string index = decimal(i);
  // Two whole periods are enough on their own. A longer ratio needs both halves of the evidence,
  // since neither its start nor its end alone shows a complete period.
  if (r.whole) return unless_seen("whole_periods(" + index + ")", 2, index, "two whole periods");
  return unless_seen("starts_seen(" + index + ")", 1, index, "the start of a period") +
         unless_seen("near_end_ticks(" + decimal(r.near_end) + ")", 1, index, "the end of a period");
}

// Ratio by ratio, then the near-end instances, then restless sel; then
// what must have been seen, and the PASS line.
std::string bench_run(const testbench_plan& p) {
  const std::size_t k = p.ratios.size();
  const bool several = p.several_ratios();
  std::string out;
  for (std::size_t i = 0; i < k; ++i) out += "    check_ratio(" + decimal(i) + ", " + decimal(p.ratios[i].periods) + ");\n";
  // The ratio is passed only when there are several, so the call has one argument for a
  // single-ratio design and two otherwise.
  for (std::size_t j = 0; j < p.near_ends.size(); ++j)
    for (std::size_t run = 0; run < p.near_end_runs; ++run)
      out += "    check_near_end(" + decimal(j + 1) + (several ? ", " + decimal(p.near_ends[j].index) : std::string()) +
             ");\n";
  // With one ratio there is no other sel value to change to, so this check is left out.
  if (several) out += "    check_restless(" + decimal(p.restless_clocks) + ");\n";
  // These tests read counts gathered by the checks above, so they must come after the last of
  // them.
  for (std::size_t i = 0; i < k; ++i) out += ratio_seen(p, i);
  // Splits the ratios for the PASS line: with three ratios and one simulated whole, it reports 1
  // simulated whole and 2 at the start and end of a period.
  const std::size_t whole = p.whole_count();
  out += "    write(l, string'(\"PASS " + p.name + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") + " (" +
         decimal(whole) + " simulated whole, " + decimal(k - whole) + " at the start and end of a period), \") &\n";
  out += "             integer'image(ticks_taken) & string'(\" ticks" +
         (several ? std::string(", \") & integer'image(sel_changes) & string'(\" sel changes") : std::string()) +
         "\"));\n";
  out += "    writeline(output, l);\n";
  // done stops the clock, and the bare wait then suspends the process for good; without it the
  // process would start again from its top.
  out += "    done <= true;\n";
  out += "    wait;\n";
  out += "  end process;\n";
  return out;
}

}  // namespace

std::string vhdl_testbench(const hdl_design& d) {
  // Planned once and handed to each part below, so that constants, instances and checks agree on
  // the same numbering.
  const testbench_plan p = plan_testbench(d);
  std::string out = comment_block(
      testbench_header(d, "Run GHDL with -gseed=N for other random inputs; GHDL refuses a value that is not a natural.",
                       "Run GHDL with --vcd=" + p.name + ".vcd after the unit name for the waveform."),
      "--");
  out += "\n";
  out += logic_library;
  out += "use ieee.numeric_std.all;\n";
  out += "use std.textio.all;\n\n";
  out += "entity " + p.name + " is\n";
  out += "  generic (seed : natural := " + decimal(p.default_seed) + ");\n";
  out += "end entity " + p.name + ";\n\n";
  out += "architecture bench of " + p.name + " is\n";
  // The order matters: the signals use near_end_count from the constants, bench_signals also opens
  // the statement part, and bench_run prints the end of a process that it does not open itself, so
  // it must follow the model text directly.
  out += bench_constants(p);
  out += bench_signals(p);
  out += bench_model_text(p);
  out += bench_run(p);
  out += "end architecture bench;\n";
  return out;
}

}  // namespace tapdiv::hdl
