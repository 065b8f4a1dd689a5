-- A self-checking harness for one fractional divider entity, the VHDL twin
-- of fraction_tb.v, run by fraction_tool_check.sh, which writes the package
-- fraction_params (K ratios' exact parts WHOLES, REMS and DENS, SEL_BITS,
-- CLOCKS, ANY_FRACTION) and, with several ratios, puts the sel connection
-- in place of the marker line in the port map. The reference keeps each
-- run's enabled clocks on 128 bits and the clock of its next tick,
-- j * I + ceil(j * R / Q) for a run of q = I + R/Q; a run starts at rst or
-- at a period start whose ratio differs in value from the period before.
-- Random inputs (sel past the last ratio too); it reports one PASS note or
-- stops at the first fault with a FAIL failure.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use ieee.math_real.all;
use work.fraction_params.all;

entity fraction_tb is
end entity fraction_tb;

architecture bench of fraction_tb is
  signal clk : std_logic := '0';
  signal rst : std_logic := '1';
  signal ce : std_logic := '1';
  signal sel : std_logic_vector(SEL_BITS - 1 downto 0) := (others => '0');
  signal tick : std_logic;
  signal done : boolean := false;

  subtype wide is unsigned(127 downto 0);

  -- The enabled clock of the j-th tick of a run of ratio i.
  function tick_clock(j : wide; i : natural) return wide is
    constant whole : wide := resize(WHOLES(i), 128);
    constant rem_part : wide := resize(REMS(i), 128);
    constant den : wide := resize(DENS(i), 128);
  begin
    return resize(j * whole, 128) + (resize(j * rem_part, 128) + den - 1) / den;
  end function tick_clock;

  function same_value(a : natural; b : natural) return boolean is
  begin
    return WHOLES(a) = WHOLES(b) and REMS(a) = REMS(b) and DENS(a) = DENS(b);
  end function same_value;
begin
  clock : process
  begin
    while not done loop
      clk <= '0';
      wait for 5 ns;
      clk <= '1';
      wait for 5 ns;
    end loop;
    wait;
  end process clock;

  dut : entity work.lfsr_divider
    port map (
      clk => clk,
      rst => rst,
      ce => ce,
      -- @SEL@
      tick => tick);

  check : process
    variable s1 : positive := 19;
    variable s2 : positive := 7;
    variable r : real;
    variable started : boolean := false;
    variable run, chosen : natural := 0;
    variable enabled, ticks, next_tick, last_tick : wide := (others => '0');
    variable expected : std_logic;
    variable all_ticks, longs : natural := 0;
  begin
    for cycle in 0 to CLOCKS - 1 loop
      wait until rising_edge(clk);
      expected := '0';
      if started and ce = '1' and rst = '0' and enabled + 1 = next_tick then
        expected := '1';
      end if;
      if tick /= expected then
        report "FAIL: clock " & integer'image(cycle) & ": tick " & std_logic'image(tick) & ", expected " &
               std_logic'image(expected) & " (run of ratio " & integer'image(run) & ")"
          severity failure;
      end if;
      chosen := to_integer(unsigned(sel));
      if chosen >= K then
        chosen := 0;
      end if;
      if rst = '1' or (expected = '1' and not same_value(chosen, run)) then
        if expected = '1' then
          all_ticks := all_ticks + 1;
          if next_tick - last_tick > resize(WHOLES(run), 128) then
            longs := longs + 1;
          end if;
        end if;
        started := true;
        run := chosen;
        enabled := (others => '0');
        ticks := (others => '0');
        last_tick := (others => '0');
        next_tick := tick_clock(to_unsigned(1, 128), run);
      elsif expected = '1' then
        all_ticks := all_ticks + 1;
        if next_tick - last_tick > resize(WHOLES(run), 128) then
          longs := longs + 1;
        end if;
        enabled := enabled + 1;
        ticks := ticks + 1;
        last_tick := next_tick;
        next_tick := tick_clock(ticks + 1, run);
      elsif ce = '1' then
        enabled := enabled + 1;
      end if;
      wait for 1 ns;
      uniform(s1, s2, r);
      rst <= '0';
      if r < 1.0 / 16384.0 then
        rst <= '1';
      end if;
      uniform(s1, s2, r);
      ce <= '1';
      if r < 0.25 then
        ce <= '0';
      end if;
      uniform(s1, s2, r);
      if r < 1.0 / 128.0 then
        uniform(s1, s2, r);
        sel <= std_logic_vector(to_unsigned(integer(trunc(r * real(2 ** SEL_BITS))), SEL_BITS));
      end if;
    end loop;
    if all_ticks < 50 or (ANY_FRACTION and longs = 0) then
      report "FAIL: " & integer'image(all_ticks) & " ticks, " & integer'image(longs) &
             " long periods: too few to tell"
        severity failure;
    end if;
    report "PASS: " & integer'image(all_ticks) & " ticks, " & integer'image(longs) &
           " of them ending long periods"
      severity note;
    done <= true;
    wait;
  end process check;
end architecture bench;
