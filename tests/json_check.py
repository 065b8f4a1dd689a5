#!/usr/bin/env python3
"""tapdiv-hdl --lang json, read by Python's standard JSON parser, must agree
field by field with the text report and the module header for the same
command line.

usage: json_check.py TAPDIV_HDL
"""
import json
import re
import subprocess
import sys
from fractions import Fraction

CASES = [
    ["U", "10", "5"],
    ["D", "15", "10", "5"],
    ["U", "255"],
    ["D", "0x8000000000000000", "1000", "3"],
    ["--clock", "100MHz", "U", "9600Hz", "10", "1us"],
    ["--clock", "12.288MHz", "D", "48kHz", "44.1kHz", "3"],
]

# Fractional designs: each ratio's parts against Python's own fractions,
# its periods and patterns against the text report's lines.
FRACTION_CASES = [
    ["U", "54.25", "10", "6250/3"],
    ["D", "2083.3333", "7/2", "3.5"],
    ["U", "2.9999999999999999999"],
]


def run(tool, args):
    done = subprocess.run([tool] + args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"FAIL: {' '.join(args)}: status {done.returncode}: {done.stderr}")
    return done.stdout


def check(tool, args):
    design = json.loads(run(tool, ["--lang", "json"] + args))
    text = run(tool, ["--lang", "text"] + args).splitlines()
    header = run(tool, args)
    where = " ".join(args)

    def expect(what, got, wanted):
        if got != wanted:
            sys.exit(f"FAIL: {where}: {what}: json has {got!r}, the report {wanted!r}")

    expect("flip_flops", design["flip_flops"], int(text[0].split()[-1]))
    widened = [line for line in text if line.startswith("widened from")]
    expect("widened_from", design.get("widened_from"), int(widened[0].split()[2]) if widened else None)
    config = next(line for line in text if line.startswith("xors"))
    xors, inverts, mask = re.match(r"xors = (\w+)  inverts = (\w+) mask = (\w+)$", config).groups()
    expect("xors", int(design["xors"], 16), int(xors, 16))
    expect("inverts", int(design["inverts"], 16), int(inverts, 16))
    expect("mask", int(design["mask"], 16), int(mask, 16))
    expect("cycle", design["cycle"], re.search(r"cycle from zero back to zero: (\d+) clocks", header).group(1))
    expect("direction", design["direction"], "up" if "U" in args else "down")
    patterns = [re.match(r"the pattern for the +(\d+)-1 code is (\w+)$", line).groups()
                for line in text if line.startswith("the pattern")]
    expect("ratio count", len(design["ratios"]), len(patterns))
    targets = {m.group(1): m.groups() for m in
               (re.match(r"clock \S+, target (\S+), ratio (\d+), reached (\S+), error (\S+) ppm$", line)
                for line in text if line.startswith("clock ")) if m}
    for sel, (entry, (ratio, pattern)) in enumerate(zip(design["ratios"], patterns)):
        expect(f"sel {sel}", entry["sel"], sel)
        expect(f"ratio {sel}", entry["ratio"], ratio)
        expect(f"pattern {sel}", int(entry["pattern"], 16), int(pattern, 16))
        if "target" in entry:
            _, t_ratio, reached, error = targets.pop(entry["target"])
            expect(f"target ratio {sel}", entry["ratio"], t_ratio)
            expect(f"reached {sel}", entry["reached"], reached)
            expect(f"error_ppm {sel}", entry["error_ppm"], float(error))
    expect("targets without a json entry", targets, {})
    if "--clock" in args:
        expect("clock", design["clock"], args[args.index("--clock") + 1])


def check_fraction(tool, args):
    design = json.loads(run(tool, ["--lang", "json"] + args))
    text = run(tool, ["--lang", "text"] + args).splitlines()
    where = " ".join(args)

    def expect(what, got, wanted):
        if got != wanted:
            sys.exit(f"FAIL: {where}: {what}: json has {got!r}, wanted {wanted!r}")

    patterns = dict(re.match(r"the pattern for the +(\d+)-1 code is (\w+)$", line).groups()
                    for line in text if line.startswith("the pattern"))
    expect("ratio count", len(design["ratios"]), len(args) - 1)
    for sel, (entry, written) in enumerate(zip(design["ratios"], args[1:])):
        q = Fraction(written)
        whole, remainder, denominator = (int(entry[k]) for k in ("whole", "remainder", "denominator"))
        expect(f"value {sel}", whole + Fraction(remainder, denominator), q)
        expect(f"reduced {sel}", denominator, q.denominator)
        expect(f"ratio {sel}", entry["ratio"], str(q))
        expect(f"short_period {sel}", int(entry["short_period"]), q.numerator // q.denominator)
        expect(f"long_period {sel}", int(entry["long_period"]), -(-q.numerator // q.denominator))
        for length in ("short", "long"):
            expect(f"{length}_pattern {sel}", int(entry[f"{length}_pattern"], 16),
                   int(patterns[entry[f"{length}_period"]], 16))
        expect(f"jitter_clocks {sel}", entry["jitter_clocks"], 1 if remainder else 0)
        if remainder:
            expect(f"spread {sel}", entry["spread"],
                   f"{remainder} long period{'s' if remainder > 1 else ''} in every {denominator}")
    expect("phase_bits", design["phase_bits"],
           max(1, max((int(e["denominator"]) - 1).bit_length() for e in design["ratios"])))


def main():
    for args in CASES:
        check(sys.argv[1], args)
    for args in FRACTION_CASES:
        check_fraction(sys.argv[1], args)
    print(f"PASS: {len(CASES) + len(FRACTION_CASES)} designs agree")


main()
