// The run-time divider's encoder as a part of an RTL form: from the binary
// ratio taken at a load, the pattern that ends (counting up) or starts
// (counting down) its period, by the jump-ahead of wide/runtime.hpp: a
// square-and-multiply over the ratio's bits, a square a clock, then
// Horner's rule. Every register steps at every clock, whatever ce is.
//
// It reads the ports rst, load and ratio (W bits) and the constants xors
// and inverts; it adds its own constants, the registers `encoded` (the
// ratio while it is used, then the pattern, once `idle` is 1; reset loads
// the reset ratio's), `idle`, `last_refused` (the last load since reset
// was refused), `start` (the clock after a load taken, when encoded takes
// the ratio from `ratio_in`), `round_end` (a
// clock that uses the ratio's bit `ratio_bit`, a wire, from the top),
// `horner` (a clock of Horner's rule, which takes bit 0 of `power`), the
// other working registers, and the wire `taken`.
#pragma once

#include "rtl.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

void add_runtime_encoder(const wide::runtime_design& d, rtl::module& m);

// With --recover: the clocks within which the encoder is idle again
// (ready high) after an upset of any of its registers, with rst and load
// low; an upset while it is idle leaves it idle.
unsigned encoder_settling_clocks(unsigned width);

// Flip flops of the encoder: encoded, power and ratio_in (W each), the clock
// counter, squaring, round_end, horner, horner_last, idle, last_refused
// and start.
unsigned encoder_flip_flops(unsigned width);

}  // namespace tapdiv::hdl
