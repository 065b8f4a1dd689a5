// Which module names tapdiv-hdl accepts: identifiers that mean the same in
// Verilog and VHDL, reserved in neither, and clashing with nothing the
// generated code declares or names.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tapdiv::hdl {

// The longest name accepted: the testbench's module adds "_tb", and
// Verilator finds no module whose name is longer than 127 characters in a
// file named after it.
inline constexpr std::size_t max_name_length = 124;

// Why name cannot be used, or an empty view when it can.
std::string_view name_problem(std::string_view name);

// Identifiers the generated modules and testbenches declare or use from the
// standard libraries, in lower case. A module name equal to one of them, in
// any case, is refused, because in VHDL the design unit's own name would
// hide it.
const std::vector<std::string_view>& generated_identifiers();

// Reserved words of Verilog-2005, SystemVerilog-2017 and VHDL-2008 (which
// holds all of VHDL-93's) with the PSL keywords VHDL-2008 reserves, in lower
// case.
const std::vector<std::string_view>& reserved_words();

}  // namespace tapdiv::hdl
