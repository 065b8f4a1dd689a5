-- Watches one divider's tick for lockup_sweep_check.sh, as lockup_watch.v
-- does: from the rising edge that ends rst, the first tick that the next
-- three come exactly ratio clocks after each must come within limit
-- clocks, counting the first clock after that edge as 1. done rises once
-- that is seen; a fault stops the simulation with a failure.
library ieee;
use ieee.std_logic_1164.all;

entity lockup_watch is
  generic (
    ratio : positive;
    limit : positive;
    name  : string
  );
  port (
    clk  : in  std_logic;
    rst  : in  std_logic;
    tick : in  std_logic;
    done : out std_logic := '0'
  );
end entity lockup_watch;

architecture watch of lockup_watch is
begin
  process
    variable clocks, first, last, exact : natural := 0;
  begin
    -- tick read just after the falling edge is the value the next rising
    -- edge acts on.
    wait until falling_edge(clk);
    wait for 1 ns;
    if rst = '0' then
      clocks := clocks + 1;
      assert tick = '0' or tick = '1'
        report "FAIL: " & name & ": tick is " & std_logic'image(tick) & " in clock " & integer'image(clocks)
        severity failure;
      if tick = '1' then
        if last /= 0 and clocks - last = ratio then
          exact := exact + 1;
        else
          exact := 0;
          first := clocks;
        end if;
        last := clocks;
        if exact = 3 then
          assert first <= limit
            report "FAIL: " & name & ": the first exact tick is in clock " & integer'image(first) & ", past " &
                   integer'image(limit)
            severity failure;
          done <= '1';
          wait;
        end if;
      end if;
      assert clocks <= limit + 3 * ratio
        report "FAIL: " & name & ": no exact ticks within " & integer'image(limit) & " clocks" severity failure;
    end if;
  end process;
end architecture watch;
