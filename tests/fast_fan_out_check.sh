#!/usr/bin/env bash
# The fast style's fan-out on the synthesised netlist: after Yosys
# synth_ice40, no flip flop's output feeds more than BOUND LUT inputs,
# whatever the width and the ratios (the header's cost line gives the
# bound where the design needs copies of its flip flops to keep it).
#
# usage: fast_fan_out_check.sh TAPDIV_HDL BOUND U|D RATIO...
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tapdiv_hdl="$(realpath "$1")" bound="$2"
shift 2
. "$(dirname "$(realpath "$0")")/tool_check_lib.sh"
need yosys python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$tapdiv_hdl" --style fast "$@" > "$work/fast.v"
yosys -q -p "read_verilog $work/fast.v; synth_ice40 -top lfsr_divider -json $work/fast.json" > "$work/yosys.log" 2>&1 ||
  { cat "$work/yosys.log"; fail "yosys could not synthesise $*"; }

# The flip flop whose output feeds the most LUT inputs, as "COUNT NAME".
worst="$(python3 - "$work/fast.json" <<'PY'
import collections, json, sys
module = json.load(open(sys.argv[1]))["modules"]["lfsr_divider"]
names = {}
for name, net in module["netnames"].items():
    for i, bit in enumerate(net["bits"]):
        if not name.startswith("$"):
            names.setdefault(bit, f"{name}[{i}]")
outputs = {c["connections"]["Q"][0] for c in module["cells"].values() if c["type"].startswith("SB_DFF")}
fed = collections.Counter()
for cell in module["cells"].values():
    if cell["type"] == "SB_LUT4":
        for pin in ("I0", "I1", "I2", "I3"):
            for bit in cell["connections"].get(pin, []):
                if bit in outputs:
                    fed[bit] += 1
if not outputs or not fed:
    sys.exit("no flip flop feeds a LUT: not a netlist of the divider")
bit, count = fed.most_common(1)[0]
print(count, names.get(bit, bit))
PY
)"
read -r count name <<< "$worst"
[ "$count" -le "$bound" ] || fail "$name feeds $count LUT inputs, more than $bound: $*"
echo "ok: at most $count LUT inputs ($name), bound $bound: $*"
