// Recovering configurations: feedback whose cycle from zero holds every
// state of the register but one, so that a divider upset into any state
// comes back to its count. Also the short cycles off the cycle from zero of
// any configuration, the states from which a divider would never tick.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "counting_mode.hpp"
#include "cycle.hpp"
#include "wide.hpp"

namespace tapdiv::wide {

// 2^n - 1, the longest cycle an n-stage register can have: the all-ones
// state of a feedback that inverts one of an even number of taps, or the
// all-zeros state of one without an inverted tap, steps to itself.
std::uint64_t maximal_cycle_length(unsigned flip_flops);

// Whether the cycle from zero has maximal_cycle_length states, certified
// from the prime factors p of T = 2^n - 1: T clocks from zero lead back to
// zero and T / p clocks do not, for every p.
bool has_maximal_cycle(const feedback& config);

// The first two-tap candidate of an n-stage register whose cycle from zero
// is maximal, else the first such four-tap candidate (the orders of
// candidates.hpp). Every width from 2 to 64 has one; no two-tap one exists
// at the multiples of 8, and three taps are never maximal (their feedback
// polynomial has the factor x + 1).
configuration recovering_configuration(unsigned flip_flops);

// The cycles of config's step of at most max_length states (1 to 16) that
// do not pass through zero. Each cycle is listed in step order from its
// smallest state; the cycles by length, then by smallest state. Fixed
// points are the cycles of one state.
std::vector<std::vector<std::uint64_t>> short_cycles_off_zero(const configuration& config, unsigned max_length);

// The one state off the cycle from zero of a configuration whose cycle is
// maximal; the step keeps it where it is (a fixed point), so a divider must
// leave it by a reload of its own.
std::uint64_t lockup_state(const configuration& config);

// The design on the recovering configuration of the width the largest
// ratio needs, without its lock-up state set: the design for ratios that no
// candidate of up to 64 stages reaches, as a maximal cycle reaches every
// ratio. Needs at least one ratio, every one >= 2.
design design_on_maximal_cycle(counting_mode mode, std::span<const std::uint64_t> ratios);

// design_divider's design on the recovering configuration of the width the
// largest ratio needs; its maximal cycle always reaches that ratio, so no
// widening is ever needed and every ratio set has a design. Its
// lockup_state is set. Needs at least one ratio, every one >= 2.
design design_recovering_divider(counting_mode mode, std::span<const std::uint64_t> ratios);

}  // namespace tapdiv::wide
