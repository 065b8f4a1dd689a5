// Minimal polynomial of the start vector, exact cycle length and jump-ahead.
#include "cycle.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

#include "primes.hpp"

namespace tapdiv {
namespace {

u128 gcd_of(u128 a, u128 b) {
  while (b != 0) {
    const u128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

u128 lcm_of(u128 a, u128 b) { return a / gcd_of(a, b) * b; }

u128 mersenne(int k) { return (u128{1} << k) - 1; }

// The most the factors of a product of degree r not yet split can add to the
// lcm: the product of their 2^(r_i) - 1, which is at most 2^r - 1.
u128 unsplit_ceiling(int r) { return r > 0 ? mersenne(r) : 1; }

// ord(f^e) = ord(f) * 2^t with 2^t the smallest power of two >= e.
unsigned twos_for_multiplicity(unsigned multiplicity) {
  return static_cast<unsigned>(std::bit_width(multiplicity - 1));
}

// The order of x modulo an irreducible f of degree d divides 2^d - 1; each
// prime is divided out for as long as the smaller exponent still gives 1.
u128 irreducible_order(gf2::poly f) {
  if ((f & 1) == 0) throw std::invalid_argument("x has no order modulo a multiple of x");
  const int d = gf2::degree(f);
  const gf2::modulus mod(f);
  u128 order = mersenne(d);
  for (const std::uint64_t p : mersenne_prime_factors(static_cast<unsigned>(d)))
    while (order % p == 0 && mod.power_of_x(order / p) == gf2::one) order /= p;
  return order;
}

// Runs the distinct-degree stage into parts unless the order of x cannot
// reach largest, and gives up as soon as that shows. The order divides the
// lcm of 2^d - 1 over the parts of degree d, times 2^ceil(log2 e) for the
// highest multiplicity e.
bool degrees_may_reach(const std::vector<gf2::square_free_part>& square_free, std::uint64_t largest,
                       std::vector<gf2::degree_part>& parts) {
  unsigned twos = 0;
  for (const gf2::square_free_part& part : square_free) twos = std::max(twos, twos_for_multiplicity(part.multiplicity));
  u128 split_lcm = 1;
  for (std::size_t i = 0; i < square_free.size(); ++i) {
    u128 unstarted = 1;
    for (std::size_t j = i + 1; j < square_free.size(); ++j) unstarted *= unsplit_ceiling(gf2::degree(square_free[j].product));
    gf2::distinct_degree_split split(square_free[i].product);
    while (!split.done()) {
      const gf2::poly found = split.next();
      if (gf2::degree(found) <= 0) continue;
      parts.push_back({found, split.degree(), square_free[i].multiplicity});
      split_lcm = lcm_of(split_lcm, mersenne(split.degree()));
      if (((split_lcm * unsplit_ceiling(gf2::degree(split.rest())) * unstarted) << twos) < largest) return false;
    }
    const int last_degree = gf2::degree(split.rest());
    if (last_degree > 0) {
      parts.push_back({split.rest(), last_degree, square_free[i].multiplicity});
      split_lcm = lcm_of(split_lcm, mersenne(last_degree));
    }
  }
  return (split_lcm << twos) >= largest;
}

u128 order_of_factors(const std::vector<gf2::factor>& factors) {
  u128 order = 1;
  for (const gf2::factor& f : factors)
    order = lcm_of(order, irreducible_order(f.irreducible) << twos_for_multiplicity(f.multiplicity));
  return order;
}

// Row-echelon basis of the walk vectors seen so far, keyed by leading bit,
// each row with the combination of walk vectors (bit k for the vector after
// k clocks) that it stands for.
class echelon_basis {
 public:
  // Reduces vector, which stands for combination, against the rows: when it
  // vanishes, returns the combination that did it, a polynomial that
  // annihilates the start vector; otherwise keeps it as a row and returns 0.
  gf2::poly dependency_or_add(gf2::poly vector, gf2::poly combination) {
    while (vector != 0) {
      const auto lead = static_cast<std::size_t>(gf2::degree(vector));
      if (rows_[lead] == 0) {
        rows_[lead] = vector;
        combinations_[lead] = combination;
        return 0;
      }
      vector ^= rows_[lead];
      combination ^= combinations_[lead];
    }
    return combination;
  }

 private:
  std::array<gf2::poly, max_predicted_flip_flops + 1> rows_{};
  std::array<gf2::poly, max_predicted_flip_flops + 1> combinations_{};
};

std::uint64_t as_cycle_length(u128 order) {
  // An affine map on 64 bits has no cycle of 2^64 states, so this holds for
  // every register the callers pass.
  if (order >> 64 != 0) throw std::overflow_error("cycle length beyond 64 bits");
  return static_cast<std::uint64_t>(order);
}

}  // namespace

std::uint64_t feedback_mask(unsigned flip_flops) {
  return flip_flops >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << flip_flops) - 1;
}

std::uint64_t next_state(const feedback& config, std::uint64_t state) {
  const auto bit = static_cast<std::uint64_t>(std::popcount((state & config.xors) ^ config.inverts) & 1);
  return ((state << 1) | bit) & feedback_mask(config.flip_flops);
}

start_orbit orbit_from_zero(const feedback& config) {
  const unsigned n = config.flip_flops;
  if (n < 1 || n > max_predicted_flip_flops) throw std::invalid_argument("register width out of range");
  const gf2::poly constant = gf2::poly{1} << n;
  echelon_basis basis;
  start_orbit orbit;
  std::uint64_t state = 0;
  for (unsigned k = 0; k <= n + 1; ++k) {
    orbit.states[k] = state;
    orbit.minimal = basis.dependency_or_add(constant | state, gf2::poly{1} << k);
    if (orbit.minimal != 0) return orbit;
    state = next_state(config, state);
  }
  throw std::logic_error("n + 2 vectors in n + 1 dimensions are dependent");
}

u128 order_of_x(gf2::poly p) { return order_of_factors(gf2::factorize(p)); }

std::uint64_t predicted_cycle_length(const feedback& config) {
  return as_cycle_length(order_of_x(orbit_from_zero(config).minimal));
}

std::optional<std::uint64_t> cycle_length_reaching(const feedback& config, std::uint64_t largest) {
  std::vector<gf2::degree_part> parts;
  if (!degrees_may_reach(gf2::square_free_parts(orbit_from_zero(config).minimal), largest, parts)) return std::nullopt;
  std::vector<gf2::factor> factors;
  for (const gf2::degree_part& part : parts) gf2::split_part(part, factors);
  const u128 order = order_of_factors(factors);
  if (order < largest) return std::nullopt;
  return as_cycle_length(order);
}

orbit_jump::orbit_jump(const feedback& config) : orbit_(orbit_from_zero(config)), modulus_(orbit_.minimal) {}

std::uint64_t orbit_jump::state_after(std::uint64_t clocks) const {
  const gf2::poly combination = modulus_.power_of_x(clocks);
  std::uint64_t state = 0;
  for (int k = gf2::degree(combination); k >= 0; --k)
    if ((combination >> k) & 1) state ^= orbit_.states[static_cast<std::size_t>(k)];
  return state;
}

}  // namespace tapdiv
