// Discrete logarithms to one large prime p in a field GF(2)[t]/(f), f
// irreducible of degree d: baby-step giant-step whose table holds Frobenius
// classes instead of elements. Squaring maps b^j to b^(2j) and, in a normal
// basis, only rotates the d coordinates, so the smallest rotation names the
// class {b^j, b^(2j), b^(4j), ...}; with the odd j of the baby steps the
// classes are distinct, and m stored entries stand for d * m exponents. The
// search runs in normal coordinates, where a product with a fixed element is
// a linear map: eight table lookups a giant step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gf2poly.hpp"

namespace tapdiv::decode {

class frobenius_log {
 public:
  // field: irreducible, of degree 2 to 64; prime: divides the order of t
  // modulo field, once; classes: 2 to 2^21.
  frobenius_log(gf2::poly field, std::uint64_t prime, std::uint64_t classes);

  std::uint64_t prime() const { return prime_; }
  // k modulo the prime for g = t^k modulo field. Any g not a multiple of
  // field gets some k (which the caller checks when g may be no power of
  // t); nullopt for a multiple, which no power of t is.
  std::optional<std::uint64_t> exponent(gf2::poly g) const;

  // A linear map of d-bit words: eight tables of 256 images.
  struct linear_map {
    std::array<std::array<std::uint64_t, 256>, 8> images{};
    std::uint64_t operator()(std::uint64_t word) const;
  };

 private:
  std::uint64_t rotate_left(std::uint64_t word, unsigned by) const;  // by < d
  std::uint64_t smallest_rotation(std::uint64_t word) const;
  unsigned rotation_to(std::uint64_t word, std::uint64_t smallest) const;
  std::uint64_t slot_of(std::uint64_t smallest) const;
  std::optional<std::uint64_t> at_hit(std::uint64_t entry, std::uint64_t word, std::uint64_t smallest,
                                      std::uint64_t giant, gf2::poly target) const;

  gf2::modulus mod_;
  unsigned degree_;
  std::uint64_t mask_;  // d low bits
  std::uint64_t prime_;
  u128 cofactor_;       // (2^d - 1) / prime: powers to the subgroup of order prime
  gf2::poly base_;      // t^cofactor, of order prime
  std::uint64_t giant_step_;  // about p / golden ratio, so the steps spread evenly
  linear_map to_normal_;      // polynomial basis to normal coordinates
  linear_map times_giant_;    // times base^(-giant_step), in normal coordinates
  // Open addressing; an entry packs a check of the smallest rotation, the
  // rotation of the baby step that gave it and that baby step's index (from
  // 1; 0 is an empty slot). Baby step index 1 is b^0, index i > 1 is
  // b^(2i - 3).
  std::vector<std::uint64_t> slots_;
  unsigned slot_bits_;
};

}  // namespace tapdiv::decode
