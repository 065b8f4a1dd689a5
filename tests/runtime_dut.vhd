-- A behavioural divider with a ratio set at run time, for testing the
-- run-time testbench template (tests/runtime_templates_check.sh); the same
-- as runtime_dut.v, faults (mutant) included:
--   1  the period under way is cut short when an encoding ends
--   2  ready stays low for L + 1 clocks after some values
--   3  a value taken while encoding restarts it but is not kept: the
--      first value wins
--   4  values out of range (1, and above MAX) are taken
--   5  rst keeps a pending load
--   6  a tick applies the value being encoded, before ready rises
--   7  built for max - 1
--   8  built for ratio0 + 1
--   9  refused stays 1 after a value is taken
-- lead, not 0, is the test hook: rst makes the period end lead enabled
-- clocks on.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity runtime_dut is
  generic (
    w      : positive := 8;
    max    : unsigned(63 downto 0) := x"00000000000000c8";
    ratio0 : unsigned(63 downto 0) := x"0000000000000005";
    l      : unsigned(63 downto 0) := x"0000000000000028";
    lead   : unsigned(63 downto 0) := (others => '0');
    mutant : natural := 0);
  port (
    clk   : in  std_logic;
    rst   : in  std_logic;
    ce    : in  std_logic;
    ratio : in  std_logic_vector(w - 1 downto 0);
    load  : in  std_logic;
    tick  : out std_logic;
    ready   : out std_logic;
    refused : out std_logic);
end entity runtime_dut;

architecture behaviour of runtime_dut is
  signal refusing : std_logic := '0';
  signal count   : unsigned(63 downto 0) := (others => '0');
  signal applied : unsigned(63 downto 0) := (others => '0');
  signal pending : unsigned(63 downto 0) := (others => '0');
  signal busy    : unsigned(63 downto 0) := (others => '0');
begin
  tick <= '1' when rst = '0' and ce = '1' and count = 1 else '0';
  ready <= '1' when busy = 0 else '0';
  refused <= refusing;

  process (clk)
    variable value : unsigned(63 downto 0);
    variable valid : boolean;
    variable delay : unsigned(63 downto 0);
    variable start : unsigned(63 downto 0);
  begin
    if rising_edge(clk) then
      value := resize(unsigned(ratio), 64);
      if mutant = 4 then
        valid := value >= 1;
      elsif mutant = 7 then
        valid := value >= 2 and value <= max - 1;
      else
        valid := value >= 2 and value <= max;
      end if;
      start := ratio0;
      if mutant = 8 then
        start := ratio0 + 1;
      end if;
      if mutant = 2 and value(1 downto 0) = "11" then
        delay := l + 1;
      else
        delay := 1 + (value xor shift_right(value, 3)) mod l;
      end if;
      if rst = '1' then
        count <= start;
        if lead /= 0 then
          count <= lead;
        end if;
        applied <= start;
        refusing <= '0';
        if mutant /= 5 then
          pending <= start;
          busy <= (others => '0');
        end if;
      else
        if ce = '1' then
          if count /= 1 then
            count <= count - 1;
          elsif busy = 0 or mutant = 6 then
            count <= pending;
            applied <= pending;
          else
            count <= applied;
          end if;
        end if;
        if busy /= 0 then
          busy <= busy - 1;
          if mutant = 1 and busy = 1 and count > pending then
            count <= pending;
          end if;
        end if;
        if load = '1' and not valid then
          refusing <= '1';
        elsif load = '1' and mutant /= 9 then
          refusing <= '0';
        end if;
        if load = '1' and valid then
          if not (mutant = 3 and busy /= 0) then
            pending <= value;
          end if;
          busy <= delay;
        end if;
      end if;
    end if;
  end process;
end architecture behaviour;
