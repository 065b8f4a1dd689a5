// Short cycles of the step: a state on a cycle of c clocks is a window of n
// bits of a feedback sequence with period c, so the 2^c sequences of each
// period c are all the candidates there are.
#include "short_cycles.hpp"

#include <algorithm>

#include "cycle.hpp"

namespace tapdiv {
namespace {

// The state whose bit i is the sequence's value i clocks ago (bit 0 is the
// newest, as the register shifts up).
std::uint64_t window(std::uint64_t sequence, unsigned period, unsigned flip_flops) {
  std::uint64_t state = 0;
  for (unsigned i = 0; i < flip_flops; ++i) {
    const unsigned at = (period - i % period) % period;
    state |= ((sequence >> at) & 1u) << i;
  }
  return state;
}

}  // namespace

std::vector<std::uint64_t> stuck_states(const wide::configuration& config) {
  const feedback f{config.flip_flops, config.xors, config.inverts};
  std::vector<std::uint64_t> stuck;
  for (unsigned period = 1; period <= longest_short_cycle; ++period) {
    for (std::uint64_t sequence = 0; sequence < (std::uint64_t{1} << period); ++sequence) {
      const std::uint64_t start = window(sequence, period, config.flip_flops);
      std::uint64_t state = start;
      bool holds_zero = false;
      for (unsigned clock = 0; clock < period; ++clock) {
        holds_zero = holds_zero || state == 0;
        state = next_state(f, state);
      }
      if (state == start && !holds_zero) stuck.push_back(start);
    }
  }
  std::sort(stuck.begin(), stuck.end());
  stuck.erase(std::unique(stuck.begin(), stuck.end()), stuck.end());
  return stuck;
}

}  // namespace tapdiv
