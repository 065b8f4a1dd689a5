#!/usr/bin/env bash
# Tests of bench/fpga_table.sh that need no place and route:
# - its --check, on tables read back with --from-tsv: a table whose fast
#   figures meet every threshold passes, and each figure moved just past its
#   threshold fails, naming that row; a table without the fast style, or
#   without the rows a threshold needs, or measured over other seeds, fails
#   too;
# - the flow run with stand-ins for tapdiv-hdl: the compact module passed
#   off as the fast style fails --check, a widened register is refused;
#   --paths writes the critical path of every place and route;
# - the two reference designs, in Icarus Verilog: the Johnson counter ticks
#   once in 2 * WIDTH enabled clocks and the binary divider once in LAST + 1,
#   never while rst is high, so that the table's references are what it says.
# usage: bench/fpga_table_test.sh     (exit 0 when every case holds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Fixture figures, chosen to sit just inside the thresholds (the fast rows,
# the recovering ones at 64 bits too,
# against Johnson 300/400 at 16 bits and 240/380 at 64, binary 90 and
# compact 130 MHz in 90 cells at 64 bits, ce high).
passing_table() {
  printf '%s\t' width design ratios ce lut_levels logic_cells fmax_mhz fmax_seeds_mhz
  printf 'pct_of_johnson\n'
  local row
  while read -r row; do
    row="${row// /$'\t'}"
    printf '%s\n' "${row//_/ }"
  done <<'EOF'
16 compact 1_up driven 3 27 250 NA 83.3
16 compact 1_up high 3 26 155 NA 38.8
16 fast 1_up driven 2 30 270 NA 90.0
16 fast 1_up high 2 29 340 NA 85.0
16 binary 1_up driven 3 28 234 NA 78.0
16 binary 1_up high 3 27 161 NA 40.3
16 johnson 1 driven 1 22 300 NA 100.0
16 johnson 1 high 1 20 400 NA 100.0
64 compact 1_up driven 4 91 188 NA 78.3
64 compact 1_up high 4 90 130 NA 34.2
64 fast 1_up driven 2 120 216 NA 90.0
64 fast 1_up high 2 135 390 NA 102.6
64 binary 1_up driven 5 92 90 NA 37.5
64 binary 1_up high 5 91 90 NA 23.7
64 johnson 1 driven 1 70 240 NA 100.0
64 johnson 1 high 1 68 380 NA 100.0
64 compact 4_up driven 4 151 131 NA 54.6
64 compact 4_up high 4 155 107 NA 28.2
64 compact 4_down driven 4 99 153 NA 63.8
64 compact 4_down high 4 97 149 NA 39.2
64 fast 4_up driven 2 160 100 NA 41.7
64 fast 4_up high 2 165 285 NA 75.0
64 fast 4_down driven 2 110 100 NA 41.7
64 fast 4_down high 2 105 285 NA 75.0
64 fast_--recover 1_up driven 2 117 216 NA 90.0
64 fast_--recover 1_up high 2 115 375 NA 98.7
64 compact_--recover 1_up high 4 105 125 NA 32.9
EOF
}

# Prints the passing table with field FIELD of row "WIDTH DESIGN RATIOS CE"
# set to VALUE (the ratios written with _ for the blank).
table_with() {
  local key="$1" field="$2" value="$3"
  passing_table | awk -F'\t' -v OFS='\t' -v key="$key" -v f="$field" -v v="$value" '
    { if (NR > 1 && ($1 " " $2 " " $3 " " $4) == key) { $f = v; hit = 1 } print }
    END { if (!hit) { print "no row " key > "/dev/stderr"; exit 1 } }'
}

