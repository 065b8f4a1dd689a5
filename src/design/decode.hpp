// Register values back to clock counts: for a value seen in the state
// register of a divider, how many enabled clocks have passed since zero
// (counting up) or remain until zero (counting down). The walk from zero is
// the orbit of x in GF(2)[x] modulo the minimal polynomial, so a value is a
// power of x whose exponent is a discrete logarithm, found by Pohlig-Hellman
// over the prime factors of the cycle length: a table of every power for
// each small prime, and for each prime above 2^20 a baby-step giant-step
// search by Frobenius classes in the field of one irreducible factor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cycle.hpp"
#include "frobenius_log.hpp"
#include "gf2poly.hpp"
#include "wide.hpp"

namespace tapdiv::decode {

// Finds t in [0, order) with base^t = target, for a base of a small order
// modulo one polynomial: a table of every power, so a search is one lookup.
class power_table {
 public:
  // mod must outlive the table; order at most 2^20.
  power_table(const gf2::modulus& mod, gf2::poly base, std::uint64_t order);
  std::optional<std::uint64_t> find(gf2::poly target) const;

 private:
  // One slot of the open-addressed table base^j -> j; elements have at
  // most 65 bits.
  struct slot {
    std::uint64_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t exponent = empty;
  };
  static constexpr std::uint32_t empty = UINT32_MAX;

  std::vector<slot> slots_;
  std::uint64_t slot_mask_ = 0;
};

class decoder {
 public:
  explicit decoder(const wide::design& design);
  ~decoder();
  decoder(const decoder&) = delete;
  decoder& operator=(const decoder&) = delete;

  // Enabled clocks since zero (up) or until zero (down) for a value the
  // divider holds while counting: up, 0 to largest - 1 clocks after zero;
  // down, 0 to largest - 1 clocks before zero. nullopt for any other value.
  std::optional<std::uint64_t> clocks(std::uint64_t value) const;

 private:
  struct prime_power;

  decoder(const wide::design& design, const start_orbit& orbit);

  std::optional<gf2::poly> as_power_of_x(std::uint64_t value) const;
  std::optional<std::uint64_t> residue(const prime_power& power_of_prime, gf2::poly element) const;

  wide::design design_;
  unsigned flip_flops_;
  std::uint64_t cycle_;
  std::uint64_t largest_;  // the largest ratio
  gf2::modulus mod_;
  // Rows of an echelon form of the walk's first vectors (state, 1), each
  // with the combination of walk vectors it stands for, by leading bit.
  std::vector<gf2::poly> rows_;
  std::vector<gf2::poly> combinations_;
  std::vector<prime_power> prime_powers_;  // the primes up to 2^20
  std::vector<std::unique_ptr<frobenius_log>> large_primes_;
};

}  // namespace tapdiv::decode
