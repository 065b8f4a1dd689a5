// Small pieces of Verilog text for the testbench and proof writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// A continuous choice among values by index, ending with the first value
// for every index past the last (so sel values past the ratios pick 0).
inline std::string choice(const std::string& index, unsigned index_bits, const std::vector<std::string>& values) {
  if (values.size() == 1) return values[0];
  std::string out;
  for (std::size_t i = 1; i < values.size(); ++i) {
    out.append("(").append(index).append(" == ").append(decimal(index_bits)).append("'d").append(decimal(i));
    out.append(") ? ").append(values[i]).append(" :\n      ");
  }
  return out + values[0];
}

inline std::vector<std::string> literals(const std::vector<std::uint64_t>& values, unsigned bits) {
  std::vector<std::string> out;
  for (const std::uint64_t v : values) out.push_back(literal(v, bits));
  return out;
}

}  // namespace tapdiv::hdl::verilog_text
