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
# Prints a Markdown table; --tsv writes the same rows for scripts; --check
# fails, naming the row, when a fast-style figure misses its threshold;
# --paths writes each run's critical path, to see what holds a figure.
set -euo pipefail
shopt -s inherit_errexit

usage() {
  cat <<'EOF'
usage: bench/fpga_table.sh [options]
  -j N              flow runs in parallel (default: nproc)
  --widths LIST     register widths, comma separated (default: 16,32,48,64)
  --no-multi        leave out the 64-bit designs with four ratios
  --seeds N         place and route with seeds 1 to N (default 5), to see
                    how a figure spreads; --check takes only 5, the seeds
                    its thresholds are for
  --recover         add rows for tapdiv-hdl --recover (both styles, one
                    ratio; the fast style with four ratios too), beside the
                    default designs
  --tapdiv-hdl P    the tapdiv-hdl binary (default: build/tapdiv-hdl)
  --tsv FILE        also write the rows as tab-separated values
  --from-tsv FILE   print (and --check) rows written by --tsv, run no flow
  --paths FILE      write each place and route's critical path: a line of
                    design, ce, seed, fmax and the path's nets, each as
                    name:delay ns:(from)->(to) (names ending in _$glb_*
                    are the global buffers' outputs)
  --check           exit 1, naming each row, when a fast figure misses:
                    >= 90 % of Johnson with ce driven and >= 85 % with ce
                    high (one ratio, every width, the recovering fast
                    design too); >= 75 % with ce high at
                    64 bits with four ratios, up and down; at 64 bits, one
                    ratio, ce high: >= 4x binary's fmax, >= 3x compact's,
                    <= 1.5x compact's logic cells (the recovering fast
                    design against compact --recover); <= 2 LUT levels
                    anywhere
  -h, --help        this text
EOF
}

here="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"
widths="16,32,48,64"
multi=1
recover=0
tapdiv_hdl="$here/../build/tapdiv-hdl"
seed_count=5
tsv_out=""
paths_out=""
from_tsv=""
check=0

while [ $# -gt 0 ]; do
  case "$1" in
    -j?*) jobs="${1#-j}"; shift ;;
    -j|--widths|--seeds|--tapdiv-hdl|--tsv|--from-tsv|--paths)
      [ $# -gt 1 ] || { echo "fpga_table.sh: $1 needs a value" >&2; exit 2; }
      case "$1" in
        -j) jobs="$2" ;;
        --widths) widths="$2" ;;
        --seeds) seed_count="$2" ;;
        --tapdiv-hdl) tapdiv_hdl="$2" ;;
        --tsv) tsv_out="$2" ;;
        --paths) paths_out="$2" ;;
        --from-tsv) from_tsv="$2" ;;
      esac
      shift 2 ;;
    --no-multi) multi=0; shift ;;
    --recover) recover=1; shift ;;
    --check) check=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "fpga_table.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fpga_table.sh: -j takes a positive number" >&2; exit 2; }
[[ "$seed_count" =~ ^[1-9][0-9]*$ ]] || { echo "fpga_table.sh: --seeds takes a positive number" >&2; exit 2; }
[ "$check" = 0 ] || [ "$seed_count" = 5 ] ||
  { echo "fpga_table.sh: --check is for the median of seeds 1 to 5, not 1 to $seed_count" >&2; exit 2; }
IFS=, read -r -a width_list <<< "$widths"
for n in "${width_list[@]}"; do
  if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -lt 3 ] || [ "$n" -gt 64 ]; then
    echo "fpga_table.sh: widths run from 3 to 64, not '$n'" >&2; exit 2
  fi
done

mapfile -t seeds < <(seq 1 "$seed_count")
readonly seeds
readonly multi_ratios="0x8000000000000001 0x123456789abcdef 100000000 1000"

# ---- the rows: one per design and ce mode --------------------------------
# A row is: width, design, ratios, ce, LUT levels, logic cells, fmax MHz,
# the fmax of each seed, % of Johnson. "NA" stands where there is no figure.

# The one ratio at width n, 2^(n-1) + 1: n - 1 stages count at most
# 2^(n-1) - 1 clocks, so it needs n; and its last count (ratio - 1) for the
# binary divider, as an n-bit Verilog constant.
one_ratio() {
  printf '0x%x' $(((1 << ($1 - 1)) + 1))
}
binary_last() {
  printf "%d'h%x" "$1" $((1 << ($1 - 1)))
}

# Prints the number of stages tapdiv-hdl gives to direction $1 and ratios $2...
lfsr_stages() {
  "$tapdiv_hdl" --lang text "$@" | awk '/number of flip flops required will be/ { print $NF }'
}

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

