// Discrete logarithms on the walk from zero: Pohlig-Hellman over the prime
// powers of the cycle length, baby-step giant-step for each prime, and for a
// prime too large to search whole, a search over only the exponents that the
// divider can hold.
#include "decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "cycle.hpp"
#include "primes.hpp"

namespace tapdiv::decode {
namespace {

// Baby steps are capped so that each table stays at 32 MiB (at most three
// primes of a 64-bit cycle length can be above the cap); a larger range
// takes range / this many giant steps. Below the cap a search is one lookup.
constexpr std::uint64_t max_baby_steps = std::uint64_t{1} << 20;

gf2::poly power(const gf2::modulus& mod, gf2::poly base, u128 exponent) {
  gf2::poly result = mod.reduce(gf2::one);
  for (int bit = gf2::degree(exponent); bit >= 0; --bit) {
    result = mod.square(result);
    if ((exponent >> bit) & 1) result = mod.multiply(result, base);
  }
  return result;
}

std::uint64_t baby_steps_for(std::uint64_t range) { return std::min(range, max_baby_steps); }

std::uint64_t slot_of(gf2::poly element, std::uint64_t mask) {
  const auto mixed = (static_cast<std::uint64_t>(element) ^ static_cast<std::uint64_t>(element >> 64) * 31) *
                     0x9e3779b97f4a7c15ULL;
  return (mixed >> 20) & mask;
}

// The inverse of a modulo m (coprime, m > 1), by the extended Euclidean algorithm.
std::uint64_t inverse_mod(std::uint64_t a, std::uint64_t m) {
  __extension__ typedef __int128 i128;
  i128 old_r = a % m, r = m, old_s = 1, s = 0;
  while (r != 0) {
    const i128 q = old_r / r;
    std::swap(old_r, r);
    r -= q * old_r;
    std::swap(old_s, s);
    s -= q * old_s;
  }
  const i128 m128 = m;
  return static_cast<std::uint64_t>(((old_s % m128) + m128) % m128);
}

// x = a (mod m1) and x = b (mod m2) with coprime moduli: x modulo m1 * m2.
std::uint64_t chinese_remainder(std::uint64_t a, std::uint64_t m1, std::uint64_t b, std::uint64_t m2) {
  const std::uint64_t step = static_cast<std::uint64_t>(
      (static_cast<u128>((b + m2 - a % m2) % m2) * inverse_mod(m1 % m2, m2)) % m2);
  return a + m1 * step;
}

}  // namespace

bounded_log::bounded_log(const gf2::modulus& mod, gf2::poly base, std::uint64_t order, std::uint64_t range)
    : range_(range),
      baby_steps_(baby_steps_for(range)),
      giant_(mod, power(mod, base, (order - baby_steps_ % order) % order)) {
  slots_.assign(std::bit_ceil(2 * baby_steps_), slot{});
  slot_mask_ = slots_.size() - 1;
  // As in find, the slots of the next few elements are fetched while this
  // one is stored.
  constexpr std::uint64_t ahead = 8;
  const gf2::fixed_factor step(mod, base);
  std::array<gf2::poly, ahead> upcoming{};
  gf2::poly next = mod.reduce(gf2::one);
  for (std::uint64_t j = 0; j < ahead + baby_steps_; ++j) {
    if (j >= ahead) {
      const gf2::poly element = upcoming[j % ahead];
      std::uint64_t at = slot_of(element, slot_mask_);
      while (slots_[at].exponent != empty) at = (at + 1) & slot_mask_;
      slots_[at] = {static_cast<std::uint64_t>(element), static_cast<std::uint32_t>(element >> 64),
                    static_cast<std::uint32_t>(j - ahead)};
    }
    if (j < baby_steps_) {
      upcoming[j % ahead] = next;
      __builtin_prefetch(&slots_[slot_of(next, slot_mask_)], 1);
      next = step.times(next);
    }
  }
}

std::optional<std::uint64_t> bounded_log::baby_index(gf2::poly element) const {
  const auto low = static_cast<std::uint64_t>(element);
  const auto high = static_cast<std::uint32_t>(element >> 64);
  for (std::uint64_t at = slot_of(element, slot_mask_); slots_[at].exponent != empty; at = (at + 1) & slot_mask_)
    if (slots_[at].low == low && slots_[at].high == high) return slots_[at].exponent;
  return std::nullopt;
}

std::optional<std::uint64_t> bounded_log::find(gf2::poly target, std::uint64_t range) const {
  if (range > range_) throw std::invalid_argument("search range beyond the one prepared");
  // A large table misses the cache on every lookup, so the next few giant
  // steps are computed ahead and their slots fetched while this one is read.
  constexpr std::size_t ahead = 8;
  std::array<gf2::poly, ahead> upcoming{};
  gf2::poly next = target;
  for (gf2::poly& element : upcoming) {
    element = next;
    __builtin_prefetch(&slots_[slot_of(next, slot_mask_)]);
    next = giant_.times(next);
  }
  for (std::uint64_t start = 0, i = 0; start < range; start += baby_steps_, ++i) {
    // Every baby step is a distinct element, so the first hit is the
    // smallest exponent.
    gf2::poly& current = upcoming[i % ahead];
    if (const auto j = baby_index(current)) {
      const std::uint64_t t = start + *j;
      return t < range ? std::optional(t) : std::nullopt;
    }
    current = next;
    __builtin_prefetch(&slots_[slot_of(next, slot_mask_)]);
    next = giant_.times(next);
  }
  return std::nullopt;
}

struct decoder::prime_power {
  std::uint64_t prime;
  unsigned exponent;
  std::uint64_t modulus;   // prime^exponent
  std::uint64_t cofactor;  // cycle / modulus
  bounded_log log;         // of x^(cycle / prime), which has order prime
};

// The exponent k = known + stride * j, with j searched only where k is a
// value the divider holds: the largest prime, whole, would be too long.
struct decoder::tail_search {
  std::uint64_t stride;  // the cycle over the largest prime
  bounded_log log;       // of x^stride, which has the largest prime as order
};

namespace {

struct prime_factor {
  std::uint64_t prime;
  unsigned exponent;
};

std::vector<prime_factor> factor_with_exponents(std::uint64_t n) {
  std::vector<prime_factor> out;
  for (const std::uint64_t p : prime_factors(n)) {
    unsigned e = 0;
    for (; n % p == 0; n /= p) ++e;
    out.push_back({p, e});
  }
  return out;
}

}  // namespace

decoder::decoder(const wide::design& design) : decoder(design, orbit_from_zero(wide::step_of(design.config))) {}

decoder::decoder(const wide::design& design, const start_orbit& orbit)
    : design_(design),
      flip_flops_(design.config.flip_flops),
      cycle_(design.config.cycle_length),
      largest_(*std::max_element(design.ratios.begin(), design.ratios.end())),
      mod_(orbit.minimal) {
  rows_.assign(flip_flops_ + 1, 0);
  combinations_.assign(flip_flops_ + 1, 0);
  // The first degree(minimal) walk vectors are independent and span every
  // vector on the walk.
  for (int k = 0; k < mod_.degree(); ++k) {
    gf2::poly vector = (gf2::poly{1} << flip_flops_) | orbit.states[static_cast<std::size_t>(k)];
    gf2::poly combination = gf2::poly{1} << k;
    for (int lead = gf2::degree(vector); rows_[static_cast<std::size_t>(lead)] != 0; lead = gf2::degree(vector)) {
      vector ^= rows_[static_cast<std::size_t>(lead)];
      combination ^= combinations_[static_cast<std::size_t>(lead)];
    }
    rows_[static_cast<std::size_t>(gf2::degree(vector))] = vector;
    combinations_[static_cast<std::size_t>(gf2::degree(vector))] = combination;
  }
  std::vector<prime_factor> factors = factor_with_exponents(cycle_);
  const prime_factor top = factors.back();
  const std::uint64_t stride = cycle_ / top.prime;
  const std::uint64_t window = largest_ / stride + 1;
  if (top.exponent == 1 && top.prime > max_baby_steps && window < top.prime) {
    tail_ = std::make_unique<tail_search>(
        tail_search{stride, bounded_log(mod_, mod_.power_of_x(stride), top.prime, window)});
    factors.pop_back();
  }
  for (const prime_factor& f : factors) {
    std::uint64_t modulus = 1;
    for (unsigned i = 0; i < f.exponent; ++i) modulus *= f.prime;
    prime_powers_.push_back({f.prime, f.exponent, modulus, cycle_ / modulus,
                      bounded_log(mod_, mod_.power_of_x(cycle_ / f.prime), f.prime, f.prime)});
  }
}

decoder::~decoder() = default;

std::optional<gf2::poly> decoder::as_power_of_x(std::uint64_t value) const {
  if (flip_flops_ < 64 && (value >> flip_flops_) != 0) return std::nullopt;
  gf2::poly vector = (gf2::poly{1} << flip_flops_) | value;
  gf2::poly combination = 0;
  while (vector != 0) {
    const auto lead = static_cast<std::size_t>(gf2::degree(vector));
    if (rows_[lead] == 0) return std::nullopt;  // not on the walk from zero
    vector ^= rows_[lead];
    combination ^= combinations_[lead];
  }
  return combination;
}

std::optional<std::uint64_t> decoder::residue(const prime_power& power_of_prime, gf2::poly element) const {
  // element^(cycle / p^e) lies in the subgroup of order p^e; its exponent is
  // found one base-p digit at a time in the subgroup of order p.
  const gf2::poly projected = power(mod_, element, power_of_prime.cofactor);
  std::uint64_t found = 0;
  std::uint64_t place = 1;
  for (unsigned i = 0; i < power_of_prime.exponent; ++i) {
    const u128 known = static_cast<u128>(found) * power_of_prime.cofactor % cycle_;
    gf2::poly rest = mod_.multiply(projected, mod_.power_of_x((cycle_ - static_cast<std::uint64_t>(known)) % cycle_));
    for (unsigned j = i + 1; j < power_of_prime.exponent; ++j) rest = power(mod_, rest, power_of_prime.prime);
    const std::optional<std::uint64_t> digit = power_of_prime.log.find(rest, power_of_prime.prime);
    if (!digit) return std::nullopt;
    found += *digit * place;
    place *= power_of_prime.prime;
  }
  return found;
}

std::optional<std::uint64_t> decoder::tail_exponent(gf2::poly element, std::uint64_t known) const {
  const std::uint64_t stride = tail_->stride;
  // Exponents the divider holds: up, [0, largest); down, [cycle - largest + 1, cycle).
  const bool up = design_.mode == counting_mode::up;
  const std::uint64_t low = up ? 0 : cycle_ - largest_ + 1;
  const std::uint64_t high = up ? largest_ - 1 : cycle_ - 1;
  if (known > high) return std::nullopt;
  const std::uint64_t first = low > known ? (low - known + stride - 1) / stride : 0;
  const std::uint64_t last = (high - known) / stride;
  if (first > last) return std::nullopt;
  const std::uint64_t start = known + stride * first;
  const gf2::poly rest = mod_.multiply(element, mod_.power_of_x((cycle_ - start) % cycle_));
  const std::optional<std::uint64_t> steps = tail_->log.find(rest, last - first + 1);
  if (!steps) return std::nullopt;
  return start + stride * *steps;
}

std::optional<std::uint64_t> decoder::clocks(std::uint64_t value) const {
  const std::optional<gf2::poly> element = as_power_of_x(value);
  if (!element) return std::nullopt;
  if (*element == mod_.reduce(gf2::one)) return 0;
  std::uint64_t known = 0;
  std::uint64_t modulus = 1;
  for (const prime_power& power_of_prime : prime_powers_) {
    const std::optional<std::uint64_t> r = residue(power_of_prime, *element);
    if (!r) return std::nullopt;
    known = chinese_remainder(known, modulus, *r, power_of_prime.modulus);
    modulus *= power_of_prime.modulus;
  }
  std::optional<std::uint64_t> exponent = known;
  // The prime powers' moduli multiply to the tail's stride: known is the exponent
  // modulo the stride.
  if (tail_) exponent = tail_exponent(*element, known);
  // A value on the span of the walk but off the cycle has no logarithm; the
  // digits found for it then do not give it back.
  if (!exponent || mod_.power_of_x(*exponent) != *element) return std::nullopt;
  const std::uint64_t result = design_.mode == counting_mode::up ? *exponent : cycle_ - *exponent;
  return result < largest_ ? std::optional(result) : std::nullopt;
}

}  // namespace tapdiv::decode
