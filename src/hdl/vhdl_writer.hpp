// Writes a divider design's self-checking testbench for GHDL (numeric_std;
// it analyses as VHDL-2008 too). The entity comes from its form
// (hdl_modules.hpp).
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string vhdl_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
