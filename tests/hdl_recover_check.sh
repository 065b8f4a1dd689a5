#!/usr/bin/env bash
# Upsets the register of a divider written by the built tapdiv-hdl and
# checks that it recovers: tick must come within the report's bound with ce
# high (2^n + 2N, or 2^n + S for a fast design), then exactly every N
# clocks.
#
# usage: hdl_recover_check.sh CHECK TAPDIV_HDL FLIP_FLOPS [OPTION...] U|D RATIO...
# In Icarus Verilog, as Verilog-2005 and as SystemVerilog: tests/recover_tb.v
# deposits each value into `state` (and `period_sel`) by hierarchical
# assignment.
#   every     every value of state with every value of period_sel
#   random    the all-ones (lock-up) state, then 40 random values
#   lockup    the lock-up state only, with sel 0, which must tick within
#             1 + N clocks, N the first ratio (so give a short one first);
#             for registers too long to wait for a random state. A fast
#             design leaves it onto the cycle rather than for the start, so
#             there the state must leave it within the clocks the report
#             gives and not come back (the pipeline as reset leaves it)
# Fast designs (--style fast among the options): every other register is
# upset with state, to random values, and the limit is the report's own
# bound, 2^n + S (S the clocks the pipeline may take to settle).
#   fault     the design without --recover (FLIP_FLOPS its width) must fail
#             the random upsets: the harness catches a divider that stays dead
#   graph     every value of every register at once (all the module's regs,
#             21 bits at most), with every sel value: tests/recover_step_tb.v
#             takes one clock from each, and tests/recover_graph.py follows
#             those steps to each value's recovery: its first exact tick
#             must come within the header's bound (2^n + S for a fast
#             design, and 2^n + 2N where the header gives that too), and
#             period_sel must load only as the header says
#   graph-tight  the same, and the worst value's first exact tick must come
#             in the very clock the bound gives: the figure is the design's
#             real worst case
# In GHDL, as VHDL-93 and VHDL-2008: tests/recover_tb.vhd starts one
# instance per state through the start_state hook, sel 0 (the first ratio).
#   ghdl-every, ghdl-lockup, ghdl-fault   as above, for state only
#   ghdl-all  every value of every register (the Verilog module's regs, 13
#             bits at most) with every sel value, one instance each, given
#             as the registers' initial values (the script adds a generic
#             for them to a copy of the module), no reset: each one's first
#             exact tick (tests/lockup_watch.vhd) within the header's bound
# Options before the direction (for example --style fast) go to tapdiv-hdl.
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

check="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3"
shift 3
here="$(dirname "$(realpath "$0")")"

. "$here/tool_check_lib.sh"


case "$check" in
  every | random | lockup | fault) need iverilog vvp ;;
  graph | graph-tight) need iverilog vvp python3 ;;
  ghdl-every | ghdl-lockup | ghdl-fault) need ghdl ;;
  ghdl-all) need ghdl ;;
  *) fail "unknown check $check" ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

recover=(--recover)
case "$check" in *fault) recover=() ;; esac
"$tapdiv_hdl" "${recover[@]}" --lang text "$@" > report.txt
width="$(sed -n 's/^number of flip flops required will be *//p' report.txt)"
[ "$width" = "$flip_flops" ] || fail "expected $flip_flops flip flops, the design has $width"
case "$check" in
  *lockup) ;;
  *) [ "$width" -le 24 ] || fail "$width stages are too many to wait for an upset" ;;
esac
mapfile -t ratios < <(sed -n 's/^the pattern for the *\([0-9]*\)-1 code is.*/\1/p' report.txt)
k="${#ratios[@]}"
sel_bits=0
while [ $((1 << sel_bits)) -lt "$k" ]; do sel_bits=$((sel_bits + 1)); done

# A run that passes exits 0 with one PASS line, last; a fault run must fail
# on its first missing tick.
judge() {  # label status
  if [[ "$check" == *fault ]]; then
    [ "$2" -ne 0 ] || fail "the harness passed a divider that does not recover ($1)"
    grep -q 'FAIL: no tick within' run.log || fail "no FAIL message for the dead divider ($1)"
  else
    [ "$2" -eq 0 ] || fail "simulation exited with status $2 ($1)"
    [ "$(grep -c 'PASS' run.log)" -eq 1 ] && tail -n 1 run.log | grep -q 'PASS' || fail "expected one PASS line, last ($1)"
  fi
}

