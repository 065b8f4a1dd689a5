// tapdiv's command line: reads the direction and the ratios, sizes the
// register, asks the design engine for the configuration and the patterns
// and writes the report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace tapdiv {

// Exit statuses of a run; 1 to 3 are the fixed failure classes.
enum exit_status : int {
  status_ok = 0,
  status_usage = 1,      // usage text, or a ratio below 2
  status_ratio_two = 2,  // every ratio is 2
  status_too_wide = 3,   // more than 24 flip flops needed
  status_not_found = 4,  // no candidate reaches the largest ratio
  status_write_error = 5 // standard output could not be written
};

// Leading white space, an optional sign, then decimal digits in wrapping
// 32-bit arithmetic; the first other character ends the number.
std::uint32_t parse_ratio(std::string_view text);

// Number of binary digits of v, at least 1.
std::uint32_t register_width(std::uint32_t v);

// The whole run over argv (program name first). Output goes to out; a write
// failure is reported on err. Returns the exit status.
int run_tapdiv(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace tapdiv
