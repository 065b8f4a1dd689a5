#!/usr/bin/env bash
# Tests of bench/fpga_table.sh that need no place and route:
# - its --check and --check-sampled, on tables read back with --from-tsv:
#   a table whose fast figures meet every threshold passes, and each figure
#   moved just past its threshold fails, naming that row; --check looks at
#   the rows of 2^(n-1) + 1 and the four fixed ratios only, so drawn rows
#   far under every threshold leave it passing while --check-sampled fails;
#   --check-sampled prints every figure it checks; a table without the fast
#   style, or without the rows a threshold needs, or measured over other
#   seeds, fails too;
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

# The references both fixtures share: Johnson 300/400 MHz at 16 bits and
# 240/380 at 64 (ce driven/high); at 64 bits, ce high, binary 90 MHz,
# compact 130 MHz in 90 cells and compact --recover 125 MHz in 105.
reference_rows() {
  cat <<'EOF'
16 binary U_0x8001 driven 3 28 234 NA 78.0
16 binary U_0x8001 high 3 27 161 NA 40.3
16 johnson - driven 1 22 300 NA 100.0
16 johnson - high 1 20 400 NA 100.0
16 compact U_0x8001 driven 3 27 250 NA 83.3
16 compact U_0x8001 high 3 26 155 NA 38.8
64 binary U_0x8000000000000001 driven 5 92 90 NA 37.5
64 binary U_0x8000000000000001 high 5 91 90 NA 23.7
64 johnson - driven 1 70 240 NA 100.0
64 johnson - high 1 68 380 NA 100.0
64 compact U_0x8000000000000001 driven 4 91 188 NA 78.3
64 compact U_0x8000000000000001 high 4 90 130 NA 34.2
64 compact_--recover U_0x8000000000000001 high 4 105 125 NA 32.9
EOF
}

# Prints a table of the reference rows and the rows read from stdin,
# blank-separated, with _ for the blanks within a field.
table_of() {
  printf '%s\t' width design ratios ce lut_levels logic_cells fmax_mhz fmax_seeds_mhz
  printf 'pct_of_johnson\n'
  local row
  { reference_rows; cat; } | while read -r row; do
    row="${row// /$'\t'}"
    printf '%s\n' "${row//_/ }"
  done
}

# Fixture figures for --check-sampled, chosen to sit just inside the
# sampled thresholds: three ratios a group (lowest, median, highest),
# compact's median at 64 bits the reference's 130 MHz in 90 cells.
sampled_table() {
  table_of <<'EOF'
16 fast U_0x8001 driven 2 30 270 NA 90.0
16 fast U_0x8001 high 2 29 320 NA 80.0
16 fast U_0xfff1 driven 2 30 280 NA 93.3
16 fast U_0xfff1 high 2 29 360 NA 90.0
16 fast U_0xa0b8 driven 2 30 300 NA 100.0
16 fast U_0xa0b8 high 2 29 400 NA 100.0
64 compact U_0xffffffffffffffc5 driven 4 91 180 NA 75.0
64 compact U_0xffffffffffffffc5 high 4 89 120 NA 31.6
64 compact U_0xc0ffee0123456789 driven 4 91 190 NA 79.2
64 compact U_0xc0ffee0123456789 high 4 92 140 NA 36.8
64 fast U_0x8000000000000001 driven 2 120 216 NA 90.0
64 fast U_0x8000000000000001 high 2 135 390 NA 102.6
64 fast U_0xffffffffffffffc5 driven 2 120 230 NA 95.8
64 fast U_0xffffffffffffffc5 high 2 130 304 NA 80.0
64 fast U_0xc0ffee0123456789 driven 2 120 240 NA 100.0
64 fast U_0xc0ffee0123456789 high 2 140 400 NA 105.3
64 compact U_0xfffffffffffffffe_0x3_0x1f_0x8000 driven 4 151 131 NA 54.6
64 compact U_0xfffffffffffffffe_0x3_0x1f_0x8000 high 4 155 107 NA 28.2
64 fast U_0xfffffffffffffffe_0x3_0x1f_0x8000 driven 2 160 100 NA 41.7
64 fast U_0xfffffffffffffffe_0x3_0x1f_0x8000 high 2 165 285 NA 75.0
64 fast U_0x9000000000000000_0x1234_0x5_0xabcdef high 2 165 300 NA 78.9
64 fast D_0xfffffffffffffffe_0x3_0x1f_0x8000 driven 2 110 100 NA 41.7
64 fast D_0xfffffffffffffffe_0x3_0x1f_0x8000 high 2 105 285 NA 75.0
64 fast D_0x9000000000000000_0x1234_0x5_0xabcdef high 2 105 290 NA 76.3
64 fast_--recover U_0x8000000000000001 driven 2 117 216 NA 90.0
64 fast_--recover U_0x8000000000000001 high 2 157 375 NA 98.7
64 fast_--recover U_0xffffffffffffffc5 driven 2 117 230 NA 95.8
64 fast_--recover U_0xffffffffffffffc5 high 2 150 304 NA 80.0
64 fast_--recover U_0xc0ffee0123456789 driven 2 117 240 NA 100.0
64 fast_--recover U_0xc0ffee0123456789 high 2 158 400 NA 105.3
EOF
}