# A statement per register of a pipelined module but state and period_sel
# that deposits a random value in it.
write_pipeline_upset() {
  sed -n 's/^  reg  *\(\[[^]]*\] *\)\{0,1\}\([a-z_0-9]*\);.*/\2/p' lfsr_divider.v | grep -vx 'state\|period_sel' |
    while read -r register; do echo "dut.$register = {\$random(seed), \$random(seed)};"; done > recover_pipeline.vh
  [ -s recover_pipeline.vh ] || fail "no pipeline registers found in the fast module"
}

# The report's figures in "within 2^n + S clocks" (", so within 2^n + 2N"
# follows where 2N covers S; 2^(n + 1) where an upset copy of period_sel
# may cost a cycle more) and in "so L enabled clocks after it shows it"
# (a fast design without --recover has neither). cycles_clocks gives the
# 2^n or 2^(n + 1) of the first as a number.
settling_clocks() { sed -n 's/.*within 2^[0-9]* + \([0-9][0-9]*\) clocks.*/\1/p' report.txt; }
cycles_clocks() {
  local power
  power="$(sed -n 's/.*within 2^\([0-9]*\) + [0-9][0-9]* clocks.*/\1/p' report.txt)"
  echo $((1 << ${power:-$width}))
}
lock_clocks() { sed -n 's/.*, so \([0-9]*\) enabled clocks after it shows it.*/\1/p' report.txt; }

icarus() {
  "$tapdiv_hdl" "${recover[@]}" "$@" > lfsr_divider.v
  local defines=() packed="" i fast=false
  [ "$sel_bits" -gt 0 ] && defines+=("-DSEL_BITS=$sel_bits")
  grep -qw period_sel lfsr_divider.v && defines+=("-DPERIOD_SEL_BITS=$sel_bits")
  grep -q 'Style: fast' lfsr_divider.v && fast=true
  # The way out of the lock-up state is checked alone, from the pipeline
  # that reset leaves: an upset hit would reload the state out of it too.
  if $fast && [ "$check" = lockup ]; then
    [ -n "$(lock_clocks)" ] || fail "the report gives no clocks to leave the lock-up state"
    defines+=("-DESCAPE=$(($(lock_clocks) + 1))")
  elif $fast; then
    write_pipeline_upset
    defines+=("-DPIPELINE")
  fi
  # Ratio i in bits 64i + 63 .. 64i, so the last ratio leads.
  for ((i = k - 1; i >= 0; i--)); do packed+="$(printf '%016x' "${ratios[i]}")"; done
  local parameters=("-Precover_tb.WIDTH=$width" "-Precover_tb.K=$k" "-Precover_tb.RATIOS=$((64 * k))'h$packed")
  case "$check" in
    random | fault) parameters+=("-Precover_tb.TRIALS=41" "-Precover_tb.START=1") ;;
    lockup) parameters+=("-Precover_tb.TRIALS=1" "-Precover_tb.START=1" "-Precover_tb.LIMIT=$((ratios[0] + 1))") ;;
  esac
  if $fast && [ "$check" != lockup ]; then
    # Without --recover there is no bound to read; a generous one still
    # leaves the dead states dead.
    local settling largest=0 ratio
    for ratio in "${ratios[@]}"; do [ "$ratio" -gt "$largest" ] && largest="$ratio"; done
    settling="$(settling_clocks)"
    [ -n "$settling" ] || { [ "$check" = fault ] && settling=$((2 * largest + 64)); } ||
      fail "the report gives no bound"
    parameters+=("-Precover_tb.LIMIT=$(($(cycles_clocks) + settling))")
  fi
  local generation status
  for generation in 2005 2012; do
    iverilog -g"$generation" -Wall -I. "${defines[@]}" "${parameters[@]}" -o sim lfsr_divider.v "$here/recover_tb.v"
    status=0
    vvp -n sim > run.log 2>&1 || status=$?
    cat run.log
    judge "-g$generation" "$status"
  done
}

