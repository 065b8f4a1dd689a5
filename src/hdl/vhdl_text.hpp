// Small pieces of VHDL text that the compact and fast writers and the
// testbench share.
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

// A std_logic_vector of width bits, numbered width-1 downto 0.
inline std::string vector_of(unsigned width) {
  std::string out = "std_logic_vector(";
  out.append(decimal(width - 1)).append(" downto 0)");
  return out;
}

inline constexpr std::string_view logic_library =
    "library ieee;\n"
    "use ieee.std_logic_1164.all;\n";

// The parity of a vector, from which the feedback is taken.
inline constexpr std::string_view parity_function =
    "  function parity(v : std_logic_vector) return std_logic is\n"
    "    variable p : std_logic := '0';\n"
    "  begin\n"
    "    for i in v'range loop\n"
    "      p := p xor v(i);\n"
    "    end loop;\n"
    "    return p;\n"
    "  end function parity;\n";

// Simulation shows an unknown as Verilog does: a value taken from inputs
// that hold a bit other than '0' or '1' (a missing reset, an undriven sel)
// reads 'X'. Synthesis skips the lines between the pragmas, so the value
// passes unchanged.
inline constexpr std::string_view unknown_functions = R"vhdl(
  -- value; in simulation 'X' where inputs hold a bit that is not '0' or '1'.
  function unless_unknown(value : std_logic; inputs : std_logic_vector) return std_logic is
  begin
    -- pragma translate_off
    if is_x(inputs) then
      return 'X';
    end if;
    -- pragma translate_on
    return value;
  end function unless_unknown;

  function unless_unknown(value : std_logic_vector; inputs : std_logic_vector) return std_logic_vector is
  begin
    -- pragma translate_off
    if is_x(inputs) then
      return (value'range => 'X');
    end if;
    -- pragma translate_on
    return value;
  end function unless_unknown;
)vhdl";

}  // namespace tapdiv::hdl::vhdl_text
