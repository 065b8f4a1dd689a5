#!/usr/bin/env bash
# The speed of the run-time dividers on an iCE40 HX8K against the fixed
# ones: at one width n, the fast and compact designs of `tapdiv-hdl
# --runtime 2^n-1 U|D 2^(n-1)+1` and the fixed designs of `tapdiv-hdl
# U|D 2^(n-1)+1`, each inside bench/fpga_harness.v (every port registered;
# -DRATIO_BITS=n for the run-time ones), with ce driven from a flip flop and
# with ce tied high, through the flow of bench/fpga_table.sh: Yosys
# synth_ice40, nextpnr-ice40 --hx8k --package ct256 --freq 1000
# --timing-allow-fail, the median fmax and logic cells of seeds 1 to 5.
# Prints a Markdown table: each run-time design's figures beside the fixed
# design's of the same style and direction, fmax and cells as ratios.
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: bench/runtime_speed.sh [-j N] [--width N] [--seeds N] [--tapdiv-hdl P]
  -j N            place and route runs in parallel (default 4)
  --width N       register width, 4 to 64 (default 64)
  --seeds N       seeds 1 to N, median (default 5)
  --tapdiv-hdl P  the tapdiv-hdl binary (default build/tapdiv-hdl)
USAGE
}

here="$(cd "$(dirname "$0")" && pwd)"
jobs=4 width=64 seeds=5 tool=build/tapdiv-hdl
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    --width) width="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --tapdiv-hdl) tool="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
tool="$(realpath "$tool")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

largest="$(python3 -c "print((1 << $width) - 1)")"
ratio="$(python3 -c "print((1 << ($width - 1)) + 1)")"

# One design: name, kind (fixed or runtime), tapdiv-hdl arguments.
designs=()
for dir in U D; do
  for style in fast compact; do
    designs+=("fixed_${style}_$dir fixed --style $style $dir $ratio")
    designs+=("runtime_${style}_$dir runtime --style $style --runtime $largest $dir $ratio")
  done
done

synth() {  # name kind args... ce
  local name="$1" kind="$2"; shift 2
  local ce="${*: -1}" args=("${@:1:$#-1}")
  local dir="$work/$name"
  mkdir -p "$dir"
  "$tool" --name "dut_$name" "${args[@]}" > "$dir/dut_$ce.v"
  local defines="-DDUT=dut_$name"
  [ "$kind" = runtime ] && defines+=" -DRATIO_BITS=$width"
  [ "$ce" = driven ] || defines+=" -DCE_HIGH"
  yosys -q -p "read_verilog $dir/dut_$ce.v; read_verilog $defines $here/fpga_harness.v;
    synth_ice40 -top fpga_harness -json $dir/$ce.json" > /dev/null
}

pnr() {  # name ce seed
  local dir="$work/$1" log="$work/$1/pnr_$2_$3.log"
  nextpnr-ice40 --hx8k --package ct256 --pcf-allow-unconstrained --json "$dir/$2.json" \
    --seed "$3" --freq 1000 --timing-allow-fail -q -l "$log" > /dev/null 2>&1
  awk '/^Info:[ \t]+ICESTORM_LC:/ { split($3, a, "/"); print a[1]; exit }' "$log" > "$dir/cells_$2_$3"
  sed -n 's/.*Max frequency for clock .*: \([0-9.]*\) MHz.*/\1/p' "$log" | tail -1 > "$dir/fmax_$2_$3"
}
export -f synth pnr
export tool work width here

for d in "${designs[@]}"; do for ce in driven high; do echo "$d $ce"; done; done |
  xargs -P "$jobs" -L 1 bash -c 'synth "$@"' _
for d in "${designs[@]}"; do for ce in driven high; do for s in $(seq 1 "$seeds"); do
  echo "${d%% *} $ce $s"; done; done; done | xargs -P "$jobs" -L 1 bash -c 'pnr "$@"' _

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
figure() { cat "$work/$1/$2_$3_"* | median; }

echo "| design | ce | fixed cells | fixed MHz | run-time cells | run-time MHz | fmax | cells |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
for dir in U D; do
  for style in fast compact; do
    for ce in driven high; do
      fc="$(figure "fixed_${style}_$dir" cells "$ce")" ff="$(figure "fixed_${style}_$dir" fmax "$ce")"
      rc="$(figure "runtime_${style}_$dir" cells "$ce")" rf="$(figure "runtime_${style}_$dir" fmax "$ce")"
      awk -v n="$width $dir $style" -v ce="$ce" -v fc="$fc" -v ff="$ff" -v rc="$rc" -v rf="$rf" \
        'BEGIN { printf "| %s | %s | %d | %.1f | %d | %.1f | %.0f %% | %.1fx |\n", n, ce, fc, ff, rc, rf, 100 * rf / ff, rc / fc }'
    done
  done
done
