// The compact divider for fractional ratios as an RTL form: the compact
// register and its compare, with the registers that make the average exact
// (ratio_value.hpp): a phase that each period advances by the ratio's
// remainder and that picks the period's pattern, the short or the long one,
// and counting up a flag that keeps the choice for the compare.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// Needs d.fractions (one per ratio, at least one fractional) and d.design
// made for ratio::period_lengths(d.fractions).
rtl::module compact_fraction_form(const hdl_design& d);

// The test hook of a fractional module: start_override and start_state as
// in every module, and start_phase, the phase in a run before the period a
// hooked reset starts, so that a testbench can start in any period of a run.
void add_fraction_hook(const hdl_design& d, rtl::module& m);

// Bits of the phase register: enough for the largest denominator.
unsigned phase_width(const std::vector<ratio::value>& fractions);

}  // namespace tapdiv::hdl
