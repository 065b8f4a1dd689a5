// The run-time divider's testbench, printed in either language: its header,
// the design's figures as constants, the instance, the template's model and
// checks, and the run with its PASS line.
#include "runtime_testbench.hpp"

#include <algorithm>
#include <vector>

#include "hdl_design.hpp"
#include "hdl_template.hpp"
#include "runtime_testbench_v.hpp"
#include "runtime_testbench_vhd.hpp"
#include "verilog_text.hpp"
#include "vhdl_text.hpp"

namespace tapdiv::hdl {
namespace {

// Small ratios, whose periods are short enough to see many whole: most
// values loaded are 2 to this.
constexpr std::uint64_t small_ratio = 40;

// A 64-bit shift by 64 is undefined in C++, so widths from 64 up take the complement of zero
// instead. Width 6 gives (1 << 6) - 1 = 63, the largest value six bits of ratio hold.
std::uint64_t all_ones(unsigned width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

// Both languages share this prose: hook, seed_how and vcd_how carry the wording that differs, and
// comment_block adds the comment signs later. The figures come from b, runtime_goal and
// runtime_clock_limit, which also feed the printed constants, so a changed limit reaches text and
// run together. A change to the template's checks does not: the words here must then be changed by
// hand.
std::vector<std::string> bench_header(const runtime_bench& b, std::string_view hook, std::string_view seed_how,
                                      std::string_view vcd_how) {
  const std::string max = decimal(b.largest);
  // False when largest is 2^width - 1, as 15 is for 4 bits: the port then carries no value above
  // MAX, and the phrases that name largest + 1 are left out. At 64 bits this also keeps largest +
  // 1 from being printed after wrapping to 0.
  const bool above = b.largest < all_ones(b.width);  // W bits hold values above MAX
  std::vector<std::string> lines;
  lines.push_back(b.name + "_tb: self-checking testbench for " + b.name + ", whose ratio is set at run time.");
  lines.push_back("Written by tapdiv-hdl " + b.version + " from the command line");
  lines.push_back("  " + b.command_line);
  add_wrapped(lines,
              "A reference model follows the rule of a load, and nothing of how the module encodes: at a rising edge "
              "with load high and rst low a value from 2 to " + max + " is taken, and ready is low from that edge for "
              "exactly " + decimal(b.load_clocks) + " clocks, as the module says (the rule asks at most as many), whatever "
              "ce is; a value taken before ready rises "
              "replaces the one being encoded; the first period that starts (at an edge that takes a tick) with ready "
              "high before that edge has the last value taken, every other period the ratio of the one before, so the "
              "period under way never changes. rst returns to ratio " + decimal(b.ratio) + " and drops the value "
              "being encoded. A value below 2 or above " + max + " is refused: refused is 1 from that edge and ready "
              "stays as it was; refused is 0 after rst and after a value taken. tick, ready and refused must agree "
              "with the model at every clock, and tick is 0 whenever rst is high.");
  add_wrapped(lines,
              "The inputs are random: ce in stretches, always high or high from one clock in four to three in four; "
              "loads at edges that take a tick, with ready high and while a value is encoded, in bursts, during "
              "reset, soon after another and a while after ready rises; the values mostly ratios up to " +
                  decimal(small_ratio) + ", now and then up to " + decimal(whole_period_limit) + ", up to " + max +
                  ", " + max + " itself, 0 or 1, " +
                  (above ? decimal(b.largest + 1) + " and other values above " + max + ", " : std::string()) + "and any value of " +
                  decimal(b.width) + " bits; resets at random moments and while a value is encoded.");
  // b.whole is printed rather than whole_period_limit, since runtime_bench_of raises it where an
  // encoding takes long.
  add_wrapped(lines, "A period of up to " + decimal(b.whole) +
                         " enabled clocks is simulated whole. A longer one, of a large value loaded, is watched for "
                         "its first " + decimal(watch_clocks) +
                         " enabled clocks and then cut short by a reset: its end is not checked here.");
  // The instance writers test lead in the same way, so this paragraph appears exactly when the
  // instance is given a start state.
  if (b.lead != 0)
    add_wrapped(lines, "The period after rst, of ratio " + decimal(b.ratio) +
                           ", is too long to simulate whole: the module's " + std::string(hook) +
                           " makes reset land " + decimal(b.lead) +
                           " enabled clocks before its tick (the state from tapdiv-hdl's jump-ahead), and a value is "
                           "loaded at once and left to be encoded, so that it applies at that tick: the last " +
                           decimal(b.lead) + " clocks of the period, the tick and every load after it are checked; "
                           "its start from a plain reset is not.");
  // The other counts are multiples of goal: 4 asks for 16 new ratios, 16 whole periods and 20
  // encodings, 2 for 8, 8 and 10.
  const unsigned goal = runtime_goal(b.load_clocks);
  // With largest 2 the one value a load can take is 2, so there is no different ratio to apply and
  // the clause is dropped.
  const std::string applied = b.largest == 2 ? std::string()
                                              : decimal(4 * goal) + " new ratios applied, " + decimal(goal) +
                                                    " replaced values' replacements applied, ";
  // Refusals above MAX are asked for only where the port can carry such a value; otherwise 0 and 1
  // are the values left to refuse. Likewise the start of a long period is asked for only if some
  // ratio is longer than whole.
  add_wrapped(lines, "The run goes on until it has seen " + applied + decimal(4 * goal) +
                         " whole periods of loaded ratios, " + decimal(5 * goal) +
                         " encodings, 4 refusals with ready high" +
                         (above ? " (2 of values above " + max + ", " + decimal(b.largest + 1) + " among them)" : std::string()) +
                         ", " + max +
                         " taken twice, 2 loads during reset, 2 at a tick and 2 resets while a value is encoded" +
                         (b.largest > b.whole ? std::string(", and the start of a long period") : "") +
                         ". It fails if that takes more than " + decimal(runtime_clock_limit(b.load_clocks)) +
                         " clocks.");
  add_wrapped(lines, "It ends with one PASS line, or stops at the first fault with a FAIL line and a non-zero exit "
                     "status. " + std::string(seed_how) + " " + std::string(vcd_how));
  return lines;
}

// The design's figures and the run's limits, as 64-bit constants: each
// one's Verilog and VHDL name and its value.
struct bench_word {
  std::string_view verilog;
  std::string_view vhdl;
  std::uint64_t value;
};

// One list feeds both languages, so a figure added here reaches both testbenches. VHDL ignores
// case: a constant called ratio would clash with the signal ratio of vhdl_instance, hence ratio0,
// while Verilog keeps RATIO and ratio apart.
std::vector<bench_word> bench_words(const runtime_bench& b) {
  return {{"MAX", "max", b.largest},
          {"RATIO", "ratio0", b.ratio},
          {"TOP", "top", all_ones(b.width)},
          {"L", "l", b.load_clocks},
          {"SMALL", "small", small_ratio},
          {"MEDIUM", "medium", whole_period_limit},
          {"WHOLE", "whole", b.whole},
          {"WATCH", "watch", watch_clocks},
          {"LEAD", "lead", b.lead}};
}

// W comes first and as a plain integer because it sizes declarations, the ratio register of
// verilog_instance among them; the figures the model works with are 64 bits wide whatever their
// size.
std::string verilog_constants(const runtime_bench& b) {
  std::string out = "  localparam integer W = " + decimal(b.width) + ";\n";
  for (const bench_word& word : bench_words(b))
    out += "  localparam [63:0] " + std::string(word.verilog) + " = 64'd" + decimal(word.value) + ";\n";
  out += "  localparam EXACT = 1'b1;\n";
  out += "  localparam integer GOAL = " + decimal(runtime_goal(b.load_clocks)) + ";\n";
  out += "  localparam integer CLOCK_LIMIT = " + decimal(runtime_clock_limit(b.load_clocks)) + ";\n\n";
  return out;
}

std::string verilog_instance(const runtime_bench& b) {
  // The initial values matter: a Verilog reg without one starts at x, and rst has to be high from
  // time zero.
  std::string out = "  reg clk = 1'b0;\n  reg rst = 1'b1;\n  reg ce = 1'b0;\n  reg load = 1'b0;\n";
  out += "  reg [W-1:0] ratio = {W{1'b0}};\n  wire tick;\n  wire ready;\n  wire refused;\n\n";
  out += "  " + b.name;
  // Without a lead the parameters keep their defaults and reset is the plain one. The literal is
  // as wide as the state, since width is the number of flip flops.
  if (b.lead != 0)
    out += " #(.START_OVERRIDE(1'b1), .START_STATE(" + verilog_text::literal(b.start_state, b.width) + "))";
  out += " dut (\n      .clk(clk), .rst(rst), .ce(ce), .ratio(ratio), .load(load), .tick(tick), .ready(ready),\n";
  out += "      .refused(refused));\n\n";
  out += "  initial forever #5 clk = ~clk;\n\n";
  return out;
}

// Dumping is switched on before check_loads so that the waveform holds the whole run. check_loads
// and the four counters come from the expanded template, and the PASS line is reached only once
// check_loads returns.
std::string verilog_run(const runtime_bench& b) {
  const std::string tb = b.name + "_tb";
  std::string out = "  initial begin\n";
  out += "    if ($test$plusargs(\"vcd\")) begin\n";
  out += "      $dumpfile(\"" + tb + ".vcd\");\n";
  out += "      $dumpvars(0, " + tb + ");\n";
  out += "    end\n";
  out += "    check_loads;\n";
  out += "    $display(\"PASS " + tb + ": %0d clocks, %0d ticks, %0d values taken, %0d refused\", clocks, ticks_taken,\n";
  out += "             loads_taken, loads_refused);\n";
  out += "    $finish;\n";
  out += "  end\n";
  return out;
}

std::string vhdl_constants(const runtime_bench& b) {
  std::string out = "  constant w           : positive := " + decimal(b.width) + ";\n";
  for (const bench_word& word : bench_words(b)) {
    std::string name(word.vhdl);
    // Pads to the length of clock_limit, the longest name, so that the colons line up. resize
    // would also cut a longer name, so a VHDL name in bench_words may have at most 11 characters.
    name.resize(11, ' ');
    // A VHDL integer is only sure to reach 2^31 - 1, so the value goes out through word64, with
    // its decimal form in a comment for the reader.
    out += "  constant " + name + " : unsigned(63 downto 0) := " + vhdl_text::word64(word.value) + ";  -- " + decimal(word.value) +
           "\n";
  }
  out += "  constant exact       : boolean := true;\n";
  out += "  constant goal        : natural := " + decimal(runtime_goal(b.load_clocks)) + ";\n";
  out += "  constant clock_limit : natural := " + decimal(runtime_clock_limit(b.load_clocks)) + ";\n\n";
  return out;
}

// Prints the last declarations and then the architecture's begin, so constants must be printed
// before this call, and what follows it must be concurrent statements.
std::string vhdl_instance(const runtime_bench& b) {
  std::string out = "  signal clk     : std_logic := '0';\n  signal rst     : std_logic := '1';\n";
  out += "  signal ce      : std_logic := '0';\n  signal load    : std_logic := '0';\n";
  out += "  signal ratio   : " + vhdl_text::vector_of(b.width) + " := (others => '0');\n";
  out += "  signal tick    : std_logic;\n  signal ready   : std_logic;\n  signal refused : std_logic;\n";
  out += "  signal done    : boolean := false;\nbegin\n";
  out += "  dut : entity work." + b.name + "\n";
  if (b.lead != 0)
    out += "    generic map (start_override => true, start_state => " + vhdl_text::bits(b.start_state, b.width) + ")\n";
  out += "    port map (clk => clk, rst => rst, ce => ce, ratio => ratio, load => load, tick => tick, ready => ready,\n";
  out += "              refused => refused);\n\n";
  // Holding clk still once done is true leaves no events to simulate, which ends the run; the
  // Verilog bench calls $finish for that.
  out += "  clk <= not clk after 5 ns when not done else clk;\n\n";
  return out;
}

// Prints the tail of a process it does not open: the template's text must end inside that process,
// with l_line and the counters visible there.
std::string vhdl_run(const runtime_bench& b) {
  std::string out;
  // write is overloaded, so a bare string literal would be ambiguous; string'( ) settles its type.
  out += "    write(l_line, string'(\"PASS " + b.name + "_tb: \") & integer'image(clocks) & string'(\" clocks, \") &\n";
  out += "                  integer'image(ticks_taken) & string'(\" ticks, \") & integer'image(loads_taken) &\n";
  out += "                  string'(\" values taken, \") & integer'image(loads_refused) & string'(\" refused\"));\n";
  out += "    writeline(output, l_line);\n";
  // done stops the clock, and the bare wait keeps the process from starting again at its top.
  out += "    done <= true;\n";
  out += "    wait;\n";
  out += "  end process;\n";
  return out;
}

}  // namespace

// d.runtime is dereferenced unchecked, so the caller must have set it. The ratio after rst is the
// first of after_reset's ratios.
runtime_bench runtime_bench_of(const hdl_design& d) {
  const wide::runtime_design& r = *d.runtime;
  const unsigned width = r.after_reset.config.flip_flops;
  const std::uint64_t load_clocks = wide::encoding_clocks(width);
  // The initializers are positional and must keep the order of runtime_bench's fields; lead and
  // start_state stay 0 unless set below.
  runtime_bench b{d.name, d.version, d.command_line, width, r.largest, r.after_reset.ratios[0], load_clocks,
                  std::max(whole_period_limit, load_clocks + lead_clocks)};
  // The ratio exceeds whole, and whole is at least load_clocks + lead_clocks, so the start state
  // lies inside the period. A value loaded just after rst then has load_clocks to be encoded and
  // lead_clocks to spare before the tick.
  if (b.ratio > b.whole) {
    b.lead = load_clocks + lead_clocks;
    b.start_state = near_end_start(r.after_reset, 0, b.lead);
  }
  return b;
}

// An L of 1024 still gives 4; 1025 gives 2.
unsigned runtime_goal(std::uint64_t load_clocks) { return load_clocks > 1024 ? 2 : 4; }

// An L of 100 gives 140000 clocks. Both languages print the result as a plain integer, so it has
// to stay within 2^31 - 1, which holds for L up to 5368459.
std::uint64_t runtime_clock_limit(std::uint64_t load_clocks) { return 100000 + 400 * load_clocks; }

std::string runtime_verilog_testbench(const runtime_bench& b) {
  std::string out = comment_block(
      bench_header(b, "START_OVERRIDE (with START_STATE)",
                   "Run with +seed=N for other random inputs; anything but decimal digits is refused.",
                   "Run with +vcd to write the waveform to " + b.name + "_tb.vcd."),
      "//");
  // With default_nettype none a misspelt name is an error instead of an implicit wire. The
  // directive outlives the module, so the last line sets it back to wire for files compiled after
  // this one.
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += "module " + b.name + "_tb;\n";
  out += verilog_constants(b);
  out += verilog_instance(b);
  // The seed is filled into the template here, while the VHDL bench takes it as a generic with the
  // same default, 1, and so passes no replacements.
  out += expand_template(templates::runtime_verilog_testbench, {"//", "TPL_"}, {}, {{"SEED", "64'd1"}});
  out += "\n";
  out += verilog_run(b);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

// The order is fixed by the language: constants and signals go before begin, which vhdl_instance
// prints, then the template's statements, and vhdl_run closes the process they leave open.
std::string runtime_vhdl_testbench(const runtime_bench& b) {
  std::string out = comment_block(
      bench_header(b, "start_override (with start_state)",
                   "Run GHDL with -gseed=N for other random inputs; GHDL refuses a value that is not a natural.",
                   "Run GHDL with --vcd=" + b.name + "_tb.vcd after the unit name for the waveform."),
      "--");
  out += "\n";
  out += vhdl_text::logic_library;
  out += "use ieee.numeric_std.all;\n";
  out += "use std.textio.all;\n\n";
  out += "entity " + b.name + "_tb is\n";
  out += "  generic (seed : natural := 1);\n";
  out += "end entity " + b.name + "_tb;\n\n";
  out += "architecture bench of " + b.name + "_tb is\n";
  out += vhdl_constants(b);
  out += vhdl_instance(b);
  out += expand_template(templates::runtime_vhdl_testbench, {"--", "tpl_"}, {}, {});
  out += vhdl_run(b);
  out += "end architecture bench;\n";
  return out;
}

}  // namespace tapdiv::hdl
