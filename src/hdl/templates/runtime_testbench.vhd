-- The behavioural part of the VHDL testbench tapdiv-hdl writes for a
-- divider whose ratio is set at run time: the process with the counting
-- model of the rule a load follows, the random inputs and the checks, the
-- same as in runtime_testbench.v. The writer copies the lines between
-- --@begin and --@end into the testbench, after the declarations it writes
-- for the design (w, max, ratio0, top, l and the limits below, the signals
-- and the instance), and follows them with the PASS line and the end of the
-- process. Inputs change at the falling edge and the outputs are compared
-- 1 ns later, so the values compared are the ones the next rising edge
-- acts on.
--
-- The model knows the rule only, not how the divider encodes: at a rising
-- edge with load high and rst low a value from 2 to max is taken, and ready
-- is low from that edge for at most l clocks; a later value taken before
-- ready rises replaces it; the first period that starts (at an edge that
-- takes a tick) with ready high before that edge has the last value taken,
-- every other period the ratio of the one before; rst returns to ratio0 and
-- drops the value being encoded; a value out of range is refused: refused
-- is 1 from that edge and ready stays as it was (with exact set, ready must
-- rise exactly l clocks after the load). refused is 0 after rst and
-- from an edge that takes a value. With lead not 0, rst makes the instance
-- land lead enabled clocks before the end of the period of ratio0, too long
-- to simulate whole (through the divider's test hook).
--
-- The rest of the file stands in for the writer's part, for a design of 8
-- bits to max 200 with ratio0 5, so that the file analyses and runs as VHDL
-- (93 and 2008) as it stands against the behavioural divider of
-- tests/runtime_dut.vhd (tests/runtime_templates_check.sh); the generic
-- mutant picks one of its faults, and lead_clocks, not 0, has it land that
-- many clocks before the end of the period after rst. The template has no markers and no
-- placeholders.

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity runtime_testbench is
  generic (seed : natural := 1; mutant : natural := 0; lead_clocks : natural := 0);
end entity runtime_testbench;

architecture bench of runtime_testbench is
  constant w           : positive := 8;
  constant max         : unsigned(63 downto 0) := x"00000000000000c8";
  constant ratio0      : unsigned(63 downto 0) := x"0000000000000005";
  constant top         : unsigned(63 downto 0) := x"00000000000000ff";
  constant l           : unsigned(63 downto 0) := x"0000000000000028";
  constant exact       : boolean := false;
  constant goal        : natural := 4;
  constant small       : unsigned(63 downto 0) := x"0000000000000028";
  constant medium      : unsigned(63 downto 0) := x"0000000000000400";
  constant whole       : unsigned(63 downto 0) := x"0000000000000400";
  constant watch       : unsigned(63 downto 0) := x"0000000000000100";
  constant clock_limit : natural := 200000;
  constant lead        : unsigned(63 downto 0) := to_unsigned(lead_clocks, 64);

  signal clk   : std_logic := '0';
  signal rst   : std_logic := '1';
  signal ce    : std_logic := '0';
  signal load  : std_logic := '0';
  signal ratio : std_logic_vector(w - 1 downto 0) := (others => '0');
  signal tick  : std_logic;
  signal ready : std_logic;
  signal refused : std_logic;
  signal done  : boolean := false;
begin
  dut : entity work.runtime_dut
    generic map (w => w, max => max, ratio0 => ratio0, l => l, lead => lead, mutant => mutant)
    port map (clk => clk, rst => rst, ce => ce, ratio => ratio, load => load, tick => tick, ready => ready,
              refused => refused);

  clk <= not clk after 5 ns when not done else clk;

--@begin
  process
    -- The model: the period under way (its ratio, the enabled clocks left
    -- in it, its tick's included, and those gone), the ratio a period
    -- takes while a value is being encoded, the last value taken and
    -- whether ready has been seen high since it was taken.
    variable rng           : unsigned(63 downto 0);
    variable known         : boolean := false;
    variable period_ratio  : unsigned(63 downto 0) := ratio0;
    variable remaining     : unsigned(63 downto 0) := (others => '0');
    variable age           : unsigned(63 downto 0) := (others => '0');
    variable applied       : unsigned(63 downto 0) := ratio0;
    variable latest        : unsigned(63 downto 0) := ratio0;
    variable latest_loaded : boolean := false;  -- latest came by a load, not by rst
    variable latest_won    : boolean := false;  -- latest replaced another value being encoded
    variable encoding      : boolean := false;  -- latest is being encoded: ready not yet seen high
    variable taken_at_edge : boolean := false;  -- a value was taken at the last edge
    variable low_clocks    : unsigned(63 downto 0) := (others => '0');  -- clocks ready has been seen low since
    variable loaded_period : boolean := false;  -- the period under way has a loaded ratio
    variable refusing      : std_logic := '0';  -- the last load since rst was refused
    variable from_start    : boolean := false;  -- the period under way is watched from its start
    variable ticks_since_reset : natural := 0;
    -- The inputs for the next edge, as the signals take them at the next
    -- wait, and the plan: what the next load aims at, the clocks before it,
    -- loads and clocks of reset still to come in a row, the way ce moves.
    variable next_ce    : std_logic := '0';
    variable next_rst   : std_logic := '1';
    variable next_load  : std_logic := '0';
    variable next_value : unsigned(63 downto 0) := (others => '0');
    variable aim        : natural := 0;
    variable gap        : unsigned(63 downto 0) := (others => '0');
    variable burst_left : natural := 0;
    variable reset_left : natural := 0;
    variable ce_left    : natural := 0;
    variable ce_mode    : natural := 0;
    variable clocks     : natural := 0;
    -- What has been seen.
    variable ticks_taken     : natural := 0;
    variable loads_taken     : natural := 0;
    variable loads_refused   : natural := 0;
    variable refused_seen    : natural := 0;  -- refused with ready high, where it shows
    variable refused_above   : natural := 0;  -- likewise, above max
    variable refused_next    : natural := 0;  -- likewise, max + 1
    variable encodings       : natural := 0;  -- ready seen rising after a value was taken
    variable max_taken       : natural := 0;
    variable applications    : natural := 0;
    variable wins            : natural := 0;
    variable loaded_periods  : natural := 0;
    variable long_starts     : natural := 0;
    variable reset_loads     : natural := 0;
    variable tick_loads      : natural := 0;
    variable encoding_resets : natural := 0;
    variable l_line          : line;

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

    procedure fail_with(what : string) is
    begin
      report "FAIL: " & what & " (period of ratio " & decimal(period_ratio) & ", enabled clock " & decimal(age + 1) &
             " of it, last value taken " & decimal(latest) & ")"
        severity failure;
    end procedure fail_with;

    -- The outputs against the model, with the inputs for the next edge set.
    procedure check_outputs is
      variable expected : std_logic;
    begin
      if rst = '1' and tick /= '0' then
        fail_with("tick is not 0 while rst is high");
      end if;
      expected := '0';
      if known and rst = '0' and ce = '1' and remaining = 1 then
        expected := '1';
      end if;
      if tick /= expected then
        fail_with("tick is " & std_logic'image(tick) & " where " & std_logic'image(expected) & " is expected (ce " &
                  std_logic'image(ce) & ")");
      end if;
      if known then
        if ready /= '0' and ready /= '1' then
          fail_with("ready is neither 0 nor 1");
        end if;
        if refused /= refusing and refusing = '1' then
          fail_with("refused is not 1 after a value out of range");
        elsif refused /= refusing then
          fail_with("refused is not 0 after rst or a value taken");
        end if;
        if taken_at_edge and ready = '1' then
          fail_with("ready is not low the clock after a value was taken");
        end if;
        if not encoding and ready = '0' then
          fail_with("ready is low with no value being encoded");
        end if;
        if encoding and ready = '1' and exact and low_clocks /= l then
          fail_with("ready rises before l clocks, where the module says exactly l");
        end if;
        if encoding and ready = '1' then
          encodings := encodings + 1;
          encoding := false;
        end if;
        if encoding then
          low_clocks := low_clocks + 1;
          if low_clocks > l then
            fail_with("ready is low for more than l clocks after a value was taken");
          end if;
        end if;
      end if;
    end procedure check_outputs;

    procedure start_period(ratio_of_period : unsigned(63 downto 0)) is
    begin
      period_ratio := ratio_of_period;
      remaining := ratio_of_period;
      age := (others => '0');
      from_start := true;
    end procedure start_period;

    -- The model takes the rising edge that follows. A tick at the edge
    -- starts a period before a value taken at the same edge is looked at.
    procedure take_edge is
      variable value   : unsigned(63 downto 0);
      variable ticking : boolean;
    begin
      value := resize(unsigned(ratio), 64);
      taken_at_edge := false;
      if rst = '1' then
        if known and load = '1' then
          reset_loads := reset_loads + 1;
        end if;
        if known and encoding then
          encoding_resets := encoding_resets + 1;
        end if;
        known := true;
        start_period(ratio0);
        -- Landed near the end of the period, a value is loaded at once and
        -- left to be encoded, to apply at that end.
        if lead /= 0 then
          remaining := lead;
          age := ratio0 - lead;
          from_start := false;
          if reset_left = 0 then
            aim := 1;
            gap := (others => '0');
            burst_left := 0;
          end if;
        end if;
        ticks_since_reset := 0;
        refusing := '0';
        applied := ratio0;
        latest := ratio0;
        latest_loaded := false;
        latest_won := false;
        encoding := false;
        loaded_period := false;
      elsif known then
        ticking := ce = '1' and remaining = 1;
        if ticking then
          ticks_taken := ticks_taken + 1;
          ticks_since_reset := ticks_since_reset + 1;
          if loaded_period then
            loaded_periods := loaded_periods + 1;
          end if;
          if not encoding and latest_loaded then
            if latest /= applied then
              applications := applications + 1;
            end if;
            if latest_won then
              wins := wins + 1;
            end if;
            applied := latest;
            latest_won := false;
            loaded_period := true;
          end if;
          start_period(applied);
        elsif ce = '1' then
          remaining := remaining - 1;
          age := age + 1;
          if period_ratio > whole and age = watch then
            long_starts := long_starts + 1;
          end if;
        end if;
        if load = '1' and value >= 2 and value <= max then
          loads_taken := loads_taken + 1;
          if value = max then
            max_taken := max_taken + 1;
          end if;
          if ticking then
            tick_loads := tick_loads + 1;
          end if;
          latest_won := encoding and value /= latest;
          latest := value;
          latest_loaded := true;
          encoding := true;
          taken_at_edge := true;
          low_clocks := (others => '0');
          refusing := '0';
        elsif load = '1' then
          refusing := '1';
          loads_refused := loads_refused + 1;
          if not encoding then
            refused_seen := refused_seen + 1;
            if value > max then
              refused_above := refused_above + 1;
            end if;
            if value = max + 1 then
              refused_next := refused_next + 1;
            end if;
          end if;
        end if;
      end if;
    end procedure take_edge;

    procedure clock_edge is
    begin
      wait for 1 ns;
      check_outputs;
      take_edge;
      wait until falling_edge(clk);
    end procedure clock_edge;

    -- ce in stretches of 16 to 79 clocks: always high, high three clocks in
    -- four, one in two, or one in four.
    procedure draw_ce is
    begin
      if ce_left = 0 then
        roll;
        ce_mode := to_integer(rng(1 downto 0));
        ce_left := 16 + to_integer(rng(7 downto 2));
      end if;
      ce_left := ce_left - 1;
      roll;
      case ce_mode is
        when 0 => next_ce := '1';
        when 1 => next_ce := '0'; if rng(1 downto 0) /= "00" then next_ce := '1'; end if;
        when 2 => next_ce := rng(0);
        when others => next_ce := '0'; if rng(1 downto 0) = "00" then next_ce := '1'; end if;
      end case;
    end procedure draw_ce;

    -- A value for ratio: mostly a small ratio, whose periods are simulated
    -- whole; now and then one up to medium, one up to max, max itself, a
    -- value below 2, max + 1 or another above max, or any value of w bits.
    procedure draw_value is
      variable small_top : unsigned(63 downto 0) := small;
      variable medium_top : unsigned(63 downto 0) := medium;
      variable kind      : natural;
    begin
      roll;
      kind := to_integer(rng(3 downto 0));
      roll;
      if max < small then
        small_top := max;
      end if;
      if max < medium then
        medium_top := max;
      end if;
      case kind is
        when 9 | 10 => next_value := 2 + rng mod (medium_top - 1);
        when 11 => next_value := 2 + rng mod (max - 1);
        when 12 => next_value := max;
        when 13 => next_value := (0 => rng(0), others => '0');
        when 14 =>
          if max < top and rng(63) = '1' then
            next_value := max + 1;
          elsif max < top then
            next_value := max + 1 + rng mod (top - max);
          else
            next_value := (0 => rng(0), others => '0');
          end if;
        when 15 => next_value := rng and top;
        when others => next_value := 2 + rng mod (small_top - 1);
      end case;
    end procedure draw_value;

    procedure start_reset is
    begin
      roll;
      reset_left := to_integer(rng(1 downto 0));
      if reset_left = 0 then
        reset_left := 1;
      end if;
    end procedure start_reset;

    -- What the next load aims at: 0 soon, 1 a while after ready rises, 2 an
    -- edge that takes a tick with ready high, 3 a reset, 4 a burst of loads
    -- in a row, 5 an edge that takes a tick while a value is being encoded,
    -- 6 any moment up to 2l + 64 clocks on; 7 is a reset while a value is
    -- being encoded. A reset drops the value being encoded, so 3 and 7 come
    -- one time in sixteen each.
    procedure choose_aim is
    begin
      roll;
      case to_integer(rng(15 downto 12)) is
        when 0 | 1 => aim := 0;
        when 2 | 3 | 4 => aim := 1;
        when 5 | 6 => aim := 2;
        when 7 => aim := 3;
        when 8 | 9 => aim := 4;
        when 10 | 11 => aim := 5;
        when 12 | 13 | 14 => aim := 6;
        when others => aim := 7;
      end case;
      case aim is
        when 0 => gap := resize(rng(10 downto 8), 64);
        when 1 => gap := resize(rng(11 downto 8), 64);
        when 6 => gap := rng mod (shift_left(l, 1) + 64);
        when others => gap := (others => '0');
      end case;
    end procedure choose_aim;

    -- The inputs for the next edge, at a falling edge: ce, rst, load and
    -- ratio, which holds a random word while load is low.
    procedure next_inputs is
      variable settled   : boolean;
      variable at_tick   : boolean;
      variable may_reset : boolean;
      variable bursting  : boolean;
      variable fire    : boolean;
      variable finish  : boolean;
    begin
      draw_ce;
      roll;
      next_value := rng;
      settled := not encoding or ready = '1';
      -- A long period is cut short once its start has been watched. Other
      -- resets, at random moments, about once in 16 l clocks, and those
      -- aimed at, wait for two ticks after the last, so that a long period
      -- after rst is followed by loaded ones.
      may_reset := reset_left = 0 and ticks_since_reset >= 2;
      if reset_left = 0 and from_start and period_ratio > whole and age >= watch then
        start_reset;
      elsif may_reset and rng mod (shift_left(l, 4) + 1024) = 0 then
        start_reset;
      end if;
      at_tick := reset_left = 0 and next_ce = '1' and remaining = 1;
      fire := false;
      finish := false;
      bursting := burst_left > 0;
      if bursting then
        fire := true;
        burst_left := burst_left - 1;
      else
        case aim is
          when 0 | 6 => fire := gap = 0;
          when 1 => fire := settled and gap = 0;
          when 2 => fire := settled and at_tick;
          when 3 =>
            if may_reset then
              start_reset;
            end if;
            fire := reset_left > 0;
          when 4 =>
            fire := true;
            burst_left := 1 + to_integer(rng(49 downto 48));
          when 5 =>
            -- A value is taken first, to be encoded when the tick comes.
            fire := settled or at_tick;
            finish := not settled and at_tick;
          when others =>
            fire := settled;
            if not settled and may_reset and rng(47 downto 44) = 0 then
              start_reset;
            end if;
            finish := not settled and reset_left > 0;
        end case;
        if finish or (fire and aim /= 5 and aim /= 7) then
          choose_aim;
        elsif gap /= 0 and (aim /= 1 or settled) then
          gap := gap - 1;
        end if;
      end if;
      -- Every other clock of reset, whatever its cause, has a load to ignore.
      if reset_left > 0 and rng(50) = '1' then
        fire := true;
      end if;
      next_rst := '0';
      if reset_left > 0 then
        next_rst := '1';
        reset_left := reset_left - 1;
      end if;
      if not from_start and not settled then
        fire := false;
      end if;
      -- A value that replaced another is left to be applied, but for the
      -- rest of a burst.
      if latest_won and next_rst = '0' and not bursting then
        fire := false;
      end if;
      next_load := '0';
      if fire then
        next_load := '1';
        draw_value;
      end if;
      ce <= next_ce;
      rst <= next_rst;
      load <= next_load;
      ratio <= std_logic_vector(next_value(w - 1 downto 0));
    end procedure next_inputs;

    procedure missing(what : string; seen : natural; least : natural) is
    begin
      if seen < least then
        report "FAIL: " & what & " seen " & integer'image(seen) & " times, fewer than " & integer'image(least) &
               ", in " & integer'image(clocks) & " clocks"
          severity failure;
      end if;
    end procedure missing;

    -- Whether every kind of load has been seen often enough to stop.
    impure function enough return boolean is
    begin
      return ((applications >= 4 * goal and wins >= goal) or max = 2) and loaded_periods >= 4 * goal and encodings >= 5 * goal and refused_seen >= 4 and
             ((refused_above >= 2 and refused_next >= 1) or max = top) and max_taken >= 2 and reset_loads >= 2 and tick_loads >= 2 and
             encoding_resets >= 2 and (long_starts >= 1 or max <= whole);
    end function enough;

    -- From rst at time zero, clock by clock, until every kind of load has
    -- been seen often enough (the most of them a multiple of goal), or
    -- clock_limit clocks, which fails.
    procedure check_loads is
    begin
      rng := to_unsigned(seed, 63) & '1';
      write(l_line, string'("seed ") & integer'image(seed));
      writeline(output, l_line);
      choose_aim;
      reset_left := 2;
      -- rst is high from time zero: tick must be 0 before the first edge too.
      wait for 1 ns;
      if tick /= '0' then
        fail_with("tick is not 0 while rst is high before the first edge");
      end if;
      wait until falling_edge(clk);
      while not enough and clocks < clock_limit loop
        next_inputs;
        clock_edge;
        clocks := clocks + 1;
      end loop;
      -- The outputs after the last edge are checked too.
      rst <= '0';
      load <= '0';
      clock_edge;
      -- With max 2 every value taken is the ratio in force.
      if max /= 2 then
        missing("a new ratio applied", applications, 4 * goal);
        missing("a replaced value's replacement applied", wins, goal);
      end if;
      missing("a whole period of a loaded ratio", loaded_periods, 4 * goal);
      missing("ready rising after a value was taken", encodings, 5 * goal);
      missing("a value out of range refused, ready high", refused_seen, 4);
      if max < top then
        missing("a value above max refused, ready high", refused_above, 2);
        missing("max + 1 refused, ready high", refused_next, 1);
      end if;
      missing("max taken", max_taken, 2);
      missing("a load during reset", reset_loads, 2);
      missing("a value taken at a tick", tick_loads, 2);
      missing("a reset while a value was encoded", encoding_resets, 2);
      if max > whole then
        missing("the start of a long period watched", long_starts, 1);
      end if;
    end procedure check_loads;
  begin
    check_loads;
--@end
    write(l_line, string'("PASS testbench: ") & integer'image(clocks) & string'(" clocks, ") &
                  integer'image(ticks_taken) & string'(" ticks, ") & integer'image(loads_taken) &
                  string'(" values taken, ") & integer'image(loads_refused) & string'(" refused"));
    writeline(output, l_line);
    done <= true;
    wait;
  end process;
end architecture bench;
