# Shared by the tool-check scripts: failing with a message, and skipping
# (status 77) when a tool is missing, except under CI, where that fails.

fail() { echo "FAIL: $*"; exit 1; }

need() {
  for program in "$@"; do
    command -v "$program" > /dev/null && continue
    if [ "${CI:-}" = true ]; then fail "$program is not installed"; fi
    echo "SKIP: $program is not installed"
    exit 77
  done
}

# The head of a VHDL top entity that watches count dividers through
# lockup_watch.vhd (signals clk, ticks and done) and reports PASS with the
# given words once every one is done; instances and "end architecture"
# follow. clk starts at the given value.
vhdl_watch_head() {  # entity count clock-start words
  echo 'library ieee;'
  echo 'use ieee.std_logic_1164.all;'
  echo "entity $1 is"
  echo "end entity $1;"
  echo "architecture watched of $1 is"
  echo "  signal clk : std_logic := '$3';"
  echo "  signal ticks, done : std_logic_vector($(($2 - 1)) downto 0);"
  echo "  constant all_done : std_logic_vector($(($2 - 1)) downto 0) := (others => '1');"
  echo '  signal finished : boolean := false;'
  echo 'begin'
  echo '  clk <= not clk after 5 ns when not finished else clk;'
  echo '  process'
  echo '  begin'
  echo '    wait until done = all_done;'
  echo "    report \"PASS $1: $4\" severity note;"
  echo '    finished <= true;'
  echo '    wait;'
  echo '  end process;'
}
