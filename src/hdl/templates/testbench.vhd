-- The behavioural part of the VHDL testbench tapdiv-hdl writes: the
-- process with the reference model of the instance compared, the random
-- inputs and the checks. The writer copies the lines between --@begin and
-- --@end into each testbench, after the declarations it writes for the
-- design (the ratios, the near-end tables, the instances) and follows them
-- with the run it plans (testbench_plan.hpp) and the end of the process.
-- Inputs change at the falling edge and tick is compared 1 ns later, so the
-- values compared are the ones the next rising edge acts on.
--
-- The rest of the file stands in for the writer's part, for a design of
-- three ratios counting down with one near-end instance, so that the file
-- reads and analyses as VHDL as it stands (tests/templates_check.sh runs
-- GHDL on it, as VHDL-93 and VHDL-2008).
--
-- Markers, in comments so the file stays VHDL:
--   code  --@sel     the line is kept only when every flag named holds
--   --@one: code     likewise, with the code taken out of its comment
--   --@near          an empty line kept only when the flag holds
-- Flags: sel (the entity has a sel port), one (it has none), spare (sel has
-- values past the last ratio), near (the testbench has near-end instances),
-- tied (those have sel tied to their ratios, as counting down with several
-- ratios), frac (the design has fractional ratios, whose tables wholes,
-- rems, dens, near_end_dones and near_end_lefts the writer adds) and int
-- (it has none). An identifier tpl_name is replaced by the writer's text for
-- name: the bits of sel less one (w1) and the bits of sel (w), and
-- expressions for the ratio index that sel selects (sel_index), that of the
-- watched near-end instance (near_index), that of the period a tick starts
-- (next_index), and the sel value for home (home_value).

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity testbench is
  generic (seed : natural := 1);
end entity testbench;

architecture bench of testbench is
  constant ratio_count    : natural := 3;
  constant near_end_count : natural := 1;
  constant whole : unsigned(63 downto 0) := x"0000000000000400";
  constant watch : unsigned(63 downto 0) := x"0000000000000100";
  constant lead  : unsigned(63 downto 0) := x"000000000000012c";

  type ratio_table is array (0 to ratio_count - 1) of unsigned(63 downto 0);
  constant ratios : ratio_table := (
    0 => x"0000000000000003",
    1 => x"0000000000000005",
    2 => x"0000000000001388");
  type count_table is array (natural range <>) of natural;
  type index_table is array (1 to near_end_count) of natural;
  constant near_end_index : index_table := (1 => 2);
  constant no_ticks : std_logic_vector(near_end_count downto 0) := (others => '0');

  -- What the writer puts in place of each tpl_name for this design; here
  -- the expressions are constants.
  constant tpl_w1 : natural := 1;
  constant tpl_w  : natural := 2;
  constant tpl_sel_index  : natural := 0;
  constant tpl_near_index : natural := 2;
  constant tpl_next_index : natural := 0;
  constant tpl_home_value : std_logic_vector(1 downto 0) := "00";

  signal clk   : std_logic := '0';
  signal rst   : std_logic := '1';
  signal ce    : std_logic := '0';
  signal sel   : std_logic_vector(1 downto 0) := (others => '0');
  signal ticks : std_logic_vector(near_end_count downto 0) := (others => '0');
  signal done  : boolean := false;
begin
  clk <= not clk after 5 ns when not done else clk;

--@begin
  process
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
    variable near_end_ticks : count_table(1 to near_end_count) := (others => 0);  --@near
    variable ticks_taken    : natural := 0;
    variable sel_changes    : natural := 0;  --@sel
    variable l              : line;
    --@frac: -- A fractional ratio's run: the periods of it before the one under
    --@frac: -- way, modulo Q, whether that one is long or started by a near-end
    --@frac: -- reset, and the long and short periods seen whole.
    --@frac: variable run_done    : unsigned(63 downto 0) := (others => '0');
    --@frac: variable period_long : boolean := false;
    --@frac: variable from_hook   : boolean := false;
    --@frac: variable long_seen   : count_table(0 to ratio_count - 1) := (others => 0);
    --@frac: variable short_seen  : count_table(0 to ratio_count - 1) := (others => 0);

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
    function index_of(value : std_logic_vector) return natural is  --@sel
    begin  --@sel
      if to_integer(unsigned(value)) < ratio_count then  --@sel
        return to_integer(unsigned(value));  --@sel
      end if;  --@sel
      return 0;  --@sel
    end function index_of;  --@sel