# The first ratio's pattern as width binary digits. Counting down, reset
# with the hook loads that pattern XOR start_state, so the wrapper flips it
# back out to start the instance in the state it was given.
pattern_bits() {
  local hex value bits="" i
  hex="$(sed -n 's/^the pattern for the *[0-9]*-1 code is *\([0-9a-f]*\).*/\1/p' report.txt | head -n 1)"
  value=$((16#$hex))
  for ((i = width - 1; i >= 0; i--)); do bits+=$(((value >> i) & 1)); done
  echo "$bits"
}

# The wrapper gives every design the same ports, so that one harness serves.
write_vhdl_wrapper() {
  local start_state=start
  [[ "$*" =~ (^|[[:space:]])[Dd]([Oo][Ww][Nn])?([[:space:]]|$) ]] && start_state="start xor \"$(pattern_bits)\""
  {
    echo "library ieee;"
    echo "use ieee.std_logic_1164.all;"
    echo "entity recover_dut is"
    echo "  generic (start : std_logic_vector);"
    echo "  port (clk, rst, ce : in std_logic; tick : out std_logic);"
    echo "end entity recover_dut;"
    echo "architecture wrap of recover_dut is"
    [ "$sel_bits" -gt 0 ] && echo "  signal sel : std_logic_vector($((sel_bits - 1)) downto 0) := (others => '0');"
    echo "begin"
    echo "  dut : entity work.lfsr_divider"
    echo "    generic map (start_override => true, start_state => $start_state)"
    if [ "$sel_bits" -gt 0 ]; then
      echo "    port map (clk => clk, rst => rst, ce => ce, sel => sel, tick => tick);"
    else
      echo "    port map (clk => clk, rst => rst, ce => ce, tick => tick);"
    fi
    echo "end architecture wrap;"
  } > recover_dut.vhd
}

ghdl_runs() {
  "$tapdiv_hdl" "${recover[@]}" --lang vhdl "$@" > lfsr_divider.vhd
  write_vhdl_wrapper "$@"
  local generics=("-gwidth=$width" "-gratio=${ratios[0]}")
  case "$check" in
    ghdl-every) generics+=("-gcount=$((1 << width))") ;;
    *) generics+=("-gcount=1" "-glockup_only=true") ;;
  esac
  local std status
  for std in 93c 08; do
    ghdl -a --std="$std" lfsr_divider.vhd recover_dut.vhd "$here/recover_tb.vhd"
    ghdl -e --std="$std" recover_tb
    status=0
    ghdl -r --std="$std" recover_tb "${generics[@]}" > run.log 2>&1 || status=$?
    cat run.log
    judge "--std=$std" "$status"
  done
}

# The module's registers as name:bits, in the order they are declared.
register_fields() {
  sed -n 's/^  reg  *\(\[\([0-9]*\):\([0-9]*\)\] *\)\{0,1\}\([a-z_0-9]*\);.*/\4 \2 \3/p' lfsr_divider.v |
    while read -r register high low; do echo "$register:$((${high:-0} - ${low:-0} + 1))"; done | paste -sd, -
}

