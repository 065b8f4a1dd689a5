// Writes a divider design as a Verilog-2001 module and as its
// self-checking testbench for Icarus Verilog.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string verilog_module(const hdl_design& d);
std::string verilog_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
