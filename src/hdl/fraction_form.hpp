// The compact divider for fractional ratios as an RTL form: the compact
// register and its compare, with the registers that make the average exact
// (ratio_value.hpp): the phase unit (fraction_phase.hpp) says at each
// period start whether the period is long, which picks where it starts:
// counting down from the long pattern, counting up a step before zero, so
// that every period of a ratio ends at one pattern, as a whole ratio's.
#pragma once

#include "fraction_phase.hpp"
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

}  // namespace tapdiv::hdl
