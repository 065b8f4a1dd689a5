// Register values back to clock counts: for a value seen in the state
// register of a divider, how many enabled clocks have passed since zero
// (counting up) or remain until zero (counting down). The walk from zero is
// the orbit of x in GF(2)[x] modulo the minimal polynomial, so a value is a
// power of x whose exponent is a discrete logarithm, found by Pohlig-Hellman
// over the prime factors of the cycle length with baby-step giant-step for
// each prime.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cycle.hpp"
#include "gf2poly.hpp"
#include "wide.hpp"

namespace tapdiv::decode {

// Finds t in [0, range) with base^t = target, where base has the given
// order modulo one polynomial and range is at most that order. The baby
// steps are built once, so that each search costs only range / baby_steps
// giant steps.
class bounded_log {
 public:
  // mod must outlive the search.
  bounded_log(const gf2::modulus& mod, gf2::poly base, std::uint64_t order, std::uint64_t range);
  // A search over [0, range) for any range up to the prepared one.
  std::optional<std::uint64_t> find(gf2::poly target, std::uint64_t range) const;

 private:
  // One slot of the open-addressed table of baby steps base^j -> j; elements
  // have at most 65 bits.
  struct slot {
    std::uint64_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t exponent = empty;
  };
  static constexpr std::uint32_t empty = UINT32_MAX;

  std::optional<std::uint64_t> baby_index(gf2::poly element) const;

  std::uint64_t range_;
  std::uint64_t baby_steps_;
  gf2::fixed_factor giant_;  // times base^(-baby_steps)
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
  struct tail_search;

  decoder(const wide::design& design, const start_orbit& orbit);

  std::optional<gf2::poly> as_power_of_x(std::uint64_t value) const;
  std::optional<std::uint64_t> residue(const prime_power& power_of_prime, gf2::poly element) const;
  std::optional<std::uint64_t> tail_exponent(gf2::poly element, std::uint64_t known) const;

  wide::design design_;
  unsigned flip_flops_;
  std::uint64_t cycle_;
  std::uint64_t largest_;  // the largest ratio
  gf2::modulus mod_;
  // Rows of an echelon form of the walk's first vectors (state, 1), each
  // with the combination of walk vectors it stands for, by leading bit.
  std::vector<gf2::poly> rows_;
  std::vector<gf2::poly> combinations_;
  std::vector<prime_power> prime_powers_;
  std::unique_ptr<tail_search> tail_;
};

}  // namespace tapdiv::decode
