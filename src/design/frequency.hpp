// Frequencies and periods written with a unit ("12.288MHz", "3.3ns"), read
// exactly, and the integer division ratio that comes nearest a target from a
// given clock, with the frequency or period it reaches and its error in ppm.
// All arithmetic is on exact fractions, so 12.288MHz / 48kHz is 256.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "natural.hpp"

namespace tapdiv::freq {

enum class dimension { frequency, period };

// A non-negative rational number.
struct fraction {
  natural numerator;
  natural denominator = 1;
};

struct quantity {
  dimension kind = dimension::frequency;
  fraction value;         // in Hz for a frequency, in seconds for a period
  std::string unit;       // as the report writes it: Hz, kHz, MHz, GHz, s, ms, us, ns
  int unit_exponent = 0;  // the unit is 10^unit_exponent Hz or seconds
  std::string text;       // the number as written, then the unit
};

// Either a value or one line that says what is wrong with the text.
template <class T>
struct checked {
  std::optional<T> value;
  std::string problem;
};

// True when text is digits, an optional fraction, then letters: a number
// that carries a unit, known or not. 0x hexadecimal is not.
bool has_unit(std::string_view text);

// A frequency or period: digits, optionally "." and more digits, then one
// of the units in any case (nobody divides by millihertz, so "mhz" is MHz).
checked<quantity> parse_quantity(std::string_view text);

// The clock: a non-zero frequency.
checked<quantity> parse_clock(std::string_view text);

// A ppm limit: a plain decimal number, optionally with a fraction.
std::optional<fraction> parse_limit(std::string_view text);

struct fit {
  std::uint64_t ratio = 0;
  fraction reached;             // in Hz or seconds, as the target
  bool error_below = false;     // reached is below the target
  fraction relative_error;      // |reached - target| / target
};

// The ratio from 2 to 2^64 - 1 whose frequency (for a frequency target) or
// period (for a period target) is nearest the target; on an exact tie the
// larger ratio. The problem names a ratio that would be under 2 or too large.
checked<fit> nearest_ratio(const quantity& clock, const quantity& target);

// |error| <= limit ppm, decided exactly.
bool within_ppm(const fit& result, const fraction& limit_ppm);

// The reached value in the target's unit, to nine decimals without trailing
// zeros, followed by the unit: "9599.69280983Hz".
std::string reached_text(const fit& result, const quantity& target);

// The signed error in ppm to three decimals: "-32.008", "0.000".
std::string ppm_text(const fit& result);

}  // namespace tapdiv::freq
