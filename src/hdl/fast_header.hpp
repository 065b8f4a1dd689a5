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
  // Where sel has spare values, the copies of period_sel take sel itself,
  // which their readers, picking ratio 0 for a spare value, read as chosen:
  // a LUT that clamped sel would come before the load's, where synthesis
  // can lay the two out three LUTs deep. (A fractional design's chosen
  // also holds whether the period is long.)
  bool copies_take_sel = d.fractions.empty() && (std::size_t{1} << w) > k;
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
