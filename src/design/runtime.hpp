// Dividers whose ratio is set while they run: the maximal-length register
// that reaches every ratio up to the largest one asked for, and the
// constants of the algebra in which hardware works out a ratio's pattern.
//
// In coordinates u = state XOR lockup (the state the step keeps), the step
// is linear, u -> A u, and zero is u0 = lockup. The cycle is maximal, so
// the characteristic polynomial f of A (degree n) is primitive and the
// polynomials modulo f form the field of 2^n elements: the state k clocks
// after zero is g(A) u0 with g = x^k mod f, and counting down, the state
// from which k clocks reach zero is the same with g = x^-k mod f.
//
// Hardware works in the same field written with the reciprocal polynomial
// f*(y) = y^n f(1/y), through x -> 1/y: the first maximal-length
// configurations tap mostly bits near 0, which puts f's terms near x^n and
// f*'s near y^0, so a square modulo f* is a sparse XOR network, where
// modulo f it is a dense one. g's coefficients, from the top, are those of
// h = y^(n-1) g(1/y) from the bottom, so the encoder raises y^-1 (the image
// of x) to the binary ratio, by squaring and multiplying, to that h, and
// turns it into a state by Horner's rule with the step itself.
#pragma once

#include <cstdint>
#include <vector>

#include "counting_mode.hpp"
#include "wide.hpp"

namespace tapdiv::wide {

struct runtime_design {
  // On the maximal-length configuration of the width the largest ratio
  // needs, with the one ratio a reset selects.
  design after_reset;
  std::uint64_t largest = 0;
  // The step's fixed point, off the cycle from zero.
  std::uint64_t lockup = 0;
  // Modulo f*, bit k the coefficient of y^k: bit i of a square is the
  // parity of the element's bits in squares[i].
  std::vector<std::uint64_t> squares;
  // y^-1 modulo f* (f*(0) is 1): the multiply by it is a shift down by one
  // place that folds this back in where bit 0 was 1.
  std::uint64_t inverse_y = 0;
};

// Needs 2 <= ratio <= largest.
runtime_design design_runtime(counting_mode mode, std::uint64_t largest, std::uint64_t ratio);

// The power the encoder starts from, s: n squarings return s to itself
// (s^(2^n) = s in the field), so n rounds over the n bits of an exponent e
// end at s (y^-1)^e. Counting up, e is the ratio N and s = y^n, which ends
// at y^(n-N), the h of x^(N-1); counting down, e is N's complement
// 2^n - 1 - N, (y^-1)^e = y^N, and s = y^(n-2) ends at the h of x^-(N-1).
std::uint64_t encoding_start(const runtime_design& d);

// L, the clocks in which the encoder is busy after the edge that takes a
// ratio: one in which the power takes its start, n rounds of a squaring
// (one clock) and a multiply (one), then n clocks of Horner's rule; the
// L-th edge after the load ends them.
inline unsigned encoding_clocks(unsigned flip_flops) { return 3 * flip_flops + 1; }

}  // namespace tapdiv::wide
