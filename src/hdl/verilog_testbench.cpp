// Verilog output: the divider's self-checking testbench for Icarus Verilog
// and Verilator.
#include "verilog_testbench.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include "verilog_text.hpp"

namespace tapdiv::hdl {
namespace {

using verilog_text::literal;

// "[bits-1:0] " before a declared name, nothing for one bit.
std::string range(unsigned bits) { return bits > 1 ? verilog_text::vector_range(bits) + " " : std::string(); }

// The testbench's fixed part. Lines marked @SEL@ are kept only with a sel
// port, @ONE@ only without one and @NEAR@ only with near-end instances.
// Inputs change at the
// falling edge and tick is compared 1 ns later, so the values compared are
// the ones the next rising edge acts on.
constexpr std::string_view bench_model = R"verilog(  // The model of the instance compared: the period's ratio and the enabled
  // clocks left in it, its tick's included.
  reg [63:0] rng;
  reg known;
  reg [@EW1@:0] watched;
  reg [63:0] remaining;
  reg [63:0] age;
  reg from_start;
  reg [@IW1@:0] period_index;
  // What has been seen: whole periods of each ratio, long periods watched
  // from their start, ticks of each near-end instance, ticks in all.
  integer whole_periods [0:RATIOS-1];
  integer starts_seen [0:RATIOS-1];
  integer near_end_ticks [1:NEAR_END];@NEAR@
  integer ticks_taken;
  integer sel_changes;@SEL@
  integer i;

  // xorshift64: the next random word.
  task roll;
    begin
      rng = rng ^ (rng << 13);
      rng = rng ^ (rng >> 7);
      rng = rng ^ (rng << 17);
    end
  endtask

