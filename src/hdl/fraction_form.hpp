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
// made for ratio::period_lengths(d.fractions). With probes, the module also
// shows its registers to the proof of agreement with the fast style:
// probe_state, probe_period_sel (several ratios), probe_long (counting up)
// and probe_phase.
rtl::module compact_fraction_form(const hdl_design& d, bool probes = false);

// Bits of the phase register: enough for the largest denominator.
unsigned phase_width(const std::vector<ratio::value>& fractions);

// The tables both styles step the phase with, entry i for ratio i:
// advances (R), wrap_afters (Q - R - 1), wrap_backs (R - Q) and
// first_phases (the phase after a run's first period).
void add_phase_tables(const hdl_design& d, rtl::module& m);

// Whether no two indexes select ratios of one value; else run_table gives
// each index the first index of its value, and a run goes on while that
// stays the same.
bool values_distinct(const std::vector<ratio::value>& fractions);
rtl::table run_table(const std::vector<ratio::value>& fractions);

}  // namespace tapdiv::hdl