--@sel
    -- A sel value for home: for ratio 0, now and then one past the last ratio.
    function home_value(home : natural; draw : unsigned(tpl_w downto 0)) return std_logic_vector is  --@sel
    begin  --@sel
      if home = 0 and draw(0) = '1' and to_integer(draw(tpl_w downto 1)) >= ratio_count then  --@spare
        return std_logic_vector(draw(tpl_w downto 1));  --@spare
      end if;  --@spare
      return std_logic_vector(to_unsigned(home, tpl_w));  --@sel
    end function home_value;  --@sel
--@sel
    -- The ratio of the period a tick starts: sel's, but counting down a
    -- near-end instance has sel tied to its own ratio.
    impure function index_after_tick return natural is  --@tied
    begin  --@tied
      if watched = 0 then  --@tied
        return index_of(sel);  --@tied
      end if;  --@tied
      return near_end_index(watched);  --@tied
    end function index_after_tick;  --@tied
--@tied
    --@frac: -- Ratio q = I + R/Q: the j-th tick of a run comes in enabled clock
    --@frac: -- ceil(j * q) = j * I + ceil(j * R / Q) of it, so period j is I enabled
    --@frac: -- clocks and ceil(j * R / Q) - ceil((j - 1) * R / Q) more, one or none.
    --@frac: -- Worked out on 128 bits. The periods repeat after Q of them.
    --@frac: function beyond(index : natural; j : unsigned(63 downto 0)) return unsigned is
    --@frac: begin
    --@frac:   return (j * rems(index) + resize(dens(index) - 1, 128)) / resize(dens(index), 128);
    --@frac: end function beyond;
--@frac
    --@frac: -- The period of ratio index after a number of periods of its run.
    --@frac: function period_length(index : natural; before : unsigned(63 downto 0)) return unsigned is
    --@frac: begin
    --@frac:   if beyond(index, before + 1) > beyond(index, before) then
    --@frac:     return wholes(index) + 1;
    --@frac:   end if;
    --@frac:   return wholes(index);
    --@frac: end function period_length;
--@frac
    --@frac: -- Whether two indexes select ratios of one value: a run goes on over them.
    --@frac: function same_value(a : natural; b : natural) return boolean is
    --@frac: begin
    --@frac:   return wholes(a) = wholes(b) and rems(a) = rems(b) and dens(a) = dens(b);
    --@frac: end function same_value;
