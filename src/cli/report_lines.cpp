// The report's line formats, written without allocating.
#include "report_lines.hpp"

#include <cstdio>
#include <ostream>

namespace tapdiv {
namespace {

// Formats each report line with snprintf into a stack buffer, then sends it by unformatted write,
// so the stream's own width, fill and base settings have no effect.
template <class... Values>
void write_formatted(std::ostream& out, const char* format, Values... values) {
  // With 16 digits per value the configuration line, the longest, takes 76 characters.
  char line[128];
  const int length = std::snprintf(line, sizeof line, format, values...);
  if (length > 0) out.write(line, length);
}

// The * in a printf width reads an int.
int width(unsigned digits) { return static_cast<int>(digits); }

// uint64_t may be unsigned long, but %llx and %llu need exactly unsigned long long.
unsigned long long wide(std::uint64_t value) { return value; }

}  // namespace

void write_flip_flop_line(std::ostream& out, unsigned flip_flops) {
  write_formatted(out, "number of flip flops required will be %2u\n", flip_flops);
}

void write_configuration_line(std::ostream& out, std::uint64_t xors, std::uint64_t inverts, std::uint64_t mask,
                              unsigned digits) {
  write_formatted(out, "xors = %0*llx  inverts = %0*llx mask = %0*llx\n", width(digits), wide(xors), width(digits),
                  wide(inverts), width(digits), wide(mask));
}

void write_pattern_line(std::ostream& out, std::uint64_t ratio, std::uint64_t pattern, unsigned digits) {
  // Ratio 10 is padded with seven leading blanks.
  write_formatted(out, "the pattern for the %9llu-1 code is %0*llx\n", wide(ratio), width(digits), wide(pattern));
}

}  // namespace tapdiv
