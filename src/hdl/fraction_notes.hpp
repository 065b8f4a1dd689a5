// What the reports say of a design with fractional ratios: each ratio's
// exact value, its two period lengths, how the long ones are spread, its
// error and jitter, and the flip flops the fraction adds. The header, the
// text report and the JSON object all take them from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fraction_phase.hpp"
#include "hdl_design.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {

struct fraction_note {
  std::string value;         // "217/4"
  std::string split;         // "54 + 1/4"
  std::uint64_t short_period = 0;
  std::uint64_t long_period = 0;  // equal to short_period for a whole ratio
  std::string spread;        // "1 long period in every 4"
  std::string error_ppm;     // "0.000": the ratio is exact, or its target's error
  unsigned jitter = 0;       // clocks, peak to peak: 1, or 0 for a whole ratio
};

// One per ratio of a fractional design.
std::vector<fraction_note> fraction_notes(const hdl_design& d);

// The phase unit the design's builder adds (fraction_phase.hpp).
phase_shape fraction_phase(const hdl_design& d);

// Flip flops the fraction adds to the divider of the same patterns in
// d.style: the phase unit's, and period_sel where the integer compact
// divider would hold none (counting down, several ratios), or in the fast
// style period_sel's bit for the long period.
unsigned fraction_flip_flops(const hdl_design& d);

// Flip flops of the compact fractional module: register, period_sel and
// the fraction's.
unsigned compact_fraction_total(const hdl_design& d);

// Which phase unit the design has, and the rule that chose it.
std::string phase_unit_text(const hdl_design& d);

// A recovering fractional design's notes: how its configuration compares
// with the default one (usual), where its lock-up state goes, and the bound
// within which it is exact again after an upset of any register.
// pipelined: the fast style's exit and settling, nullopt for the compact
// style. The fast style's divider of the period lengths recovers as a
// whole ratios' one does, with period_sel's long bit for sel: within
// 2^n + S clocks a tick starts a period floor(q) or ceil(q) long, from
// which on every period is as period_sel says; and the phase unit, which
// that tick restarts, works the next period out during it.
std::vector<std::string> fraction_recovery_notes(const wide::design& recovering, const std::optional<wide::design>& usual,
                                                 const std::optional<pipelined_exit>& pipelined = std::nullopt);

// The bound of the last of those notes, in short: "2^n + 3N", or for the
// fast style "2^n + S + N".
std::string fraction_recovery_bound(const wide::design& recovering,
                                    const std::optional<pipelined_exit>& pipelined = std::nullopt);

// The phase unit's logic, for the cost lines: "an adder of 8 bits for the
// phase, a digit a clock" (with its range check where it recovers).
std::string phase_cost(const hdl_design& d);

// The header's and text report's lines on the fractions: one block per
// ratio, the rule for runs, and the extra flip flops.
std::vector<std::string> fraction_lines(const hdl_design& d);

}  // namespace tapdiv::hdl
