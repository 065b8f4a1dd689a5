-- Starts a divider in many states at once, portably: one instance of the
-- entity recover_dut (a wrapper the check script writes around the divider,
-- passing start to its start_state hook with start_override set, and sel
-- tied to 0) per state; the reset loads each instance's state. Then, with ce
-- high and rst low, every instance must tick within limit clocks and then in
-- exactly every ratio-th clock for two periods.
--
-- Generics: width (flip flops of state), ratio (the ratio sel 0 selects),
-- count (instances: states first, first + 1, ...), lockup_only (one
-- instance, starting in the all-ones lock-up state, which must tick within
-- 1 + ratio clocks; for registers too wide to wait for any other state).
-- Reports one PASS note and ends, or stops at the first fault with a
-- failure.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity recover_tb is
  generic (
    width       : positive := 4;
    ratio       : positive := 10;
    first       : natural  := 0;
    count       : positive := 16;
    lockup_only : boolean  := false
  );
end entity recover_tb;

architecture bench of recover_tb is
  signal clk      : std_logic := '0';
  signal rst      : std_logic := '1';
  signal ce       : std_logic := '0';
  signal finished : std_logic_vector(0 to count - 1) := (others => '0');
  signal all_done : boolean := false;

  function limit return natural is
  begin
    if lockup_only then
      return 1 + ratio;
    end if;
    return 2 ** width + 2 * ratio;
  end function limit;

  function start_of(index : natural) return std_logic_vector is
    constant ones : std_logic_vector(width - 1 downto 0) := (others => '1');
  begin
    if lockup_only then
      return ones;
    end if;
    return std_logic_vector(to_unsigned(first + index, width));
  end function start_of;

  constant all_finished : std_logic_vector(0 to count - 1) := (others => '1');
begin
  clock : process
  begin
    while not all_done loop
      clk <= '0';
      wait for 5 ns;
      clk <= '1';
      wait for 5 ns;
    end loop;
    wait;
  end process clock;

  -- One rising edge with rst high loads every instance's start state.
  control : process
  begin
    rst <= '1';
    ce <= '1';
    wait until rising_edge(clk);
    wait for 1 ns;
    rst <= '0';
    wait;
  end process control;

  upsets : for index in 0 to count - 1 generate
    signal tick : std_logic;
  begin
    dut : entity work.recover_dut
      generic map (start => start_of(index))
      port map (clk => clk, rst => rst, ce => ce, tick => tick);

    -- tick read at a rising edge is the value that edge acts on.
    monitor : process
      variable clocks : natural;
    begin
      wait until rising_edge(clk) and rst = '0';
      clocks := 1;
      while tick /= '1' loop
        assert clocks < limit
          report "FAIL: no tick within " & integer'image(limit) & " clocks from state " &
                 integer'image(first + index)
          severity failure;
        wait until rising_edge(clk);
        clocks := clocks + 1;
      end loop;
      for period in 1 to 2 loop
        clocks := 0;
        loop
          wait until rising_edge(clk);
          clocks := clocks + 1;
          exit when tick = '1';
          assert clocks < ratio
            report "FAIL: no tick in clock " & integer'image(ratio) & " of period " & integer'image(period) &
                   " after recovery from state " & integer'image(first + index)
            severity failure;
        end loop;
        assert clocks = ratio
          report "FAIL: tick after " & integer'image(clocks) & " clocks in period " & integer'image(period) &
                 " after recovery from state " & integer'image(first + index)
          severity failure;
      end loop;
      finished(index) <= '1';
      wait;
    end process monitor;
  end generate upsets;

  verdict : process
  begin
    wait until finished = all_finished;
    report "PASS recover_tb: " & integer'image(count) & " starting states recovered" severity note;
    all_done <= true;
    wait;
  end process verdict;
end architecture bench;
