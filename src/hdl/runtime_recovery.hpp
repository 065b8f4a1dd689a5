// What a recovering run-time divider (--runtime with --recover) promises
// after an upset of any register, the encoder's included: the bound within
// which it ticks again and the sentences that say so.
#pragma once

#include <string>
#include <vector>

#include "runtime.hpp"

namespace tapdiv::hdl {

// The clocks (ce high, rst and load low) within which, after an upset, a
// tick starts a period of the encoder's pattern, ready high before it: the encoder's settling,
// the lock-up exit and the longest way round the cycle, 2^n + settling + 3,
// in decimal (it passes 2^64 at 64 stages).
std::string upset_tick_clocks(unsigned flip_flops);

// Sentences, one a string, for the header and the text report. d's
// after_reset must carry its lock-up state.
std::vector<std::string> runtime_recovery_notes(const wide::runtime_design& d);

}  // namespace tapdiv::hdl