# expect NAME STATUS MESSAGE [ARGS...]: fpga_table.sh --check ARGS (by
# default, reading $work/table.tsv) exits STATUS and its output holds MESSAGE.
expect() {
  local name="$1" status="$2" message="$3" out got=0
  shift 3
  [ $# -gt 0 ] || set -- --from-tsv "$work/table.tsv"
  out="$("$here/fpga_table.sh" --check "$@" 2>&1)" || got=$?
  if [ "$got" != "$status" ] || [[ "$out" != *"$message"* ]]; then
    echo "FAIL $name: status $got (want $status), output lacks '$message':"
    printf '%s\n' "$out" | tail -5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

passing_table > "$work/table.tsv"
expect "every figure at its threshold passes" 0 "PASS every fast-style figure"

# name | row | field | value | the failure line --check must print
while IFS='|' read -r name key field value message; do
  [ -n "$name" ] || continue
  table_with "$key" "$field" "$value" > "$work/table.tsv"
  expect "$name" 1 "$message"
done <<'EOF'
under 90 % with ce driven|16 fast 1 up driven|7|269.9|FAIL 16 bits, fast, 1 up ratio, ce driven: 269.9 MHz
under 85 % with ce high|16 fast 1 up high|7|339.9|FAIL 16 bits, fast, 1 up ratio, ce high: 339.9 MHz
under 85 % at 64 bits|64 fast 1 up high|7|322|FAIL 64 bits, fast, 1 up ratio, ce high: 322 MHz
under 75 % with four ratios up|64 fast 4 up high|7|284.9|FAIL 64 bits, fast, 4 up ratios, ce high: 284.9 MHz
under 75 % with four ratios down|64 fast 4 down high|7|284.9|FAIL 64 bits, fast, 4 down ratios, ce high: 284.9 MHz
under 4x binary|64 binary 1 up high|7|97.6|under 4x binary (97.6 MHz)
under 3x compact|64 compact 1 up high|7|130.1|under 3x compact (130.1 MHz)
over 1.5x compact's cells|64 fast 1 up high|6|136|136 logic cells, over 1.5x compact (90)
three LUT levels|64 fast 4 down driven|5|3|FAIL 64 bits, fast, 4 down ratios, ce driven: 3 LUT levels
recovering, under 90 % with ce driven|64 fast --recover 1 up driven|7|215.9|FAIL 64 bits, fast --recover, 1 up ratio, ce driven: 215.9 MHz
recovering, under 85 % with ce high|64 fast --recover 1 up high|7|322.9|FAIL 64 bits, fast --recover, 1 up ratio, ce high: 322.9 MHz
recovering, under 3x compact --recover|64 compact --recover 1 up high|7|125.1|under 3x compact --recover (125.1 MHz)
recovering, over 1.5x compact --recover's cells|64 fast --recover 1 up high|6|158|158 logic cells, over 1.5x compact --recover (105)
recovering, three LUT levels|64 fast --recover 1 up high|5|3|FAIL 64 bits, fast --recover, 1 up ratio, ce high: 3 LUT levels
a row of three seeds|16 johnson 1 high|8|400,380,420|FAIL 16 bits, johnson, 1 ratio, ce high: measured with 3 seeds
EOF

passing_table | awk -F'\t' -v OFS='\t' '$2 == "fast" { for (i = 5; i <= 9; i++) $i = "NA" } { print }' \
  > "$work/table.tsv"
expect "the fast style missing fails" 1 "the fast style is not available"
passing_table | awk -F'\t' '$1 != 64 || $3 == "1 up" || $3 == "1"' > "$work/table.tsv"
expect "the four-ratio rows missing fails" 1 "FAIL no row 64/fast/4 up/high"
passing_table | awk -F'\t' '$2 != "binary"' > "$work/table.tsv"
expect "the binary reference missing fails" 1 "FAIL no row 64/binary/1 up/high"
echo "width ratios" > "$work/table.tsv"
expect "a file that is no table is refused" 2 "is not a table written by --tsv"
expect "--check over other seeds is refused" 2 "is for the median of seeds 1 to 5" --seeds 20

# The flow itself, with stand-ins for tapdiv-hdl: one that takes --style fast
# and writes the compact module, whose figures --check must refuse, and one
# that widens the register, which the table must refuse to measure.
tapdiv_hdl="${TAPDIV_HDL:-$here/../build/tapdiv-hdl}"
if [ -x "$tapdiv_hdl" ] && command -v yosys > /dev/null && command -v nextpnr-ice40 > /dev/null; then
  cat > "$work/compact_as_fast" <<EOF
#!/usr/bin/env bash
args=()
while [ \$# -gt 0 ]; do
  if [ "\$1" = --style ]; then shift 2; else args+=("\$1"); shift; fi
done
exec "$tapdiv_hdl" "\${args[@]}"
EOF
  cat > "$work/widening" <<EOF
#!/usr/bin/env bash
if [ "\$1" = --lang ]; then echo "number of flip flops required will be 17"; exit 0; fi
exec "$tapdiv_hdl" "\$@"
EOF
  chmod +x "$work/compact_as_fast" "$work/widening"
  expect "the compact module as the fast style fails --check" 1 \
    "FAIL 16 bits, fast, 1 up ratio, ce high: 3 LUT levels, more than 2" \
    -j4 --widths 16 --no-multi --tapdiv-hdl "$work/compact_as_fast" --paths "$work/paths"
  # four designs, ce driven and high, five seeds: each a line with its fmax
  # and at least one net of its critical path
  if [ "$(awk '$4 ~ /^[0-9.]+$/ && NF > 4 && $NF ~ /^[^ :]+:[0-9.]+:\([0-9]+,[0-9]+\)->\([0-9]+,[0-9]+\)$/' \
          "$work/paths" | cut -d' ' -f1-3 | sort -u | wc -l)" = 40 ]; then
    echo "ok   --paths gives every run's critical path"
  else
    echo "FAIL --paths: not 40 runs with an fmax and a path:"; head -3 "$work/paths"
    failures=$((failures + 1))
  fi
  expect "a widened register is not measured" 1 "has 17 stages, not 16" \
    -j4 --widths 16 --no-multi --tapdiv-hdl "$work/widening"
elif [ "${CI:-}" = true ]; then
  echo "FAIL tapdiv-hdl, yosys or nextpnr-ice40 is missing"; failures=$((failures + 1))
else
  echo "skip the flow: no tapdiv-hdl at $tapdiv_hdl, or no yosys or nextpnr-ice40"
fi

# The references in simulation: WIDTH 5 and LAST 6 keep the runs short.
if command -v iverilog > /dev/null; then
  cat > "$work/references_tb.v" <<'EOF'
`timescale 1ns / 1ps
`default_nettype none
module references_tb;
  reg clk = 1'b0, rst = 1'b1, ce = 1'b0;
  wire johnson_tick, binary_tick;
  johnson_counter #(.WIDTH(5)) johnson (.clk(clk), .rst(rst), .ce(ce), .tick(johnson_tick));
  binary_divider #(.WIDTH(3), .LAST(3'd6)) binary (.clk(clk), .rst(rst), .ce(ce), .tick(binary_tick));
  integer enabled = 0, johnson_last = 0, binary_last = 0, johnson_ticks = 0, binary_ticks = 0;
  integer errors = 0, cycle;
  always #5 clk = ~clk;
  initial begin
    for (cycle = 0; cycle < 4000; cycle = cycle + 1) begin
      @(negedge clk);
      // resets at random moments, so that some start with tick due
      rst = (cycle < 3) || (($random & 31) == 0);
      ce = rst ? ($random & 1) : (($random & 3) != 0);
      #1;
      if (rst && (johnson_tick || binary_tick)) begin
        $display("FAIL: tick during reset at cycle %0d", cycle); errors = errors + 1;
      end
      if (rst) begin
        enabled = 0; johnson_last = 0; binary_last = 0;
      end else if (ce) begin
        enabled = enabled + 1;
        if (johnson_tick) begin
          if (enabled - johnson_last != 10) begin
            $display("FAIL: Johnson period %0d, not 10", enabled - johnson_last); errors = errors + 1;
          end
          johnson_last = enabled; johnson_ticks = johnson_ticks + 1;
        end
        if (binary_tick) begin
          if (enabled - binary_last != 7) begin
            $display("FAIL: binary period %0d, not 7", enabled - binary_last); errors = errors + 1;
          end
          binary_last = enabled; binary_ticks = binary_ticks + 1;
        end
      end else if (johnson_tick || binary_tick) begin
        $display("FAIL: tick without ce at cycle %0d", cycle); errors = errors + 1;
      end
    end
    if (johnson_ticks < 100 || binary_ticks < 100) begin
      $display("FAIL: only %0d Johnson and %0d binary ticks", johnson_ticks, binary_ticks);
      errors = errors + 1;
    end
    if (errors == 0) $display("PASS references_tb");
    $finish;
  end
endmodule
`default_nettype wire
EOF
  iverilog -g2005 -o "$work/references" "$work/references_tb.v" "$here/johnson_counter.v" "$here/binary_divider.v"
  out="$(vvp -n "$work/references")"
  if [[ "$out" == *"PASS references_tb"* ]]; then
    echo "ok   the reference designs tick as documented"
  else
    printf '%s\n' "$out" | head -5
    failures=$((failures + 1))
  fi
elif [ "${CI:-}" = true ]; then
  echo "FAIL iverilog is missing"; failures=$((failures + 1))
else
  echo "skip the reference designs: no iverilog"
fi

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "PASS fpga_table_test"
