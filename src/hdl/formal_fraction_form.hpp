// The proof of agreement for fractional designs: the integer proof's top
// (formal_form.hpp) over the period lengths, with the compact fractional
// divider's period_sel and long flag standing for its period_sel, and the
// phases and the fast style's phase unit among the invariants.
#pragma once

#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// Turns formal_top_form(d, p) into the top for the fractional designs
// compact_fraction_form(d, true) and fast_fraction_form(d, p, true).
void add_fraction_proof(const hdl_design& d, rtl::module& top);

}  // namespace tapdiv::hdl
