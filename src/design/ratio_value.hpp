// A division ratio's exact value, whole or fractional, read from how the
// command line writes it (a number, P/Q, or a decimal with a point), and
// the schedule of long and short periods that reaches a fractional value
// exactly: the j-th tick of a run of ratio q = I + R/Q comes ceil(j * q)
// enabled clocks after the run's start, so period j is I + 1 clocks long
// when ceil(j * R / Q) steps up and I otherwise. A phase of Q states, the
// remainder of j * R + Q - 1 modulo Q, says which without multiplying:
// each period adds R to it, and the period is long when that wraps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frequency.hpp"

namespace tapdiv::ratio {

// The largest whole part of a fractional ratio, so that its long period,
// one clock more, still fits in 64 bits.
inline constexpr std::uint64_t largest_fractional_whole = UINT64_MAX - 1;

// Decimals after the point that a decimal ratio may have: 10^19 is the
// largest power of ten below 2^64, the largest denominator.
inline constexpr unsigned most_decimals = 19;

// whole + remainder / denominator, reduced: remainder < denominator and
// the two share no factor; a whole ratio has remainder 0, denominator 1.
struct value {
  std::uint64_t whole = 0;
  std::uint64_t remainder = 0;
  std::uint64_t denominator = 1;

  bool fractional() const { return remainder != 0; }
  std::uint64_t short_period() const { return whole; }
  std::uint64_t long_period() const { return whole + (fractional() ? 1 : 0); }
  friend bool operator==(const value&, const value&) = default;
};

// A plain decimal number, or 0x followed by hex digits, that fits in 64
// bits; nullopt for anything else (signs, blanks, trailing text, overflow).
std::optional<std::uint64_t> parse_whole(std::string_view text);

// Digits of the right base only (decimal, or hex after 0x), whatever
// their value.
bool is_whole_text(std::string_view text);

// Whether text looks like a fraction or a decimal with a point (it has a
// '/', or is digits and points with at least one point), whether or not
// it is a good one.
bool looks_fractional(std::string_view text);

// A fraction "P/Q" (each part as parse_whole reads it, Q at least 1) or a
// decimal "I.F" (digits either side of one point, at most most_decimals
// after it), reduced; the problem says what is wrong in words that follow
// the text, for a value that is under 2 too.
freq::checked<value> parse_fractional(std::string_view text);

// An exact fraction as a ratio; the problem (after "needs ratio") names a
// value under 2, a denominator past 2^64 - 1 or a whole part too large.
freq::checked<value> from_fraction(const freq::fraction& exact);

// "6250/3", or the whole ratio's digits; the value as a fraction.
std::string fraction_text(const value& q);

// The phase at a run's start: Q - 1 (0 for a whole ratio).
std::uint64_t start_phase(const value& q);

struct period {
  bool long_one = false;  // whole + 1 clocks, else whole
  std::uint64_t phase = 0;  // after this period
};

// The next period of a run from the phase after the one before.
period next_period(const value& q, std::uint64_t phase);

// The phase after j periods of a run, for any j, without stepping.
std::uint64_t phase_after(const value& q, std::uint64_t periods);

// Each ratio's short then long period, whole ratios twice: the lengths a
// fractional divider has patterns for, entry 2i + 1 the long one of ratio i.
std::vector<std::uint64_t> period_lengths(const std::vector<value>& ratios);

// Bits of the phase register: enough for Q - 1 (0 for a whole ratio).
unsigned phase_bits(const value& q);

}  // namespace tapdiv::ratio
