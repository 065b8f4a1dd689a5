#!/usr/bin/env bash
# Upsets the register of a divider written by the built tapdiv-hdl and
# checks, in Icarus Verilog as Verilog-2005 and as SystemVerilog, that it
# recovers: tests/recover_tb.v deposits each value into `state` (and
# `period_sel`), and tick must come within 2^n + 2N clocks with ce high, then
# exactly every N clocks.
#
# usage: hdl_recover_check.sh CHECK TAPDIV_HDL FLIP_FLOPS [OPTION...] U|D RATIO...
#   every     every value of state with every value of period_sel
#   random    the all-ones (lock-up) state, then 40 random values
#   lockup    the lock-up state only, with sel 0, which must tick within
#             1 + N clocks, N the first ratio (so give a short one first);
#             for registers too long to wait for a random state
#   fault     the design without --recover (FLIP_FLOPS its width) must fail
#             the random upsets: the harness catches a divider that stays dead
# Options before the direction (for example --style fast) go to tapdiv-hdl.
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

check="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3"
shift 3
harness="$(dirname "$(realpath "$0")")/recover_tb.v"

fail() { echo "FAIL: $*"; exit 1; }

if ! command -v iverilog > /dev/null || ! command -v vvp > /dev/null; then
  if [ "${CI:-}" = true ]; then fail "iverilog is not installed"; fi
  echo "SKIP: iverilog is not installed"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

recover=(--recover)
[ "$check" = fault ] && recover=()
"$tapdiv_hdl" "${recover[@]}" --lang text "$@" > report.txt
width="$(sed -n 's/^number of flip flops required will be *//p' report.txt)"
[ "$width" = "$flip_flops" ] || fail "expected $flip_flops flip flops, the design has $width"
mapfile -t ratios < <(sed -n 's/^the pattern for the *\([0-9]*\)-1 code is.*/\1/p' report.txt)
k="${#ratios[@]}"

"$tapdiv_hdl" "${recover[@]}" "$@" > lfsr_divider.v

defines=()
sel_bits=0
while [ $((1 << sel_bits)) -lt "$k" ]; do sel_bits=$((sel_bits + 1)); done
[ "$sel_bits" -gt 0 ] && defines+=("-DSEL_BITS=$sel_bits")
grep -qw period_sel lfsr_divider.v && defines+=("-DPERIOD_SEL_BITS=$sel_bits")

# Ratio i in bits 64i + 63 .. 64i, so the last ratio leads.
packed=""
for ((i = k - 1; i >= 0; i--)); do packed+="$(printf '%016x' "${ratios[i]}")"; done
parameters=("-Precover_tb.WIDTH=$width" "-Precover_tb.K=$k" "-Precover_tb.RATIOS=$((64 * k))'h$packed")
if [ "$check" != lockup ] && [ "$width" -gt 24 ]; then fail "$width stages are too many to wait for an upset"; fi
case "$check" in
  every) ;;
  random | fault) parameters+=("-Precover_tb.TRIALS=41" "-Precover_tb.START=1") ;;
  lockup) parameters+=("-Precover_tb.TRIALS=1" "-Precover_tb.START=1" "-Precover_tb.LIMIT=$((ratios[0] + 1))") ;;
  *) fail "unknown check $check" ;;
esac

for generation in 2005 2012; do
  iverilog -g"$generation" -Wall "${defines[@]}" "${parameters[@]}" -o sim lfsr_divider.v "$harness"
  status=0
  vvp -n sim > run.log 2>&1 || status=$?
  cat run.log
  if [ "$check" = fault ]; then
    [ "$status" -ne 0 ] || fail "the harness passed a divider that does not recover (-g$generation)"
    grep -q '^FAIL: no tick within the limit' run.log || fail "no FAIL line for the dead divider (-g$generation)"
  else
    [ "$status" -eq 0 ] || fail "simulation exited with status $status (-g$generation)"
    [ "$(grep -c '^PASS' run.log)" -eq 1 ] && tail -n 1 run.log | grep -q '^PASS' ||
      fail "expected one PASS line, last (-g$generation)"
  fi
done
echo "ok: $check $*"
