// Parts of the RTL form that every style's module shares: the test hook,
// the clock, reset, enable and sel inputs, the feedback's constants and
// the step's feedback bit.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// The parameters start_override and start_state, with their comment.
void add_hook(const wide::design& design, rtl::module& m);

// clk, rst, ce, and sel when there are several ratios.
void add_inputs(const wide::design& design, rtl::module& m);

// The constants xors and inverts.
void add_feedback_constants(const wide::design& design, rtl::module& m);

// The register's width of zeros, by name.
rtl::constant zero_constant(unsigned flip_flops);

// The bit the step feeds into bit 0 of state: parity(state & xors) ^
// parity(inverts).
rtl::expr feedback_of(const rtl::expr& state);

// The elaboration-time functions step(s), one enabled clock of the
// register, and ahead(s, clocks), any number of them; lead above them.
void add_step_functions(unsigned flip_flops, std::vector<std::string> lead, rtl::module& m);

}  // namespace tapdiv::hdl
