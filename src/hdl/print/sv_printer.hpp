// Prints an RTL form as a SystemVerilog (IEEE 1800-2017) module: the
// Verilog printer's module with logic and always_ff, and beside it the
// form's checks (watches, assertions and covers) as clocked immediate
// assertions. It knows the language and nothing of what the module does.
#pragma once

#include <functional>
#include <string>

#include "rtl.hpp"

namespace tapdiv::print {

std::string system_verilog(const rtl::module& m);

// The checks section of the module, for the Verilog printer in its
// SystemVerilog dialect: text spells an expression, condition the test of
// an if. Icarus parses none of it (no $past, labels or cover), and
// synthesis wants none of it, so it stands under `ifndef __ICARUS__ and
// `ifndef SYNTHESIS; nothing when the module has no checks.
std::string sv_checks(const rtl::module& m, const std::function<std::string(const rtl::expr&)>& text,
                      const std::function<std::string(const rtl::expr&)>& condition);

}  // namespace tapdiv::print
