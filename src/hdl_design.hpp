// The view of a finished divider design that both hardware writers share:
// the design itself, the names and command line to echo, the literal
// formats, the header comment text and the testbench's simulation budget.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wide.hpp"

namespace tapdiv::hdl {

inline constexpr std::string_view default_name = "lfsr_divider";

// Periods longer than this many enabled clocks are not simulated by default;
// the testbench says so and fails rather than pass unchecked.
inline constexpr std::uint64_t default_max_period = std::uint64_t{1} << 20;

struct hdl_design {
  wide::design design;
  std::string name;          // module or entity name, already validated
  std::string command_line;  // rebuilt from the validated arguments
  std::string version;
};

// A value as decimal digits, as both languages write a plain number.
std::string decimal(std::uint64_t value);

// Bits of sel for k ratios: ceil(log2 k), 0 for a single ratio.
unsigned select_width(std::size_t ratio_count);

bool is_widened(const wide::design& design);

// Whether the module keeps the period's ratio in period_sel: counting up
// with more than one ratio, since the pattern compared must stay that of
// the period under way.
bool holds_period_sel(const wide::design& design);

// Lower-case hex digits, zero-filled to at least eight and to the register's
// width, so every field of one report lines up.
unsigned hex_digits(unsigned flip_flops);
std::string hex(std::uint64_t value, unsigned digits);

// Exactly bits binary digits, most significant first.
std::string binary(std::uint64_t value, unsigned bits);

// Periods the testbench checks for one ratio: enough that short ratios see
// a few hundred enabled clocks of irregular ce, at least four for any.
std::uint64_t periods_to_check(std::uint64_t ratio);

// The text of the header comment, without comment markers: version, command
// line, configuration, ports, timing and the rules for changing sel.
std::vector<std::string> module_header(const hdl_design& d);
std::vector<std::string> testbench_header(const hdl_design& d, std::string_view vcd_how);

// What the testbench expects after sel changes just after the rising edge
// that takes a tick, as a comment for its switch check.
std::vector<std::string> switch_expectation();

// Every line prefixed with marker and a space (just marker when empty).
std::string comment_block(const std::vector<std::string>& lines, std::string_view marker);

}  // namespace tapdiv::hdl
