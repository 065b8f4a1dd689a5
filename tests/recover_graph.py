"""Follows a divider's one-clock steps (from recover_step_tb.v) from every
value of all its registers, with ce high and rst low, and checks what its
header promises a recovering design does:

  - from every value, some tick comes within 2^n + S clocks (S the
    settling figure of a fast design's header) and, where the header says
    so, within 2^n + 2N clocks, after which the ticks come exactly every N
    clocks for good, N the ratio sel picks;
  - period_sel is loaded only by a tick (and, in the compact style, by
    leaving the lock-up state, all ones), with the ratio sel picks.

usage: recover_graph.py STEP_FILE SETTLING TWICE STYLE FIELDS RATIO...
SETTLING is S, or - for none; TWICE is yes where the bound 2^n + 2N is
promised. FIELDS lists the registers as packed, lowest bits first, as
name:bits joined by commas (state among them); STYLE is compact or fast.
Prints the worst case found, the clock of the last first exact tick, and
the value it came from.
"""

import sys


def read_steps(path):
    """{sel: (ticks, successors)}, each a list indexed by value."""
    steps = {}
    ticks = successors = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "sel":
                ticks, successors = [], []
                steps[int(words[1])] = (ticks, successors)
                continue
            value, tick, after = int(words[0]), int(words[1]), int(words[2])
            assert value == len(ticks), "the values must come in order"
            ticks.append(tick)
            successors.append(after)
    return steps


def first_exact_ticks(ticks, successors, ratio):
    """For each value, the clocks (from 0) to the first tick that the ticks
    follow exactly every ratio clocks for good; None where there is none."""
    count = len(ticks)
    # phase[u]: clocks from u to its first tick, where the ticks from u on
    # are exactly every ratio clocks; -1 where they are not; None unknown.
    phase = [None] * count
    first = [None] * count
    on_path = [False] * count
    for start in range(count):
        path = []
        u = start
        while phase[u] is None and not on_path[u]:
            on_path[u] = True
            path.append(u)
            u = successors[u]
        if phase[u] is None:  # a new cycle, from u on round to u
            cycle = path[path.index(u):]
            marks = [i for i, v in enumerate(cycle) if ticks[v]]
            gaps = [(marks[(j + 1) % len(marks)] - marks[j]) % len(cycle) or len(cycle) for j in range(len(marks))]
            exact = bool(marks) and all(g == ratio for g in gaps)
            for i, v in enumerate(cycle):
                if exact:
                    phase[v] = min((m - i) % len(cycle) for m in marks)
                    first[v] = phase[v]
                else:
                    phase[v] = -1
                    first[v] = None
            path = path[:path.index(u)]
        for v in reversed(path):
            w = successors[v]
            if phase[w] >= 0 and ((ticks[v] and phase[w] == ratio - 1) or (not ticks[v] and phase[w] <= ratio - 2)):
                phase[v] = 0 if ticks[v] else phase[w] + 1
                first[v] = phase[v]
            else:
                phase[v] = -1
                first[v] = None if first[w] is None else first[w] + 1
        for v in path:
            on_path[v] = False
        on_path[u] = False
    return first


def unpack(value, fields):
    out, at = {}, 0
    for name, bits in fields:
        out[name] = (value >> at) & ((1 << bits) - 1)
        at += bits
    return out


def main():
    path, settling, twice, style, field_text = sys.argv[1:6]
    ratios = [int(r) for r in sys.argv[6:]]
    fields = [(f.split(":")[0], int(f.split(":")[1])) for f in field_text.split(",")]
    widths = dict(fields)
    cycle = 1 << widths["state"]
    steps = read_steps(path)
    worst, worst_from, past = -1, None, None
    for sel, (ticks, successors) in steps.items():
        chosen = sel if sel < len(ratios) else 0
        limits = ([cycle + int(settling)] if settling != "-" else []) + ([cycle + 2 * ratios[chosen]] if twice == "yes" else [])
        first = first_exact_ticks(ticks, successors, ratios[chosen])
        for value, clocks in enumerate(first):
            if clocks is None:
                sys.exit("FAIL: sel %d: from %s the ticks never come every %d clocks"
                         % (sel, unpack(value, fields), ratios[chosen]))
            if clocks + 1 > min(limits) and past is None:
                past = "FAIL: sel %d: from %s the first exact tick comes in clock %d, past %d" % (
                    sel, unpack(value, fields), clocks + 1, min(limits))
            if clocks + 1 > worst:
                worst, worst_from = clocks + 1, (sel, value)
        if "period_sel" in widths:
            ones = (1 << widths["state"]) - 1
            for value, after in enumerate(successors):
                before, next_values = unpack(value, fields), unpack(after, fields)
                loads = ticks[value] or (style == "compact" and before["state"] == ones)
                expected = chosen if loads else before["period_sel"]
                if next_values["period_sel"] != expected:
                    sys.exit("FAIL: sel %d: from %s period_sel becomes %d, not %d"
                             % (sel, before, next_values["period_sel"], expected))
    sel, value = worst_from
    print("worst: the first exact tick in clock %d (2^%d + %d), from %s with sel %d"
          % (worst, widths["state"], worst - cycle, unpack(value, fields), sel))
    if past:
        sys.exit(past)
    print("PASS recover_graph: %d values, %d sel values" % (len(steps[sel][0]), len(steps)))


main()
