// Writes the pipelined ("fast") divider as a Verilog-2001 module.
#pragma once

#include <string>

#include "fast_plan.hpp"
#include "hdl_design.hpp"

namespace tapdiv::hdl {

// With probes, the module also has output ports that show its registers as
// the proof of agreement with the compact divider reads them: probe_state,
// probe_period_sel (up counting with several ratios), probe_hit (every copy)
// and probe_due, whose bit m says the tree or near predicts the end m
// enabled clocks ahead.
std::string verilog_fast_module(const hdl_design& d, bool probes = false);

}  // namespace tapdiv::hdl
