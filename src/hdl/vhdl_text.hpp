// Small pieces of VHDL text for the testbench writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hdl_design.hpp"

namespace tapdiv::hdl::vhdl_text {

// A bit string literal of width binary digits, as "0101". Appended piece by
// piece: GCC 12 warns falsely on a literal plus a temporary.
inline std::string bits(std::uint64_t value, unsigned width) {
  std::string out = "\"";
  out.append(binary(value, width)).append("\"");
  return out;
}

// Exactly 64 bits: sixteen hex digits are a legal VHDL-93 bit string.
inline std::string word64(std::uint64_t value) {
  std::string out = "x\"";
  out.append(hex(value, 16)).append("\"");
  return out;
}

// A std_logic_vector of width bits, numbered width-1 downto 0.
inline std::string vector_of(unsigned width) {
  std::string out = "std_logic_vector(";
  out.append(decimal(width - 1)).append(" downto 0)");
  return out;
}

inline constexpr std::string_view logic_library =
    "library ieee;\n"
    "use ieee.std_logic_1164.all;\n";

}  // namespace tapdiv::hdl::vhdl_text
