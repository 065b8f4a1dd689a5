#!/usr/bin/env bash
# --decode in a real GTKWave under Xvfb: the testbench's waveform (Icarus,
# +vcd) opened with the save file lines --decode-setup prints, through the
# script it writes, between a logging shim and GTKWave. Every line GTKWave
# sent must have had its answer: the count for a state of U 10 5 (whose
# walk from zero is 0 1 2 5 A 4 9 3 6 D), the value back for one with an x
# or z digit, a blank for a blank. And GTKWave must get through three
# windows of the waveform and quit, which it cannot if the filter hangs or
# exits. With "fraction", the same for the fractional U 7/3, given as
# --clock 7Hz --fractional U 3Hz, so that the script must pass --fractional
# on (the nearest whole ratio, 2, makes another design): its walk from zero
# is 0 1, the end of every period, and a long period starts a step before
# zero, at 2, which answers -1.
#   gtkwave_check.sh TAPDIV_HDL [fraction]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tool_check_lib.sh
. "$here/tool_check_lib.sh"
need gtkwave xvfb-run iverilog vvp
tool="$1" shape="${2:-whole}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

if [ "$shape" = fraction ]; then
  design=(--clock 7Hz --fractional U 3Hz)
  declare -A count=([0]=0 [1]=1 [2]=-1)
else
  design=(U 10 5)
  declare -A count=([0]=0 [1]=1 [2]=2 [5]=3 [A]=4 [4]=5 [9]=6 [3]=7 [6]=8 [D]=9)
fi
"$tool" "${design[@]}" > lfsr_divider.v && "$tool" --testbench "${design[@]}" > lfsr_divider_tb.v ||
  fail "tapdiv-hdl failed"
iverilog -g2005 -o sim lfsr_divider.v lfsr_divider_tb.v || fail "iverilog failed"
vvp -n sim +vcd > sim.log || fail "the testbench failed: $(tail -1 sim.log)"
"$tool" --decode-setup "$work/decode" "${design[@]}" > view.gtkw || fail "--decode-setup failed"
[ "$(sed -n 2p view.gtkw)" = "^>1 $work/decode" ] || fail "the save file names no filter: $(cat view.gtkw)"

# The shim takes the script's path in the save file and logs both ways.
mv decode decode.real
printf '#!/bin/sh\ntee -a %s/in.log | %s/decode.real | tee -a %s/out.log\n' "$work" "$work" "$work" > decode
chmod +x decode
# Three windows of about 30 clocks each (times in ps), each drawn, then quit.
cat > quit.tcl <<'TCL'
foreach start {0 20000000 40000000} {
  gtkwave::setZoomRangeTimes $start [expr {$start + 300000}]
  update
}
gtkwave::/File/Quit
TCL
HOME="$work" timeout 120 xvfb-run -a -s "-screen 0 1280x720x24" \
  gtkwave -S quit.tcl lfsr_divider_tb.vcd view.gtkw > gtkwave.log 2>&1 ||
  fail "GTKWave did not get through the waveform and quit: $(tail -3 gtkwave.log)"

[ -s in.log ] || fail "GTKWave sent the filter nothing"
[ "$(wc -l < in.log)" = "$(wc -l < out.log)" ] || fail "$(wc -l < in.log) lines sent, $(wc -l < out.log) answered"
known=0
while IFS=$'\t' read -r sent answer; do
  if [ -z "$sent" ]; then
    expected=""
  elif [[ "$sent" == *[xXzZ]* ]]; then
    expected="$sent"
  elif [ -n "${count[$sent]+set}" ]; then
    expected="${count[$sent]}"
    known=$((known + 1))
  else
    expected=off
  fi
  [ "$answer" = "$expected" ] || fail "GTKWave sent '$sent', the filter answered '$answer', expected '$expected'"
done < <(paste in.log out.log)
[ "$known" -gt 0 ] || fail "no register value among the lines GTKWave sent"
echo "PASS: $(wc -l < in.log) lines from GTKWave, $known of them counts, each answered"
