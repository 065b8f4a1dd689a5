// Small pieces of Verilog text for the testbench writer.
#pragma once

#include <cstdint>
#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl::verilog_text {

// A sized hexadecimal literal, as 8'h2a.
inline std::string literal(std::uint64_t value, unsigned bits) {
  std::string out = decimal(bits);
  out.append("'h").append(hex(value, (bits + 3) / 4));
  return out;
}

// "[high:low]", appended piece by piece: GCC 12 warns falsely on a literal
// plus a temporary.
inline std::string range(unsigned high, unsigned low) {
  std::string out = "[";
  out.append(decimal(high)).append(":").append(decimal(low)).append("]");
  return out;
}

inline std::string vector_range(unsigned bits) { return range(bits - 1, 0); }

}  // namespace tapdiv::hdl::verilog_text
