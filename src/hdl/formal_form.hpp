// The top of the proof that the two styles agree as an RTL form: NAME_formal
// drives NAME_compact and NAME_fast (both with their probes) from the same
// free inputs and asserts that they tick alike, with the invariants (which
// the generator knows) that make the proof inductive.
#pragma once

#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

rtl::module formal_top_form(const hdl_design& d, const fast::plan& p);

}  // namespace tapdiv::hdl
