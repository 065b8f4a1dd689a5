#!/usr/bin/env bash
# The speed table of the dividers on an iCE40 HX8K: for each register width
# the LFSR divider of tapdiv-hdl (compact style, and fast style where the
# tool has it), a binary divider and a Johnson counter of the same width,
# each with ce driven from a flip flop and with ce tied high (with --recover
# also the recovering designs of both styles). For every one:
# LUT4 levels of the divider alone (Yosys synth -flatten -lut 4; ltp -noff),
# logic cells and fmax of the divider inside bench/fpga_harness.v (Yosys
# synth_ice40, nextpnr-ice40 --hx8k --package ct256, the median of seeds 1 to
# 5), and fmax as a percentage of the Johnson counter's in the same run.
# The LFSR dividers are measured over a sample of ratios, since their speed
# depends on the ratio: at each width 2^(n-1) + 1, the largest prime below
# 2^n - 1 and eight more drawn from a printed seed, and at 64 bits four
# sets of four ratios in each direction drawn the same way; or the ratios
# given with --ratios. Prints a Markdown summary (per width, design and ce:
# the lowest and the median fmax over the ratios) and the rows it sums up;
# --tsv writes the rows for scripts; --check fails, naming the row, when a
# fast-style figure of the ratios the table measured before it sampled
# (2^(n-1) + 1, and the four fixed ratios at 64 bits) misses its threshold;
# --check-sampled reports the figures over the whole sample against the
# stricter sampled thresholds and fails where one misses; --paths writes
# each run's critical path, to see what holds a figure. At 64 bits, when
# tapdiv-hdl has --runtime, the table also measures the dividers whose ratio
# is set at run time (--runtime 2^64 - 1, ratio 2^63 + 1 after reset) beside
# the fixed designs of that ratio, and --check holds them to the fixed ones.
set -euo pipefail
shopt -s inherit_errexit

usage() {
  cat <<'EOF'
usage: bench/fpga_table.sh [options]
  -j N              flow runs in parallel (default: nproc)
  --widths LIST     register widths, comma separated (default: 16,32,48,64)
  --no-multi        leave out the 64-bit designs with four ratios
  --ratio-seed N    draw the sample's ratios from seed N (default 21)
  --drawn N         ratios drawn at each width besides the two fixed ones
                    (default 8)
  --ratios LIST     measure these ratio sets instead of the sample, comma
                    separated, each "[U|D] RATIO..." as tapdiv-hdl takes
                    it (U when left out), at the width tapdiv-hdl gives it
  --list            print the ratio sets (width, tab, set), measure nothing
  --seeds N         place and route with seeds 1 to N (default 5), to see
                    how a figure spreads; --check and --check-sampled
                    take only 5, the seeds their thresholds are for
  --recover         add rows for tapdiv-hdl --recover (both styles), beside
                    the default designs
  --no-runtime      leave out the 64-bit run-time designs (--runtime); they
                    are measured only with 64 among the widths and no
                    --ratios, beside the fixed designs of 2^63 + 1
  --tapdiv-hdl P    the tapdiv-hdl binary (default: build/tapdiv-hdl)
  --tsv FILE        also write the rows as tab-separated values
  --from-tsv FILE   print (and check) rows written by --tsv, run no flow
  --paths FILE      write each place and route's critical path: a line of
                    design, ce, seed, fmax and the path's nets, each as
                    name:delay ns:(from)->(to) (names ending in _$glb_*
                    are the global buffers' outputs)
  --check           exit 1, naming each row, when a fast figure of the
                    ratios measured before the sample misses: 2^(n-1) + 1
                    at every width, and at 64 bits the four fixed ratios
                    0x8000000000000001 0x123456789abcdef 100000000 1000
                    up and down. >= 90 % of Johnson with ce driven and
                    >= 85 % with ce high (one ratio, every width, the
                    recovering fast design too); >= 75 % with ce high
                    with four ratios, up and down; at 64 bits, one ratio,
                    ce high: >= 4x binary's fmax, >= 3x compact's, <= 1.5x
                    compact's logic cells (the recovering fast design
                    against compact --recover); <= 2 LUT levels; each
                    run-time design measured, with ce driven and ce high:
                    >= 85 % of the fmax of the fixed design of its style,
                    in <= 4x its logic cells (a style tapdiv-hdl cannot
                    build with --runtime is named, not checked). CI runs
                    this one.
  --check-sampled   print every figure of the fast style (and of the
                    recovering fast design) over the ratios of each width
                    against the sampled thresholds, and exit 1 when one
                    misses: with ce high the lowest fmax >= 80 % of
                    Johnson's and the median >= 90 %, with ce driven the
                    lowest >= 90 %; at 64 bits with four ratios, up and
                    down, the lowest >= 75 % with ce high; at 64 bits, one
                    ratio, ce high: the median >= 4x binary's fmax and
                    >= 3x compact's median, in <= 1.5x compact's median
                    logic cells (the recovering fast design against
                    compact --recover); <= 2 LUT levels anywhere. CI
                    runs it beside --check.
  -h, --help        this text
EOF
}

