// The checks of what a run-time divider's header promises, added to its
// RTL form for the SystemVerilog printer: tick only with ce and never
// under rst; after the first reset, ready low for exactly the encoding's
// clocks after each load taken, refused as the last load since reset,
// the period under way held, a new period starting from the encoder's
// pattern exactly when ready was high before its edge, the register
// stepping by its feedback or reloading, rst returning to the reset
// ratio; and the encoder's result, the pattern of the ratio taken, checked
// by walking the register from it (no jump-ahead in the checks). The
// model of a load (which values are taken, the clocks of the encoding)
// comes from the design, not from the module's own signals.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// d.runtime must be set; m is its compact module.
void add_runtime_checks(const hdl_design& d, rtl::module& m);

// The same checks of the fast module m of d (not recovering), with the
// fast style's own invariants (runtime_fast_invariants.hpp): counting up
// the period's pattern is the state the tree's depth after its target.
void add_runtime_fast_checks(const hdl_design& d, rtl::module& m);

// The depth (clocks) of the base case and induction that prove every
// check of run-time design d: an encoding and the longest walk of its
// result (MAX - 1 steps), with room on either side; saturated at 2^64 - 1.
std::uint64_t runtime_proof_depth(const wide::runtime_design& d);

}  // namespace tapdiv::hdl
