// Writes a divider design as a VHDL-93 entity (numeric_std; it analyses as
// VHDL-2008 too; its testbench: vhdl_testbench.hpp).
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string vhdl_module(const hdl_design& d);

}  // namespace tapdiv::hdl
