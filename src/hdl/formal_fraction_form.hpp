// The proof of agreement for fractional designs: the integer proof's top
// (formal_form.hpp) over the period lengths, turned to the fractional
// designs. Both styles have the same phase unit, driven at the same period
// starts, so its registers are equal in both; counting up, the compact
// register starts a long period a step before zero, so that it is one step
// behind the fast one's, whose period_sel says which periods are long.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// Output ports, before tick, that show the given values to the proof.
void add_probe_ports(const std::vector<std::pair<std::string, rtl::expr>>& shown, rtl::module& m);

// One output port probe_unit_NAME for each register of the phase unit, NAME as
// the unit names it; renames: the module's own name for a unit register,
// where it differs.
void add_phase_probes(const std::vector<rtl::reg>& unit,
                      const std::vector<std::pair<std::string, std::string>>& renames, rtl::module& m);

// Turns formal_top_form(d, p) into the top for the fractional designs
// compact_fraction_form(d, true) and fast_fraction_form(d, p, true).
void add_fraction_proof(const hdl_design& d, rtl::module& top);

}  // namespace tapdiv::hdl
