// Writes a divider design as a Verilog-2001 module (its testbench:
// verilog_testbench.hpp).
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// With probes, the module also shows its registers on output ports
// (probe_state, and probe_period_sel where it holds one) for the proof that
// the styles agree.
std::string verilog_module(const hdl_design& d, bool probes = false);

}  // namespace tapdiv::hdl
