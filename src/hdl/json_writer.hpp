// The design as one JSON object, for scripts and web pages. Masks and
// patterns are "0x..." strings and ratio and cycle decimal strings, so that
// 64-bit values survive a JavaScript reader's doubles.
#pragma once

#include <string>
#include <string_view>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// One object, two-space indented, each ratio on one line, ending in a
// newline. style names the hardware style the other writers would use.
std::string json_design(const hdl_design& d, std::string_view style);

}  // namespace tapdiv::hdl
