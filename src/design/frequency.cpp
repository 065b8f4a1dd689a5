// Exact decimal reading of frequencies and periods, nearest ratios and their
// errors, on fractions of naturals.
#include "frequency.hpp"

#include <array>

namespace tapdiv::freq {
namespace {

// Longer numbers are typing errors, and the limit keeps the arithmetic small.
constexpr std::size_t most_digits = 40;

struct unit_name {
  std::string_view folded;  // lower case, as matched
  std::string_view shown;
  dimension kind;
  int exponent;
};

constexpr std::array<unit_name, 8> units{{
    {"hz", "Hz", dimension::frequency, 0},
    {"khz", "kHz", dimension::frequency, 3},
    {"mhz", "MHz", dimension::frequency, 6},
    {"ghz", "GHz", dimension::frequency, 9},
    {"s", "s", dimension::period, 0},
    {"ms", "ms", dimension::period, -3},
    {"us", "us", dimension::period, -6},
    {"ns", "ns", dimension::period, -9},
}};

constexpr std::string_view unit_list = "Hz, kHz, MHz, GHz, s, ms, us or ns";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Where the number ends: after its digits and an optional "." and digits.
std::size_t number_length(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_digit(text[at])) ++at;
  if (at > 0 && at + 1 < text.size() && text[at] == '.' && is_digit(text[at + 1])) {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at;
  }
  return at;
}

// digits[.digits] exactly, as a fraction over a power of ten.
std::optional<fraction> parse_decimal(std::string_view text) {
  if (text.empty() || number_length(text) != text.size()) return std::nullopt;
  const std::size_t points = text.find('.') == std::string_view::npos ? 0 : 1;
  if (text.size() - points > most_digits) return std::nullopt;
  fraction value{0, 1};
  bool after_point = false;
  for (const char c : text) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    value.numerator = value.numerator * natural(10) + natural(static_cast<std::uint64_t>(c - '0'));
    if (after_point) value.denominator = value.denominator * natural(10);
  }
  return value;
}

fraction scaled(fraction value, int exponent) {
  if (exponent >= 0)
    value.numerator = value.numerator * natural::power_of_ten(static_cast<unsigned>(exponent));
  else
    value.denominator = value.denominator * natural::power_of_ten(static_cast<unsigned>(-exponent));
  return value;
}

// a/b compared with c/d.
std::strong_ordering compare(const fraction& a, const fraction& b) {
  return a.numerator * b.denominator <=> b.numerator * a.denominator;
}

// The fraction rounded half up to places decimals, as digits with a point.
std::string fixed_text(const fraction& value, unsigned places, bool trim_zeros) {
  const natural twice = value.denominator * natural(2);
  const natural rounded =
      natural::divide(value.numerator * natural::power_of_ten(places) * natural(2) + value.denominator, twice)
          .quotient;
  std::string digits = rounded.to_decimal();
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - places);
  std::string decimals = digits.substr(digits.size() - places);
  if (trim_zeros)
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  return decimals.empty() ? whole : whole + "." + decimals;
}

// Among floor and floor + 1 of the real ratio q = exact.numerator /
// exact.denominator: which is nearest, in frequency terms when by_frequency
// (the distance of clock / r from clock / q), else in period terms (of r
// from q). Ties go to the larger.
natural nearest_integer(const fraction& exact, bool by_frequency) {
  const natural::division split = natural::divide(exact.numerator, exact.denominator);
  if (split.remainder.is_zero()) return split.quotient;
  const natural below = split.quotient;
  const natural above = below + natural(1);
  if (below.is_zero()) return above;
  if (!by_frequency)
    return split.remainder * natural(2) >= exact.denominator ? above : below;
  // clock/below - clock/q >= clock/q - clock/above
  //   <=>  2 / q <= 1/below + 1/above  <=>  2 * below * above * den <= num * (below + above)
  const bool take_above =
      natural(2) * below * above * exact.denominator <= exact.numerator * (below + above);
  return take_above ? above : below;
}

// |error| in ppm.
fraction in_ppm(const fit& result) {
  return {result.relative_error.numerator * natural(1000000), result.relative_error.denominator};
}

}  // namespace

bool has_unit(std::string_view text) {
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return false;
  const std::size_t number = number_length(text);
  if (number == 0 || number == text.size()) return false;
  for (std::size_t at = number; at < text.size(); ++at)
    if (!is_letter(text[at])) return false;
  return true;
}

checked<quantity> parse_quantity(std::string_view text) {
  const std::size_t number = number_length(text);
  const std::string unit = folded(text.substr(number));
  if (number == 0 || unit.empty() || !has_unit(text))
    return {std::nullopt, "not a number followed by a unit (" + std::string(unit_list) + ")"};
  const std::optional<fraction> value = parse_decimal(text.substr(0, number));
  if (!value) return {std::nullopt, "more than " + std::to_string(most_digits) + " digits"};
  for (const unit_name& u : units) {
    if (u.folded != unit) continue;
    if (value->numerator.is_zero()) return {std::nullopt, "must not be zero"};
    quantity q{u.kind, scaled(*value, u.exponent), std::string(u.shown), u.exponent,
               std::string(text.substr(0, number)) + std::string(u.shown)};
    return {std::move(q), {}};
  }
  return {std::nullopt, "unknown unit '" + std::string(text.substr(number)) + "': use " + std::string(unit_list)};
}

checked<quantity> parse_clock(std::string_view text) {
  checked<quantity> clock = parse_quantity(text);
  if (clock.value && clock.value->kind != dimension::frequency)
    return {std::nullopt, "the clock must be a frequency (Hz, kHz, MHz or GHz)"};
  return clock;
}

std::optional<fraction> parse_limit(std::string_view text) { return parse_decimal(text); }

checked<fit> nearest_ratio(const quantity& clock, const quantity& target) {
  const fraction& f = clock.value;
  const fraction& t = target.value;
  const bool by_frequency = target.kind == dimension::frequency;
  // The real ratio: clock / target frequency, or target period * clock.
  const fraction exact = by_frequency ? fraction{f.numerator * t.denominator, f.denominator * t.numerator}
                                      : fraction{f.numerator * t.numerator, f.denominator * t.denominator};
  const natural ratio = nearest_integer(exact, by_frequency);
  const std::optional<std::uint64_t> small = ratio.to_u64();
  if (!small) return {std::nullopt, "needs ratio " + ratio.to_decimal() + ", above the largest, 2^64 - 1"};
  if (*small < 2) return {std::nullopt, "needs ratio " + ratio.to_decimal() + ", under 2"};
  fit result;
  result.ratio = *small;
  result.reached = by_frequency ? fraction{f.numerator, f.denominator * ratio}
                                : fraction{ratio * f.denominator, f.numerator};
  // reached / target = n / d; the relative error is |n - d| / d.
  const natural n = result.reached.numerator * t.denominator;
  const natural d = result.reached.denominator * t.numerator;
  result.error_below = n < d;
  result.relative_error = {result.error_below ? d - n : n - d, d};
  return {result, {}};
}

bool within_ppm(const fit& result, const fraction& limit_ppm) { return compare(in_ppm(result), limit_ppm) <= 0; }

std::string reached_text(const fit& result, const quantity& target) {
  return fixed_text(scaled(result.reached, -target.unit_exponent), 9, true) + target.unit;
}

std::string ppm_text(const fit& result) {
  const std::string magnitude = fixed_text(in_ppm(result), 3, false);
  const bool shows_nonzero = magnitude.find_first_not_of("0.") != std::string::npos;
  return (result.error_below && shows_nonzero ? "-" : "") + magnitude;
}

}  // namespace tapdiv::freq
