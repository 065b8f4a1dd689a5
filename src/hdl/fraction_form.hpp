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
// With probes, the module also shows its registers to the proof of
// agreement with the fast style: probe_state, probe_period_sel (several
// ratios) and the phase unit's (formal_fraction_form.hpp), and takes the
// fast style's phase unit so that those compare register by register.
rtl::module compact_fraction_form(const hdl_design& d, bool probes = false);

// Whether no two indexes select ratios of one value; else run_table gives
// each index the first index of its value, and a run goes on while that
// stays the same.
bool values_distinct(const std::vector<ratio::value>& fractions);
rtl::table run_table(const std::vector<ratio::value>& fractions);

// The test hook of a fractional module, added to one that has the hook of
// every module (add_hook: start_override and start_state): start_phase,
// the phase in a run before the period a hooked reset starts, so that a
// testbench can start in any period of a run. The lead says what reset
// loads in d.style.
void add_fraction_hook(const hdl_design& d, rtl::module& m);

}  // namespace tapdiv::hdl
