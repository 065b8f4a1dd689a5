// Prints an RTL form as a Verilog-2001 module. It knows the language and
// nothing of what the module does.
#pragma once

#include <cstdint>
#include <string>

#include "rtl.hpp"

namespace tapdiv::print {

std::string verilog(const rtl::module& m);

// The Verilog family: Verilog-2001, or SystemVerilog-2017 (sv_printer.hpp),
// which spells registers as logic in always_ff blocks and adds the checks.
enum class verilog_dialect : std::uint8_t { v2001, sv2017 };
std::string verilog_family(const rtl::module& m, verilog_dialect dialect);

}  // namespace tapdiv::print