here="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"
widths="16,32,48,64"
multi=1
recover=0
runtime=1
tapdiv_hdl="$here/../build/tapdiv-hdl"
seed_count=5
tsv_out=""
paths_out=""
from_tsv=""
check=0
check_sampled=0
user_ratios=""
list_only=0
ratio_seed=21
drawn=8

while [ $# -gt 0 ]; do
  case "$1" in
    -j?*) jobs="${1#-j}"; shift ;;
    -j|--widths|--seeds|--tapdiv-hdl|--tsv|--from-tsv|--paths|--ratios|--ratio-seed|--drawn)
      [ $# -gt 1 ] || { echo "fpga_table.sh: $1 needs a value" >&2; exit 2; }
      case "$1" in
        -j) jobs="$2" ;;
        --widths) widths="$2" ;;
        --seeds) seed_count="$2" ;;
        --tapdiv-hdl) tapdiv_hdl="$2" ;;
        --tsv) tsv_out="$2" ;;
        --paths) paths_out="$2" ;;
        --from-tsv) from_tsv="$2" ;;
        --ratios) user_ratios="$2" ;;
        --ratio-seed) ratio_seed="$2" ;;
        --drawn) drawn="$2" ;;
      esac
      shift 2 ;;
    --no-multi) multi=0; shift ;;
    --recover) recover=1; shift ;;
    --no-runtime) runtime=0; shift ;;
    --check) check=1; shift ;;
    --check-sampled) check_sampled=1; shift ;;
    --list) list_only=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "fpga_table.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fpga_table.sh: -j takes a positive number" >&2; exit 2; }
[[ "$seed_count" =~ ^[1-9][0-9]*$ ]] || { echo "fpga_table.sh: --seeds takes a positive number" >&2; exit 2; }
[[ "$ratio_seed" =~ ^[0-9]+$ ]] || { echo "fpga_table.sh: --ratio-seed takes a number" >&2; exit 2; }
[[ "$drawn" =~ ^[0-9]+$ ]] && [ "$drawn" -le 100 ] ||
  { echo "fpga_table.sh: --drawn takes a number from 0 to 100" >&2; exit 2; }
[ "$check$check_sampled" = 00 ] || [ "$seed_count" = 5 ] ||
  { echo "fpga_table.sh: --check is for the median of seeds 1 to 5, not 1 to $seed_count" >&2; exit 2; }
IFS=, read -r -a width_list <<< "$widths"
for n in "${width_list[@]}"; do
  # from 8 bits on, the range a width's ratios are drawn from holds 100 of them
  if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -lt 8 ] || [ "$n" -gt 64 ]; then
    echo "fpga_table.sh: widths run from 8 to 64, not '$n'" >&2; exit 2
  fi
done

mapfile -t seeds < <(seq 1 "$seed_count")
readonly seeds

# ---- the ratios: which designs to measure -------------------------------
# A case is a width and a ratio set ("U 0x8001", "D r1 r2 r3 r4"); each case
# is measured in the compact and the fast style (and with --recover in both
# recovering ones). Drawn ratios come from splitmix64 seeded with
# --ratio-seed, so that a run can be repeated: bash arithmetic wraps at 64
# bits as the generator needs, and printf '%x' shows a draw as unsigned.
rng_state=0
next_draw() {  # sets draw to the next 64-bit value
  rng_state=$((rng_state + 0x9e3779b97f4a7c15))
  local z=$rng_state
  z=$(((z ^ ((z >> 30) & 0x3ffffffff)) * 0xbf58476d1ce4e5b9))
  z=$(((z ^ ((z >> 27) & 0x1fffffffff)) * 0x94d049bb133111eb))
  draw=$((z ^ ((z >> 31) & 0x1ffffffff)))
}
# Sets draw to a value from LOW to HIGH, both taken as unsigned 64-bit
# values at most 2^63 apart.
draw_between() {
  local low="$1" high="$2"
  next_draw
  draw=$((low + (draw & 0x7fffffffffffffff) % (high - low + 1)))
}
# 2^n (0 for n = 64, where it wraps) minus $2.
below_power() {
  echo $(((${1} == 64 ? 0 : 1 << ${1}) - ${2}))
}
hex() {
  printf '0x%x' "$1"
}