  // +seed=N picks other random inputs; anything but decimal digits is refused.
  task read_seed;
    reg [8*20:1] text;
    reg [7:0] digit;
    reg [63:0] seed;
    reg valid;
    integer at;
    begin
      seed = 64'd1;
      text = {20{8'h00}};
      if ($value$plusargs("seed=%s", text)) begin
        seed = 64'd0;
        valid = text != {20{8'h00}};
        for (at = 20; at >= 1; at = at - 1) begin
          digit = text[8*at -: 8];
          if (digit != 8'h00) begin
            if (digit < "0" || digit > "9") valid = 1'b0;
            seed = seed * 64'd10 + {56'd0, digit - "0"};
          end
        end
        if (!valid) begin
          $display("FAIL: +seed=%0s is not a decimal number", text);
          $fatal(1);
        end
      end
      rng = {seed[62:0], 1'b1};
      $display("seed %0d", seed);
    end
  endtask

  task start_period;
    input [@IW1@:0] index;
    begin
      period_index = index;
      remaining = ratio_at(index);
      age = 64'd0;
      from_start = 1'b1;
    end
  endtask

  // The model takes the rising edge that follows.
  task take_edge;
    begin
      if (rst) begin
        known = 1'b1;
        if (watched == 0) begin
          start_period(@SEL_INDEX@);
        end else begin
          period_index = @NEAR_INDEX@;
          remaining = LEAD;
          age = 64'd0;
          from_start = 1'b0;
        end
      end else if (ce) begin
        if (remaining == 64'd1) begin
          ticks_taken = ticks_taken + 1;
          if (from_start) whole_periods[period_index] = whole_periods[period_index] + 1;
          else near_end_ticks[watched] = near_end_ticks[watched] + 1;@NEAR@
          start_period(@NEXT_INDEX@);
        end else begin
          remaining = remaining - 64'd1;
          age = age + 64'd1;
          if (from_start && age == WATCH) starts_seen[period_index] = starts_seen[period_index] + 1;
        end
      end
    end
  endtask

  task report_mismatch;
    input expected;
    begin
      if (from_start)
        $display("FAIL: ratio %0d: tick is %b in enabled clock %0d of a period, where %b is expected (ce %b, instance %0d, at %0t)",
                 ratio_at(period_index), ticks[watched], age + 64'd1, expected, ce, watched, $time);
      else
        $display("FAIL: ratio %0d: tick is %b with %0d enabled clocks to the end of the period, where %b is expected (ce %b, near-end instance %0d, at %0t)",
                 ratio_at(period_index), ticks[watched], remaining, expected, ce, watched, $time);
      $fatal(1);
    end
  endtask

  // At a falling edge, with the inputs for the next rising edge set: compares
  // tick with the model, lets the model take that edge, and waits for the
  // next falling edge.
  task clock_edge;
    reg expected;
    begin
      #1;
      if (rst && ticks !== {(NEAR_END + 1){1'b0}}) begin
        $display("FAIL: tick is not 0 while rst is high (at %0t)", $time);
        $fatal(1);
      end
      expected = known && !rst && ce && remaining == 64'd1;
      if (ticks[watched] !== expected) report_mismatch(expected);
      take_edge;
      @(negedge clk);
    end
  endtask

  // ce is high three clocks in four. sel moves at random moments: calm, now
  // and then to any value and soon back to home; restless, to a new value
  // one clock in four.
  task next_inputs;
    input restless;@SEL@
    input [@IW1@:0] home;@SEL@
    reg [@W1@:0] previous;@SEL@
    begin
      roll;
      ce = rng[1:0] != 2'b00;
      previous = sel;@SEL@
      if (restless ? rng[3:2] == 2'b00 : rng[7:2] == 6'd0) sel = rng[16 +: @W@];@SEL@
      else if (!restless && rng[10:8] == 3'd0) sel = @HOME_VALUE@;@SEL@
      if (sel != previous) sel_changes = sel_changes + 1;@SEL@
    end
  endtask

  // One to three clocks of reset with sel on home, the first with ce as it
  // is.
  task reset_on;
    input [@IW1@:0] home;@SEL@
    integer clocks;
    begin
      roll;
      clocks = rng[1:0] == 2'd0 ? 1 : {30'd0, rng[1:0]};
      rst = 1'b1;
      sel = @HOME_VALUE@;@SEL@
      clock_edge;
      repeat (clocks - 1) begin
        roll;
        ce = rng[1:0] != 2'b00;
        clock_edge;
      end
      rst = 1'b0;
    end
  endtask

  // A clock of dut with calm inputs. A long period is cut short by a reset
  // once watched; now and then a reset comes at a random moment, and one
  // tick in four is overridden by a reset, which must mask it.
  task calm_clock;
    input [@IW1@:0] home;@SEL@
    begin
      next_inputs(1'b0, home);@SEL@
      next_inputs;@ONE@
      if ((from_start && ratio_at(period_index) > WHOLE && age >= WATCH) || rng[31:20] == 12'd0 ||
          (ce && remaining == 64'd1 && rng[33:32] == 2'd0))
        reset_on(home);@SEL@
        reset_on;@ONE@
      else clock_edge;
    end
  endtask

  // From a reset of dut on the ratio at index: periods more whole periods
  // of it when it is short, its first WATCH enabled clocks when long.
  task check_ratio;
    input [@IW1@:0] index;
    input integer periods;
    integer goal;
    begin
      watched = 0;
      reset_on(index);@SEL@
      reset_on;@ONE@
      if (ratio_at(index) <= WHOLE) begin
        goal = whole_periods[index] + periods;
        while (whole_periods[index] < goal) calm_clock(index);@SEL@
        while (whole_periods[index] < goal) calm_clock;@ONE@
      end else begin
        goal = starts_seen[index] + 1;
        while (starts_seen[index] < goal) calm_clock(index);@SEL@
        while (starts_seen[index] < goal) calm_clock;@ONE@
      end
    end
  endtask

  task restless_clock;
    begin
      next_inputs(1'b1, @IW@'d0);@SEL@
      next_inputs;@ONE@
      clock_edge;
    end
  endtask

  // From a reset of near-end instance which with sel on home: its tick, and the
  // period that tick starts, whole when short, its first WATCH enabled
  // clocks when long, under restless sel.
  task check_near_end;@NEAR@
    input [@EW1@:0] which;@NEAR@
    input [@IW1@:0] home;@NEAR@@SEL@
    integer goal;@NEAR@
    begin@NEAR@
      watched = which;@NEAR@
      reset_on(home);@NEAR@@SEL@
      reset_on;@NEAR@@ONE@
      goal = ticks_taken + 1;@NEAR@
      while (ticks_taken < goal) restless_clock;@NEAR@
      goal = ticks_taken + 1;@NEAR@
      if (ratio_at(period_index) <= WHOLE) while (ticks_taken < goal) restless_clock;@NEAR@
      else while (age < WATCH) restless_clock;@NEAR@
    end@NEAR@
  endtask@NEAR@
@NEAR@
  // dut under restless sel for a number of clocks, long periods cut short
  // by a reset once watched.
  task check_restless;@SEL@
    input integer clocks;@SEL@
    begin@SEL@
      watched = 0;@SEL@
      reset_on(@IW@'d0);@SEL@
      repeat (clocks) begin@SEL@
        next_inputs(1'b1, @IW@'d0);@SEL@
        if (from_start && ratio_at(period_index) > WHOLE && age >= WATCH) reset_on(@IW@'d0);@SEL@
        else clock_edge;@SEL@
      end@SEL@
    end@SEL@
  endtask@SEL@
@SEL@
  task missing;
    input [63:0] ratio;
    input [8*24:1] what;
    begin
      $display("FAIL: ratio %0d: %0s not seen", ratio, what);
      $fatal(1);
    end
  endtask

)verilog";

// Each ratio by its index; indexes past the last ratio give ratio 0.
std::string ratio_function(const hdl_design& d, unsigned index_bits) {
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  std::string out = "  // The ratio at each index.\n";
  out += "  function [63:0] ratio_at;\n";
  out += "    input " + range(index_bits) + "index;\n";
  out += "    begin\n";
  out += "      case (index)\n";
  for (std::size_t i = 1; i < ratios.size(); ++i)
    out += "        " + literal(i, index_bits) + ": ratio_at = 64'd" + decimal(ratios[i]) + ";\n";
  out += "        default: ratio_at = 64'd" + decimal(ratios[0]) + ";\n";
  out += "      endcase\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  return out;
}

// The index a sel value selects, and a sel value that selects home: for
// ratio 0, now and then one of the values past the last ratio.
std::string sel_functions(std::size_t k) {
  const unsigned w = select_width(k);
  const bool spare = k < (std::size_t{1} << w);
  std::string out = "  // The ratio index a sel value selects.\n";
  out += "  function " + range(w) + "index_of;\n";
  out += "    input " + range(w) + "value;\n";
  out += "    begin\n";
  out += spare ? "      index_of = (value < " + literal(k, w) + ") ? value : " + literal(0, w) + ";\n"
               : std::string("      index_of = value;\n");
  out += "    end\n";
  out += "  endfunction\n\n";
  if (!spare) return out;
  out += "  // A sel value for home: for ratio 0, now and then one past the last ratio.\n";
  out += "  function " + range(w) + "home_value;\n";
  out += "    input " + range(w) + "home;\n";
  out += "    input " + range(w + 1) + "draw;\n";
  out += "    begin\n";
  out += "      if (home == " + literal(0, w) + " && draw[0] && draw[" + decimal(w) + ":1] >= " + literal(k, w) +
         ") home_value = draw[" + decimal(w) + ":1];\n";
  out += "      else home_value = home;\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  return out;
}

// Near-end instances: the same module, reset to a state lead_clocks
// enabled clocks before a tick. Counting down each has sel tied to its
// ratio, whose pattern its reset loads XOR START_STATE.
std::string near_end_instances(const hdl_design& d, const std::vector<near_end>& ends) {
  if (ends.empty()) return "";
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  const bool tied = d.design.mode == counting_mode::down && w > 0;
  std::string out;
  for (std::size_t j = 0; j < ends.size(); ++j)
    out += "  // near_end[" + decimal(j + 1) + "] starts " + decimal(lead_clocks) + " enabled clocks before the tick of ratio " +
           decimal(d.design.ratios[ends[j].index]) + (w > 0 ? " (sel " + decimal(ends[j].index) + ")" : "") + ".\n";
  out += "  localparam [" + decimal(n * ends.size() - 1) + ":0] NEAR_END_STATES = {";
  for (std::size_t j = ends.size(); j-- > 0;) out += literal(ends[j].start, n) + (j > 0 ? ", " : "};\n");
  if (tied) {
    out += "  localparam [" + decimal(w * ends.size() - 1) + ":0] NEAR_END_SELS = {";
    for (std::size_t j = ends.size(); j-- > 0;) out += literal(ends[j].index, w) + (j > 0 ? ", " : "};\n");
  }
  const std::string sel_port = w == 0 ? "" : tied ? ".sel(NEAR_END_SELS[(nth - 1) * " + decimal(w) + " +: " + decimal(w) + "]), "
                                                   : std::string(".sel(sel), ");
  out += "  genvar nth;\n";
  out += "  generate\n";
  out += "    for (nth = 1; nth <= NEAR_END; nth = nth + 1) begin : near_end\n";
  out += "      " + d.name + " #(.START_OVERRIDE(1'b1), .START_STATE(NEAR_END_STATES[(nth - 1) * " + decimal(n) + " +: " +
         decimal(n) + "])) divider (\n";
  out += "          .clk(clk), .rst(rst), .ce(ce), " + sel_port + ".tick(ticks[nth]));\n";
  out += "    end\n";
  out += "  endgenerate\n";
  return out;
}

std::string bench_declarations(const hdl_design& d, const std::vector<near_end>& ends) {
  const unsigned w = select_width(d.design.ratios.size());
  std::string out;
  out += "  localparam integer RATIOS = " + decimal(d.design.ratios.size()) + ";\n";
  out += "  localparam integer NEAR_END = " + decimal(ends.size()) + ";\n";
  out += "  localparam [63:0] WHOLE = 64'd" + decimal(whole_period_limit) + ";\n";
  out += "  localparam [63:0] WATCH = 64'd" + decimal(watch_clocks) + ";\n";
  out += "  localparam [63:0] LEAD = 64'd" + decimal(lead_clocks) + ";\n\n";
  out += "  reg clk = 1'b0;\n";
  out += "  reg rst = 1'b1;\n";
  out += "  reg ce = 1'b0;\n";
  if (w > 0) out += "  reg " + range(w) + "sel = " + literal(0, w) + ";\n";
  out += "  wire [" + decimal(ends.size()) + ":0] ticks;\n\n";
  out += "  " + d.name + " dut (.clk(clk), .rst(rst), .ce(ce), " + (w > 0 ? ".sel(sel), " : "") + ".tick(ticks[0]));\n\n";
  out += near_end_instances(d, ends);
  out += "\n  initial forever #5 clk = ~clk;\n\n";
  return out;
}

std::string bench_model_text(const hdl_design& d, const std::vector<near_end>& ends) {
  const std::size_t k = d.design.ratios.size();
  const unsigned w = select_width(k);
  const unsigned index_bits = w > 0 ? w : 1;
  const unsigned watched_bits = std::bit_width(ends.size()) > 0 ? std::bit_width(ends.size()) : 1;
  const bool spare = k > 1 && k < (std::size_t{1} << w);
  const std::string sel_index = k > 1 ? "index_of(sel)" : literal(0, 1);
  // The ratio of the watched near-end instance.
  std::string near_index = "period_index";
  if (!ends.empty()) {
    near_index.clear();
    for (std::size_t j = 0; j + 1 < ends.size(); ++j)
      near_index += "(watched == " + literal(j + 1, watched_bits) + ") ? " + literal(ends[j].index, index_bits) + " : ";
    near_index += literal(ends.back().index, index_bits);
  }
  // The ratio of the period a tick starts: sel's, but counting down a
  // near-end instance has sel tied to its own ratio.
  const bool tied = d.design.mode == counting_mode::down && k > 1 && !ends.empty();
  const std::string next_index = tied ? "(watched == " + literal(0, watched_bits) + ") ? " + sel_index + " : " + near_index
                                      : sel_index;
  const std::string text = keep_lines(bench_model, {{"@SEL@", k > 1}, {"@ONE@", k == 1}, {"@NEAR@", !ends.empty()}});
  return fill(text, {{"EW1", decimal(watched_bits - 1)},
                     {"IW1", decimal(index_bits - 1)},
                     {"IW", decimal(index_bits)},
                     {"W1", decimal(w > 0 ? w - 1 : 0)},
                     {"W", decimal(w)},
                     {"SEL_INDEX", sel_index},
                     {"NEAR_INDEX", near_index},
                     {"NEXT_INDEX", next_index},
                     {"HOME_VALUE", spare ? "home_value(home, rng[40 +: " + decimal(w + 1) + "])" : "home"}});
}

// Ratio by ratio, then the near-end instances, then restless sel; then
// what must have been seen, and the PASS line.
std::string bench_run(const hdl_design& d, const std::vector<near_end>& ends) {
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  const std::size_t k = ratios.size();
  const unsigned w = select_width(k);
  const unsigned index_bits = w > 0 ? w : 1;
  const unsigned watched_bits = std::bit_width(ends.size()) > 0 ? std::bit_width(ends.size()) : 1;
  const std::string tb = d.name + "_tb";
  std::string out;
  out += "  initial begin\n";
  out += "    if ($test$plusargs(\"vcd\")) begin\n";
  out += "      $dumpfile(\"" + tb + ".vcd\");\n";
  out += "      $dumpvars(0, " + tb + ");\n";
  out += "    end\n";
  out += "    read_seed;\n";
  out += "    known = 1'b0;\n";
  out += "    watched = " + literal(0, watched_bits) + ";\n";
  out += "    remaining = 64'd0;\n";
  out += "    age = 64'd0;\n";
  out += "    from_start = 1'b0;\n";
  out += "    period_index = " + literal(0, index_bits) + ";\n";
  out += "    for (i = 0; i < RATIOS; i = i + 1) begin\n";
  out += "      whole_periods[i] = 0;\n";
  out += "      starts_seen[i] = 0;\n";
  out += "    end\n";
  if (!ends.empty()) out += "    for (i = 1; i <= NEAR_END; i = i + 1) near_end_ticks[i] = 0;\n";
  out += "    ticks_taken = 0;\n";
  if (k > 1) out += "    sel_changes = 0;\n";
  out += "    // rst is high from time zero: tick must be 0 before the first reset too.\n";
  out += "    #1;\n";
  out += "    if (ticks !== {(NEAR_END + 1){1'b0}}) begin\n";
  out += "      $display(\"FAIL: tick is not 0 while rst is high before the first reset\");\n";
  out += "      $fatal(1);\n";
  out += "    end\n";
  out += "    @(negedge clk);\n";
  for (std::size_t i = 0; i < k; ++i)
    out += "    check_ratio(" + literal(i, index_bits) + ", " + decimal(periods_to_check(ratios[i])) + ");\n";
  for (std::size_t j = 0; j < ends.size(); ++j)
    for (int repeat = 0; repeat < 3; ++repeat)
      out += "    check_near_end(" + literal(j + 1, watched_bits) +
             (k > 1 ? ", " + literal(ends[j].index, index_bits) : std::string()) + ");\n";
  if (k > 1) out += "    check_restless(" + decimal(restless_clocks) + ");\n";
  std::size_t whole = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const std::string ratio = "64'd" + decimal(ratios[i]);
    if (ratios[i] <= whole_period_limit) {
      ++whole;
      out += "    if (whole_periods[" + decimal(i) + "] < 2) missing(" + ratio + ", \"two whole periods\");\n";
      continue;
    }
    out += "    if (starts_seen[" + decimal(i) + "] < 1) missing(" + ratio + ", \"the start of a period\");\n";
    std::size_t instance = 1;
    for (std::size_t j = 0; j < ends.size(); ++j)
      if (ends[j].index == i) instance = j + 1;
    out += "    if (near_end_ticks[" + decimal(instance) + "] < 1) missing(" + ratio + ", \"the end of a period\");\n";
  }
  out += "    $display(\"PASS " + tb + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") + " (" + decimal(whole) +
         " simulated whole, " + decimal(k - whole) + " at the start and end of a period), %0d ticks" +
         (k > 1 ? ", %0d sel changes\", ticks_taken, sel_changes);\n" : "\", ticks_taken);\n");
  out += "    $finish;\n";
  out += "  end\n\n";
  return out;
}

}  // namespace

std::string verilog_testbench(const hdl_design& d) {
  const std::string tb = d.name + "_tb";
  const std::vector<near_end> ends = near_ends(d.design);
  std::string out = comment_block(testbench_header(d, "Run with +seed=N for other random inputs; anything but decimal digits is refused.",
                                                   "Run with +vcd to write the waveform to " + tb + ".vcd."),
                                  "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += "module " + tb + ";\n";
  out += bench_declarations(d, ends);
  const unsigned index_bits = std::max(select_width(d.design.ratios.size()), 1u);
  out += ratio_function(d, index_bits);
  if (d.design.ratios.size() > 1) out += sel_functions(d.design.ratios.size());
  out += bench_model_text(d, ends);
  out += bench_run(d, ends);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
