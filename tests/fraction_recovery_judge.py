#!/usr/bin/env python3
"""Judges the ticks of upset fractional dividers against the report's claim.

usage: fraction_recovery_judge.py REPORT TRIALS TICKS

REPORT is the design's --lang text report; TRIALS has a line
"trial T sel S clocks C" per upset divider (its registers upset at clock
0, then ce high and sel S for C clocks); TICKS has "tick T c" where trial
T's tick came in its c-th clock after the upset (other lines are ignored).

The report says: some tick within the bound 2^n + S starts a period
floor(q) or ceil(q) clocks long (the fast style: ticks before that one
are the upset's), or the divider's first tick comes within 2^n + 2N and
starts such a period (the compact style), and from the next tick on
every period is as in a run of q that started some periods before. Each
trial must show that, for sel's ratio, with no tick missing at the end,
over enough periods to see the long ones.

A run of q = I + R/Q from its j-th tick on is fixed by the slack
s = ceil(j R / Q) Q - j R, 0 <= s < Q: the next period is long iff s < R,
and each period takes R from s (mod Q). So the periods seen are those of a
run iff some s fits them all: an intersection of arcs of [0, Q), which
keeps the check exact for 64-bit denominators.
"""
import re
import sys


def ratios_of(report):
    """sel -> (I, R, Q) from the report's ratio lines."""
    out = {}
    for line in report.splitlines():
        m = re.match(r"^\s+(?:sel (\d+): )?ratio (\d+)/(\d+) = ", line)
        if m:
            p, q = int(m.group(2)), int(m.group(3))
            out[int(m.group(1) or 0)] = (p // q, p % q, q)
            continue
        m = re.match(r"^\s+(?:sel (\d+): )?ratio (\d+), whole", line)
        if m:
            out[int(m.group(1) or 0)] = (int(m.group(2)), 0, 1)
    return out


def first_tick_limit(report, ceiling):
    """The clocks within which the tick to follow from must come, and
    whether any tick may be it (else only the divider's first)."""
    m = re.search(r"some tick within 2\^(\d+) \+ (\d+) clocks starts a period", report)
    if m:
        return (1 << int(m.group(1))) + int(m.group(2)), True
    m = re.search(r"the divider ticks within 2\^(\d+) \+ 2N clocks", report)
    if m:
        return (1 << int(m.group(1))) + 2 * ceiling, False
    sys.exit("FAIL: the report states no recovery bound")


def intersect(intervals, lo, length, modulus):
    """intervals (disjoint, half-open) and the arc [lo, lo + length) mod modulus."""
    arc = [(lo, lo + length)] if lo + length <= modulus else [(lo, modulus), (0, lo + length - modulus)]
    out = []
    for a, b in intervals:
        for c, d in arc:
            if max(a, c) < min(b, d):
                out.append((max(a, c), min(b, d)))
    return out


def run_fits(periods, whole, remainder, denominator):
    """Whether periods are those of a run of q from some tick on."""
    slack = [(0, denominator)]
    for i, length in enumerate(periods):
        if length not in (whole, whole + (remainder > 0)):
            return False
        shift = i * remainder % denominator
        if length > whole:
            slack = intersect(slack, shift, remainder, denominator)
        else:
            slack = intersect(slack, (remainder + shift) % denominator, denominator - remainder, denominator)
        if not slack:
            return False
    return True


def judge(report, trials, ticks):
    ratios = ratios_of(report)
    if not ratios:
        return ["the report gives no ratios"], ""
    failures = []
    worst_first = worst_exact = 0
    for trial, (sel, clocks) in sorted(trials.items()):
        whole, remainder, denominator = ratios.get(sel, ratios[0])
        ceiling = whole + (remainder > 0)
        limit, any_tick = first_tick_limit(report, ceiling)
        seen = ticks.get(trial, [])
        where = f"trial {trial} (sel {sel}, q = {whole} + {remainder}/{denominator})"
        if not seen or seen[-1] + ceiling <= clocks:
            failures.append(f"{where}: no tick in the last {clocks - (seen[-1] if seen else 0)} clocks")
            continue
        periods = [b - a for a, b in zip(seen, seen[1:])]
        # The tick that starts the period before the run's: the first
        # within the limit that fits, the ones before it the upset's
        # where the report lets any tick be it.
        first = next((k for k in range(len(seen) - 1 if any_tick else min(1, len(seen) - 1))
                      if seen[k] <= limit and periods[k] in (whole, ceiling) and
                      run_fits(periods[k + 1:], whole, remainder, denominator)), None)
        if first is None:
            which = "no tick" if any_tick else "not the first tick"
            failures.append(f"{where}: {which} within {limit} clocks of the upset from which the periods fit: "
                            f"ticks {seen[:8]}...")
            continue
        if len(periods) - first - 1 < min(2 * denominator, 40):
            failures.append(f"{where}: only {len(periods) - first - 1} periods seen, too few to judge")
            continue
        worst_first, worst_exact = max(worst_first, seen[first]), max(worst_exact, seen[first + 1])
    summary = f"{len(trials)} upsets, first tick by clock {worst_first}, exact from clock {worst_exact} at the latest"
    return failures, summary


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        report = f.read()
    trials, ticks = {}, {}
    with open(sys.argv[2]) as f:
        for line in f:
            m = re.match(r"^trial (\d+) sel (\d+) clocks (\d+)$", line.strip())
            if m:
                trials[int(m.group(1))] = (int(m.group(2)), int(m.group(3)))
    with open(sys.argv[3]) as f:
        for line in f:
            m = re.match(r"^tick (\d+) (\d+)$", line.strip())
            if m:
                ticks.setdefault(int(m.group(1)), []).append(int(m.group(2)))
    if not trials:
        sys.exit("FAIL: no trials")
    failures, summary = judge(report, trials, ticks)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        sys.exit(1)
    print(f"PASS fraction recovery: {summary}")


if __name__ == "__main__":
    main()