# The four 64-bit ratios the table measured before it sampled, in each
# direction beside the drawn sets: --check holds its figures on them.
readonly fixed_four="0x8000000000000001 0x123456789abcdef 100000000 1000"

# The one ratio at width n, 2^(n-1) + 1: n - 1 stages count at most
# 2^(n-1) - 1 clocks, so it needs n; and its last count (ratio - 1) for the
# binary divider, as an n-bit Verilog constant.
one_ratio() {
  hex $(((1 << ($1 - 1)) + 1))
}
binary_last() {
  printf "%d'h%x" "$1" $((1 << ($1 - 1)))
}

# The largest prime below 2^n - 1 (coreutils factor prints a prime alone):
# 2^n - 1 needs n + 1 stages, and it is prime at 31 and 61 bits.
largest_prime() {
  local offset=3 candidate
  while :; do
    candidate="$(printf '%u' "$(below_power "$1" "$offset")")"
    [ "$(factor "$candidate" | wc -w)" = 2 ] && { hex "$(below_power "$1" "$offset")"; return; }
    offset=$((offset + 2))
  done
}

# The sample at width n: today's ratio, the largest prime below 2^n and
# `drawn` more from 2^(n-1) + 1 to 2^n - 2 (2^n - 1 needs n + 1 stages),
# all different, into the array sample (not printed: a subshell would
# lose the generator's state).
one_ratio_sample() {
  local n="$1" r
  sample=("$(one_ratio "$n")" "$(largest_prime "$n")")
  while [ ${#sample[@]} -lt $((drawn + 2)) ]; do
    draw_between $(((1 << (n - 1)) + 1)) "$(below_power "$n" 2)"
    r="$(hex "$draw")"
    [[ " ${sample[*]} " == *" $r "* ]] || sample+=("$r")
  done
}

# A set of four 64-bit ratios: one from 2^63 + 1 to 2^64 - 2, so that the
# set needs all 64 stages, and three of a bit length drawn from 2 to 64,
# from 3 to 2^64 - 2 in all. The first set of each direction takes the
# extremes, 2^64 - 2 and 3, in place of two draws (first = 1). Into the
# array sample.
four_ratio_set() {
  local first="$1" r bits low high
  sample=()
  [ "$first" = 0 ] || sample=("$(hex -2)" 0x3)
  while [ ${#sample[@]} -lt 4 ]; do
    if [ ${#sample[@]} = 0 ]; then
      draw_between $(((1 << 63) + 1)) -2
    else
      draw_between 2 64; bits="$draw"
      low=$((bits == 2 ? 3 : 1 << (bits - 1)))
      high=$((bits == 64 ? -2 : (1 << bits) - 1))
      draw_between "$low" "$high"
    fi
    r="$(hex "$draw")"
    [[ " ${sample[*]} " == *" $r "* ]] || sample+=("$r")
  done
}

# Prints the number of stages tapdiv-hdl gives to direction $1 and ratios $2...
lfsr_stages() {
  "$tapdiv_hdl" --lang text "$@" | awk '/number of flip flops required will be/ { print $NF }'
}

# The recovering fast design refuses periods shorter than about half its
# settling clocks (8 at 64 bits with four ratios), which the pipeline would
# count and an upset could leave wrong: in the array words, a set's ratios
# under 16 become 16 for both recovering styles.
recovering_ratios() {
  local i
  for i in "${!words[@]}"; do
    [ "$i" = 0 ] || [ "$((words[i]))" -lt 0 ] || [ "$((words[i]))" -ge 16 ] || words[i]=0x10
  done
}

# Bits of sel for k ratios.
sel_bits_for() {
  local bits=0
  while [ $((1 << bits)) -lt "$1" ]; do bits=$((bits + 1)); done
  echo "$bits"
}

# ---- the rows: one per design, ratio set and ce mode ----------------------
# A row is: width, design, ratios, ce, LUT levels, logic cells, fmax MHz,
# the fmax of each seed, % of Johnson. "NA" stands where there is no figure.

# The rows in order, and for each id the row's width, design and ratios.
ids=()
declare -A row_width row_design row_ratios
add_row() {
  ids+=("$1"); row_width[$1]="$2"; row_design[$1]="$3"; row_ratios[$1]="$4"
}

# Sets up one design under $work/ID: the Yosys commands that read it (file
# "read") and the sel width (file "sel_bits", 0 for one ratio).
add_lfsr_design() {
  local id="$1" width="$2" style="$3" sel_bits="$4"; shift 4
  local dir="$work/$id" stages
  mkdir -p "$dir"
  stages="$(lfsr_stages "$@")"
  [ "$stages" = "$width" ] || {
    echo "fpga_table.sh: tapdiv-hdl $* has $stages stages, not $width" >&2; exit 1; }
  local style_args=()
  [ "$style" = compact ] || style_args=(--style "$style")
  "$tapdiv_hdl" "${style_args[@]}" "$@" > "$dir/dut.v"
  echo "read_verilog $dir/dut.v" > "$dir/read"
  echo lfsr_divider > "$dir/top"
  echo "$sel_bits" > "$dir/sel_bits"
}

add_reference_design() {
  local id="$1" file="$2" params="$3"
  local dir="$work/$id" top
  top="$(basename "$file" .v)"
  mkdir -p "$dir"
  echo "read_verilog $file; chparam $params $top" > "$dir/read"
  echo "$top" > "$dir/top"
  echo 0 > "$dir/sel_bits"
}

# The Johnson counter and the binary divider of width n, once per run.
add_references() {
  [ -d "$work/johnson$1" ] && return
  add_row "binary$1" "$1" binary "U $(one_ratio "$1")"
  add_reference_design "binary$1" "$here/binary_divider.v" "-set WIDTH $1 -set LAST $(binary_last "$1")"
  add_row "johnson$1" "$1" johnson "-"
  add_reference_design "johnson$1" "$here/johnson_counter.v" "-set WIDTH $1"
}

# The cases: --ratios as given (each at the width tapdiv-hdl gives it), or
# the sample of every width and the 64-bit sets of four.
case_width=() case_ratios=()
add_case() {
  case_width+=("$1"); case_ratios+=("$2")
}
list_cases() {
  local entry words n r set dir
  if [ -n "$user_ratios" ]; then
    IFS=, read -r -a entries <<< "$user_ratios"
    for entry in "${entries[@]}"; do
      read -r -a words <<< "$entry"
      [[ "${words[0]}" =~ ^[UD]$ ]] || words=(U "${words[@]}")
      n="$(lfsr_stages "${words[@]}")"
      [ -n "$n" ] || { echo "fpga_table.sh: tapdiv-hdl refuses the ratios '$entry'" >&2; exit 2; }
      add_case "$n" "${words[*]}"
    done
    return
  fi
  rng_state="$ratio_seed"
  for n in "${width_list[@]}"; do
    one_ratio_sample "$n"
    for r in "${sample[@]}"; do add_case "$n" "U $r"; done
  done
  [ "$multi" = 1 ] || return 0
  for dir in U D; do
    add_case 64 "$dir $fixed_four"
    for set in 1 0 0 0; do four_ratio_set "$set"; add_case 64 "$dir ${sample[*]}"; done
  done
}

# ---- the flow steps, run in parallel by xargs ----------------------------

# LUT4 levels of the divider on its own: the longest path, flattened so that
# a divider built of submodules is measured across them.
ltp_step() {
  local dir="$work/$1"
  yosys -q -l "$dir/ltp.log" -p "$(cat "$dir/read"); synth -flatten -top $(cat "$dir/top") -lut 4; ltp -noff" \
    > /dev/null
  sed -n 's/^Longest topological path in .* (length=\([0-9]*\)).*/\1/p' "$dir/ltp.log" |
    sort -n | tail -1 > "$dir/lut_levels"
  [ -s "$dir/lut_levels" ] || { echo "fpga_table.sh: no ltp result for $1" >&2; return 1; }
}

# synth_ice40 of the divider inside the harness, ce driven or high.
synth_step() {
  local dir="$work/$1" ce="$2" defines sel_bits
  sel_bits="$(cat "$dir/sel_bits")"
  defines="-DDUT=$(cat "$dir/top")"
  [ "$sel_bits" = 0 ] || defines+=" -DSEL_BITS=$sel_bits"
  [ ! -f "$dir/ratio_bits" ] || defines+=" -DRATIO_BITS=$(cat "$dir/ratio_bits")"
  [ "$ce" = driven ] || defines+=" -DCE_HIGH"
  yosys -q -l "$dir/synth_$ce.log" -p "$(cat "$dir/read"); read_verilog $defines $here/fpga_harness.v;
    synth_ice40 -top fpga_harness -json $dir/$ce.json" > /dev/null
}

# One place and route; keeps the logic cells and the final fmax.
pnr_step() {
  local dir="$work/$1" ce="$2" seed="$3"
  local log="$dir/pnr_${ce}_$seed.log"
  # With --timing-allow-fail a design that misses the target still routes and
  # reports its own fmax. The target lies above every design's fmax so that
  # none is ever placed against a target it already meets; with nextpnr 0.4
  # any target from 12 to 2000 MHz gave these designs the same figures.
  nextpnr-ice40 --hx8k --package ct256 --pcf-allow-unconstrained --json "$dir/$ce.json" \
    --seed "$seed" --freq 1000 --timing-allow-fail -q -l "$log" > /dev/null 2>&1 ||
    { echo "fpga_table.sh: nextpnr-ice40 failed for $1 ($ce, seed $seed); see its log:" >&2
      tail -5 "$log" >&2; return 1; }
  awk '/^Info:[ \t]+ICESTORM_LC:/ { split($3, a, "/"); print a[1]; exit }' "$log" > "$dir/cells_${ce}_$seed"
  sed -n 's/.*Max frequency for clock .*: \([0-9.]*\) MHz.*/\1/p' "$log" | tail -1 > "$dir/fmax_${ce}_$seed"
  sed -n '/Critical path report for clock/,/ns routing/p' "$log" |
    awk '$4 == "Net" { printf " %s:%s:%s->%s", $5, $2, $(NF - 2), $NF }' > "$dir/path_${ce}_$seed"
  [ -s "$dir/cells_${ce}_$seed" ] && [ -s "$dir/fmax_${ce}_$seed" ] && return
  echo "fpga_table.sh: no cell count or fmax in the log of $1 ($ce, seed $seed)" >&2
  return 1
}

# The run-time designs at 64 bits, one row each for the styles: --runtime
# 2^64 - 1 with 2^63 + 1 after reset, beside the fixed designs of that
# ratio (which the sample holds at 64 bits). A style tapdiv-hdl refuses
# with --runtime has its row without figures.
readonly runtime_max=0xffffffffffffffff
add_runtime_rows() {
  [ "$runtime" = 1 ] && [ -z "$user_ratios" ] && [[ ",$widths," == *,64,* ]] || return 0
  local style id args
  for style in compact fast; do
    id="runtime_$style"
    add_row "$id" 64 "$style --runtime" "U $(one_ratio 64)"
    args=(--runtime "$runtime_max" U "$(one_ratio 64)")
    "$tapdiv_hdl" --style "$style" "${args[@]}" > /dev/null 2>&1 || continue
    add_lfsr_design "$id" 64 "$style" 0 "${args[@]}"
    echo 64 > "$work/$id/ratio_bits"
  done
}

run_steps() {
  local step="$1"
  xargs -P "$jobs" -L 1 bash -c "set -euo pipefail; $step \"\$@\"" _
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

measure() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export work here
  export -f ltp_step synth_step pnr_step

  local fast=0
  "$tapdiv_hdl" --style fast U 3 > /dev/null 2>&1 && fast=1

  list_cases
  local c n words style id styles=(compact fast)
  [ "$recover" = 0 ] || styles+=("compact --recover" "fast --recover")
  for c in "${!case_width[@]}"; do
    n="${case_width[$c]}"
    add_references "$n"
    for style in "${styles[@]}"; do
      id="case${c}_${style// --/_}"
      read -r -a words <<< "${case_ratios[$c]}"
      [ "$style" = "${style% --recover}" ] || recovering_ratios
      add_row "$id" "$n" "$style" "${words[*]}"
      [ "${style%% *}" = compact ] || [ "$fast" = 1 ] || continue
      # shellcheck disable=SC2086  # the style is one or two words
      add_lfsr_design "$id" "$n" ${style%% *} "$(sel_bits_for $((${#words[@]} - 1)))" \
        ${style#"${style%% *}"} "${words[@]}"
    done
  done

  add_runtime_rows

  local built=() ce seed
  for id in "${ids[@]}"; do [ -d "$work/$id" ] && built+=("$id"); done
  for id in "${built[@]}"; do echo "$id"; done | run_steps ltp_step
  for id in "${built[@]}"; do for ce in driven high; do echo "$id $ce"; done; done | run_steps synth_step
  for id in "${built[@]}"; do for ce in driven high; do for seed in "${seeds[@]}"; do
    echo "$id $ce $seed"; done; done; done | run_steps pnr_step

  [ -z "$paths_out" ] || for id in "${built[@]}"; do for ce in driven high; do for seed in "${seeds[@]}"; do
    echo "$id $ce $seed $(cat "$work/$id/fmax_${ce}_$seed")$(cat "$work/$id/path_${ce}_$seed")"
  done; done; done > "$paths_out"

  for id in "${ids[@]}"; do
    for ce in driven high; do
      if [ ! -d "$work/$id" ]; then
        printf '%s\t%s\t%s\t%s\tNA\tNA\tNA\tNA\tNA\n' \
          "${row_width[$id]}" "${row_design[$id]}" "${row_ratios[$id]}" "$ce"
        continue
      fi
      local cells fmax per_seed johnson
      cells="$(cat "$work/$id/cells_${ce}_"* | median)"
      fmax="$(cat "$work/$id/fmax_${ce}_"* | median)"
      per_seed="$(for seed in "${seeds[@]}"; do cat "$work/$id/fmax_${ce}_$seed"; done | paste -sd,)"
      johnson="$(cat "$work/johnson${row_width[$id]}/fmax_${ce}_"* | median)"
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "${row_width[$id]}" "${row_design[$id]}" \
        "${row_ratios[$id]}" "$ce" "$(cat "$work/$id/lut_levels")" "$cells" "$fmax" "$per_seed" \
        "$(awk -v f="$fmax" -v j="$johnson" 'BEGIN { printf "%.1f", 100 * f / j }')"
    done
  done
}

# ---- output --------------------------------------------------------------

readonly tsv_header=$'width\tdesign\tratios\tce\tlut_levels\tlogic_cells\tfmax_mhz\tfmax_seeds_mhz\tpct_of_johnson'

# The rows grouped by width, design, kind of ratio set ("1": one ratio;
# "4 up", "4 down": four) and ce, in awk: what both the summary and --check
# read. For each group g: members[g], lowest[g] (fmax, the lowest over its
# ratios) with lowest_at[g] (those ratios), median[g], cells[g] (the median
# logic cells), levels[g] (the most LUT levels), missing[g] (rows without
# figures); johnson[width "/" ce]. Groups in order of first row: group[1..groups].
# The caller sets reference_only (0 or 1) and fixed_four.
readonly group_awk='
  function kind(design, ratios,   words, w) {
    if (design == "johnson") return "-"
    w = split(ratios, words, " ")
    return (w == 2) ? "1" : (w - 1) " " (words[1] == "D" ? "down" : "up")
  }
  function sort_numbers(list, count,   i, j, v) {
    for (i = 2; i <= count; i++) { v = list[i]; for (j = i - 1; j > 0 && list[j] > v; j--) list[j + 1] = list[j]; list[j + 1] = v }
  }
  function median_of(list, count) {
    sort_numbers(list, count)
    return (count % 2) ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
  }
  # 2^(n-1) + 1 in hex, as one_ratio writes it
  function one_ratio(n,   s, i) {
    s = sprintf("%x", 2 ^ ((n - 1) % 4))
    for (i = 1; i < int((n - 1) / 4); i++) s = s "0"
    return "0x" s (n > 4 ? "1" : "")
  }
  # the rows the table measured before it sampled: with reference_only set,
  # the only ones grouped
  function is_reference(width, design, ratios) {
    return design == "johnson" || ratios == "U " one_ratio(width) ||
      (width == 64 && (ratios == "U " fixed_four || ratios == "D " fixed_four))
  }
  NR == 1 { next }
  reference_only && !is_reference($1, $2, $3) { next }
  {
    g = $1 "/" $2 "/" kind($2, $3) "/" $4
    if (!(g in members)) { group[++groups] = g; members[g] = 0; missing[g] = 0; levels[g] = 0 }
    if ($7 == "NA") { missing[g]++; next }
    m = ++members[g]
    f[g, m] = $7 + 0; c[g, m] = $6 + 0
    if (m == 1 || $7 + 0 < lowest[g]) { lowest[g] = $7 + 0; lowest_at[g] = $3 }
    if ($5 + 0 > levels[g]) levels[g] = $5 + 0
    if ($2 == "johnson") johnson[$1 "/" $4] = $7 + 0
    if ($8 != "NA" && (runs = split($8, per_seed, ",")) != 5) bad_seeds[++bad] = g " (" $3 "): " runs
  }
  function summarize(   i, g, m, list) {
    for (i = 1; i <= groups; i++) {
      g = group[i]
      if (members[g] == 0) continue
      for (m = 1; m <= members[g]; m++) list[m] = f[g, m]
      median[g] = median_of(list, members[g])
      for (m = 1; m <= members[g]; m++) list[m] = c[g, m]
      cells[g] = median_of(list, members[g])
    }
  }
  function pct_of_johnson(g, value,   k) {
    split(g, k, "/")
    return 100 * value / johnson[k[1] "/" k[4]]
  }
'

print_markdown() {
  local rows
  rows="$(cat)"
  echo "| bits | design | ratios | ce | ratio sets | LUT levels | logic cells | lowest MHz | median MHz | lowest of Johnson | median of Johnson |"
  echo "|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' -v reference_only=0 -v fixed_four="$fixed_four" "$group_awk"'
    END {
      summarize()
      for (i = 1; i <= groups; i++) {
        g = group[i]; split(g, k, "/")
        if (members[g] == 0) { printf "| %s | %s | %s | %s | not available | | | | | | |\n", k[1], k[2], k[3], k[4]; continue }
        printf "| %s | %s | %s | %s | %d | %d | %g | %.1f | %.1f | %.0f %% | %.0f %% |\n", k[1], k[2], k[3], k[4],
          members[g], levels[g], cells[g], lowest[g], median[g], pct_of_johnson(g, lowest[g]), pct_of_johnson(g, median[g])
      }
    }' <<< "$rows"
  echo
  echo "| bits | design | ratios | ce | LUT levels | logic cells | fmax MHz | of Johnson |"
  echo "|---:|---|---|---|---:|---:|---:|---:|"
  awk -F'\t' 'NR > 1 {
    if ($5 == "NA") printf "| %s | %s | %s | %s | not available | | | |\n", $1, $2, $3, $4
    else printf "| %s | %s | %s | %s | %s | %s | %.1f | %.0f %% |\n", $1, $2, $3, $4, $5, $6, $7, $9
  }' <<< "$rows"
}

# check_rows MODE checks the fast style and the recovering fast design
# alike, prints a FAIL line for each figure under its threshold (with
# sampled, an ok line for each that meets it too) and exits 1 if there is
# any (or if the groups the thresholds need are missing).
# MODE reference (--check): only the rows of 2^(n-1) + 1 and of the fixed
# four ratios, each a group of its own: >= 90 % of Johnson with ce driven
# and >= 85 % with ce high; four ratios, ce high: >= 75 %.
# MODE sampled (--check-sampled): every row; one ratio: the lowest fmax
# over the ratios >= 80 % of Johnson's and the median >= 90 % with ce high,
# the lowest >= 90 % with ce driven; four ratios, ce high: the lowest >= 75 %.
# Both: at 64 bits, one ratio, ce high: the median >= 4x the binary
# divider's fmax and >= 3x the median of the compact counterpart (compact,
# or compact --recover), in at most 1.5x its median logic cells; at most 2
# LUT levels.
check_rows() {
  awk -F'\t' -v reference_only="$([ "$1" = reference ] && echo 1 || echo 0)" -v fixed_four="$fixed_four" \
    "$group_awk"'
    # prints the figure what of group g: ok, or under its threshold (failed)
    function report(g, ok, what, under, meets,   k) {
      split(g, k, "/")
      what = k[1] " bits, " k[2] ", " (k[3] == "1" ? "1 ratio" : k[3] " ratios") ", ce " k[4] ": " what
      figures++
      if (!ok) { print "FAIL " what ", " under; failed++ }
      else if (!reference_only) print "ok   " what ", " meets
    }
    function need(g) {
      if (members[g] > 0) return 1
      print "FAIL no row " g " (the thresholds need it)"; failed++; return 0
    }
    # the lowest or median (which) of group g at least limit % of the
    # Johnson counter fmax, jf
    function at_least(g, which, value, limit) {
      report(g, 100 * value >= limit * jf,
        which " " value " MHz" (which == "median" ? "" : " (" lowest_at[g] ")") ", " sprintf("%.1f", 100 * value / jf) " % of Johnson (" jf " MHz)",
        "under " limit " %", "at least " limit " %")
    }
    # group g at 64 bits against the binary divider (group b) and its compact counterpart (c)
    function against(g, c, name,   figure) {
      figure = (reference_only ? "" : "median ") median[g] " MHz"
      if (need(b)) report(g, median[g] >= 4 * median[b], figure, "under 4x binary (" median[b] " MHz)", "at least 4x binary (" median[b] " MHz)")
      if (need(c)) report(g, median[g] >= 3 * median[c], figure, "under 3x " name " (" median[c] " MHz)", "at least 3x " name " (" median[c] " MHz)")
      if (c in cells) report(g, cells[g] <= 1.5 * cells[c], (reference_only ? "" : "median ") cells[g] " logic cells",
        "over 1.5x " name " (" cells[c] ")", "within 1.5x " name " (" cells[c] ")")
    }
    END {
      summarize()
      for (i = 1; i <= bad; i++) { print "FAIL " bad_seeds[i] " seeds, not seeds 1 to 5"; failed++ }
      for (i = 1; i <= groups; i++) {
        g = group[i]; split(g, k, "/")
        if (k[2] != "fast" && k[2] != "fast --recover") continue
        fast_groups++
        if (missing[g] > 0 || members[g] == 0) { unavailable = 1; continue }
        report(g, levels[g] <= 2, levels[g] " LUT levels", "more than 2", "at most 2")
        jg = k[1] "/johnson/-/" k[4]
        if (!need(jg)) continue
        jf = median[jg]
        if (reference_only) {
          if (k[3] == "1") at_least(g, "fmax", lowest[g], k[4] == "driven" ? 90 : 85)
          else if (k[4] == "high") at_least(g, "fmax", lowest[g], 75)
        }
        else if (k[3] == "1" && k[4] == "high") { at_least(g, "lowest", lowest[g], 80); at_least(g, "median", median[g], 90) }
        else if (k[3] == "1") at_least(g, "lowest", lowest[g], 90)
        else if (k[4] == "high") at_least(g, "lowest", lowest[g], 75)
      }
      if (fast_groups == 0 || unavailable) { print "FAIL the fast style is not available in this tapdiv-hdl: nothing to check"; exit 1 }
      if (need("64/fast/4 up/high") + need("64/fast/4 down/high") + need("64/fast/1/high") < 3) exit 1
      b = "64/binary/1/high"
      against("64/fast/1/high", "64/compact/1/high", "compact")
      # the recovering fast design against the recovering compact one, where measured
      if ("64/fast --recover/1/high" in median)
        against("64/fast --recover/1/high", "64/compact --recover/1/high", "compact --recover")
      # each run-time design against the fixed design of its style, the same ratio after reset
      for (i = 1; reference_only && i <= groups; i++) {
        g = group[i]; split(g, k, "/")
        if (k[2] !~ / --runtime$/) continue
        fixed = k[1] "/" substr(k[2], 1, length(k[2]) - 10) "/" k[3] "/" k[4]
        if (members[g] == 0) {
          if (!(k[2] in noted)) print "NOTE " k[2] " is not available in this tapdiv-hdl: its figures are not checked"
          noted[k[2]] = 1; continue
        }
        if (!need(fixed)) continue
        report(g, 100 * median[g] >= 85 * median[fixed], "fmax " median[g] " MHz, " sprintf("%.1f", 100 * median[g] / median[fixed]) " % of the fixed design (" median[fixed] " MHz)",
          "under 85 %", "at least 85 %")
        report(g, cells[g] <= 4 * cells[fixed], cells[g] " logic cells, " sprintf("%.2f", cells[g] / cells[fixed]) "x the fixed design (" cells[fixed] ")",
          "over 4x", "within 4x")
      }
      if (reference_only && !failed) print "PASS every fast-style figure meets its threshold"
      else if (!reference_only) print (failed ? failed " of " figures " sampled figures miss" : "PASS all " figures " sampled figures meet") " the sampled thresholds"
      exit failed > 0
    }'
}

if [ "$list_only" = 1 ]; then
  list_cases
  for c in "${!case_width[@]}"; do printf '%s\t%s\n' "${case_width[$c]}" "${case_ratios[$c]}"; done
  exit 0
fi
if [ -n "$from_tsv" ]; then
  rows="$(cat "$from_tsv")"
  [ "$(head -1 <<< "$rows")" = "$tsv_header" ] ||
    { echo "fpga_table.sh: $from_tsv is not a table written by --tsv" >&2; exit 2; }
else
  for tool in yosys nextpnr-ice40; do
    command -v "$tool" > /dev/null || { echo "fpga_table.sh: needs $tool on PATH" >&2; exit 2; }
  done
  [ -x "$tapdiv_hdl" ] || { echo "fpga_table.sh: no tapdiv-hdl at $tapdiv_hdl (build it, or --tapdiv-hdl)" >&2; exit 2; }
  rows="$tsv_header"$'\n'"$(measure)"
fi

[ -z "$tsv_out" ] || printf '%s\n' "$rows" > "$tsv_out"
print_markdown <<< "$rows"
if [ -z "$from_tsv" ]; then
  echo
  echo "$(yosys -V | awk '{ print $1, $2 }'), $(nextpnr-ice40 --version 2>&1 | sed 's/.*(Version \(.*\))/nextpnr-ice40 \1/')," \
    "HX8K ct256, fmax the median of seeds ${seeds[0]} to ${seeds[-1]}," \
    "$([ -n "$user_ratios" ] && echo "the ratios given" || echo "ratios drawn with --ratio-seed $ratio_seed --drawn $drawn")"
fi
status=0
if [ "$check" = 1 ]; then
  echo
  check_rows reference <<< "$rows" || status=1
fi
if [ "$check_sampled" = 1 ]; then
  echo
  check_rows sampled <<< "$rows" || status=1
fi
exit "$status"