--@frac
    --@frac: -- A period of the ratio at index; a run goes on with it, or starts.
    procedure start_period(index : natural) is  --@int
    --@frac: procedure start_period(index : natural; go_on : boolean) is
    begin
      --@frac: if not go_on or run_done + 1 = dens(index) then
      --@frac:   run_done := (others => '0');
      --@frac: else
      --@frac:   run_done := run_done + 1;
      --@frac: end if;
      period_index := index;
      remaining := ratios(index);  --@int
      --@frac: remaining := period_length(index, run_done);
      --@frac: period_long := remaining > wholes(index);
      --@frac: from_hook := false;
      age := (others => '0');
      from_start := true;
    end procedure start_period;

    -- The model takes the rising edge that follows.
    procedure take_edge is
    begin
      if rst = '1' then
        known := true;
        if watched = 0 then
          start_period(tpl_sel_index);  --@int
          --@frac: start_period(tpl_sel_index, false);
        else
          period_index := tpl_near_index;
          remaining := lead;  --@int
          --@frac: run_done := near_end_dones(watched);
          --@frac: remaining := near_end_lefts(watched);
          age := (others => '0');
          from_start := false;  --@int
          --@frac: from_start := remaining = period_length(period_index, run_done);
          --@frac: period_long := remaining > wholes(period_index);
          --@frac: from_hook := true;
        end if;
      elsif ce = '1' then
        if remaining = 1 then
          ticks_taken := ticks_taken + 1;
          --@frac: if from_start and period_long then
          --@frac:   long_seen(period_index) := long_seen(period_index) + 1;
          --@frac: elsif from_start then
          --@frac:   short_seen(period_index) := short_seen(period_index) + 1;
          --@frac: end if;
          --@near frac: if from_hook then
          --@near frac:   near_end_ticks(watched) := near_end_ticks(watched) + 1;
          --@near frac: end if;
          if from_start then
            whole_periods(period_index) := whole_periods(period_index) + 1;
          else  --@near int
            near_end_ticks(watched) := near_end_ticks(watched) + 1;  --@near int
          end if;
          start_period(tpl_next_index);  --@int
          --@frac: start_period(tpl_next_index, same_value(tpl_next_index, period_index));
        else
          remaining := remaining - 1;
          age := age + 1;
          if from_start and age = watch then
            starts_seen(period_index) := starts_seen(period_index) + 1;
          end if;
        end if;
      end if;
    end procedure take_edge;

    --@frac: -- The ratio at index as I + R/Q.
    --@frac: function fraction_text(index : natural) return string is
    --@frac: begin
    --@frac:   return decimal(wholes(index)) & " + " & decimal(rems(index)) & "/" & decimal(dens(index));
    --@frac: end function fraction_text;
--@frac
    --@frac: -- The ratio under way and its period in the run.
    --@frac: impure function run_text return string is
    --@frac: begin
    --@frac:   return fraction_text(period_index) & ", period " & decimal(run_done + 1) & " of a run (modulo " &
    --@frac:          decimal(dens(period_index)) & ")";
    --@frac: end function run_text;