graph() {
  "$tapdiv_hdl" --recover "$@" > lfsr_divider.v
  local fields bits=0 field name size defines=() settling twice=no style=compact
  fields="$(register_fields)"
  : > recover_step_put.vh
  : > recover_step_get.vh
  for field in ${fields//,/ }; do
    name="${field%:*}" size="${field#*:}"
    echo "dut.$name = value[$bits +: $size];" >> recover_step_put.vh
    echo "after[$bits +: $size] = dut.$name;" >> recover_step_get.vh
    bits=$((bits + size))
  done
  [ "$bits" -le 21 ] || fail "$bits bits of registers are too many to try every value"
  grep -q 'Style: fast' lfsr_divider.v && style=fast
  settling="$(settling_clocks)"
  [ "$style" = compact ] || [ -n "$settling" ] || fail "the report gives no bound"
  [ "$(cycles_clocks)" -eq $((1 << width)) ] || fail "recover_graph.py takes a bound of 2^n + S only"
  grep -q 'within 2^[0-9]* + 2N' report.txt && twice=yes
  [ "$style" = fast ] || [ "$twice" = yes ] || fail "the report gives no bound"
  [ "$sel_bits" -gt 0 ] && defines+=("-DSEL_BITS=$sel_bits")
  iverilog -g2005 -Wall -I. "${defines[@]}" -DSTEP_FILE='"steps.txt"' -Precover_step_tb.BITS="$bits" \
    -Precover_step_tb.SEL_VALUES=$((1 << sel_bits)) -o sim lfsr_divider.v "$here/recover_step_tb.v"
  vvp -n sim > run.log 2>&1 || { cat run.log; fail "the step simulation failed"; }
  tail -n 1 run.log | grep -q '^PASS' || { cat run.log; fail "the step simulation did not pass"; }
  python3 "$here/recover_graph.py" steps.txt "${settling:--}" "$twice" "$style" "$fields" "${ratios[@]}" | tee graph.log
  if [ "$check" = graph-tight ]; then
    grep -q "^worst: .*(2^$width + ${settling:-?})" graph.log || fail "the bound 2^$width + $settling is not the worst case"
  fi
}

# A copy of the VHDL module whose registers start at generic upset's bits,
# packed as the fields give them, lowest first.
write_upset_module() {  # fields bits
  local field name size at=0 slice
  local expressions=("s/^    start_state    : \(.*\) := (others => '0')\$/    start_state    : \1 := (others => '0');\n    upset          : std_logic_vector($(($2 - 1)) downto 0) := (others => '0')/")
  for field in ${1//,/ }; do
    name="${field%:*}" size="${field#*:}"
    slice="upset($((at + size - 1)) downto $at)"
    expressions+=("s/^\(  signal $name  *: std_logic\);/\1 := upset($at);/")
    expressions+=("s/^\(  signal $name  *: [a-z_]*\(([0-9]* downto [0-9]*)\)\{0,1\}\);/\1 := $slice;/")
    at=$((at + size))
  done
  local sed_args=() e
  for e in "${expressions[@]}"; do sed_args+=(-e "$e"); done
  sed "${sed_args[@]}" lfsr_divider.vhd > upset_divider.vhd
}

# value as width binary digits.
binary_digits() {  # value width
  local out="" i
  for ((i = $2 - 1; i >= 0; i--)); do out+=$((($1 >> i) & 1)); done
  echo "$out"
}

ghdl_all() {
  "$tapdiv_hdl" --recover "$@" > lfsr_divider.v
  "$tapdiv_hdl" --recover --lang vhdl "$@" > lfsr_divider.vhd
  local fields bits=0 field settling twice=no fast=false
  fields="$(register_fields)"
  for field in ${fields//,/ }; do bits=$((bits + ${field#*:})); done
  [ "$bits" -le 13 ] || fail "$bits bits of registers are too many for an instance each"
  grep -q 'Style: fast' lfsr_divider.v && fast=true
  settling="$(settling_clocks)"
  grep -q 'within 2^[0-9]* + 2N' report.txt && twice=yes
  write_upset_module "$fields" "$bits"
  [ "$(grep -c ':= upset(' upset_divider.vhd)" -eq "$(tr ',' '\n' <<< "$fields" | wc -l)" ] ||
    fail "not every register of the VHDL module takes an initial value"
  local value choice chosen limit bits_text sel_text i=0 count=$(((1 << bits) << sel_bits))
  {
    # clk starts high, so the first value read is that of the initial values.
    vhdl_watch_head upset_all "$count" 1 "$count values recovered"
    for ((choice = 0; choice < (1 << sel_bits); choice++)); do
      chosen=$((choice < k ? choice : 0))
      limit=$(((1 << width) + 2 * ratios[chosen]))
      if $fast; then
        [ "$twice" = yes ] || limit=$(($(cycles_clocks) + settling))
        [ $(($(cycles_clocks) + settling)) -lt "$limit" ] && limit=$(($(cycles_clocks) + settling))
      fi
      sel_text=""
      [ "$sel_bits" -gt 0 ] && sel_text="sel => \"$(binary_digits "$choice" "$sel_bits")\", "
      for ((value = 0; value < (1 << bits); value++)); do
        bits_text="$(binary_digits "$value" "$bits")"
        echo "  dut_$i : entity work.lfsr_divider generic map (upset => \"$bits_text\")"
        echo "    port map (clk => clk, rst => '0', ce => '1', ${sel_text}tick => ticks($i));"
        echo "  watch_$i : entity work.lockup_watch"
        echo "    generic map (ratio => ${ratios[chosen]}, limit => $limit, name => \"sel $choice, value $value\")"
        echo "    port map (clk => clk, rst => '0', tick => ticks($i), done => done($i));"
        i=$((i + 1))
      done
    done
    echo 'end architecture watched;'
  } > upset_all.vhd
  local std status
  for std in 93c 08; do
    ghdl -a --std="$std" upset_divider.vhd "$here/lockup_watch.vhd" upset_all.vhd
    ghdl -e --std="$std" upset_all
    status=0
    ghdl -r --std="$std" upset_all > run.log 2>&1 || status=$?
    tail -n 3 run.log
    [ "$status" -eq 0 ] && grep -q 'PASS upset_all' run.log || fail "a value did not recover in time (--std=$std)"
  done
}

case "$check" in
  ghdl-all) ghdl_all "$@" ;;
  ghdl-*) ghdl_runs "$@" ;;
  graph | graph-tight) graph "$@" ;;
  *) icarus "$@" ;;
esac
echo "ok: $check $*"
