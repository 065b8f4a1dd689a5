// Writes a divider design as a VHDL-93 entity (numeric_std; it analyses as
// VHDL-2008 too) and as its self-checking testbench for GHDL.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string vhdl_module(const hdl_design& d);
std::string vhdl_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
