// The compact divider whose ratio is loaded at run time, as an RTL form:
// the register compared whole with the pattern of the period under way,
// which the encoder (runtime_encoder.hpp) works out from a binary ratio.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// d.runtime must be set.
rtl::module runtime_compact_form(const hdl_design& d);

// What every style's run-time module shares: the ports clk, rst, ce, ratio
// (W bits), load, tick, ready and refused; the test hook's parameters.
void add_runtime_ports(unsigned width, rtl::module& m);
void add_runtime_hook(const wide::design& after_reset, rtl::module& m);

}  // namespace tapdiv::hdl
