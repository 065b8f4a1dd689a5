#!/usr/bin/env bash
# Checks of the fast style in real tools.
#
# usage: fast_tool_check.sh TOOL TAPDIV_HDL FLIP_FLOPS U|D RATIO... [-- U|D RATIO... | -- SED]
#   depth           Yosys synth -flatten -lut 4; ltp -noff: no more LUT4
#                   levels between flip flops than the header gives (2 up
#                   to 16 ratios, 3 where near[1] reads three bits of sel
#                   and of period_sel); and synth makes at most the
#                   flip flops the header's cost line counts, and no more
#                   than two fewer (it may merge two that hold one value);
#                   with one ratio, rst reaches the logic of starting (and
#                   its copies) only, so that ce alone enables the others
#   synth           Yosys synth and check -assert: the flip flops as for
#                   depth (for a fractional design, whose header promises
#                   the LUT4 levels from the register only)
#   formal          the --formal file proves with yosys-smtbmc and Z3, base
#                   case and induction, each to the depth its header gives
#                   (4 steps, more for a run-time design)
#   formal-fast-fault, formal-compact-fault
#                   the same file with NAME_fast (or NAME_compact) taken from
#                   the proof file of the design after --: the proof must fail
#   formal-mutant   the --formal file changed by the sed expression after
#                   --: the proof must fail
#   anything else   the check of that name in hdl_tool_check.sh (the project's
#                   testbench, lint, ...), with every module in the fast style
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"


. "$(dirname "$(realpath "$0")")/tool_check_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

