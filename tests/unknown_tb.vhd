-- Unknown values in a divider's simulation, as a designer meets them, for
-- hdl_unknown_check.sh; the same checks as unknown_tb.v:
--   - no reset yet: tick is 'X' in every enabled clock for pre clocks, '0'
--     with ce low or rst high;
--   - after a reset with sel 0: tick is '0' or '1', and high every ratio-th
--     clock, while sel is unknown at every edge that does not sample it;
--   - a reset with sel unknown: tick shows 'X' within limit clocks.
-- The entity unknown_dut is a wrapper the check script writes around the
-- divider, with a sel port of sel_bits bits, at least one (the divider may
-- have none). Reports one PASS note, or stops at the first fault.
library ieee;
use ieee.std_logic_1164.all;

entity unknown_tb is
  generic (
    ratio    : positive := 10;
    sel_bits : natural  := 0;
    pre      : positive := 64;
    limit    : positive := 64
  );
end entity unknown_tb;

architecture bench of unknown_tb is
  function at_least_one(n : natural) return positive is
  begin
    if n = 0 then
      return 1;
    end if;
    return n;
  end function at_least_one;

  subtype sel_value is std_logic_vector(at_least_one(sel_bits) - 1 downto 0);
  constant unknown_sel : sel_value := (others => 'X');
  constant sel_zero    : sel_value := (others => '0');

  signal clk  : std_logic := '0';
  signal rst  : std_logic := '0';
  signal ce   : std_logic := '1';
  signal sel  : sel_value := unknown_sel;
  signal tick : std_logic;
  signal done : boolean := false;
begin
  dut : entity work.unknown_dut
    port map (clk => clk, rst => rst, ce => ce, sel => sel, tick => tick);

  clk <= not clk after 5 ns when not done else clk;

  process
    variable since, ticks : natural;
    variable seen         : boolean;

    -- Inputs change at the falling edge; tick is read 1 ns later.
    procedure settle is
    begin
      wait until falling_edge(clk);
      wait for 1 ns;
    end procedure settle;
  begin
    wait for 1 ns;
    for clocks in 1 to pre loop
      assert tick = 'X' report "FAIL: tick is " & std_logic'image(tick) & ", not 'X', before the first reset"
        severity failure;
      settle;
    end loop;
    ce <= '0';
    wait for 1 ns;
    assert tick = '0' report "FAIL: tick is not '0' with ce low" severity failure;
    ce <= '1';
    rst <= '1';
    wait for 1 ns;
    assert tick = '0' report "FAIL: tick is not '0' with rst high" severity failure;
    sel <= sel_zero;
    settle;
    rst <= '0';
    wait for 1 ns;
    -- sel is unknown but at the edges that take a tick.
    since := 0;
    ticks := 0;
    for clocks in 1 to 3 * ratio loop
      assert tick = '0' or tick = '1' report "FAIL: tick is " & std_logic'image(tick) & " after a reset"
        severity failure;
      since := since + 1;
      if tick = '1' then
        assert since = ratio report "FAIL: a period of " & integer'image(since) & " clocks" severity failure;
        since := 0;
        ticks := ticks + 1;
        sel <= sel_zero;
      else
        sel <= unknown_sel;
      end if;
      settle;
    end loop;
    assert ticks = 3 report "FAIL: " & integer'image(ticks) & " ticks, not three" severity failure;
    if sel_bits > 0 then
      rst <= '1';
      sel <= unknown_sel;
      settle;
      rst <= '0';
      wait for 1 ns;
      seen := false;
      for clocks in 1 to limit loop
        seen := tick = 'X';
        exit when seen;
        settle;
      end loop;
      assert seen report "FAIL: tick is never 'X' after a reset with sel unknown" severity failure;
    end if;
    report "PASS unknown_tb: 'X' before reset for " & integer'image(pre) &
           " clocks, none after it, 'X' from an unknown sel" severity note;
    done <= true;
    wait;
  end process;
end architecture bench;