# Fixture figures for --check, just inside its thresholds, on the rows the
# table measured before it sampled (F: the four fixed ratios); and drawn
# rows (0xfff1, a set with 2^64 - 2) far under every threshold, which
# --check leaves alone; and the run-time designs at 85 % of the fmax of the
# fixed design of their style, in 4x its logic cells.
reference_table() {
  local fixed=0x8000000000000001_0x123456789abcdef_100000000_1000
  sed "s/_F /_${fixed} /" <<'EOF' | table_of
16 fast U_0x8001 driven 2 30 270 NA 90.0
16 fast U_0x8001 high 2 29 340 NA 85.0
16 fast U_0xfff1 driven 3 30 100 NA 33.3
16 fast U_0xfff1 high 3 29 100 NA 25.0
64 fast U_0x8000000000000001 driven 2 120 216 NA 90.0
64 fast U_0x8000000000000001 high 2 135 390 NA 102.6
64 compact U_F driven 4 151 131 NA 54.6
64 compact U_F high 4 155 107 NA 28.2
64 compact D_F driven 4 99 153 NA 63.8
64 compact D_F high 4 97 149 NA 39.2
64 fast U_F driven 2 160 100 NA 41.7
64 fast U_F high 2 165 285 NA 75.0
64 fast D_F driven 2 110 100 NA 41.7
64 fast D_F high 2 105 285 NA 75.0
64 fast U_0xfffffffffffffffe_0x3_0x1f_0x8000 high 3 300 100 NA 26.3
64 fast_--recover U_0x8000000000000001 driven 2 117 216 NA 90.0
64 fast_--recover U_0x8000000000000001 high 2 115 375 NA 98.7
64 fast_--recover U_F high 2 170 285 NA 75.0
64 compact_--runtime U_0x8000000000000001 driven 4 364 159.8 NA 66.6
64 compact_--runtime U_0x8000000000000001 high 4 360 110.5 NA 29.1
64 fast_--runtime U_0x8000000000000001 driven 2 480 183.6 NA 76.5
64 fast_--runtime U_0x8000000000000001 high 2 540 331.5 NA 87.2
EOF
}

# Prints table TABLE (sampled or reference) with field FIELD of row
# "WIDTH DESIGN RATIOS CE" set to VALUE.
table_with() {
  local table="$1" key="$2" field="$3" value="$4"
  "${table}_table" | awk -F'\t' -v OFS='\t' -v key="$key" -v f="$field" -v v="$value" '
    { if (NR > 1 && ($1 " " $2 " " $3 " " $4) == key) { $f = v; hit = 1 } print }
    END { if (!hit) { print "no row " key > "/dev/stderr"; exit 1 } }'
}

