// Writes the self-checking testbench of a divider design in VHDL-93 (it
// analyses as VHDL-2008 too), for GHDL; it serves every style alike.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string vhdl_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