design=() other=()
for arg in "$@"; do [ "$arg" = "--" ] && break; design+=("$arg"); done
[ ${#design[@]} -eq $# ] || other=("${@:$((${#design[@]} + 2))}")

# The module NAME (without the rest of its file) from a Verilog file.
module_text() {  # file name
  awk -v name="$2" '$1 == "module" && $2 == name { on = 1 } on { print } on && /^endmodule/ { exit }' "$1"
}

# The depth of the proof that the --formal file's header gives, for prove.
header_depth() {  # file
  local depth
  depth="$(sed -n 's|^//   yosys-smtbmc -s z3 --unroll -t \([0-9]*\) .*|\1|p' "$1" | head -n 1)"
  [ -n "$depth" ] || fail "the header of $1 gives no depth for the proof"
  echo "$depth"
}

# The flip flops Yosys made ($work/stat.txt of $work/fast.v): at most those
# the header's cost line counts, and no more than two fewer (it may merge
# two that hold one value). Prints their number.
flip_flops_within_cost() {
  local cells promised
  cells="$(awk '$1 ~ /^\$_.*(DFF|FF|LATCH|SR).*_$/ { n += $2 } END { print n + 0 }' "$work/stat.txt")"
  promised="$(sed -n 's/^\/\/ Cost: at most \([0-9]*\) flip flops.*/\1/p' "$work/fast.v")"
  [ -n "$promised" ] || fail "the header has no cost line"
  [ "$cells" -le "$promised" ] && [ "$cells" -ge $((promised - 2)) ] ||
    fail "the header promises at most $promised flip flops, yosys made $cells"
  echo "$cells"
}

case "$tool" in
  synth)
    need yosys
    "$tapdiv_hdl" --style fast "${design[@]}" > "$work/fast.v"
    yosys -q -l "$work/synth.log" -p "read_verilog $work/fast.v; synth -top lfsr_divider; check -assert;
      tee -q -o $work/stat.txt stat" > /dev/null 2>&1 || { cat "$work/synth.log"; fail "yosys exited non-zero"; }
    echo "ok: $(flip_flops_within_cost) flip flops: ${design[*]}" ;;
  depth)
    need yosys
    "$tapdiv_hdl" --style fast "${design[@]}" > "$work/fast.v"
    # The flip flops whose inputs rst reaches other than through a flip flop.
    yosys -q -l "$work/ltp.log" -p "read_verilog $work/fast.v; synth -flatten -top lfsr_divider -lut 4; ltp -noff;
      tee -q -o $work/stat.txt stat; tee -q -o $work/rst.txt select -count w:rst %co*:-[Q] t:*DFF* %i" > /dev/null 2>&1 ||
      { cat "$work/ltp.log"; fail "yosys exited non-zero"; }
    levels="$(sed -n 's/^Longest topological path in .* (length=\([0-9]*\)).*/\1/p' "$work/ltp.log" | sort -n | tail -1)"
    [ -n "$levels" ] || fail "no longest path in the yosys log"
    # The header's figure: two, or the measured one for more than 16 ratios.
    allowed="$(sed -n 's|^// ||p' "$work/fast.v" | tr '\n' ' ' |
      sed -n 's/.*no path has more than \([0-9a-z]*\) LUT4 levels.*/\1/p')"
    [ "$allowed" = two ] && allowed=2
    [ "$allowed" = three ] && allowed=3
    [ -n "$allowed" ] || fail "the header gives no LUT4 levels"
    [ "$levels" -le "$allowed" ] || fail "$levels LUT levels between flip flops, more than $allowed"
    cells="$(flip_flops_within_cost)"
    report="$("$tapdiv_hdl" --lang text "${design[@]}")"
    width="$(sed -n 's/^number of flip flops required will be *//p' <<< "$report")"
    [ "$width" = "$flip_flops" ] || fail "expected $flip_flops stages, the design has $width"
    reached="$(sed -n 's/^\([0-9]*\) objects\.$/\1/p' "$work/rst.txt")"
    [ -n "$reached" ] || fail "no count of the flip flops rst reaches"
    if [ "$(grep -c '^the pattern for the' <<< "$report")" -eq 1 ]; then
      # starting, and its copies where the module has them
      copies="$(sed -n 's/^ *reg *\[\([0-9]*\):1\] starting_copy;.*/\1/p' "$work/fast.v")"
      [ "$reached" -eq $((1 + ${copies:-0})) ] ||
        fail "with one ratio rst reaches $reached flip flops, not starting (and its ${copies:-0} copies) alone"
    fi
    echo "ok: depth $levels, $cells flip flops, rst reaches $reached: ${design[*]}" ;;
  formal)
    need yosys yosys-smtbmc z3
    "$tapdiv_hdl" --formal "${design[@]}" > "$work/lfsr_divider_formal.v"
    proof_depth="$(header_depth "$work/lfsr_divider_formal.v")"
    result="$(prove "$work" lfsr_divider_formal.v lfsr_divider_formal -formal)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" = proved ] || fail "the proof failed: ${design[*]}"
    echo "ok: proved ${design[*]}" ;;
  formal-fast-fault | formal-compact-fault)
    need yosys yosys-smtbmc z3
    part="${tool#formal-}"
    part="lfsr_divider_${part%-fault}"
    "$tapdiv_hdl" --formal "${design[@]}" > "$work/right.v"
    "$tapdiv_hdl" --formal "${other[@]}" > "$work/other.v"
    proof_depth="$(header_depth "$work/right.v")"
    { module_text "$work/right.v" lfsr_divider_formal
      for name in lfsr_divider_compact lfsr_divider_fast; do
        if [ "$name" = "$part" ]; then module_text "$work/other.v" "$name"; else module_text "$work/right.v" "$name"; fi
      done; } > "$work/mixed.v"
    grep -q "^module $part" "$work/mixed.v" || fail "no module $part in the proof file"
    result="$(prove "$work" mixed.v lfsr_divider_formal -formal)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed with $part for ${other[*]}"
    echo "ok: the proof fails with $part for ${other[*]}" ;;
  formal-mutant)
    need yosys yosys-smtbmc z3
    [ ${#other[@]} -eq 1 ] || fail "formal-mutant takes one sed expression after --"
    "$tapdiv_hdl" --formal "${design[@]}" > "$work/right.v"
    proof_depth="$(header_depth "$work/right.v")"
    sed -E "${other[0]}" "$work/right.v" > "$work/mutant.v"
    ! cmp -s "$work/right.v" "$work/mutant.v" || fail "the change ${other[0]} matches nothing"
    result="$(prove "$work" mutant.v lfsr_divider_formal -formal)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed with ${other[0]}"
    echo "ok: the proof fails with ${other[0]}" ;;
  *)
    # The project's own checks, with a tapdiv-hdl that writes the fast style.
    printf '#!/usr/bin/env bash\nexec %q --style fast "$@"\n' "$tapdiv_hdl" > "$work/tapdiv-hdl"
    chmod +x "$work/tapdiv-hdl"
    bash "$here/hdl_tool_check.sh" "$tool" "$work/tapdiv-hdl" "$flip_flops" "$@" ;;
esac
