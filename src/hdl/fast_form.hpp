// The pipelined ("fast") divider as an RTL form, every register and
// constant from the plan (fast_plan.hpp); recovering designs add the
// lock-up tree, the clear and fb_ahead, and designs with one ratio to
// select (a fractional one among them) defer their reset.
#pragma once

#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// With probes, the module also has output ports that show its registers as
// the proof of agreement with the compact divider reads them: probe_state,
// probe_period_sel (with sel), probe_loaded (counting down), probe_due, whose
// bit m says the tree or near predicts the end m enabled clocks ahead,
// probe_flip0 and probe_starting where the design has them, and
// probe_copies_agree where copies of hit, loaded or period_sel bound the
// fan-out: high when each copy holds the value of what it copies.
rtl::module fast_form(const hdl_design& d, const fast::plan& p, bool probes = false);

// The plan of d's fast module: sel picks among d's ratios, which for a
// fractional design are fewer than its period lengths.
fast::plan plan_of(const hdl_design& d);

}  // namespace tapdiv::hdl
