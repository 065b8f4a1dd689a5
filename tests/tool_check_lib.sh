# Shared by the tool-check scripts: failing with a message, skipping
# (status 77) when a tool is missing, except under CI, where that fails,
# and proving a file's assertions.

fail() { echo "FAIL: $*"; exit 1; }

need() {
  for program in "$@"; do
    command -v "$program" > /dev/null && continue
    if [ "${CI:-}" = true ]; then fail "$program is not installed"; fi
    echo "SKIP: $program is not installed"
    exit 77
  done
}

# The proof of the assertions of module TOP in FILE (in DIR), read by
# read_verilog with OPTIONS: base case and induction, 4 steps each (or
# $proof_depth), with Z3. Prints "proved", or the step that failed.
prove() {  # dir file top options...
  local dir="$1" file="$2" top="$3" depth="${proof_depth:-4}"
  shift 3
  (cd "$dir" && yosys -q -p "read_verilog $* $file; prep -top $top; async2sync; dffunmap;
    write_smt2 -wires proof.smt2") > "$dir/yosys.log" 2>&1 || { cat "$dir/yosys.log"; fail "yosys could not read $file"; }
  local step
  for step in base induction; do
    local flags=(-s z3 --unroll -t "$depth")
    [ "$step" = base ] || flags+=(-i)
    if ! timeout 600 yosys-smtbmc "${flags[@]}" "$dir/proof.smt2" > "$dir/$step.log" 2>&1; then
      tail -n 3 "$dir/$step.log"
      echo "$step failed"
      return
    fi
    grep -q 'Status: PASSED' "$dir/$step.log" || { tail -n 3 "$dir/$step.log"; echo "$step failed"; return; }
  done
  echo proved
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
