// What a recovering run-time divider (--runtime with --recover) promises
// after an upset of any register, the encoder's included: the bound within
// which it ticks again and the sentences that say so; and the parts the
// fast style adds to recover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hdl_design.hpp"
#include "rtl.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

// The clocks (ce high, rst and load low) within which, after an upset, a
// tick starts a period of the encoder's pattern, ready high before it: the encoder's settling,
// the lock-up exit and the longest way round the cycle, 2^n + settling + 3,
// in decimal (it passes 2^64 at 64 stages). The compact style's.
std::string upset_tick_clocks(unsigned flip_flops);

// The same for either style: 2^n + upset_added_clocks(d, style).
std::string upset_tick_clocks(const wide::runtime_design& d, hdl_style style);
std::uint64_t upset_added_clocks(const wide::runtime_design& d, hdl_style style);

// Sentences, one a string, for the header and the text report. d's
// after_reset must carry its lock-up state.
std::vector<std::string> runtime_recovery_notes(const wide::runtime_design& d, hdl_style style = hdl_style::compact);

// The fast style's way back after an upset, added to its form (depth: its
// compare tree's, from a compare to hit; span: near's bits). It is the
// fixed fast divider's:
//   - registered trees of four-bit compares with all ones see the state,
//     and counting up the target, locked up (lock_part..., locked;
//     target_lock_part..., target_locked); each flag puts a 0 into bit 0
//     of its register (leaving_lockup), as many clocks as it is high;
//   - after every tick the tree's predictions from before it are stale:
//     hit ANDs its compare tree with NOT stale, which is high in the
//     depth - 1 enabled clocks after one (stale, and quiet, hit's last
//     values), where no true end comes but near's, and while near holds a
//     flag, so that an upset target and near's flags cannot both end
//     periods; and near's reload at a tick drops its flag for the next
//     clock where near[1] is high too (see low_bit_cleared);
//   - counting up, the encoder's target upset to the lock-up state
//     returns to the reset ratio's as encoded does (target_unfit).
void add_fast_runtime_recovery(const wide::runtime_design& d, unsigned depth, unsigned span, rtl::module& m);

// The flip flops those parts add.
unsigned fast_recovery_flip_flops(const wide::runtime_design& d, unsigned depth);

// value (width bits) with a 0 in its lowest bit while the one-bit flag is
// high: the way out of the lock-up state (flag locked or target_locked),
// and near's reload at a tick, which takes no flag for the next clock
// where near[1] is high too (flag near[1]). That never happens but after
// an upset, and there hit and near[1] would keep each other high, a tick
// every clock, for good.
rtl::expr low_bit_cleared(const rtl::expr& value, unsigned width, const rtl::expr& flag);

}  // namespace tapdiv::hdl
