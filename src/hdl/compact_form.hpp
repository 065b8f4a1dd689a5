// The compact divider as an RTL form: the register compared whole with the
// pattern, reloaded at the end of each period; recovering designs also
// leave the lock-up state with a reload.
#pragma once

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// With probes, the module also shows its registers on output ports
// (probe_state, and probe_period_sel where it holds one) for the proof that
// the styles agree.
rtl::module compact_form(const hdl_design& d, bool probes = false);

}  // namespace tapdiv::hdl
