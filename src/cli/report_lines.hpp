// The lines of the design report. tapdiv writes them for its register of up
// to 24 stages and tapdiv-hdl's text report for any width, from this one set
// of formats, so that the two stay byte for byte alike.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tapdiv {

// Masks and patterns have always been eight digits; wider registers pass more.
inline constexpr unsigned report_hex_digits = 8;

// "number of flip flops required will be %2d"
void write_flip_flop_line(std::ostream& out, unsigned flip_flops);

// "xors = ...  inverts = ... mask = ...", each zero-filled to digits.
void write_configuration_line(std::ostream& out, std::uint64_t xors, std::uint64_t inverts, std::uint64_t mask,
                              unsigned digits);

// "the pattern for the %9d-1 code is ...", the pattern zero-filled to digits.
void write_pattern_line(std::ostream& out, std::uint64_t ratio, std::uint64_t pattern, unsigned digits);

}  // namespace tapdiv
