// The pipelined divider for fractional ratios as an RTL form. It is the
// pipelined divider (fast_form.hpp) of the design's period lengths, two per
// ratio (ratio::period_lengths): period_sel holds the period's ratio and,
// in its low bit, whether the period is the long one, so the targets, near
// ends and reload masks are those of the period under way. What the period
// starting at an edge is comes from sel and from a phase unit that works out
// the run's next period while the period before it runs.
#pragma once

#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// Needs d.fractions (at least one fractional) and p = plan_of(d).
// probes as for fast_form, probe_period_sel with the long bit, and
// probe_unit_NAME for each register of the phase unit
// (formal_fraction_form.hpp).
rtl::module fast_fraction_form(const hdl_design& d, const fast::plan& p, bool probes = false);

}  // namespace tapdiv::hdl
