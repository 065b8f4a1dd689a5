#!/usr/bin/env bash
# Whole-process cost of one design, as a user pays it: peak resident memory
# (the largest of three runs under /usr/bin/time -v) and the median and
# fastest wall time of many runs, for tapdiv beside tapdiv-hdl's text report
# of the same ratios, and for any further tapdiv given (an older build, say).
# A row for /bin/true with the same arguments shows what starting a process
# and handing it the arguments cost. The timed runs take tapdiv, tapdiv-hdl
# and /bin/true in turn, so that a change in the machine's load falls on all
# alike; each further tapdiv is timed on its own afterwards, since a start
# right after a process that used much memory is slower. Prints a Markdown table; a run's exit
# status is shown, not judged.
# usage: bench/process_bench.sh [BUILD_DIR] [OTHER_TAPDIV...]
#   RATIOS       direction and ratios (default "U 16777214")
#   RATIOS_FILE  or a file that holds them, for lists too long for the environment
#   RUNS         timed runs of each program (default 51)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
shift || true
if [ -n "${RATIOS_FILE:-}" ]; then
  read -r -a ratios < "$RATIOS_FILE"
else
  read -r -a ratios <<< "${RATIOS:-U 16777214}"
fi
runs="${RUNS:-51}"

# Command i is the array command_i, run through a name reference, so that a
# long list of ratios costs the shell nothing to parse in the timed runs.
labels=()
shown=()  # each command as the table shows it
add() {
  local label="$1"
  shift
  declare -g -a "command_${#labels[@]}"
  local -n new_command="command_${#labels[@]}"
  # shellcheck disable=SC2034  # read through the name reference
  new_command=("$@")
  labels+=("$label")
  local text
  text="$(basename "$1") ${*:2}"
  [ "${#text}" -le 60 ] || text="$(basename "$1") ${*:2:3} ... ($(($# - 1)) words)"
  shown+=("$text")
}

add tapdiv "$build/tapdiv" "${ratios[@]}"
add tapdiv-hdl "$build/tapdiv-hdl" --lang text "${ratios[@]}"
add "floor (/bin/true)" /bin/true "${ratios[@]}"
for other in "$@"; do add "$other" "$other" "${ratios[@]}"; done

# Prints the peak resident set in KiB of command i: the largest of three runs.
peak_kib() {
  local -n measured="command_$1"
  local peak=0 kib
  for _ in 1 2 3; do
    kib="$( (/usr/bin/time -v "${measured[@]}" || true) 2>&1 >/dev/null |
      awk -F': ' '/Maximum resident set size/ { print $2 }')"
    [ "$kib" -gt "$peak" ] && peak="$kib"
  done
  echo "$peak"
}

# Prints "i milliseconds" for every timed run of the commands given by
# index, taken in turn.
timed_runs() {
  local start end
  for ((k = 0; k < runs; ++k)); do
    for i in "$@"; do
      local -n timed="command_$i"
      start="$EPOCHREALTIME"
      "${timed[@]}" > /dev/null || true
      end="$EPOCHREALTIME"
      echo "$i $start $end"
    done
  done | awk '{ print $1, ($3 - $2) * 1000 }'
}

times="$(timed_runs 0 1 2)"
for ((i = 3; i < ${#labels[@]}; ++i)); do times+=$'\n'"$(timed_runs "$i")"; done
echo "| program | command | status | peak RSS (MiB) | median wall (ms) | fastest wall (ms) |"
echo "|---|---|---:|---:|---:|---:|"
for i in "${!labels[@]}"; do
  declare -n listed="command_$i"
  status=0
  "${listed[@]}" > /dev/null || status=$?
  mib="$(awk -v k="$(peak_kib "$i")" 'BEGIN { printf "%.1f", k / 1024 }')"
  read -r median fastest < <(awk -v i="$i" '$1 == i { print $2 }' <<< "$times" | sort -g |
    awk '{ t[NR] = $1 } END { printf "%.2f %.2f\n", t[int((NR + 1) / 2)], t[1] }')
  echo "| ${labels[$i]} | \`${shown[$i]}\` | $status | $mib | $median | $fastest |"
done
