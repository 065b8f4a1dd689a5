// Dividers whose ratio is set while they run: the maximal-length register
// that reaches every ratio up to the largest one asked for, and the
// constants of the algebra in which hardware works out a ratio's pattern.
//
// In coordinates u = state XOR lockup (the state the step keeps), the step
// is linear, u -> A u, and zero is u0 = lockup. The cycle is maximal, so
// the characteristic polynomial f of A (degree n) is primitive and the
// polynomials modulo f form the field of 2^n elements: the state k clocks
// after zero is g(A) u0 with g = x^k mod f, and counting down, the state
// from which k clocks reach zero is the same with g = x^-k mod f. Hardware
// raises x (or x^-1) to the binary ratio by squaring and multiplying, and
// turns g into a state by Horner's rule with the step itself.
#pragma once

#include <cstdint>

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
  // x^n and x^(n+1) modulo f, as polynomials of degree below n (bit k the
  // coefficient of x^k): what a product's overflow folds back into.
  std::uint64_t x_to_n = 0;
  std::uint64_t x_to_n_plus_1 = 0;
  // x^-1 modulo f (f(0) is 1, since the top stage is always tapped).
  std::uint64_t x_inverse = 0;
};

// Needs 2 <= ratio <= largest.
runtime_design design_runtime(counting_mode mode, std::uint64_t largest, std::uint64_t ratio);

// The characteristic polynomial of the step's linear part without its x^n
// term: bit n - 1 - i for each tap i.
std::uint64_t characteristic_low(const configuration& config);

// The multiplier the encoder applies when a bit of the ratio is 1 (x
// counting up, x^-1 counting down), and the power it starts from, the
// multiplier's inverse: after squaring n times, the start's power is the
// start again (x^(2^n) = x in the field), so the result is the
// multiplier raised to the ratio, times its inverse: to ratio - 1.
std::uint64_t encoding_start(const runtime_design& d);

// L, the clocks in which the encoder is busy after the edge that takes a
// ratio: one in which the ratio passes a flip flop, n rounds of a squaring
// (n clocks) and a multiply (one), then n clocks of Horner's rule; the
// L-th edge after the load ends them.
inline unsigned encoding_clocks(unsigned flip_flops) { return flip_flops * (flip_flops + 2) + 1; }

}  // namespace tapdiv::wide
