// Discrete logarithms on the walk from zero: Pohlig-Hellman over the prime
// powers of the cycle length, a table lookup for each small prime and a
// search by Frobenius classes for each large one.
#include "decode.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "cycle.hpp"
#include "primes.hpp"

namespace tapdiv::decode {
namespace {

// Primes up to this get a table of every power (at most 2^21 slots of 16
// bytes, 32 MiB); larger ones, a table of Frobenius classes (2^22 slots of 8
// bytes, 32 MiB). A 64-bit cycle length has at most three primes above it.
constexpr std::uint64_t max_table_order = std::uint64_t{1} << 20;
constexpr std::uint64_t large_prime_classes = std::uint64_t{1} << 21;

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

power_table::power_table(const gf2::modulus& mod, gf2::poly base, std::uint64_t order) {
  if (order > max_table_order) throw std::invalid_argument("power_table: order too large");
  slots_.assign(std::bit_ceil(2 * order), slot{});
  slot_mask_ = slots_.size() - 1;
  const gf2::fixed_factor step(mod, base);
  gf2::poly element = mod.reduce(gf2::one);
  for (std::uint64_t j = 0; j < order; ++j, element = step.times(element)) {
    std::uint64_t at = slot_of(element, slot_mask_);
    while (slots_[at].exponent != empty) at = (at + 1) & slot_mask_;
    slots_[at] = {static_cast<std::uint64_t>(element), static_cast<std::uint32_t>(element >> 64),
                  static_cast<std::uint32_t>(j)};
  }
}

std::optional<std::uint64_t> power_table::find(gf2::poly target) const {
  const auto low = static_cast<std::uint64_t>(target);
  const auto high = static_cast<std::uint32_t>(target >> 64);
  for (std::uint64_t at = slot_of(target, slot_mask_); slots_[at].exponent != empty; at = (at + 1) & slot_mask_)
    if (slots_[at].low == low && slots_[at].high == high) return slots_[at].exponent;
  return std::nullopt;
}

struct decoder::prime_power {
  std::uint64_t prime;
  unsigned exponent;
  std::uint64_t modulus;   // prime^exponent
  std::uint64_t cofactor;  // cycle / modulus
  power_table log;         // of x^(cycle / prime), which has order prime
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

// Each class stands for degree exponents, so prime / (degree * 64) of them
// leave about 64 giant steps, a few microseconds, as much as the rest of
// the logarithm costs: a larger table would mostly take longer to build.
std::uint64_t classes_for(std::uint64_t prime, unsigned degree) {
  return std::clamp<std::uint64_t>(prime / (std::uint64_t{degree} * 64), 2, large_prime_classes);
}

// The search for a prime above the tables' cap, in the field of a factor of
// the minimal polynomial where x's order has that prime. No prime above 2^20
// divides 2^d - 1 twice for any d up to 64, so one factor holds all of it.
std::unique_ptr<frobenius_log> large_prime_log(const gf2::modulus& mod, const prime_factor& f) {
  if (f.exponent != 1) throw std::logic_error("a large prime twice in the cycle length");
  for (const gf2::factor& factor : gf2::factorize(mod.value())) {
    const gf2::modulus field(factor.irreducible);
    const auto degree = static_cast<unsigned>(field.degree());
    if (degree < 2 || ((u128{1} << degree) - 1) % f.prime != 0) continue;
    if (field.power_of_x(((u128{1} << degree) - 1) / f.prime) != gf2::one)
      return std::make_unique<frobenius_log>(factor.irreducible, f.prime, classes_for(f.prime, degree));
  }
  throw std::logic_error("a prime of the cycle length in no factor's order");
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
  for (const prime_factor& f : factor_with_exponents(cycle_)) {
    if (f.prime > max_table_order) {
      large_primes_.push_back(large_prime_log(mod_, f));
      continue;
    }
    std::uint64_t modulus = 1;
    for (unsigned i = 0; i < f.exponent; ++i) modulus *= f.prime;
    prime_powers_.push_back({f.prime, f.exponent, modulus, cycle_ / modulus,
                             power_table(mod_, mod_.power_of_x(cycle_ / f.prime), f.prime)});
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
  const gf2::poly projected = mod_.power(element, power_of_prime.cofactor);
  std::uint64_t found = 0;
  std::uint64_t place = 1;
  for (unsigned i = 0; i < power_of_prime.exponent; ++i) {
    const u128 known = static_cast<u128>(found) * power_of_prime.cofactor % cycle_;
    gf2::poly rest = mod_.multiply(projected, mod_.power_of_x((cycle_ - static_cast<std::uint64_t>(known)) % cycle_));
    for (unsigned j = i + 1; j < power_of_prime.exponent; ++j) rest = mod_.power(rest, power_of_prime.prime);
    const std::optional<std::uint64_t> digit = power_of_prime.log.find(rest);
    if (!digit) return std::nullopt;
    found += *digit * place;
    place *= power_of_prime.prime;
  }
  return found;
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
  for (const std::unique_ptr<frobenius_log>& large : large_primes_) {
    const std::optional<std::uint64_t> r = large->exponent(*element);
    if (!r) return std::nullopt;
    known = chinese_remainder(known, modulus, *r, large->prime());
    modulus *= large->prime();
  }
  // A value on the span of the walk but off the cycle has no logarithm; the
  // digits found for it then do not give it back.
  if (mod_.power_of_x(known) != *element) return std::nullopt;
  const std::uint64_t result = design_.mode == counting_mode::up ? known : cycle_ - known;
  return result < largest_ ? std::optional(result) : std::nullopt;
}

}  // namespace tapdiv::decode
