// Stuck states: the states of the short cycles off the cycle from zero,
// which the recovery module finds from the shift structure of the step.
#include "short_cycles.hpp"

#include <algorithm>

#include "recovery.hpp"

namespace tapdiv {

std::vector<std::uint64_t> stuck_states(const wide::configuration& config) {
  std::vector<std::uint64_t> stuck;
  for (const std::vector<std::uint64_t>& cycle : wide::short_cycles_off_zero(config, longest_short_cycle))
    stuck.insert(stuck.end(), cycle.begin(), cycle.end());
  std::sort(stuck.begin(), stuck.end());
  return stuck;
}

}  // namespace tapdiv
