// The behavioural part of the Verilog testbench tapdiv-hdl writes: the
// reference model of the instance compared, the random inputs and the
// checks. The writer copies the lines between //@begin and //@end into each
// testbench, after the declarations it writes for the design (the ratios,
// the instances, ratio_at, index_of, home_value) and before the run it
// plans (testbench_plan.hpp). Inputs change at the falling edge and tick is
// compared 1 ns later, so the values compared are the ones the next rising
// edge acts on.
//
// The rest of the file stands in for the writer's part, for a design of
// three ratios with one near-end instance, so that the file reads and lints
// as Verilog as it stands (tests/templates_check.sh runs Verilator and
// Icarus on it).
//
// Markers, in comments so the file stays Verilog:
//   code  //@sel     the line is kept only when every flag named holds
//   //@one: code     likewise, with the code taken out of its comment
//   //@near          an empty line kept only when the flag holds
// Flags: sel (the module has a sel port), one (it has none), near (the
// testbench has near-end instances), frac (the design has fractional
// ratios, whose functions whole_at, rem_at, den_at, near_done and near_left
// the writer adds) and int (it has none). An identifier TPL_NAME is replaced by
// the writer's text for NAME: bit numbers (EW1, IW1, W1, W), the index 0
// (INDEX_ZERO), the seed when none is given (SEED), and expressions for the
// ratio index that sel selects (SEL_INDEX), that of the watched near-end
// instance (NEAR_INDEX), that of the period a tick starts (NEXT_INDEX), and
// the sel value for home (HOME_VALUE).

`timescale 1ns / 1ps
`default_nettype none

