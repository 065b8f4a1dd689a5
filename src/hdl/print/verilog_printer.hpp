// Prints an RTL form as a Verilog-2001 module. It knows the language and
// nothing of what the module does.
#pragma once

#include <string>

#include "rtl.hpp"

namespace tapdiv::print {

std::string verilog(const rtl::module& m);

}  // namespace tapdiv::print
