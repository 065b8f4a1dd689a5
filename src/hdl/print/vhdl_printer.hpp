// Prints an RTL form as a VHDL-93 entity and architecture (std_logic_1164
// only; it analyses as VHDL-2008 too). It knows the language and nothing
// of what the module does.
#pragma once

#include <string>

#include "rtl.hpp"

namespace tapdiv::print {

std::string vhdl(const rtl::module& m);

}  // namespace tapdiv::print