module testbench;
  localparam integer RATIOS = 3;
  localparam integer NEAR_END = 1;
  localparam [63:0] WHOLE = 64'd1024;
  localparam [63:0] WATCH = 64'd256;
  localparam [63:0] LEAD = 64'd300;

  // What the writer puts in place of each TPL_NAME for this design.
  localparam integer TPL_EW1 = 0;
  localparam integer TPL_IW1 = 1;
  localparam integer TPL_W1 = 1;
  localparam integer TPL_W = 2;
  localparam [1:0] TPL_INDEX_ZERO = 2'd0;
  localparam [63:0] TPL_SEED = 64'd1;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg ce = 1'b0;
  reg [1:0] sel = 2'h0;
  reg [1:0] ticks = 2'b00;

  function [63:0] ratio_at;
    input [1:0] index;
    begin
      case (index)
        2'h1: ratio_at = 64'd5;
        2'h2: ratio_at = 64'd5000;
        default: ratio_at = 64'd3;
      endcase
    end
  endfunction

  function [1:0] index_of;
    input [1:0] value;
    begin
      index_of = (value < 2'h3) ? value : 2'h0;
    end
  endfunction

  wire [1:0] TPL_SEL_INDEX = index_of(sel);
  wire [1:0] TPL_NEAR_INDEX = 2'h2;
  wire [1:0] TPL_NEXT_INDEX = index_of(sel);
  wire [1:0] TPL_HOME_VALUE = 2'h0;

  initial forever #5 clk = ~clk;

  // Here TPL_HOME_VALUE is a constant, so home reaches no code.
  /* verilator lint_off UNUSEDSIGNAL */
//@begin
  // The model of the instance compared: the period's ratio and the enabled
  // clocks left in it, its tick's included.
  reg [63:0] rng;
  reg known;
  reg [TPL_EW1:0] watched;
  reg [63:0] remaining;
  reg [63:0] age;
  reg from_start;
  reg [TPL_IW1:0] period_index;
  // What has been seen: whole periods of each ratio, long periods watched
  // from their start, ticks of each near-end instance, ticks in all.
  integer whole_periods [0:RATIOS-1];
  integer starts_seen [0:RATIOS-1];
  integer near_end_ticks [1:NEAR_END];  //@near
  integer ticks_taken;
  integer sel_changes;  //@sel
  integer i;
  //@frac: // A fractional ratio's run: the periods of it before the one under way,
  //@frac: // modulo Q, whether that one is long or started by a near-end reset,
  //@frac: // and the long and short periods seen whole.
  //@frac: reg [63:0] run_done;
  //@frac: reg period_long;
  //@frac: reg from_hook;
  //@frac: integer long_seen [0:RATIOS-1];
  //@frac: integer short_seen [0:RATIOS-1];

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
      seed = TPL_SEED;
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

  //@frac: // Ratio q = I + R/Q: the j-th tick of a run comes in enabled clock
  //@frac: // ceil(j * q) = j * I + ceil(j * R / Q) of it, so period j is I enabled
  //@frac: // clocks and ceil(j * R / Q) - ceil((j - 1) * R / Q) more, one or none.
  //@frac: // Worked out on 128 bits. The periods repeat after Q of them.
  //@frac: function [127:0] beyond;
  //@frac:   input [TPL_IW1:0] index;
  //@frac:   input [63:0] j;
  //@frac:   begin
  //@frac:     beyond = ({64'd0, j} * {64'd0, rem_at(index)} + {64'd0, den_at(index)} - 128'd1) / {64'd0, den_at(index)};
  //@frac:   end
  //@frac: endfunction
//@frac
  //@frac: // The period of ratio index after done periods of its run.
  //@frac: function [63:0] period_length;
  //@frac:   input [TPL_IW1:0] index;
  //@frac:   input [63:0] done;
  //@frac:   begin
  //@frac:     period_length = whole_at(index) + ((beyond(index, done + 64'd1) > beyond(index, done)) ? 64'd1 : 64'd0);
  //@frac:   end
  //@frac: endfunction
//@frac
  //@frac: // Whether two indexes select ratios of one value: a run goes on over them.
  //@frac: function same_value;
  //@frac:   input [TPL_IW1:0] a;
  //@frac:   input [TPL_IW1:0] b;
  //@frac:   begin
  //@frac:     same_value = whole_at(a) == whole_at(b) && rem_at(a) == rem_at(b) && den_at(a) == den_at(b);
  //@frac:   end
  //@frac: endfunction
//@frac
  //@frac: // A period of the ratio at index; a run goes on with it, or starts.
  task start_period;
    input [TPL_IW1:0] index;
    //@frac: input go_on;
    begin
      //@frac: if (!go_on || run_done + 64'd1 == den_at(index)) run_done = 64'd0;
      //@frac: else run_done = run_done + 64'd1;
      period_index = index;
      remaining = ratio_at(index);  //@int
      //@frac: remaining = period_length(index, run_done);
      //@frac: period_long = remaining > whole_at(index);
      //@frac: from_hook = 1'b0;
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
          start_period(TPL_SEL_INDEX);  //@int
          //@frac: start_period(TPL_SEL_INDEX, 1'b0);
        end else begin
          period_index = TPL_NEAR_INDEX;
          remaining = LEAD;  //@int
          //@frac: run_done = near_done(watched);
          //@frac: remaining = near_left(watched);
          age = 64'd0;
          from_start = 1'b0;  //@int
          //@frac: from_start = remaining == period_length(period_index, run_done);
          //@frac: period_long = remaining > whole_at(period_index);
          //@frac: from_hook = 1'b1;
        end
      end else if (ce) begin
        if (remaining == 64'd1) begin
          ticks_taken = ticks_taken + 1;
          //@frac: if (from_start && period_long) long_seen[period_index] = long_seen[period_index] + 1;
          //@frac: if (from_start && !period_long) short_seen[period_index] = short_seen[period_index] + 1;
          if (from_start) whole_periods[period_index] = whole_periods[period_index] + 1;
          else near_end_ticks[watched] = near_end_ticks[watched] + 1;  //@near int
          //@near frac: if (from_hook) near_end_ticks[watched] = near_end_ticks[watched] + 1;
          start_period(TPL_NEXT_INDEX);  //@int
          //@frac: start_period(TPL_NEXT_INDEX, same_value(TPL_NEXT_INDEX, period_index));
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
      if (from_start)  //@int
        $display("FAIL: ratio %0d: tick is %b in enabled clock %0d of a period, where %b is expected (ce %b, instance %0d, at %0t)",  //@int
                 ratio_at(period_index), ticks[watched], age + 64'd1, expected, ce, watched, $time);  //@int
      else  //@int
        $display("FAIL: ratio %0d: tick is %b with %0d enabled clocks to the end of the period, where %b is expected (ce %b, near-end instance %0d, at %0t)",  //@int
                 ratio_at(period_index), ticks[watched], remaining, expected, ce, watched, $time);  //@int
      //@frac: if (from_start)
      //@frac:   $display("FAIL: ratio %0d + %0d/%0d: tick is %b in enabled clock %0d of period %0d of a run (modulo %0d), where %b is expected (ce %b, instance %0d, at %0t)",
      //@frac:            whole_at(period_index), rem_at(period_index), den_at(period_index), ticks[watched], age + 64'd1,
      //@frac:            run_done + 64'd1, den_at(period_index), expected, ce, watched, $time);
      //@frac: else
      //@frac:   $display("FAIL: ratio %0d + %0d/%0d: tick is %b with %0d enabled clocks to the end of period %0d of a run (modulo %0d), where %b is expected (ce %b, near-end instance %0d, at %0t)",
      //@frac:            whole_at(period_index), rem_at(period_index), den_at(period_index), ticks[watched], remaining,
      //@frac:            run_done + 64'd1, den_at(period_index), expected, ce, watched, $time);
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
    input restless;  //@sel
    input [TPL_IW1:0] home;  //@sel
    reg [TPL_W1:0] previous;  //@sel
    begin
      roll;
      ce = rng[1:0] != 2'b00;
      previous = sel;  //@sel
      if (restless ? rng[3:2] == 2'b00 : rng[7:2] == 6'd0) sel = rng[16 +: TPL_W];  //@sel
      else if (!restless && rng[10:8] == 3'd0) sel = TPL_HOME_VALUE;  //@sel
      if (sel != previous) sel_changes = sel_changes + 1;  //@sel
    end
  endtask

  // One to three clocks of reset with sel on home, the first with ce as it
  // is.
  task reset_on;
    input [TPL_IW1:0] home;  //@sel
    integer clocks;
    begin
      roll;
      clocks = rng[1:0] == 2'd0 ? 1 : {30'd0, rng[1:0]};
      rst = 1'b1;
      sel = TPL_HOME_VALUE;  //@sel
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
    input [TPL_IW1:0] home;  //@sel
    begin
      next_inputs(1'b0, home);  //@sel
      //@one: next_inputs;
      if ((from_start && ratio_at(period_index) > WHOLE && age >= WATCH) || rng[31:20] == 12'd0 ||
          (ce && remaining == 64'd1 && rng[33:32] == 2'd0))
        reset_on(home);  //@sel
        //@one: reset_on;
      else clock_edge;
    end
  endtask

  // From a reset of dut on the ratio at index: periods more whole periods
  // of it when it is short, its first WATCH enabled clocks when long.
  task check_ratio;
    input [TPL_IW1:0] index;
    input integer periods;
    integer goal;
    begin
      watched = 0;
      reset_on(index);  //@sel
      //@one: reset_on;
      if (ratio_at(index) <= WHOLE) begin
        goal = whole_periods[index] + periods;
        while (whole_periods[index] < goal) calm_clock(index);  //@sel
        //@one: while (whole_periods[index] < goal) calm_clock;
      end else begin
        goal = starts_seen[index] + 1;
        while (starts_seen[index] < goal) calm_clock(index);  //@sel
        //@one: while (starts_seen[index] < goal) calm_clock;
      end
    end
  endtask

  task restless_clock;
    begin
      next_inputs(1'b1, TPL_INDEX_ZERO);  //@sel
      //@one: next_inputs;
      clock_edge;
    end
  endtask

  // From a reset of near-end instance which with sel on home: its tick, and the
  // period that tick starts, whole when short, its first WATCH enabled
  // clocks when long, under restless sel.
  task check_near_end;  //@near
    input [TPL_EW1:0] which;  //@near
    input [TPL_IW1:0] home;  //@near sel
    integer goal;  //@near
    begin  //@near
      watched = which;  //@near
      reset_on(home);  //@near sel
      //@near one: reset_on;
      goal = ticks_taken + 1;  //@near
      while (ticks_taken < goal) restless_clock;  //@near
      goal = ticks_taken + 1;  //@near
      if (ratio_at(period_index) <= WHOLE) while (ticks_taken < goal) restless_clock;  //@near
      else while (age < WATCH) restless_clock;  //@near
    end  //@near
  endtask  //@near
//@near
  // dut under restless sel for a number of clocks, long periods cut short
  // by a reset once watched.
  task check_restless;  //@sel
    input integer clocks;  //@sel
    begin  //@sel
      watched = 0;  //@sel
      reset_on(TPL_INDEX_ZERO);  //@sel
      repeat (clocks) begin  //@sel
        next_inputs(1'b1, TPL_INDEX_ZERO);  //@sel
        if (from_start && ratio_at(period_index) > WHOLE && age >= WATCH) reset_on(TPL_INDEX_ZERO);  //@sel
        else clock_edge;  //@sel
      end  //@sel
    end  //@sel
  endtask  //@sel
//@sel
  task missing;  //@int
    input [63:0] ratio;  //@int
    input [8*24:1] what;  //@int
    begin  //@int
      $display("FAIL: ratio %0d: %0s not seen", ratio, what);  //@int
      $fatal(1);  //@int
    end  //@int
  endtask  //@int
  //@frac: task missing;
  //@frac:   input [TPL_IW1:0] index;
  //@frac:   input [8*32:1] what;
  //@frac:   begin
  //@frac:     $display("FAIL: ratio %0d + %0d/%0d: %0s not seen", whole_at(index), rem_at(index), den_at(index), what);
  //@frac:     $fatal(1);
  //@frac:   end
  //@frac: endtask

//@end
  /* verilator lint_on UNUSEDSIGNAL */

  initial begin
    read_seed;
    known = 1'b0;
    watched = 1'b0;
    remaining = 64'd0;
    age = 64'd0;
    from_start = 1'b0;
    period_index = 2'h0;
    for (i = 0; i < RATIOS; i = i + 1) begin
      whole_periods[i] = 0;
      starts_seen[i] = 0;
    end
    near_end_ticks[1] = 0;
    ticks_taken = 0;
    sel_changes = 0;
    @(negedge clk);
    check_ratio(2'h0, 86);
    check_near_end(1'h1, 2'h2);
    check_restless(3000);
    if (whole_periods[0] < 2) missing(64'd3, "two whole periods");
    $finish;
  end
endmodule

`default_nettype wire
