// The wrapper script and the save file lines, as text.
#include "gtkwave_setup.hpp"

namespace tapdiv::hdl {
namespace {

// A word in single quotes, where the shell takes everything literally; a
// quote inside closes the quotes, adds an escaped quote and opens them again.
std::string quoted(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// GTKWave's trace flags: hex (bit 1), right-justified (bit 5), translated
// by a filter process (bit 14).
constexpr std::string_view hex_through_process = "@4022";

}  // namespace

std::string wrapper_script(std::string_view program, const std::vector<std::string>& arguments) {
  std::string out = "#!/bin/sh\n";
  out += "# GTKWave's translate filter process for the divider's state register:\n";
  out += "# one value in, its clock count out. GTKWave freezes if the filter exits,\n";
  out += "# so this script only hands over to the filter.\n";
  out += "exec " + quoted(program);
  for (const std::string& argument : arguments) {
    out += ' ';
    out += quoted(argument);
  }
  return out + "\n";
}

std::string gtkw_lines(std::string_view script, std::string_view trace) {
  std::string out(hex_through_process);
  out += "\n^>1 ";
  out += script;
  out += "\n";
  out += trace;
  return out + "\n";
}

std::string testbench_state_trace(std::string_view name, unsigned flip_flops) {
  return std::string(name) + "_tb.dut.state[" + std::to_string(flip_flops - 1) + ":0]";
}

}  // namespace tapdiv::hdl
