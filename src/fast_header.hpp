// The header text of a pipelined divider: what differs from the compact
// style's header, drawn from the plan (structure, latency, cost).
#pragma once

#include <string>
#include <vector>

#include "fast_plan.hpp"
#include "hdl_design.hpp"

namespace tapdiv::hdl {

// The whole header, without comment markers.
std::vector<std::string> fast_module_header(const hdl_design& d, const fast::plan& p);

// Flip flops of the module after synthesis (near only when some period is
// that short).
unsigned fast_flip_flops(const hdl_design& d, const fast::plan& p);

}  // namespace tapdiv::hdl
