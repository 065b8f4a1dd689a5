// The behavioural part of the Verilog testbench tapdiv-hdl writes for a
// divider whose ratio is set at run time: the counting model of the rule a
// load follows, the random inputs and the checks. The writer copies the
// lines between //@begin and //@end into the testbench, after the
// declarations it writes for the design (W, MAX, RATIO, TOP, L and the
// limits below, the inputs and the instance) and before the run. Inputs
// change at the falling edge and the outputs are compared 1 ns later, so
// the values compared are the ones the next rising edge acts on.
//
// The model knows the rule only, not how the divider encodes: at a rising
// edge with load high and rst low a value from 2 to MAX is taken, and ready
// is low from that edge for at most L clocks; a later value taken before
// ready rises replaces it; the first period that starts (at an edge that
// takes a tick) with ready high before that edge has the last value taken,
// every other period the ratio of the one before; rst returns to RATIO and
// drops the value being encoded; a value out of range is refused: refused
// is 1 from that edge and ready stays as it was. refused is 0 after rst and
// from an edge that takes a value. How long ready stays low is the
// divider's own; the model reads ready and checks that it keeps to the rule,
// and with EXACT set that it rises exactly L clocks after the load.
// With LEAD not 0, rst makes the instance land LEAD enabled clocks before
// the end of the period of RATIO, too long to simulate whole (through the
// divider's test hook).
//
// The rest of the file stands in for the writer's part, for a design of 8
// bits to MAX 200 with RATIO 5, so that the file reads, lints and runs as
// Verilog as it stands against the behavioural divider of
// tests/runtime_dut.v (tests/runtime_templates_check.sh); MUTANT picks one
// of its faults, and LEAD, not 0, has it land LEAD clocks before the end of
// the period after rst. An identifier TPL_NAME is replaced by the writer's text:
// the seed when none is given (SEED).

`timescale 1ns / 1ps
`default_nettype none

