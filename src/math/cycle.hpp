// Cycle length and jump-ahead of a feedback register of up to 64 stages, by
// algebra instead of a walk. The register map is affine over GF(2); embedded
// as a linear map on n + 1 bits whose extra bit is constantly 1, the walk
// from zero is the orbit of the start vector (0, 1), and the minimal
// polynomial of that vector decides both its length and every state on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gf2poly.hpp"

namespace tapdiv {

inline constexpr unsigned max_predicted_flip_flops = 64;

// One feedback configuration: xors must include the top stage, so that the
// map is invertible and the walk from zero comes back to zero.
struct feedback {
  unsigned flip_flops = 0;  // 1 to 64
  std::uint64_t xors = 0;
  std::uint64_t inverts = 0;
};

// 2^flip_flops - 1.
std::uint64_t feedback_mask(unsigned flip_flops);

// One clock: bit 0 takes parity(state & xors) ^ parity(inverts).
std::uint64_t next_state(const feedback& config, std::uint64_t state);

struct start_orbit {
  // Minimal polynomial of (0, 1): the first linear dependency among the
  // vectors (state_k, 1) of the walk. Its degree is at most n + 1.
  gf2::poly minimal = 0;
  // states[k]: the state k clocks after zero, for k below degree(minimal).
  std::array<std::uint64_t, max_predicted_flip_flops + 2> states{};
};

start_orbit orbit_from_zero(const feedback& config);

// The multiplicative order of x modulo p, from its factorisation: the lcm of
// ord(f) * 2^ceil(log2 e) over its factors f^e. p(0) must be 1.
u128 order_of_x(gf2::poly p);

// The exact number of clocks from zero back to zero, without a walk.
std::uint64_t predicted_cycle_length(const feedback& config);

// predicted_cycle_length(config) when it is at least largest, else nullopt.
// The degrees of the factors bound the order from above, which rules most
// short cycles out part way through the distinct-degree stage, before any
// equal-degree split or order reduction.
std::optional<std::uint64_t> cycle_length_reaching(const feedback& config, std::uint64_t largest);

inline bool cycle_reaches(const feedback& config, std::uint64_t largest) {
  return cycle_length_reaching(config, largest).has_value();
}

// The walk from zero, any number of clocks ahead: x^clocks modulo the
// minimal polynomial says how to combine the first states of the walk. Built
// once per configuration, so that each further jump costs one power of x.
class orbit_jump {
 public:
  explicit orbit_jump(const feedback& config);
  std::uint64_t state_after(std::uint64_t clocks) const;

 private:
  start_orbit orbit_;
  gf2::modulus modulus_;
};

// The state the given number of clocks after zero.
inline std::uint64_t jump_ahead(const feedback& config, std::uint64_t clocks) {
  return orbit_jump(config).state_after(clocks);
}

}  // namespace tapdiv
