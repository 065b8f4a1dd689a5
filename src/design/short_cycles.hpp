// States from which a register can never come back to zero: the fixed
// points and short cycles of its step that lie off the cycle from zero
// (the lock-up state of the XNOR feedback among them).
#pragma once

#include <cstdint>
#include <vector>

#include "wide.hpp"

namespace tapdiv {

// Cycles of at most this many clocks are searched.
inline constexpr unsigned longest_short_cycle = 8;

// Every state on a cycle of 1 to longest_short_cycle clocks that does not
// hold zero, in increasing order.
std::vector<std::uint64_t> stuck_states(const wide::configuration& config);

}  // namespace tapdiv
