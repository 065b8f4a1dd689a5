// The checks of what a divider's header promises, added to its RTL form
// for a printer that writes assertions beside the module (SystemVerilog):
// tick only with ce and never under rst; after the first reset, tick
// exactly at the end of each period, the register stepping as its
// feedback says and reloading at each end, the period's ratio held, and
// never a state from which it cannot tick; for a recovering design, the
// lock-up state left from any state; and covers for a tick and for a sel
// change that takes effect. Each value comes from the design view, not
// from the module's own signals, so that a fault in the module shows.
#pragma once

#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl.hpp"

#include <string>
#include <vector>

namespace tapdiv::hdl {

// Adds the checks of the compact style's module m, built for d, with the
// lines of its header that say what they check and how to run them.
void add_compact_checks(const hdl_design& d, rtl::module& m);

// The same for the compact fractional module m (fraction_form.hpp), built
// for d: each period short or long by the rule of ratio_value.hpp, and
// the phase unit's registers tied to the rule's phase (digit by digit
// where the unit is pipelined), which is what makes the proof inductive.
void add_fraction_checks(const hdl_design& d, rtl::module& m);

// The same for the fast fractional module m (fast_fraction_form.hpp),
// built for d with plan p: the fast style's checks of the period lengths'
// divider, whose period the rule chooses, and the phase unit's.
void add_fast_fraction_checks(const hdl_design& d, const fast::plan& p, rtl::module& m);

// The same for the fast style's module m, built for d with plan p: its
// register and pipeline checked against a model of the compact register.
// Not for a recovering design, whose pipeline an upset may leave wrong.
void add_fast_checks(const hdl_design& d, const fast::plan& p, rtl::module& m);

// The header's lines that say how the checks start, where they are left
// out and how to run them in Verilator with the generated testbench, for
// the module called name.
std::vector<std::string> how_checks_run(const std::string& name);

}  // namespace tapdiv::hdl
