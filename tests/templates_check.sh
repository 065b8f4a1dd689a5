#!/usr/bin/env bash
# The testbench templates are Verilog and VHDL files as they stand: Verilator
# lints the Verilog one clean, Icarus compiles it as Verilog-2005 and
# SystemVerilog-2012, and GHDL analyses the VHDL one as VHDL-93 and
# VHDL-2008, warning about nothing.
#   templates_check.sh TEMPLATE_DIR
set -uo pipefail
source "$(dirname "$0")/tool_check_lib.sh"
need verilator iverilog ghdl
dir="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

verilator --lint-only -Wall --timing "$dir/testbench.v" > "$scratch/lint" 2>&1 || { cat "$scratch/lint"; fail "Verilator lint"; }
for generation in 2005 2012; do
  iverilog -g$generation -Wall -o "$scratch/tb" "$dir/testbench.v" > "$scratch/icarus" 2>&1 || { cat "$scratch/icarus"; fail "Icarus -g$generation"; }
  [ -s "$scratch/icarus" ] && { cat "$scratch/icarus"; fail "Icarus -g$generation warns"; }
done
for standard in 93 08; do
  (cd "$scratch" && ghdl -a --std=$standard "$dir/testbench.vhd") > "$scratch/ghdl" 2>&1 || { cat "$scratch/ghdl"; fail "GHDL --std=$standard"; }
  [ -s "$scratch/ghdl" ] && { cat "$scratch/ghdl"; fail "GHDL --std=$standard warns"; }
done
echo "PASS: the templates read as Verilog and VHDL"
