#!/usr/bin/env bash
# Whole-process cost of one design, as a user pays it: peak resident memory
# (the largest of a few runs under /usr/bin/time -v) and the median and
# fastest wall time of many runs, for tapdiv beside tapdiv-hdl's text report
# of the same ratios, and for any further tapdiv given (an older build, say).
# Prints a Markdown table; a run's exit status is shown, not judged.
# usage: bench/process_bench.sh [BUILD_DIR] [OTHER_TAPDIV...]
#   RATIOS  direction and ratios (default "U 16777214")
#   RUNS    timed runs of each program (default 51)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
shift || true
read -r -a ratios <<< "${RATIOS:-U 16777214}"
runs="${RUNS:-51}"

# Prints the peak resident set in KiB: the largest over three runs.
peak_kib() {
  local peak=0 kib
  for _ in 1 2 3; do
    kib="$( (/usr/bin/time -v "$@" || true) 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')"
    [ "$kib" -gt "$peak" ] && peak="$kib"
  done
  echo "$peak"
}

# Prints "median fastest" wall time in milliseconds over $runs runs.
wall_ms() {
  local start end
  for ((k = 0; k < runs; ++k)); do
    start="$EPOCHREALTIME"
    "$@" > /dev/null || true
    end="$EPOCHREALTIME"
    echo "$start $end"
  done | awk '{ print ($2 - $1) * 1000 }' | sort -g |
    awk '{ t[NR] = $1 } END { printf "%.2f %.2f\n", t[int((NR + 1) / 2)], t[1] }'
}

row() {
  local label="$1"
  shift
  local status=0 kib times
  "$@" > /dev/null || status=$?
  kib="$(peak_kib "$@")"
  times="$(wall_ms "$@")"
  printf '| %s | `%s` | %s | %s | %s | %s |\n' "$label" "$(basename "$1") ${*:2}" "$status" "$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')" \
    ${times}
}

echo "| program | command | status | peak RSS (MiB) | median wall (ms) | fastest wall (ms) |"
echo "|---|---|---:|---:|---:|---:|"
row tapdiv "$build/tapdiv" "${ratios[@]}"
row tapdiv-hdl "$build/tapdiv-hdl" --lang text "${ratios[@]}"
for other in "$@"; do row "$other" "$other" "${ratios[@]}"; done