# expect NAME STATUS MESSAGE [ARGS...]: fpga_table.sh $check ARGS (by
# default, reading $work/table.tsv) exits STATUS and its output holds MESSAGE.
check=--check-sampled
expect() {
  local name="$1" status="$2" message="$3" out got=0
  shift 3
  [ $# -gt 0 ] || set -- --from-tsv "$work/table.tsv"
  out="$("$here/fpga_table.sh" "$check" "$@" 2>&1)" || got=$?
  if [ "$got" != "$status" ] || [[ "$out" != *"$message"* ]]; then
    echo "FAIL $name: status $got (want $status), output lacks '$message':"
    printf '%s\n' "$out" | tail -5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# Reads lines "name | row | field | value | the failure line $check must
# print" and expects each change to table $1 to fail.
expect_failures() {
  local name key field value message
  while IFS='|' read -r name key field value message; do
    [ -n "$name" ] || continue
    table_with "$1" "$key" "$field" "$value" > "$work/table.tsv"
    expect "$check: $name" 1 "$message"
  done
}

sampled_table > "$work/table.tsv"
expect "every sampled figure at its threshold passes" 0 "PASS all 27 sampled figures meet"
expect "--check-sampled prints the figures that meet theirs" 0 \
  "ok   16 bits, fast, 1 ratio, ce high: lowest 320 MHz (U 0x8001), 80.0 % of Johnson (400 MHz), at least 80 %"
expect_failures sampled <<'EOF'
lowest under 90 % with ce driven|16 fast U 0x8001 driven|7|269.9|FAIL 16 bits, fast, 1 ratio, ce driven: lowest 269.9 MHz (U 0x8001), 90.0 % of Johnson (300 MHz), under 90 %
lowest under 80 % with ce high|16 fast U 0x8001 high|7|319.9|FAIL 16 bits, fast, 1 ratio, ce high: lowest 319.9 MHz (U 0x8001)
median under 90 % with ce high|16 fast U 0xfff1 high|7|359.9|FAIL 16 bits, fast, 1 ratio, ce high: median 359.9 MHz, 90.0 % of Johnson (400 MHz), under 90 %
the highest moved under the median|16 fast U 0xa0b8 high|7|359.9|FAIL 16 bits, fast, 1 ratio, ce high: median 359.9 MHz
lowest under 80 % at 64 bits|64 fast U 0xffffffffffffffc5 high|7|303.9|FAIL 64 bits, fast, 1 ratio, ce high: lowest 303.9 MHz (U 0xffffffffffffffc5)
lowest under 75 % with four ratios up|64 fast U 0xfffffffffffffffe 0x3 0x1f 0x8000 high|7|284.9|FAIL 64 bits, fast, 4 up ratios, ce high: lowest 284.9 MHz
lowest under 75 % with four ratios down|64 fast D 0x9000000000000000 0x1234 0x5 0xabcdef high|7|284.9|FAIL 64 bits, fast, 4 down ratios, ce high: lowest 284.9 MHz (D 0x9000000000000000 0x1234 0x5 0xabcdef)
median under 4x binary|64 binary U 0x8000000000000001 high|7|97.6|median 390 MHz, under 4x binary (97.6 MHz)
median under 3x compact|64 compact U 0x8000000000000001 high|7|130.1|median 390 MHz, under 3x compact (130.1 MHz)
over 1.5x compact's cells|64 fast U 0x8000000000000001 high|6|136|median 136 logic cells, over 1.5x compact (90)
three LUT levels|64 fast D 0xfffffffffffffffe 0x3 0x1f 0x8000 driven|5|3|FAIL 64 bits, fast, 4 down ratios, ce driven: 3 LUT levels
recovering, lowest under 90 % with ce driven|64 fast --recover U 0x8000000000000001 driven|7|215.9|FAIL 64 bits, fast --recover, 1 ratio, ce driven: lowest 215.9 MHz
recovering, median under 90 % with ce high|64 fast --recover U 0x8000000000000001 high|7|300|FAIL 64 bits, fast --recover, 1 ratio, ce high: median 304 MHz
recovering, under 3x compact --recover|64 compact --recover U 0x8000000000000001 high|7|125.1|median 375 MHz, under 3x compact --recover (125.1 MHz)
recovering, over 1.5x compact --recover's cells|64 fast --recover U 0xffffffffffffffc5 high|6|159|median 158 logic cells, over 1.5x compact --recover (105)
recovering, three LUT levels|64 fast --recover U 0xc0ffee0123456789 high|5|3|FAIL 64 bits, fast --recover, 1 ratio, ce high: 3 LUT levels
a row of three seeds|16 johnson - high|8|400,380,420|FAIL 16/johnson/-/high (-): 3 seeds, not seeds 1 to 5
EOF
table_with sampled "16 fast U 0xa0b8 driven" 7 269 > "$work/table.tsv"
expect "--check-sampled counts the figures that miss" 1 "1 of 27 sampled figures miss the sampled thresholds"

check=--check
reference_table > "$work/table.tsv"
expect "every figure of the old rows at its threshold passes" 0 "PASS every fast-style figure"
check=--check-sampled
expect "the drawn rows of that table fail --check-sampled" 1 \
  "FAIL 16 bits, fast, 1 ratio, ce high: lowest 100 MHz (U 0xfff1), 25.0 % of Johnson (400 MHz), under 80 %"
check=--check
expect_failures reference <<'EOF'
under 90 % with ce driven|16 fast U 0x8001 driven|7|269.9|FAIL 16 bits, fast, 1 ratio, ce driven: fmax 269.9 MHz (U 0x8001), 90.0 % of Johnson (300 MHz), under 90 %
under 85 % with ce high|16 fast U 0x8001 high|7|339.9|FAIL 16 bits, fast, 1 ratio, ce high: fmax 339.9 MHz (U 0x8001)
under 85 % at 64 bits|64 fast U 0x8000000000000001 high|7|322|FAIL 64 bits, fast, 1 ratio, ce high: fmax 322 MHz (U 0x8000000000000001), 84.7 % of Johnson (380 MHz), under 85 %
under 75 % with four ratios up|64 fast U 0x8000000000000001 0x123456789abcdef 100000000 1000 high|7|284.9|FAIL 64 bits, fast, 4 up ratios, ce high: fmax 284.9 MHz
under 75 % with four ratios down|64 fast D 0x8000000000000001 0x123456789abcdef 100000000 1000 high|7|284.9|FAIL 64 bits, fast, 4 down ratios, ce high: fmax 284.9 MHz (D 0x8000000000000001 0x123456789abcdef 100000000 1000)
under 4x binary|64 binary U 0x8000000000000001 high|7|97.6|FAIL 64 bits, fast, 1 ratio, ce high: 390 MHz, under 4x binary (97.6 MHz)
under 3x compact|64 compact U 0x8000000000000001 high|7|130.1|390 MHz, under 3x compact (130.1 MHz)
over 1.5x compact's cells|64 fast U 0x8000000000000001 high|6|136|136 logic cells, over 1.5x compact (90)
three LUT levels|64 fast D 0x8000000000000001 0x123456789abcdef 100000000 1000 driven|5|3|FAIL 64 bits, fast, 4 down ratios, ce driven: 3 LUT levels, more than 2
recovering, under 90 % with ce driven|64 fast --recover U 0x8000000000000001 driven|7|215.9|FAIL 64 bits, fast --recover, 1 ratio, ce driven: fmax 215.9 MHz
recovering, under 85 % with ce high|64 fast --recover U 0x8000000000000001 high|7|322.9|FAIL 64 bits, fast --recover, 1 ratio, ce high: fmax 322.9 MHz
recovering, under 75 % with four ratios|64 fast --recover U 0x8000000000000001 0x123456789abcdef 100000000 1000 high|7|284.9|FAIL 64 bits, fast --recover, 4 up ratios, ce high: fmax 284.9 MHz
recovering, under 3x compact --recover|64 compact --recover U 0x8000000000000001 high|7|125.1|375 MHz, under 3x compact --recover (125.1 MHz)
recovering, over 1.5x compact --recover's cells|64 fast --recover U 0x8000000000000001 high|6|158|158 logic cells, over 1.5x compact --recover (105)
recovering, three LUT levels|64 fast --recover U 0x8000000000000001 high|5|3|FAIL 64 bits, fast --recover, 1 ratio, ce high: 3 LUT levels
a row of three seeds|16 johnson - high|8|400,380,420|FAIL 16/johnson/-/high (-): 3 seeds, not seeds 1 to 5
run-time compact under 85 %, ce driven|64 compact --runtime U 0x8000000000000001 driven|7|159.7|FAIL 64 bits, compact --runtime, 1 ratio, ce driven: fmax 159.7 MHz, 84.9 % of the fixed design (188 MHz), under 85 %
run-time compact over 4x the cells, ce high|64 compact --runtime U 0x8000000000000001 high|6|361|FAIL 64 bits, compact --runtime, 1 ratio, ce high: 361 logic cells, 4.01x the fixed design (90), over 4x
run-time fast under 85 %, ce high|64 fast --runtime U 0x8000000000000001 high|7|331.4|FAIL 64 bits, fast --runtime, 1 ratio, ce high: fmax 331.4 MHz
run-time fast over 4x the cells, ce driven|64 fast --runtime U 0x8000000000000001 driven|6|481|FAIL 64 bits, fast --runtime, 1 ratio, ce driven: 481 logic cells
EOF
reference_table | awk -F'\t' '!($1 == 64 && $2 == "fast" && $3 == "U 0x8000000000000001" && $4 == "driven")' \
  > "$work/table.tsv"
expect "--check: a run-time design without its fixed counterpart fails" 1 "FAIL no row 64/fast/1/driven"
reference_table | awk -F'\t' -v OFS='\t' '$2 == "fast --runtime" { for (i = 5; i <= 9; i++) $i = "NA" } { print }' \
  > "$work/table.tsv"
expect "--check: a run-time style that is not available is named, not checked" 0 \
  "NOTE fast --runtime is not available in this tapdiv-hdl: its figures are not checked"

for check in --check --check-sampled; do
  reference_table | awk -F'\t' -v OFS='\t' '$2 == "fast" { for (i = 5; i <= 9; i++) $i = "NA" } { print }' \
    > "$work/table.tsv"
  expect "$check: the fast style missing fails" 1 "the fast style is not available"
  reference_table | awk -F'\t' '$1 != 64 || split($3, words, " ") < 5' > "$work/table.tsv"
  expect "$check: the four-ratio rows missing fails" 1 "FAIL no row 64/fast/4 up/high"
  reference_table | awk -F'\t' '$2 != "binary"' > "$work/table.tsv"
  expect "$check: the binary reference missing fails" 1 "FAIL no row 64/binary/1/high"
  echo "width ratios" > "$work/table.tsv"
  expect "$check: a file that is no table is refused" 2 "is not a table written by --tsv"
  expect "$check over other seeds is refused" 2 "is for the median of seeds 1 to 5" --seeds 20
done
check=--check

# The sample (--list): at each width 2^(n-1) + 1, the largest prime below
# 2^n - 1 (known values), then eight more from 2^(n-1) + 1 to 2^n - 2, all
# different; at 64 bits in each direction the four fixed ratios, then four
# sets of four drawn, the first of them with 2^64 - 2 and 3; the same seed
# gives the same ratios and another seed others; --ratios is taken as
# given, U where left out.
check_sample() {
  local list="$1" problems
  problems="$(awk -F'\t' '
    BEGIN {
      first[16] = "0x8001"; first[32] = "0x80000001"; first[48] = "0x800000000001"; first[64] = "0x8000000000000001"
      prime[16] = "0xfff1"; prime[32] = "0xfffffffb"; prime[48] = "0xffffffffffc5"; prime[64] = "0xffffffffffffffc5"
    }
    function fault(what) { print what; bad = 1 }
    { n = split($2, w, " ") }
    n == 2 {
      count[$1]++
      if (count[$1] == 1 && w[2] != first[$1]) fault($0 ": not 2^(n-1) + 1 first")
      if (count[$1] == 2 && w[2] != prime[$1]) fault($0 ": not the largest prime second")
      # as many hex digits as the width needs, the top digit in range
      top = substr(w[2], 3, 1); digits = length(w[2]) - 2
      if (digits != int(($1 + 3) / 4) || (($1 % 4) == 0 && top !~ /[89a-f]/)) fault($0 ": out of range")
      if ((w[2] in seen) && seen[w[2]] == $1) fault($0 ": drawn twice"); seen[w[2]] = $1
    }
    n == 5 {
      sets[w[1]]++
      if (sets[w[1]] == 1 && substr($2, 3) != "0x8000000000000001 0x123456789abcdef 100000000 1000") fault($0 ": not the fixed ratios first")
      if (sets[w[1]] == 2 && !(w[2] == "0xfffffffffffffffe" && w[3] == "0x3")) fault($0 ": no extremes in the first drawn")
    }
    END {
      for (width in count) if (count[width] != 10) fault(width " bits: " count[width] " ratios, not 10")
      if (sets["U"] != 5 || sets["D"] != 5) fault("not the fixed and four drawn sets each way")
      exit bad
    }' <<< "$list")" || { echo "FAIL the sample: $problems"; failures=$((failures + 1)); return; }
  echo "ok   the sample holds the ratios it names"
}
sample="$("$here/fpga_table.sh" --list)"
check_sample "$sample"
if [ "$("$here/fpga_table.sh" --list)" = "$sample" ] && [ "$("$here/fpga_table.sh" --list --ratio-seed 22)" != "$sample" ] &&
   [ "$("$here/fpga_table.sh" --list --ratio-seed 22 | head -2)" = "$(head -2 <<< "$sample")" ]; then
  echo "ok   the seed repeats the drawn ratios, another seed draws others"
else
  echo "FAIL --ratio-seed: the same seed must repeat the sample and another change its drawn ratios"
  failures=$((failures + 1))
fi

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
    "FAIL 16 bits, fast, 1 ratio, ce high: 3 LUT levels, more than 2" \
    -j4 --ratios 0x8001 --tapdiv-hdl "$work/compact_as_fast" --paths "$work/paths"
  # four designs, ce driven and high, five seeds: each a line with its fmax
  # and at least one net of its critical path
  if [ "$(awk '$4 ~ /^[0-9.]+$/ && NF > 4 && $NF ~ /^[^ :]+:[0-9.]+:\([0-9]+,[0-9]+\)->\([0-9]+,[0-9]+\)$/' \
          "$work/paths" | cut -d' ' -f1-3 | sort -u | wc -l)" = 40 ]; then
    echo "ok   --paths gives every run's critical path"
  else
    echo "FAIL --paths: not 40 runs with an fmax and a path:"; head -3 "$work/paths"
    failures=$((failures + 1))
  fi
  if [ "$("$here/fpga_table.sh" --list --tapdiv-hdl "$tapdiv_hdl" --ratios "1000,D 5 0x8000000000000001")" = \
       "10"$'\t'"U 1000"$'\n'"64"$'\t'"D 5 0x8000000000000001" ]; then
    echo "ok   --ratios measures the ratios given, each at the width tapdiv-hdl gives it"
  else
    echo "FAIL --ratios: not the ratios given at their widths"; failures=$((failures + 1))
  fi
  # every ratio of the sample needs the width it is measured at
  if while IFS=$'\t' read -r width ratios; do
       # shellcheck disable=SC2086  # a direction and its ratios
       [ "$("$tapdiv_hdl" --lang text $ratios | sed -n 's/^number of flip flops required will be *//p')" = "$width" ] ||
         { echo "$ratios: not $width stages"; exit 1; }
     done <<< "$sample"; then
    echo "ok   every ratio set of the sample needs its width"
  else
    echo "FAIL the sample has a set at the wrong width"; failures=$((failures + 1))
  fi
  expect "a widened register is not measured" 1 "has 17 stages, not 16" \
    -j4 --widths 16 --drawn 0 --no-multi --tapdiv-hdl "$work/widening"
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
