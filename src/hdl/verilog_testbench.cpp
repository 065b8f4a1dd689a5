// Verilog output: the divider's self-checking testbench for Icarus Verilog
// and Verilator, printed from its plan; the model and the checks come from
// templates/testbench.v.
#include "verilog_testbench.hpp"

#include <vector>

#include "hdl_template.hpp"
#include "testbench_plan.hpp"
#include "testbench_v.hpp"
#include "verilog_text.hpp"

namespace tapdiv::hdl {
namespace {

using verilog_text::literal;

// "[bits-1:0] " before a declared name, nothing for one bit.
std::string range(unsigned bits) { return bits > 1 ? verilog_text::vector_range(bits) + " " : std::string(); }

// A 64-bit function of a ratio index or instance number: values[i] is the
// value for first + i, and values[0] the default too.
std::string case_function(const std::string& name, unsigned input_bits, const std::vector<std::uint64_t>& values,
                          std::size_t first) {
  // values must not be empty, since values[0] is read in any case. With first 1, the values 7 and
  // 9 print "2: 9" and "default: 7", so numbers 0 and 1 and those past the end all give 7.
  std::string out = "  function [63:0] " + name + ";\n";
  out += "    input " + range(input_bits) + "index;\n";
  out += "    begin\n";
  out += "      case (index)\n";
  // Starts at 1 because the default covers values[0]; i + first has to fit in input_bits.
  for (std::size_t i = 1; i < values.size(); ++i)
    out += "        " + literal(i + first, input_bits) + ": " + name + " = 64'd" + decimal(values[i]) + ";\n";
  out += "        default: " + name + " = 64'd" + decimal(values[0]) + ";\n";
  out += "      endcase\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  return out;
}

// Each ratio by its index; indexes past the last ratio give ratio 0. In a
// fractional design, the longer of its periods.
std::string ratio_function(const testbench_plan& p) {
  std::vector<std::uint64_t> ratios;
  for (const testbench_ratio& r : p.ratios) ratios.push_back(r.ratio);
  return (p.fractional ? "  // The longer period of the ratio at each index.\n" : "  // The ratio at each index.\n") +
         case_function("ratio_at", p.index_bits, ratios, 0);
}

// A fractional design's exact ratios q = I + R/Q, and where each near-end
// instance lands in its run.
std::string fraction_functions(const testbench_plan& p) {
  // The first three lists go by ratio index, the last two by near-end instance, so their lengths
  // differ.
  std::vector<std::uint64_t> wholes, rems, dens, dones, lefts;
  for (const testbench_ratio& r : p.ratios) {
    wholes.push_back(r.value.whole);
    rems.push_back(r.value.remainder);
    dens.push_back(r.value.denominator);
  }
  std::string out = "  // Each ratio's whole part I, remainder R and denominator Q.\n";
  out += case_function("whole_at", p.index_bits, wholes, 0);
  out += case_function("rem_at", p.index_bits, rems, 0);
  out += case_function("den_at", p.index_bits, dens, 0);
  // Without near-end instances dones and lefts would be empty, and case_function reads the first
  // entry of its list.
  if (p.near_ends.empty()) return out;
  for (const run_start& at : p.run_starts) {
    dones.push_back(at.done);
    lefts.push_back(at.left);
  }
  out += "  // Where each near-end instance's reset lands: after near_done periods of\n"
         "  // its run, with near_left enabled clocks of the next to go, its tick's\n"
         "  // included.\n";
  // Instance numbers start at 1, as 0 is dut, hence the first of 1 here and in near_left.
  out += case_function("near_done", p.watched_bits, dones, 1);
  out += case_function("near_left", p.watched_bits, lefts, 1);
  return out;
}

// The index a sel value selects, and a sel value that selects home: for
// ratio 0, now and then one of the values past the last ratio.
std::string sel_functions(const testbench_plan& p) {
  // Called only with several ratios, so w is at least 1.
  const unsigned w = p.sel_bits;
  const std::size_t k = p.ratios.size();
  std::string out = "  // The ratio index a sel value selects.\n";
  out += "  function " + range(w) + "index_of;\n";
  out += "    input " + range(w) + "value;\n";
  out += "    begin\n";
  // With three ratios and a two-bit sel, value 3 is spare and selects index 0. When the ratios
  // fill every sel value no comparison is printed: the count k itself would not fit in w bits, as
  // 4 does not in two.
  out += p.spare_sel ? "      index_of = (value < " + literal(k, w) + ") ? value : " + literal(0, w) + ";\n"
                     : std::string("      index_of = value;\n");
  out += "    end\n";
  out += "  endfunction\n\n";
  if (!p.spare_sel) return out;
  out += "  // A sel value for home: for ratio 0, now and then one past the last ratio.\n";
  out += "  function " + range(w) + "home_value;\n";
  out += "    input " + range(w) + "home;\n";
  out += "    input " + range(w + 1) + "draw;\n";
  out += "    begin\n";
  // Bit 0 of draw decides whether to try a spare value, and the w bits above it are the candidate,
  // taken only if past the last ratio. With three ratios and w = 2, home 0 becomes 3 just for draw
  // 3'b111, one draw in eight.
  out += "      if (home == " + literal(0, w) + " && draw[0] && draw[" + decimal(w) + ":1] >= " + literal(k, w) +
         ") home_value = draw[" + decimal(w) + ":1];\n";
  out += "      else home_value = home;\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  return out;
}

// Where near-end instance j starts, in words.
std::string near_end_place(const testbench_plan& p, std::size_t j) {
  const testbench_ratio& r = p.ratios[p.near_ends[j].index];
  if (!p.fractional) return decimal(p.lead) + " enabled clocks before the tick of ratio " + decimal(r.ratio);
  // add_run_start fills run_starts and near_ends together, so j indexes both. done counts finished
  // periods, hence the + 1: for ratio 22/3, with Q = 3 and R = 1, the second kind of instance has
  // done 2 and phase 1, and reads as period 3.
  const run_start& at = p.run_starts[j];
  return decimal(at.left) + " enabled clocks before the tick of period " + decimal(at.done + 1) + " of a run of ratio " +
         ratio::fraction_text(r.value) + ", the phase before it " + decimal(at.phase);
}

// Near-end instances: the same module, reset to a state lead enabled
// clocks before a tick, with sel tied to their ratio or dut's.
std::string near_end_instances(const testbench_plan& p) {
  const std::vector<near_end>& ends = p.near_ends;
  // Besides having nothing to instantiate, an empty list would make the unsigned n * ends.size() -
  // 1 below wrap to a huge bound.
  if (ends.empty()) return "";
  const unsigned n = p.flip_flops;
  const unsigned w = p.sel_bits;
  std::string out;
  for (std::size_t j = 0; j < ends.size(); ++j)
    out += "  // near_end[" + decimal(j + 1) + "] starts " + near_end_place(p, j) +
           (w > 0 ? " (sel " + decimal(ends[j].index) + ")" : "") + ".\n";
  out += "  localparam [" + decimal(n * ends.size() - 1) + ":0] NEAR_END_STATES = {";
  // A Verilog concatenation puts its first item in the highest bits, so the states go out last to
  // first. Instance 1 then holds the lowest n bits and the slice (nth - 1) * n +: n finds each
  // one: with n = 8, instance 2 reads bits 15 to 8. The phases and sel values below are packed the
  // same way and need the same order.
  for (std::size_t j = ends.size(); j-- > 0;) out += literal(ends[j].start, n) + (j > 0 ? ", " : "};\n");
  const unsigned f = p.phase_bits;
  if (p.fractional) {
    out += "  localparam [" + decimal(f * ends.size() - 1) + ":0] NEAR_END_PHASES = {";
    for (std::size_t j = ends.size(); j-- > 0;) out += literal(p.run_starts[j].phase, f) + (j > 0 ? ", " : "};\n");
  }
  // tied_sel implies more than one ratio, so w is not 0 here.
  if (p.tied_sel) {
    out += "  localparam [" + decimal(w * ends.size() - 1) + ":0] NEAR_END_SELS = {";
    for (std::size_t j = ends.size(); j-- > 0;) out += literal(ends[j].index, w) + (j > 0 ? ", " : "};\n");
  }
  // One ratio means no sel port at all; a tied instance gets its own slice of NEAR_END_SELS;
  // otherwise dut's sel drives the instance too.
  const std::string sel_port = w == 0        ? ""
                               : p.tied_sel ? ".sel(NEAR_END_SELS[(nth - 1) * " + decimal(w) + " +: " + decimal(w) + "]), "
                                            : std::string(".sel(sel), ");
  out += "  genvar nth;\n";
  out += "  generate\n";
  // Runs from 1 so that instance nth drives ticks[nth], bit 0 being dut's. nth is a constant at
  // elaboration, which lets it pick the slices used as parameter values.
  out += "    for (nth = 1; nth <= NEAR_END; nth = nth + 1) begin : near_end\n";
  out += "      " + p.dut + " #(.START_OVERRIDE(1'b1), .START_STATE(NEAR_END_STATES[(nth - 1) * " + decimal(n) + " +: " +
         decimal(n) + "])" +
         (p.fractional ? ",\n          .START_PHASE(NEAR_END_PHASES[(nth - 1) * " + decimal(f) + " +: " + decimal(f) + "])"
                       : std::string()) +
         ") divider (\n";
  out += "          .clk(clk), .rst(rst), .ce(ce), " + sel_port + ".tick(ticks[nth]));\n";
  out += "    end\n";
  out += "  endgenerate\n";
  return out;
}

// Clock, inputs and ticks are declared ahead of the instances that connect to them, since the
// default net type is none and nothing is declared implicitly.
std::string bench_declarations(const testbench_plan& p) {
  const unsigned w = p.sel_bits;
  std::string out;
  out += "  localparam integer RATIOS = " + decimal(p.ratios.size()) + ";\n";
  out += "  localparam integer NEAR_END = " + decimal(p.near_ends.size()) + ";\n";
  out += "  localparam [63:0] WHOLE = 64'd" + decimal(p.whole) + ";\n";
  out += "  localparam [63:0] WATCH = 64'd" + decimal(p.watch) + ";\n";
  // A fractional design's near-end instances each have their own lead, near_left.
  if (!p.fractional) out += "  localparam [63:0] LEAD = 64'd" + decimal(p.lead) + ";\n";
  out += "\n";
  out += "  reg clk = 1'b0;\n";
  out += "  reg rst = 1'b1;\n";
  out += "  reg ce = 1'b0;\n";
  if (w > 0) out += "  reg " + range(w) + "sel = " + literal(0, w) + ";\n";
  // One bit for dut and one for each near-end instance: two instances give [2:0], and none gives
  // [0:0], still a vector that ticks[0] can index.
  out += "  wire [" + decimal(p.near_ends.size()) + ":0] ticks;\n\n";
  out += "  " + p.dut + " dut (.clk(clk), .rst(rst), .ce(ce), " + (w > 0 ? ".sel(sel), " : "") + ".tick(ticks[0]));\n\n";
  out += near_end_instances(p);
  out += "\n  initial forever #5 clk = ~clk;\n\n";
  return out;
}

// The ratio index of the watched near-end instance, as a choice by its
// number.
std::string near_index(const testbench_plan& p) {
  // With no near-end instance the text must still be a valid expression wherever the template uses
  // it, so the model's own period_index stands in.
  if (p.near_ends.empty()) return "period_index";
  std::string out;
  // The last instance needs no test and ends the chain: instances with ratio indexes 0 and 2 give
  // "(watched is 1) ? 0 : 2", with the numbers as sized literals. Watching dut, number 0, would
  // fall through to that last index too, which is why next_index tests for 0 first. Writing j + 1
  // < size also avoids an unsigned size - 1.
  for (std::size_t j = 0; j + 1 < p.near_ends.size(); ++j)
    out += "(watched == " + literal(j + 1, p.watched_bits) + ") ? " + literal(p.near_ends[j].index, p.index_bits) + " : ";
  return out + literal(p.near_ends.back().index, p.index_bits);
}

std::string bench_model_text(const testbench_plan& p) {
  const unsigned w = p.sel_bits;
  const bool several = p.several_ratios();
  // With one ratio there is neither sel nor index_of, so the index is a constant one-bit 0,
  // matching index_bits, which is at least 1.
  const std::string sel_index = several ? "index_of(sel)" : literal(0, 1);
  const std::string near = near_index(p);
  // The ratio of the period a tick starts: sel's, or a tied instance's own.
  const std::string next_index = p.tied_sel && !p.near_ends.empty()
                                     ? "(watched == " + literal(0, p.watched_bits) + ") ? " + sel_index + " : " + near
                                     : sel_index;
  // The flags sel and one, and frac and int, are opposites, so one of each pair holds for a given
  // design. W1 is guarded because w is unsigned and 0 - 1 would wrap. The random slice given to
  // home_value is w + 1 bits wide, the width of its draw input.
  return expand_template(templates::verilog_testbench, {"//", "TPL_"},
                         {{"sel", several},
                          {"one", !several},
                          {"near", !p.near_ends.empty()},
                          {"frac", p.fractional},
                          {"int", !p.fractional}},
                         {{"EW1", decimal(p.watched_bits - 1)},
                          {"IW1", decimal(p.index_bits - 1)},
                          {"INDEX_ZERO", decimal(p.index_bits) + "'d0"},
                          {"W1", decimal(w > 0 ? w - 1 : 0)},
                          {"W", decimal(w)},
                          {"SEED", "64'd" + decimal(p.default_seed)},
                          {"SEL_INDEX", sel_index},
                          {"NEAR_INDEX", near},
                          {"NEXT_INDEX", next_index},
                          {"HOME_VALUE", p.spare_sel ? "home_value(home, rng[40 +: " + decimal(w + 1) + "])" : "home"}});
}

// What a fractional design's ratio must have been seen doing: both its
// periods, and period Q of a run.
std::string fraction_seen(const testbench_plan& p, std::size_t i) {
  const testbench_ratio& r = p.ratios[i];
  const std::string index = literal(i, p.index_bits);
  // Builds a check that a counter has reached at least 1 by the end of the run; what is the text
  // reported with the ratio's index.
  const auto unless = [&](const std::string& count, const std::string& what) {
    return "    if (" + count + " < 1) missing(" + index + ", \"" + what + "\");\n";
  };
  std::string out;
  // A ratio simulated whole is judged by dut's periods alone. If it is fractional, two whole
  // periods might both be of one length, so a long and a short one are asked for separately.
  if (r.whole) {
    out += "    if (whole_periods[" + decimal(i) + "] < 2) missing(" + index + ", \"two whole periods\");\n";
    if (r.value.fractional())
      out += unless("long_seen[" + decimal(i) + "]", "a whole long period") +
             unless("short_seen[" + decimal(i) + "]", "a whole short period");
  } else {
    // For a ratio too long to see whole, dut shows the start and the near-end instance the end.
    // plan_fractions gives each such ratio an instance, so near_end is not 0 here.
    out += unless("starts_seen[" + decimal(i) + "]", "the start of a period");
    out += unless("near_end_ticks[" + decimal(r.near_end) + "]",
                  r.value.fractional() ? "the end of a long period" : "the end of a period");
  }
  // Asked of short and long fractional ratios alike. A whole ratio has wrap_end 0, which numbers
  // no near-end instance, so it must not get here.
  if (r.value.fractional()) out += unless("near_end_ticks[" + decimal(r.wrap_end) + "]", "the end of period Q of a run");
  return out;
}

// What a ratio must have been seen doing, by its plan.
std::string ratio_seen(const testbench_plan& p, std::size_t i) {
  // The two kinds of design name the ratio differently to missing: a fractional one passes its
  // index, a whole one the ratio itself as a 64-bit number.
  if (p.fractional) return fraction_seen(p, i);
  const testbench_ratio& r = p.ratios[i];
  const std::string ratio = "64'd" + decimal(r.ratio);
  if (r.whole) return "    if (whole_periods[" + decimal(i) + "] < 2) missing(" + ratio + ", \"two whole periods\");\n";
  return "    if (starts_seen[" + decimal(i) + "] < 1) missing(" + ratio + ", \"the start of a period\");\n" +
         "    if (near_end_ticks[" + decimal(r.near_end) + "] < 1) missing(" + ratio + ", \"the end of a period\");\n";
}

// Ratio by ratio, then the near-end instances, then restless sel; then
// what must have been seen, and the PASS line.
std::string bench_run(const testbench_plan& p) {
  const std::size_t k = p.ratios.size();
  const bool several = p.several_ratios();
  std::string out;
  out += "  initial begin\n";
  out += "    if ($test$plusargs(\"vcd\")) begin\n";
  out += "      $dumpfile(\"" + p.name + ".vcd\");\n";
  out += "      $dumpvars(0, " + p.name + ");\n";
  out += "    end\n";
  // The seed is read before the checks run, so that it governs their random inputs.
  out += "    read_seed;\n";
  out += "    known = 1'b0;\n";
  out += "    watched = " + literal(0, p.watched_bits) + ";\n";
  out += "    remaining = 64'd0;\n";
  out += "    age = 64'd0;\n";
  out += "    from_start = 1'b0;\n";
  out += "    period_index = " + literal(0, p.index_bits) + ";\n";
  // The counters need their zeros: in a four-state simulator an unset one is x, stays x when
  // incremented, and makes a test such as "< 2" count as false, so that a missing period would go
  // unreported at the end.
  out += "    for (i = 0; i < RATIOS; i = i + 1) begin\n";
  out += "      whole_periods[i] = 0;\n";
  out += "      starts_seen[i] = 0;\n";
  if (p.fractional) out += "      long_seen[i] = 0;\n      short_seen[i] = 0;\n";
  out += "    end\n";
  if (!p.near_ends.empty()) out += "    for (i = 1; i <= NEAR_END; i = i + 1) near_end_ticks[i] = 0;\n";
  out += "    ticks_taken = 0;\n";
  if (several) out += "    sel_changes = 0;\n";
  out += "    // rst is high from time zero: tick must be 0 before the first reset too.\n";
  // The clock first rises at 5, so at 1 the outputs have settled but no edge has come yet.
  out += "    #1;\n";
  // The !== comparison also fails on x or z, which a plain != would let through.
  out += "    if (ticks !== {(NEAR_END + 1){1'b0}}) begin\n";
  out += "      $display(\"FAIL: tick is not 0 while rst is high before the first reset\");\n";
  out += "      $fatal(1);\n";
  out += "    end\n";
  // The checks start at a falling edge, half a clock from the next rising one.
  out += "    @(negedge clk);\n";
  for (std::size_t i = 0; i < k; ++i)
    out += "    check_ratio(" + literal(i, p.index_bits) + ", " + decimal(p.ratios[i].periods) + ");\n";
  // Each near-end instance is reset near_end_runs times, with random inputs between. The ratio
  // index is passed only with several ratios, so the call must match the form of the task that the
  // template's sel and one flags select.
  for (std::size_t j = 0; j < p.near_ends.size(); ++j)
    for (std::size_t run = 0; run < p.near_end_runs; ++run)
      out += "    check_near_end(" + literal(j + 1, p.watched_bits) +
             (several ? ", " + literal(p.near_ends[j].index, p.index_bits) : std::string()) + ");\n";
  if (several) out += "    check_restless(" + decimal(p.restless_clocks) + ");\n";
  // These tests read counters that all the runs above add to, so they must come after the last run
  // and before the PASS line.
  for (std::size_t i = 0; i < k; ++i) out += ratio_seen(p, i);
  const std::size_t whole = p.whole_count();
  // The counts of ratios are known now and printed as text; ticks and sel changes are counted by
  // the simulation. Five ratios, three of them short, read "5 ratios (3 simulated whole, 2 at the
  // start and end of a period)".
  out += "    $display(\"PASS " + p.name + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") + " (" + decimal(whole) +
         " simulated whole, " + decimal(k - whole) + " at the start and end of a period), %0d ticks" +
         (several ? ", %0d sel changes\", ticks_taken, sel_changes);\n" : "\", ticks_taken);\n");
  // The forever clock would otherwise keep the simulation going without end.
  out += "    $finish;\n";
  out += "  end\n\n";
  return out;
}

}  // namespace

// Plans once and prints from that plan throughout, so declarations, model and checks agree on
// widths and instance numbers. The helper functions depend on the design: the fraction ones need
// fractional ratios, the sel ones more than one ratio.
std::string verilog_testbench(const hdl_design& d) {
  const testbench_plan p = plan_testbench(d);
  std::string out = comment_block(testbench_header(d, "Run with +seed=N for other random inputs; anything but decimal digits is refused.",
                                                   "Run with +vcd to write the waveform to " + p.name + ".vcd."),
                                  "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += "module " + p.name + ";\n";
  out += bench_declarations(p);
  out += ratio_function(p);
  if (p.fractional) out += fraction_functions(p);
  if (p.several_ratios()) out += sel_functions(p);
  out += bench_model_text(p);
  out += bench_run(p);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
