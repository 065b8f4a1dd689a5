// The compact divider whose ratio is loaded at run time, as an RTL form:
// the register compared whole with the pattern of the period under way,
// which the encoder (runtime_encoder.hpp) works out from a binary ratio.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// d.runtime must be set.
rtl::module runtime_compact_form(const hdl_design& d);

}  // namespace tapdiv::hdl
