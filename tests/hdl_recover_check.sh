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
# Fractional designs, either style: every register of the module is upset
# at once (the state to the lock-up state in one trial of four), the phase
# unit's too, then ce stays high with sel on each value in turn; the ticks
# go to tests/fraction_recovery_judge.py, which holds them to the report:
# some tick within its bound (the compact style: the first tick) starts a
# period floor(q) or ceil(q) long, and from the next tick on every period
# is as in a run of q.
#   fraction         in Icarus, as Verilog-2005 and as SystemVerilog, the
#                    registers deposited by hierarchical assignment after
#                    a reset and some clocks of random ce
#   ghdl-fraction    in GHDL, as VHDL-93 and VHDL-2008, one instance per
#                    trial, the registers' initial values the upset (as
#                    for ghdl-all), no reset
#   fraction-mutant  fraction on the Verilog module changed by the sed
#                    expression last on the command line, after --: the
#                    judge must fail it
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
  fraction | fraction-mutant) need iverilog vvp python3 ;;
  ghdl-fraction) need ghdl python3 ;;
  *) fail "unknown check $check" ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

mutant=""
if [ "$check" = fraction-mutant ]; then
  [ "$#" -ge 2 ] && [ "${*: -2:1}" = "--" ] || fail "fraction-mutant wants -- and a sed expression last"
  mutant="${*: -1}"
  set -- "${@:1:$(($# - 2))}"
fi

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
  # The generic after the last one (start_state, or start_phase in a
  # fractional module): the one without a semicolon.
  local expressions=("s/^\(    start_[a-z]*  *: .* := (others => '0')\)\$/\1;\n    upset          : std_logic_vector($(($2 - 1)) downto 0) := (others => '0')/")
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

# The upset fractional dividers' common ground: the Verilog module (the
# registers' names), the lock-up state, the trials (trial, sel, clocks
# each), and the clocks each one runs: the bound and 50 of the longest
# periods, room for the judge's 40 and more.
fraction_trials=48
fraction_setup() {
  "$tapdiv_hdl" --recover "$@" > lfsr_divider.v
  grep -q '^Fractional ratios' report.txt || fail "not a fractional design"
  # The patterns are the period lengths', two for a fraction: sel's width
  # comes from the ratios.
  k="$(grep -c '^  sel [0-9]*: ratio' report.txt || true)"
  [ "$k" -gt 0 ] || k=1
  sel_bits=0
  while [ $((1 << sel_bits)) -lt "$k" ]; do sel_bits=$((sel_bits + 1)); done
  local settling longest=0 ratio trial
  settling="$(settling_clocks)"
  for ratio in "${ratios[@]}"; do [ "$ratio" -gt "$longest" ] && longest="$ratio"; done
  fraction_clocks=$(((1 << width) + ${settling:-0} + 50 * longest))
  lockup="$(sed -n 's/.*Every state but 0x\([0-9a-f]*\) is on.*/\1/p' report.txt)"
  [ -n "$lockup" ] || fail "the report gives no lock-up state"
  : > trials.txt
  for ((trial = 0; trial < fraction_trials; trial++)); do
    echo "trial $trial sel $((trial % (1 << sel_bits))) clocks $fraction_clocks" >> trials.txt
  done
}

fraction_judge() {  # label
  python3 "$here/fraction_recovery_judge.py" report.txt trials.txt run.log > judge.log || true
  cat judge.log
  if [ "$check" = fraction-mutant ]; then
    grep -q '^FAIL' judge.log || fail "the judge passed the changed module ($1)"
  else
    grep -q '^PASS fraction recovery' judge.log || fail "an upset divider did not recover as the report says ($1)"
  fi
}