--@frac
    procedure report_mismatch(expected : std_logic) is
    begin
      if from_start then
        report "FAIL: ratio " & decimal(ratios(period_index)) & ": tick is " & std_logic'image(ticks(watched)) &  --@int
        --@frac: report "FAIL: ratio " & run_text & ": tick is " & std_logic'image(ticks(watched)) &
               " in enabled clock " & decimal(age + 1) & " of a period, where " & std_logic'image(expected) &
               " is expected (ce " & std_logic'image(ce) & ", instance " & integer'image(watched) & ")"
          severity failure;
      end if;
      report "FAIL: ratio " & decimal(ratios(period_index)) & ": tick is " & std_logic'image(ticks(watched)) &  --@int
      --@frac: report "FAIL: ratio " & run_text & ": tick is " & std_logic'image(ticks(watched)) &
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
    procedure next_inputs(restless : boolean; home : natural) is  --@sel
    --@one: procedure next_inputs is
      variable next_sel : std_logic_vector(tpl_w1 downto 0);  --@sel
    begin
      draw_ce;
      next_sel := sel;  --@sel
      if (restless and rng(3 downto 2) = "00") or (not restless and rng(7 downto 2) = "000000") then  --@sel
        next_sel := std_logic_vector(rng(15 + tpl_w downto 16));  --@sel
      elsif not restless and rng(10 downto 8) = "000" then  --@sel
        next_sel := tpl_home_value;  --@sel
      end if;  --@sel
      if next_sel /= sel then  --@sel
        sel_changes := sel_changes + 1;  --@sel
      end if;  --@sel
      sel <= next_sel;  --@sel
    end procedure next_inputs;

    -- One to three clocks of reset with sel on home, the first with ce as it
    -- is.
    procedure reset_on(home : natural) is  --@sel
    --@one: procedure reset_on is
      variable clocks : natural;
    begin
      roll;
      clocks := to_integer(rng(1 downto 0));
      if clocks = 0 then
        clocks := 1;
      end if;
      rst <= '1';
      sel <= tpl_home_value;  --@sel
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
    procedure calm_clock(home : natural) is  --@sel
    --@one: procedure calm_clock is
    begin
      next_inputs(false, home);  --@sel
      --@one: next_inputs;
      -- ce takes its new value only at the next wait: rng still holds it.
      if long_period_watched or rng(31 downto 20) = 0 or
         (rng(1 downto 0) /= "00" and remaining = 1 and rng(33 downto 32) = "00") then
        reset_on(home);  --@sel
        --@one: reset_on;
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
      reset_on(index);  --@sel
      --@one: reset_on;
      if ratios(index) <= whole then
        goal := whole_periods(index) + periods;
        while whole_periods(index) < goal loop
          calm_clock(index);  --@sel
          --@one: calm_clock;
        end loop;
      else
        goal := starts_seen(index) + 1;
        while starts_seen(index) < goal loop
          calm_clock(index);  --@sel
          --@one: calm_clock;
        end loop;
      end if;
    end procedure check_ratio;

    procedure restless_clock is
    begin
      next_inputs(true, 0);  --@sel
      --@one: next_inputs;
      clock_edge;
    end procedure restless_clock;

    -- From a reset of near-end instance which with sel on home: its tick,
    -- and the period that tick starts, whole when short, its first watch
    -- enabled clocks when long, under restless sel.
    procedure check_near_end(which : natural; home : natural) is  --@near sel
    --@near one: procedure check_near_end(which : natural) is
      variable goal : natural;  --@near
    begin  --@near
      watched := which;  --@near
      reset_on(home);  --@near sel
      --@near one: reset_on;
      goal := ticks_taken + 1;  --@near
      while ticks_taken < goal loop  --@near
        restless_clock;  --@near
      end loop;  --@near
      goal := ticks_taken + 1;  --@near
      if ratios(period_index) <= whole then  --@near
        while ticks_taken < goal loop  --@near
          restless_clock;  --@near
        end loop;  --@near
      else  --@near
        while age < watch loop  --@near
          restless_clock;  --@near
        end loop;  --@near
      end if;  --@near
    end procedure check_near_end;  --@near
--@near
    -- dut under restless sel for a number of clocks, long periods cut
    -- short by a reset once watched.
    procedure check_restless(clocks : natural) is  --@sel
    begin  --@sel
      watched := 0;  --@sel
      reset_on(0);  --@sel
      for n in 1 to clocks loop  --@sel
        next_inputs(true, 0);  --@sel
        if long_period_watched then  --@sel
          reset_on(0);  --@sel
        else  --@sel
          clock_edge;  --@sel
        end if;  --@sel
      end loop;  --@sel
    end procedure check_restless;  --@sel
--@sel
    procedure missing(index : natural; what : string) is
    begin
      report "FAIL: ratio " & decimal(ratios(index)) & ": " & what & " not seen" severity failure;  --@int
      --@frac: report "FAIL: ratio " & fraction_text(index) & ": " & what & " not seen" severity failure;
    end procedure missing;
  begin
    rng := to_unsigned(seed, 63) & '1';
    write(l, string'("seed ") & integer'image(seed));
    writeline(output, l);
    -- rst is high from time zero: tick must be 0 before the first reset too.
    wait for 1 ns;
    assert ticks = no_ticks report "FAIL: tick is not 0 while rst is high before the first reset" severity failure;
    wait until falling_edge(clk);
--@end
    check_ratio(0, 86);
    check_near_end(1, 2);
    check_restless(3000);
    if whole_periods(0) < 2 then
      missing(0, "two whole periods");
    end if;
    write(l, string'("PASS testbench: ") & integer'image(ticks_taken) & string'(" ticks"));
    writeline(output, l);
    done <= true;
    wait;
  end process;
end architecture bench;
