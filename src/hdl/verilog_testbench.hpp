// Writes the self-checking testbench of a divider design in Verilog-2001,
// for Icarus Verilog and Verilator; it serves every style alike.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string verilog_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