add_johnson() {
  add_row "johnson$1" "$1" johnson "1"
  add_reference_design "johnson$1" "$here/johnson_counter.v" "-set WIDTH $1"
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

  local id n
  for n in "${width_list[@]}"; do
    add_row "compact$n" "$n" compact "1 up"
    add_lfsr_design "compact$n" "$n" compact 0 U "$(one_ratio "$n")"
    add_row "fast$n" "$n" fast "1 up"
    [ "$fast" = 0 ] || add_lfsr_design "fast$n" "$n" fast 0 U "$(one_ratio "$n")"
    add_row "binary$n" "$n" binary "1 up"
    add_reference_design "binary$n" "$here/binary_divider.v" "-set WIDTH $n -set LAST $(binary_last "$n")"
    add_johnson "$n"
    [ "$recover" = 1 ] || continue
    add_row "compact_recover$n" "$n" "compact --recover" "1 up"
    add_lfsr_design "compact_recover$n" "$n" compact 0 --recover U "$(one_ratio "$n")"
    add_row "fast_recover$n" "$n" "fast --recover" "1 up"
    [ "$fast" = 0 ] || add_lfsr_design "fast_recover$n" "$n" fast 0 --recover U "$(one_ratio "$n")"
  done
  if [ "$multi" = 1 ]; then
    # the four-ratio rows are measured against the 64-bit Johnson counter
    [ -d "$work/johnson64" ] || add_johnson 64
    local style dir styles=(compact fast)
    [ "$recover" = 0 ] || styles+=("fast --recover")
    for style in "${styles[@]}"; do
      for dir in U D; do
        id="${style// --/_}64x4$dir"
        add_row "$id" 64 "$style" "4 $( [ "$dir" = U ] && echo up || echo down)"
        [ "$style" = compact ] || [ "$fast" = 1 ] || continue
        # shellcheck disable=SC2086  # the ratios are four words, the style one or two
        add_lfsr_design "$id" 64 ${style%% *} 2 ${style#"${style%% *}"} "$dir" $multi_ratios
      done
    done
  fi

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

print_markdown() {
  echo "| bits | design | ratios | ce | LUT levels | logic cells | fmax MHz | of Johnson |"
  echo "|---:|---|---|---|---:|---:|---:|---:|"
  awk -F'\t' 'NR > 1 {
    if ($5 == "NA") printf "| %s | %s | %s | %s | not available | | | |\n", $1, $2, $3, $4
    else printf "| %s | %s | %s | %s | %s | %s | %.1f | %.0f %% |\n", $1, $2, $3, $4, $5, $6, $7, $9
  }'
}

# Prints one line per fast-style figure under its threshold, and exits 1 if
# there is any (or if the rows the thresholds need are missing).
check_rows() {
  awk -F'\t' '
    NR == 1 { next }
    { key = $1 "/" $2 "/" $3 "/" $4; order[++rows] = key; lut[key] = $5; cells[key] = $6; fmax[key] = $7; pct[key] = $9
      row[key] = $1 " bits, " $2 ", " $3 " ratio" ($3 ~ /^1/ ? "" : "s") ", ce " $4 }
    $2 == "fast" { fast_rows++; if ($5 == "NA") missing++ }
    $8 != "NA" && (seed_runs = split($8, per_seed, ",")) != 5 {
      print "FAIL " row[key] ": measured with " seed_runs " seeds, not seeds 1 to 5"; failed = 1
    }
    function fail(key, what) { print "FAIL " row[key] ": " what; failed = 1 }
    # fast row f at 64 bits: 4x the binary divider (row b), 3x and at most
    # 1.5x the cells of its compact counterpart c
    function against(f, c, name) {
      if (need(b) && fmax[f] < 4 * fmax[b])
        fail(f, fmax[f] " MHz, under 4x binary (" fmax[b] " MHz)")
      if (need(c) && fmax[f] < 3 * fmax[c])
        fail(f, fmax[f] " MHz, under 3x " name " (" fmax[c] " MHz)")
      if ((c in cells) && cells[f] > 1.5 * cells[c])
        fail(f, cells[f] " logic cells, over 1.5x " name " (" cells[c] ")")
    }
    function need(key) {
      if (key in fmax) return 1
      print "FAIL no row " key " (the thresholds need it)"; failed = 1; return 0
    }
    END {
      if (fast_rows == 0 || missing > 0) {
        print "FAIL the fast style is not available in this tapdiv-hdl: nothing to check"; exit 1
      }
      for (r = 1; r <= rows; r++) {
        key = order[r]
        split(key, k, "/")
        if (k[2] != "fast" && k[2] != "fast --recover") continue
        if (lut[key] > 2) fail(key, lut[key] " LUT levels, more than 2")
        if (k[3] == "1 up") limit = (k[4] == "driven") ? 90 : 85
        else if (k[4] == "high") limit = 75
        else continue
        j = k[1] "/johnson/1/" k[4]
        if (need(j) && 100 * fmax[key] < limit * fmax[j])
          fail(key, fmax[key] " MHz, " pct[key] " % of Johnson (" fmax[j] " MHz), under " limit " %")
      }
      if (need("64/fast/4 up/high") + need("64/fast/4 down/high") + need("64/fast/1 up/high") < 3) exit 1
      b = "64/binary/1 up/high"
      against("64/fast/1 up/high", "64/compact/1 up/high", "compact")
      # the recovering fast design against the recovering compact one, where measured
      if ("64/fast --recover/1 up/high" in fmax)
        against("64/fast --recover/1 up/high", "64/compact --recover/1 up/high", "compact --recover")
      exit failed
    }'
}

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
    "HX8K ct256, fmax the median of seeds ${seeds[0]} to ${seeds[-1]}"
fi
if [ "$check" = 1 ]; then
  echo
  check_rows <<< "$rows" && echo "PASS every fast-style figure meets its threshold"
fi
