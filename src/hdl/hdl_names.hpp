// Which module names tapdiv-hdl accepts: identifiers that mean the same in
// Verilog and VHDL, reserved in neither, and clashing with nothing the
// printers declare or name (printed_names.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printed_names.hpp"

namespace tapdiv::hdl {

// The longest name accepted: the testbench's module adds "_tb", and
// Verilator finds no module whose name is longer than 127 characters in a
// file named after it.
inline constexpr std::size_t max_name_length = 124;

// Why name cannot be used, or an empty string when it can. A name that
// clashes with a printed identifier, in any case (in VHDL the design unit's
// own name would hide it or be hidden), or whose names made by a printer
// would, is refused with the output that prints the identifier: the one
// asked for where it is among them, or else the first.
std::string name_problem(std::string_view name, std::optional<printed_output> asked = std::nullopt);

// Reserved words of Verilog-2005, SystemVerilog-2017 and VHDL-2008 (which
// holds all of VHDL-93's) with the PSL keywords VHDL-2008 reserves, in lower
// case.
const std::vector<std::string_view>& reserved_words();

}  // namespace tapdiv::hdl
