// The line filter behind --decode, as a waveform viewer runs it: one register
// value per line in, one answer per line out, flushed before the next line is
// read. Consecutive values of a waveform are usually a few clocks apart, so
// a short walk from the last answer (and from each start of a period) is
// tried before the discrete logarithm. Lines are read as GTKWave writes
// them: hexadecimal digits in either case, any number of leading zeros, an
// optional $ before them; a value with any x or z digit (X, Z for a partly
// unknown nibble) is unknown and comes back as it came. There is no 0x
// prefix: GTKWave's 0x5 is a nibble of x before a 5.
//
// A fractional divider's register is read by fraction_filter: counting
// down, the clocks left until zero, as for whole ratios; counting up in the
// compact style, every period ends at its ratio's short pattern and a long
// one starts a step before zero, so the answer is the clocks since zero,
// -1 for that first state of a long period.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cycle.hpp"
#include "decode.hpp"
#include "ratio_value.hpp"
#include "runtime.hpp"
#include "wide.hpp"

namespace tapdiv::decode {

struct answer {
  std::string text;  // the count, "off", an unknown value as it came, "" for a blank line, or "?"
  bool understood;   // false for "?"
};

class line_filter {
 public:
  // before_zero: the state a period may start from a step before zero,
  // answered -1 (a compact fractional divider counting up).
  explicit line_filter(const wide::design& design, std::optional<std::uint64_t> before_zero = std::nullopt);
  answer respond(std::string_view line);

 private:
  struct position {
    std::uint64_t state;
    std::uint64_t count;
  };
  std::optional<std::uint64_t> walk_from(position start, std::uint64_t value) const;
  std::optional<std::uint64_t> clocks(std::uint64_t value);

  wide::design design_;
  std::uint64_t largest_;  // the largest ratio
  feedback feedback_;
  decoder decoder_;
  std::optional<position> last_;
  std::optional<std::uint64_t> before_zero_;
};

// The filter for the compact divider made for fractions' period lengths
// (ratio::period_lengths(fractions)) in design.
line_filter fraction_filter(const wide::design& design, const std::vector<ratio::value>& fractions);

// The design whose filter reads a divider whose ratio is loaded at run
// time (--runtime): both styles hold the same register, which counts from
// zero (up) or down to zero (down) in every period, so it reads as that of
// a fixed divider whose largest ratio is the largest a load takes: clocks
// since zero, or until zero, whatever ratio was loaded.
wide::design runtime_reading(const wide::runtime_design& d);

// Answers every line of in on out until the end of input, or until out
// fails. True when every line read was understood.
bool run_filter(line_filter& filter, std::istream& in, std::ostream& out);

}  // namespace tapdiv::decode
