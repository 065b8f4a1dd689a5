// The header text of a pipelined divider: what differs from the compact
// style's header, drawn from the plan (structure, latency, cost).
#pragma once

#include <string>
#include <vector>

#include "fast_plan.hpp"
#include "hdl_design.hpp"

namespace tapdiv::hdl {

// A design and its plan, with the sizes every fast-style writer reads.
struct fast_view {
  const hdl_design& d;
  const fast::plan& p;
  unsigned n = d.design.config.flip_flops;
  std::size_t k = d.design.ratios.size();
  unsigned w = select_width(k);  // sel and period_sel
  bool up = d.design.mode == counting_mode::up;
  unsigned span = static_cast<unsigned>(p.near_ends.size());  // near bits 1 to span
};

// The registers of a tree level: part (the compares), then join1, join2 ...
std::string level_name(std::size_t level);

// The whole header, without comment markers.
std::vector<std::string> fast_module_header(const hdl_design& d, const fast::plan& p);

// Flip flops of the module after synthesis (near only when some period is
// that short).
unsigned fast_flip_flops(const hdl_design& d, const fast::plan& p);

// The same for a fractional design, with the phase unit and period_sel's
// bit for the long period.
unsigned fast_fraction_total(const hdl_design& d, const fast::plan& p);

// The text report's lines on a fractional design's fast style: how far
// ahead the end is predicted and what it costs beside the compact style.
std::vector<std::string> fast_fraction_summary(const hdl_design& d, const fast::plan& p);

}  // namespace tapdiv::hdl
