// Writes the pipelined ("fast") divider as a VHDL-93 entity (which also
// analyses as VHDL-2008).
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string vhdl_fast_module(const hdl_design& d);

}  // namespace tapdiv::hdl
