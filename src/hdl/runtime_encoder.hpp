// The run-time divider's encoder as a part of an RTL form: from the binary
// ratio taken at a load, the pattern that ends (counting up) or starts
// (counting down) its period, by the jump-ahead of wide/runtime.hpp done
// bit by bit. Every register steps at every clock, whatever ce is.
//
// It reads the ports rst, load and ratio (W bits) and the constants xors
// and inverts; it adds its own constants, the registers `encoded` (the
// pattern, once `idle` is 1; reset loads the reset ratio's), `idle`,
// `last_refused` (the last load since reset was refused) and the working
// registers, and the wire `taken`.
#pragma once

#include "rtl.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

void add_runtime_encoder(const wide::runtime_design& d, rtl::module& m);

// With --recover: the clocks within which the encoder is idle again
// (ready high) after an upset of any of its registers, with rst and load
// low; an upset while it is idle leaves it idle.
unsigned encoder_settling_clocks(unsigned width);

// Flip flops of the encoder: encoded, power, power_bits and ratio_in (W
// each), its two counters, squaring, idle, last_refused, start, round_end
// and horner_end.
unsigned encoder_flip_flops(unsigned width);

}  // namespace tapdiv::hdl
