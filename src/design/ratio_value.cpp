// Ratios as exact fractions: reading them, reducing them, and the phase
// that spreads the long periods.
#include "ratio_value.hpp"

#include <bit>

#include "u128.hpp"

namespace tapdiv::ratio {
namespace {

// Euclid's algorithm; a zero first argument returns b, so in reduced a remainder of 0 over 4 gives
// the common divisor 4 and the fraction becomes 0/1.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
  while (b != 0) {
    const std::uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// The same steps on naturals. Both arguments are taken by value because the loop moves them along,
// and r has to be computed before a is overwritten.
natural gcd(natural a, natural b) {
  while (!b.is_zero()) {
    natural r = natural::divide(a, b).remainder;
    a = std::move(b);
    b = std::move(r);
  }
  return a;
}

freq::checked<value> failed(std::string problem) { return {std::nullopt, std::move(problem)}; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// numerator / denominator of 64-bit parts, denominator >= 1.
value reduced(std::uint64_t numerator, std::uint64_t denominator) {
  // Splitting off the whole part first leaves a proper fraction to reduce: 217/4 gives 54, 1, 4.
  // The denominator divides here, so callers must rule out zero beforehand.
  const std::uint64_t whole = numerator / denominator;
  const std::uint64_t remainder = numerator % denominator;
  const std::uint64_t common = gcd(remainder, denominator);
  return {whole, remainder / common, denominator / common};
}

// Value at least 2, and a fractional one's whole part small enough.
freq::checked<value> within_range(const value& q, std::string_view shown) {
  // The fraction part is below 1, so testing the whole part alone decides whether the value is
  // under 2.
  if (q.whole < 2) return failed("its value, " + std::string(shown) + ", is under 2: division ratios must be at least 2");
  if (q.fractional() && q.whole > largest_fractional_whole)
    return failed("its whole part passes 2^64 - 2, the largest a fractional ratio may have");
  return {q, {}};
}

freq::checked<value> parse_slash(std::string_view text, std::size_t slash) {
  const std::string_view p_text = text.substr(0, slash);
  const std::string_view q_text = text.substr(slash + 1);
  const std::optional<std::uint64_t> p = parse_whole(p_text);
  const std::optional<std::uint64_t> q = parse_whole(q_text);
  if (p_text.empty() || q_text.empty() || q_text.find('/') != std::string_view::npos)
    return failed("not a fraction P/Q of two plain decimal or 0x hexadecimal numbers");
  // parse_whole returns nullopt both for a bad character and for a number that is too large;
  // is_whole_text tells the two apart for the message. Past this loop both parts hold a value.
  for (const auto& [part, read] : {std::pair{p_text, p}, std::pair{q_text, q}}) {
    if (read) continue;
    return failed(is_whole_text(part) ? "its part '" + std::string(part) + "' passes 2^64 - 1"
                         : "not a fraction P/Q of two plain decimal or 0x hexadecimal numbers");
  }
  if (*q == 0) return failed("its denominator is 0: it must be at least 1");
  const value v = reduced(*p, *q);
  return within_range(v, fraction_text(v));
}

freq::checked<value> parse_point(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole_text = text.substr(0, point);
  const std::string_view decimals = text.substr(point + 1);
  if (whole_text.empty() || decimals.empty() || decimals.find('.') != std::string_view::npos)
    return failed("not a decimal with digits either side of one point, such as 54.25");
  if (decimals.size() > most_decimals)
    return failed("more than " + std::to_string(most_decimals) +
                  " digits after the point: the denominator would pass 2^64 - 1");
  // The digits on both sides of the point form one integer over a power of ten: 54.25 is 5425/100,
  // which splits into 54 and 25/100, then reduces to 1/4. Characters are not checked here, so the
  // text must already have passed looks_fractional.
  natural numerator;
  for (const char c : text)
    if (c != '.') numerator = numerator * natural(10) + natural(static_cast<std::uint64_t>(c - '0'));
  const natural::division split = natural::divide(numerator, natural::power_of_ten(static_cast<unsigned>(decimals.size())));
  const std::optional<std::uint64_t> whole = split.quotient.to_u64();
  if (!whole) return failed("its whole part passes 2^64 - 1");
  const std::uint64_t denominator = *natural::power_of_ten(static_cast<unsigned>(decimals.size())).to_u64();
  value v = reduced(*split.remainder.to_u64(), denominator);
  // The remainder is below the denominator, so reduced left the whole part at 0 and it is filled
  // in here.
  v.whole = *whole;
  return within_range(v, fraction_text(v));
}

}  // namespace

std::optional<std::uint64_t> parse_whole(std::string_view text) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tested before multiplying, so value never wraps. In decimal, 1844674407370955161 may take a
    // final 5, giving 2^64 - 1, but not a 6.
    if (value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// Follows the prefix rule of parse_whole but sets no size limit; the two must accept the same
// spellings, or an overflow would be reported as a malformed number.
bool is_whole_text(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Deliberately loose: one slash is enough, and "1.2.3" or "." also passes, so that the parser can
// reject it with a specific message.
bool looks_fractional(std::string_view text) {
  if (text.find('/') != std::string_view::npos) return true;
  bool point = false;
  for (const char c : text) {
    if (c == '.') point = true;
    else if (!is_digit(c)) return false;
  }
  return point;
}

freq::checked<value> parse_fractional(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) return parse_slash(text, slash);
  return parse_point(text);
}

// Reduces before any range check, so a denominator counts as too large only in lowest terms. The
// denominator must not be zero.
freq::checked<value> from_fraction(const freq::fraction& exact) {
  const natural common = gcd(exact.numerator, exact.denominator);
  const natural numerator = natural::divide(exact.numerator, common).quotient;
  const natural denominator = natural::divide(exact.denominator, common).quotient;
  const std::string shown = denominator == natural(1) ? numerator.to_decimal()
                                                      : numerator.to_decimal() + "/" + denominator.to_decimal();
  const natural::division split = natural::divide(numerator, denominator);
  if (split.quotient < natural(2)) return failed(shown + ", under 2");
  const std::optional<std::uint64_t> q = denominator.to_u64();
  if (!q) return failed(shown + ", whose denominator passes 2^64 - 1");
  const std::optional<std::uint64_t> whole = split.quotient.to_u64();
  if (!whole) return failed(shown + ", above the largest, 2^64 - 1");
  // The remainder is below a denominator that fits 64 bits, and it stays coprime to it, so no
  // second reduction is needed.
  const value v{*whole, *split.remainder.to_u64(), *q};
  if (v.fractional() && v.whole > largest_fractional_whole)
    return failed(shown + ", whose whole part passes 2^64 - 2, the largest a fractional ratio may have");
  return {v, {}};
}

// Built on naturals because whole times denominator can pass 64 bits.
std::string fraction_text(const value& q) {
  if (!q.fractional()) return std::to_string(q.whole);
  const natural numerator = natural(q.whole) * natural(q.denominator) + natural(q.remainder);
  return numerator.to_decimal() + "/" + std::to_string(q.denominator);
}

// The highest phase, so a fractional ratio begins with a long period.
std::uint64_t start_phase(const value& q) { return q.denominator - 1; }

// One accumulator step, true meaning a long period. With remainder 2 and denominator 5 the phase
// goes 4, 1, 3, 0, 2, 4: long, short, long, short, short, then it repeats. The phase passed in
// must be below the denominator, and the result stays below it.
period next_period(const value& q, std::uint64_t phase) {
  // phase + R wraps past Q exactly when phase >= Q - R; neither side
  // passes Q, so 64 bits hold every step.
  const std::uint64_t wrap_at = q.denominator - q.remainder;
  if (q.fractional() && phase >= wrap_at) return {true, phase - wrap_at};
  return {false, phase + q.remainder};
}

// Jumps to the phase that many next_period calls would reach: for 2/5, three periods give (3 * 2 +
// 4) mod 5 = 0. Reducing periods first keeps the sum within 128 bits.
std::uint64_t phase_after(const value& q, std::uint64_t periods) {
  const u128 sum = static_cast<u128>(periods % q.denominator) * q.remainder + start_phase(q);
  return static_cast<std::uint64_t>(sum % q.denominator);
}

// Ratio i owns entries 2i (short) and 2i + 1 (long); whole ratios get both too, which keeps the
// positions regular.
std::vector<std::uint64_t> period_lengths(const std::vector<value>& ratios) {
  std::vector<std::uint64_t> out;
  for (const value& q : ratios) {
    out.push_back(q.short_period());
    out.push_back(q.long_period());
  }
  return out;
}

// Phases run from 0 to denominator - 1: a denominator of 4 needs 2 bits, 5 needs 3, and a whole
// ratio's 1 needs none.
unsigned phase_bits(const value& q) { return static_cast<unsigned>(std::bit_width(q.denominator - 1)); }

}  // namespace tapdiv::ratio
