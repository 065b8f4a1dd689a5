// What a designer needs to read the register as clock counts in GTKWave:
// GTKWave starts a translate filter process by its path alone, with no
// arguments, so the --decode command line goes into a wrapper script, and
// the save file's lines name that script for the state trace shown in hex.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tapdiv::hdl {

// A POSIX shell script that replaces itself with program and its
// arguments, every word quoted so that the shell takes it as it stands.
std::string wrapper_script(std::string_view program, const std::vector<std::string>& arguments);

// The .gtkw lines that show trace (a full name with its range, such as
// lfsr_divider_tb.dut.state[3:0]) in hex through the filter at script, an
// absolute path: the trace's flags (hex, right-justified, translated by a
// process), the filter, the trace.
std::string gtkw_lines(std::string_view script, std::string_view trace);

// The state register's trace in tapdiv-hdl's Verilog testbench: NAME_tb.dut.state[n-1:0].
std::string testbench_state_trace(std::string_view name, unsigned flip_flops);

}  // namespace tapdiv::hdl
