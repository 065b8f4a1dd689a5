// Writes the proof that the two styles agree: one Verilog file for Yosys'
// formal flow with the compact divider as NAME_compact, the pipelined one
// as NAME_fast (both with probe ports) and NAME_formal, which drives them
// from the same free inputs and asserts that they tick alike.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// The whole proof file for the design.
std::string verilog_formal(const hdl_design& d);

}  // namespace tapdiv::hdl
