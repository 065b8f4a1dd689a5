#!/usr/bin/env python3
"""tapdiv-hdl --decode as a waveform viewer drives it: each answer must
arrive before the next value is written, with standard output a pipe (so
only an explicit flush gets it through); the status comes at the end.

usage: decode_interactive.py TAPDIV_HDL
"""
import os
import select
import subprocess
import sys
import tempfile

WAIT_SECONDS = 20


def session(tool, args, exchanges, status):
    child = subprocess.Popen([tool] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, bufsize=1)
    for value, answer in exchanges:
        child.stdin.write(value + "\n")
        child.stdin.flush()
        ready, _, _ = select.select([child.stdout], [], [], WAIT_SECONDS)
        if not ready:
            child.kill()
            sys.exit(f"FAIL: no answer to {value!r} within {WAIT_SECONDS} s: not flushed")
        got = child.stdout.readline().rstrip("\n")
        if got != answer:
            child.kill()
            sys.exit(f"FAIL: {value!r} gave {got!r}, expected {answer!r}")
    child.stdin.close()
    if child.wait(WAIT_SECONDS) != status:
        sys.exit(f"FAIL: status {child.returncode}, expected {status}")


def setup_session(tool):
    """--decode-setup: the script runs the filter by its path alone, as
    GTKWave starts it, and the .gtkw lines name it for the testbench's state.
    The path has a blank and a quote, which the script must keep."""
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "it's a filter")
        made = subprocess.run([tool, "--decode-setup", script, "--name", "my_div", "U", "10", "5"],
                              capture_output=True, text=True, check=False)
        expected = f"@4022\n^>1 {script}\nmy_div_tb.dut.state[3:0]\n"
        if made.returncode != 0 or made.stdout != expected or made.stderr:
            sys.exit(f"FAIL: --decode-setup gave status {made.returncode}, {made.stdout!r}, {made.stderr!r}")
        if not os.access(script, os.X_OK):
            sys.exit("FAIL: the script is not executable")
        # GTKWave's first line is blank; then values as it writes them.
        session(script, [], [("", ""), ("0", "0"), ("5", "3"), ("0X5", "0X5"), ("$D", "9"), ("z", "z")], 0)


def main():
    tool = sys.argv[1]
    # U 10 5: 1, 2, 5, a, 4, 9, 3, 6, d after zero.
    session(tool, ["--decode", "U", "10", "5"],
            [("0", "0"), ("1", "1"), ("5", "3"), ("0X5", "0X5"), ("$D", "9"), ("", ""), ("D", "9"), ("b", "off"), ("xxxx", "xxxx"), ("2", "2")], 0)
    session(tool, ["--decode", "D", "10", "5"], [("0", "0"), ("junk", "?"), ("0", "0")], 1)
    # 64 stages: values far from zero go through the discrete logarithm.
    session(tool, ["--decode", "U", "0x8000000000000001"], [("0", "0"), ("1", "1"), ("z", "z")], 0)
    setup_session(os.path.abspath(tool))
    print("PASS: every answer arrived before the next value was sent")


main()
