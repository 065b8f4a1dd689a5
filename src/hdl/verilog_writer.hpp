// Writes a divider design's self-checking testbench for Icarus Verilog (the
// module itself comes from its form: hdl_modules.hpp).
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

std::string verilog_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
