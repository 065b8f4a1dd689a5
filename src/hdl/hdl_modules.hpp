// The divider's module as text: the style's RTL form, printed in one
// language.
#pragma once

#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// The compact style in Verilog-2001; with probes, the module also shows its
// registers on output ports (probe_state, and probe_period_sel where it
// holds one) for the proof that the styles agree.
std::string verilog_module(const hdl_design& d, bool probes = false);
// The compact style in VHDL.
std::string vhdl_module(const hdl_design& d);
// The compact style in SystemVerilog, with the checks of its header's
// promises beside it (checks_form.hpp).
std::string sv_module(const hdl_design& d);
// The fast style in SystemVerilog, its checks against a model of the
// compact register (not for a recovering design).
std::string sv_fast_module(const hdl_design& d);

// The fast style in Verilog-2001; with probes, the module also has output
// ports that show its registers as the proof of agreement with the compact
// divider reads them (fast_form.hpp).
std::string verilog_fast_module(const hdl_design& d, bool probes = false);
// The fast style in VHDL.
std::string vhdl_fast_module(const hdl_design& d);

}  // namespace tapdiv::hdl