module runtime_testbench #(
    parameter integer MUTANT = 0,
    parameter [63:0] LEAD = 64'd0
);
  localparam integer W = 8;
  localparam [63:0] MAX = 64'd200;
  localparam [63:0] RATIO = 64'd5;
  localparam [63:0] TOP = 64'd255;
  localparam [63:0] L = 64'd40;
  localparam EXACT = 1'b0;
  localparam integer GOAL = 4;
  localparam [63:0] SMALL = 64'd40;
  localparam [63:0] MEDIUM = 64'd1024;
  localparam [63:0] WHOLE = 64'd1024;
  localparam [63:0] WATCH = 64'd256;
  localparam integer CLOCK_LIMIT = 200000;

  localparam [63:0] TPL_SEED = 64'd1;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg ce = 1'b0;
  reg load = 1'b0;
  reg [W-1:0] ratio = {W{1'b0}};
  wire tick;
  wire ready;
  wire refused;

  runtime_dut #(
      .W(W),
      .MAX(MAX),
      .RATIO(RATIO),
      .L(L),
      .LEAD(LEAD),
      .MUTANT(MUTANT)
  ) dut (
      .clk(clk),
      .rst(rst),
      .ce(ce),
      .ratio(ratio),
      .load(load),
      .tick(tick),
      .ready(ready),
      .refused(refused)
  );

  initial forever #5 clk = ~clk;

//@begin
  // The model: the period under way (its ratio, the enabled clocks left in
  // it, its tick's included, and those gone), the ratio a period takes
  // while a value is being encoded, the last value taken and whether ready
  // has been seen high since it was taken.
  reg [63:0] rng;
  reg known;
  reg [63:0] period_ratio;
  reg [63:0] remaining;
  reg [63:0] age;
  reg [63:0] applied;
  reg [63:0] latest;
  reg latest_loaded;      // latest came by a load, not by rst
  reg latest_won;         // latest replaced another value being encoded
  reg encoding;           // latest is being encoded: ready not yet seen high
  reg taken_at_edge;      // a value was taken at the last edge
  reg [63:0] low_clocks;  // clocks ready has been seen low since then
  reg loaded_period;      // the period under way has a loaded ratio
  reg from_start;         // the period under way is watched from its start
  integer ticks_since_reset;
  reg refusing;           // the last load since rst was refused
  reg [63:0] value;       // the value on ratio
  // The inputs' plan: what the next load aims at, the clocks before it,
  // loads and clocks of reset still to come in a row, and the way ce moves.
  reg [2:0] aim;
  reg [63:0] gap;
  integer burst_left;
  integer reset_left;
  integer ce_left;
  reg [1:0] ce_mode;
  integer clocks;
  // What has been seen.
  integer ticks_taken;
  integer loads_taken;
  integer loads_refused;
  integer refused_seen;   // refused with ready high, where it shows
  integer refused_above;  // likewise, above MAX
  integer refused_next;   // likewise, MAX + 1
  integer encodings;      // ready seen rising after a value was taken
  integer max_taken;
  integer applications;
  integer wins;
  integer loaded_periods;
  integer long_starts;
  integer reset_loads;
  integer tick_loads;
  integer encoding_resets;

  // Whether a value is above MAX, in 65 bits: MAX may be the largest of 64.
  function above_max;
    input [63:0] x;
    begin
      above_max = {1'b0, x} > {1'b0, MAX};
    end
  endfunction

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

  task fail_with;
    input [8*72:1] what;
    begin
      $display("FAIL: %0s (period of ratio %0d, enabled clock %0d of it, last value taken %0d, at %0t)", what,
               period_ratio, age + 64'd1, latest, $time);
      $fatal(1);
    end
  endtask

  // The outputs against the model, with the inputs for the next edge set.
  task check_outputs;
    reg expected;
    begin
      if (rst && tick !== 1'b0) fail_with("tick is not 0 while rst is high");
      expected = known && !rst && ce && remaining == 64'd1;
      if (tick !== expected) begin
        $display("FAIL: tick is %b where %b is expected (ce %b)", tick, expected, ce);
        fail_with("tick out of step with the period");
      end
      if (known) begin
        if (ready !== 1'b0 && ready !== 1'b1) fail_with("ready is neither 0 nor 1");
        if (refused !== refusing)
          fail_with(refusing ? "refused is not 1 after a value out of range" : "refused is not 0 after rst or a value taken");
        if (taken_at_edge && ready) fail_with("ready is not low the clock after a value was taken");
        if (!encoding && !ready) fail_with("ready is low with no value being encoded");
        if (encoding && ready && EXACT && low_clocks != L) fail_with("ready rises before L clocks, where the module says exactly L");
        if (encoding && ready) encodings = encodings + 1;
        if (encoding && ready) encoding = 1'b0;
        if (encoding) begin
          low_clocks = low_clocks + 64'd1;
          if (low_clocks > L) fail_with("ready is low for more than L clocks after a value was taken");
        end
      end
    end
  endtask

  task start_period;
    input [63:0] ratio_of_period;
    begin
      period_ratio = ratio_of_period;
      remaining = ratio_of_period;
      age = 64'd0;
      from_start = 1'b1;
    end
  endtask

  // The model takes the rising edge that follows. A tick at the edge
  // starts a period before a value taken at the same edge is looked at.
  task take_edge;
    reg ticking;
    begin
      value = 64'd0;
      value[W-1:0] = ratio;
      taken_at_edge = 1'b0;
      if (rst) begin
        if (known && load) reset_loads = reset_loads + 1;
        if (known && encoding) encoding_resets = encoding_resets + 1;
        known = 1'b1;
        start_period(RATIO);
        // Landed near the end of the period, a value is loaded at once and
        // left to be encoded, to apply at that end.
        if (LEAD != 64'd0) begin
          remaining = LEAD;
          age = RATIO - LEAD;
          from_start = 1'b0;
          if (reset_left == 0) begin
            aim = 3'd1;
            gap = 64'd0;
            burst_left = 0;
          end
        end
        ticks_since_reset = 0;
        refusing = 1'b0;
        applied = RATIO;
        latest = RATIO;
        latest_loaded = 1'b0;
        latest_won = 1'b0;
        encoding = 1'b0;
        loaded_period = 1'b0;
      end else if (known) begin
        ticking = ce && remaining == 64'd1;
        if (ticking) begin
          ticks_taken = ticks_taken + 1;
          ticks_since_reset = ticks_since_reset + 1;
          if (loaded_period) loaded_periods = loaded_periods + 1;
          if (!encoding && latest_loaded) begin
            if (latest != applied) applications = applications + 1;
            if (latest_won) wins = wins + 1;
            applied = latest;
            latest_won = 1'b0;
            loaded_period = 1'b1;
          end
          start_period(applied);
        end else if (ce) begin
          remaining = remaining - 64'd1;
          age = age + 64'd1;
          if (period_ratio > WHOLE && age == WATCH) long_starts = long_starts + 1;
        end
        if (load && value >= 64'd2 && !above_max(value)) begin
          loads_taken = loads_taken + 1;
          if (value == MAX) max_taken = max_taken + 1;
          if (ticking) tick_loads = tick_loads + 1;
          latest_won = encoding && value != latest;
          latest = value;
          latest_loaded = 1'b1;
          encoding = 1'b1;
          taken_at_edge = 1'b1;
          low_clocks = 64'd0;
          refusing = 1'b0;
        end else if (load) begin
          refusing = 1'b1;
          loads_refused = loads_refused + 1;
          if (!encoding) refused_seen = refused_seen + 1;
          if (!encoding && above_max(value)) refused_above = refused_above + 1;
          if (!encoding && value == MAX + 64'd1) refused_next = refused_next + 1;
        end
      end
    end
  endtask

  task clock_edge;
    begin
      #1;
      check_outputs;
      take_edge;
      @(negedge clk);
    end
  endtask

  // ce in stretches of 16 to 79 clocks: always high, high three clocks in
  // four, one in two, or one in four.
  task draw_ce;
    begin
      if (ce_left == 0) begin
        roll;
        ce_mode = rng[1:0];
        ce_left = 16 + {26'd0, rng[7:2]};
      end
      ce_left = ce_left - 1;
      roll;
      case (ce_mode)
        2'd0: ce = 1'b1;
        2'd1: ce = rng[1:0] != 2'b00;
        2'd2: ce = rng[0];
        default: ce = rng[1:0] == 2'b00;
      endcase
    end
  endtask

  // A value for ratio: mostly a small ratio, whose periods are simulated
  // whole; now and then one up to MEDIUM, one up to MAX, MAX itself, a
  // value below 2, MAX + 1 or another above MAX, or any value of W bits.
  task draw_value;
    reg [63:0] small_top;
    reg [63:0] medium_top;
    reg [3:0] kind;
    // Bits of v above W are 0, and left unused when W is below 64.
    /* verilator lint_off UNUSEDSIGNAL */
    reg [63:0] v;
    /* verilator lint_on UNUSEDSIGNAL */
    begin
      roll;
      kind = rng[3:0];
      roll;
      small_top = above_max(SMALL) ? MAX : SMALL;
      medium_top = above_max(MEDIUM) ? MAX : MEDIUM;
      case (kind)
        4'd9, 4'd10: v = 64'd2 + rng % (medium_top - 64'd1);
        4'd11: v = 64'd2 + rng % (MAX - 64'd1);
        4'd12: v = MAX;
        4'd13: v = {63'd0, rng[0]};
        4'd14: v = !above_max(TOP) ? {63'd0, rng[0]} : rng[63] ? MAX + 64'd1 : MAX + 64'd1 + rng % (TOP - MAX);
        4'd15: v = rng & TOP;
        default: v = 64'd2 + rng % (small_top - 64'd1);
      endcase
      ratio = v[W-1:0];
    end
  endtask

  task start_reset;
    begin
      roll;
      reset_left = rng[1:0] == 2'd0 ? 1 : {30'd0, rng[1:0]};
    end
  endtask

  // What the next load aims at: 0 soon, 1 a while after ready rises, 2 an
  // edge that takes a tick with ready high, 3 a reset, 4 a burst of loads
  // in a row, 5 an edge that takes a tick while a value is being encoded,
  // 6 any moment up to 2L + 64 clocks on; 7 is a reset while a value is
  // being encoded. A reset drops the value being encoded, so 3 and 7 come
  // one time in sixteen each.
  task choose_aim;
    begin
      roll;
      case (rng[15:12])
        4'd0, 4'd1: aim = 3'd0;
        4'd2, 4'd3, 4'd4: aim = 3'd1;
        4'd5, 4'd6: aim = 3'd2;
        4'd7: aim = 3'd3;
        4'd8, 4'd9: aim = 3'd4;
        4'd10, 4'd11: aim = 3'd5;
        4'd12, 4'd13, 4'd14: aim = 3'd6;
        default: aim = 3'd7;
      endcase
      case (aim)
        3'd0: gap = {61'd0, rng[10:8]};
        3'd1: gap = {60'd0, rng[11:8]};
        3'd6: gap = rng % (2 * L + 64'd64);
        default: gap = 64'd0;
      endcase
    end
  endtask

  // The inputs for the next edge, at a falling edge: ce, rst, load and
  // ratio, which holds a random word while load is low.
  task next_inputs;
    reg settled;
    reg at_tick;
    reg may_reset;
    reg bursting;
    reg fire;
    reg done;
    begin
      draw_ce;
      roll;
      ratio = rng[W-1:0];
      settled = !encoding || ready === 1'b1;
      // A long period is cut short once its start has been watched. Other
      // resets, at random moments, about once in 16 L clocks, and those
      // aimed at, wait for two ticks after the last, so that a long period
      // after rst is followed by loaded ones.
      may_reset = reset_left == 0 && ticks_since_reset >= 2;
      if (reset_left == 0 && from_start && period_ratio > WHOLE && age >= WATCH) start_reset;
      else if (may_reset && rng % (16 * L + 1024) == 64'd0) start_reset;
      at_tick = reset_left == 0 && ce && remaining == 64'd1;
      fire = 1'b0;
      done = 1'b0;
      bursting = burst_left > 0;
      if (bursting) begin
        fire = 1'b1;
        burst_left = burst_left - 1;
      end else begin
        case (aim)
          3'd0, 3'd6: fire = gap == 64'd0;
          3'd1: fire = settled && gap == 64'd0;
          3'd2: fire = settled && at_tick;
          3'd3: begin
            if (may_reset) start_reset;
            fire = reset_left > 0;
          end
          3'd4: begin
            fire = 1'b1;
            burst_left = 1 + {30'd0, rng[49:48]};
          end
          3'd5: begin
            // A value is taken first, to be encoded when the tick comes.
            fire = settled || at_tick;
            done = !settled && at_tick;
          end
          default: begin
            fire = settled;
            if (!settled && may_reset && rng[47:44] == 4'd0) start_reset;
            done = !settled && reset_left > 0;
          end
        endcase
        if (done || (fire && aim != 3'd5 && aim != 3'd7)) choose_aim;
        else if (gap != 64'd0 && (aim != 3'd1 || settled)) gap = gap - 64'd1;
      end
      // Every other clock of reset, whatever its cause, has a load to ignore.
      if (reset_left > 0 && rng[50]) fire = 1'b1;
      rst = reset_left > 0;
      if (reset_left > 0) reset_left = reset_left - 1;
      if (!from_start && !settled) fire = 1'b0;
      // A value that replaced another is left to be applied, but for the
      // rest of a burst.
      if (latest_won && !rst && !bursting) fire = 1'b0;
      load = fire;
      if (fire) draw_value;
    end
  endtask

  task missing;
    input [8*48:1] what;
    input integer seen;
    input integer least;
    begin
      if (seen < least) begin
        $display("FAIL: %0s seen %0d times, fewer than %0d, in %0d clocks", what, seen, least, clocks);
        $fatal(1);
      end
    end
  endtask

  // Whether the run goes on after so many clocks: until every kind of load
  // has been seen often enough, or CLOCK_LIMIT clocks.
  function going_on;
    input integer at;
    begin
      going_on = at < CLOCK_LIMIT &&
                 !((applications >= 4 * GOAL && wins >= GOAL || MAX == 64'd2) && loaded_periods >= 4 * GOAL &&
                   encodings >= 5 * GOAL && refused_seen >= 4 && (refused_above >= 2 && refused_next >= 1 || MAX == TOP) &&
                   max_taken >= 2 && reset_loads >= 2 && tick_loads >= 2 && encoding_resets >= 2 &&
                   (long_starts >= 1 || MAX <= WHOLE));
    end
  endfunction

  // From rst at time zero, clock by clock, until every kind of load has
  // been seen often enough (the most of them a multiple of GOAL), or
  // CLOCK_LIMIT clocks, which fails.
  task check_loads;
    begin
      read_seed;
      known = 1'b0;
      period_ratio = RATIO;
      remaining = 64'd0;
      age = 64'd0;
      applied = RATIO;
      latest = RATIO;
      latest_loaded = 1'b0;
      latest_won = 1'b0;
      encoding = 1'b0;
      taken_at_edge = 1'b0;
      low_clocks = 64'd0;
      loaded_period = 1'b0;
      refusing = 1'b0;
      from_start = 1'b0;
      ticks_since_reset = 0;
      burst_left = 0;
      ce_left = 0;
      ce_mode = 2'd0;
      ticks_taken = 0;
      loads_taken = 0;
      loads_refused = 0;
      refused_seen = 0;
      refused_above = 0;
      refused_next = 0;
      encodings = 0;
      max_taken = 0;
      applications = 0;
      wins = 0;
      loaded_periods = 0;
      long_starts = 0;
      reset_loads = 0;
      tick_loads = 0;
      encoding_resets = 0;
      choose_aim;
      // rst is high from time zero: tick must be 0 before the first edge too.
      reset_left = 2;
      clocks = 0;
      #1;
      if (tick !== 1'b0) fail_with("tick is not 0 while rst is high before the first edge");
      @(negedge clk);
      while (going_on(clocks)) begin
        next_inputs;
        clock_edge;
        clocks = clocks + 1;
      end
      // The outputs after the last edge are checked too.
      rst = 1'b0;
      load = 1'b0;
      clock_edge;
      // With MAX 2 every value taken is the ratio in force.
      if (MAX != 64'd2) missing("a new ratio applied", applications, 4 * GOAL);
      if (MAX != 64'd2) missing("a replaced value's replacement applied", wins, GOAL);
      missing("a whole period of a loaded ratio", loaded_periods, 4 * GOAL);
      missing("ready rising after a value was taken", encodings, 5 * GOAL);
      missing("a value out of range refused, ready high", refused_seen, 4);
      if (above_max(TOP)) missing("a value above MAX refused, ready high", refused_above, 2);
      if (above_max(TOP)) missing("MAX + 1 refused, ready high", refused_next, 1);
      missing("MAX taken", max_taken, 2);
      missing("a load during reset", reset_loads, 2);
      missing("a value taken at a tick", tick_loads, 2);
      missing("a reset while a value was encoded", encoding_resets, 2);
      if (MAX > WHOLE) missing("the start of a long period watched", long_starts, 1);
    end
  endtask
//@end

  initial begin
    check_loads;
    $display("PASS testbench: %0d clocks, %0d ticks, %0d values taken, %0d refused", clocks, ticks_taken, loads_taken,
             loads_refused);
    $finish;
  end
endmodule

`default_nettype wire