# The testbench prints each tick with its clock, counted from the upset.
write_fraction_tb() {
  local sel_decl="" sel_port="" sel_next=""
  if [ "$sel_bits" -gt 0 ]; then
    sel_decl="reg [$((sel_bits - 1)):0] sel = 0;"
    sel_port=", .sel(sel)"
    sel_next="sel = trial % $((1 << sel_bits));"
  fi
  cat > fraction_upset_tb.v <<EOF
\`default_nettype none
// Upsets every register of dut after a reset and a while of random ce,
// then prints each tick with its clock, counted from the upset.
module fraction_upset_tb;
  reg clk = 1'b0, rst = 1'b1, ce = 1'b1;
  $sel_decl
  wire tick;
  integer trial, c, seed;
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce)$sel_port, .tick(tick));
  always #5 clk = ~clk;
  initial begin
    seed = 19;
    for (trial = 0; trial < $fraction_trials; trial = trial + 1) begin
      $sel_next
      rst = 1'b1;
      ce = 1'b1;
      @(posedge clk) #1 rst = 1'b0;
      repeat ({\$random(seed)} % 300) begin
        ce = \$random(seed);
        @(posedge clk) #1;
      end
\`include "upset.vh"
      if (trial % 4 == 0) dut.state = $width'h$(printf '%x' $((16#$lockup)));
      ce = 1'b1;
      for (c = 1; c <= $fraction_clocks; c = c + 1) begin
        #8 if (tick) \$display("tick %0d %0d", trial, c);
        @(posedge clk) #1;
      end
    end
    \$display("done");
    \$finish;
  end
endmodule
EOF
}

fraction_icarus() {
  fraction_setup "$@"
  if [ -n "$mutant" ]; then
    cp lfsr_divider.v original.v
    sed -E -i "$mutant" lfsr_divider.v
    ! cmp -s original.v lfsr_divider.v || fail "the sed expression changed nothing"
  fi
  sed -n 's/^  reg  *\(\[[^]]*\] *\)\{0,1\}\([a-z_0-9]*\);.*/\2/p' lfsr_divider.v |
    while read -r register; do echo "      dut.$register = {\$random(seed), \$random(seed), \$random(seed)};"; done > upset.vh
  grep -q 'dut.phase = ' upset.vh || fail "no phase register found in the module"
  write_fraction_tb
  local generation
  for generation in 2005 2012; do
    iverilog -g"$generation" -Wall -I. -o sim lfsr_divider.v fraction_upset_tb.v
    vvp -n sim > run.log 2>&1 || { cat run.log; fail "the simulation failed (-g$generation)"; }
    grep -q '^done' run.log || { cat run.log; fail "the simulation did not finish (-g$generation)"; }
    fraction_judge "-g$generation"
  done
}

# One instance per trial, given as the registers' initial values: random
# bits, the state the lock-up state in one trial of four.
write_fraction_vhdl_tb() {  # bits
  local trial i value upset sel_text
  RANDOM=19
  cat <<'EOF'
library ieee;
use ieee.std_logic_1164.all;
use std.textio.all;
entity fraction_upsets is
end entity fraction_upsets;
-- One divider per trial, its registers upset from the start, ce high;
-- prints each tick with its clock, counted from the start.
architecture logged of fraction_upsets is
  signal clk : std_logic := '0';
EOF
  echo "  signal ticks : std_logic_vector($((fraction_trials - 1)) downto 0);"
  echo '  signal finished : boolean := false;'
  echo 'begin'
  echo '  clk <= not clk after 5 ns when not finished else clk;'
  for ((trial = 0; trial < fraction_trials; trial++)); do
    upset=""
    for ((i = $1 - 1; i >= 0; i--)); do
      if [ $((trial % 4)) -eq 0 ] && [ "$i" -lt "$width" ]; then value=$(((16#$lockup >> i) & 1))
      else value=$((RANDOM & 1)); fi
      upset+="$value"
    done
    sel_text=""
    [ "$sel_bits" -gt 0 ] && sel_text="sel => \"$(binary_digits $((trial % (1 << sel_bits))) "$sel_bits")\", "
    echo "  dut_$trial : entity work.lfsr_divider generic map (upset => \"$upset\")"
    echo "    port map (clk => clk, rst => '0', ce => '1', ${sel_text}tick => ticks($trial));"
  done
  cat <<EOF
  log : process (clk)
    variable l : line;
    variable c : natural := 0;
  begin
    if rising_edge(clk) then
      c := c + 1;
      for i in ticks'range loop
        if ticks(i) = '1' then
          write(l, string'("tick "));
          write(l, i);
          write(l, string'(" "));
          write(l, c);
          writeline(output, l);
        end if;
      end loop;
      if c = $fraction_clocks then
        finished <= true;
      end if;
    end if;
  end process;
end architecture logged;
EOF
}

ghdl_fraction() {
  fraction_setup "$@"
  "$tapdiv_hdl" --recover --lang vhdl "$@" > lfsr_divider.vhd
  local fields bits=0 field
  fields="$(register_fields)"
  for field in ${fields//,/ }; do bits=$((bits + ${field#*:})); done
  [ "${fields%%:*}" = state ] || fail "state is not the module's first register"
  write_upset_module "$fields" "$bits"
  [ "$(grep -c ':= upset(' upset_divider.vhd)" -eq "$(tr ',' '\n' <<< "$fields" | wc -l)" ] ||
    fail "not every register of the VHDL module takes an initial value"
  write_fraction_vhdl_tb "$bits" > fraction_upsets.vhd
  local std
  for std in 93c 08; do
    ghdl -a --std="$std" upset_divider.vhd fraction_upsets.vhd
    ghdl -e --std="$std" fraction_upsets
    ghdl -r --std="$std" fraction_upsets > run.log 2>&1 || { tail -n 20 run.log; fail "the simulation failed (--std=$std)"; }
    fraction_judge "--std=$std"
  done
}

case "$check" in
  fraction | fraction-mutant) fraction_icarus "$@" ;;
  ghdl-fraction) ghdl_fraction "$@" ;;
  ghdl-all) ghdl_all "$@" ;;
  ghdl-*) ghdl_runs "$@" ;;
  graph | graph-tight) graph "$@" ;;
  *) icarus "$@" ;;
esac
echo "ok: $check $*"
