// Wide design engine: the tap search and the pattern report for 2 to 64
// stages, answered by the cycle predictor and the jump-ahead.
#include "wide.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "candidates.hpp"
#include "cycle.hpp"

namespace tapdiv::wide {
namespace {

// Turns ratios into a register configuration and one compare pattern per ratio. design_divider
// takes the starting width from the largest ratio and asks find_configuration at each width it may
// use; the first success goes to design_on. There clocks_to_pattern converts each ratio to a
// distance from zero, and an orbit jump gives the state at that distance. The functions share no
// state, so each checks its own arguments and throws on bad ones.
void check_ratios(std::span<const std::uint64_t> ratios) {
  if (std::any_of(ratios.begin(), ratios.end(), [](std::uint64_t r) { return r < 2; }))
    throw std::invalid_argument("every ratio must be at least 2");
  if (ratios.empty()) throw std::invalid_argument("no ratio given");
}

// Clocks from zero to the pattern that ends a count of ratio states.
std::uint64_t clocks_to_pattern(const configuration& config, counting_mode mode, std::uint64_t ratio) {
  // The upper bound also keeps the counting-down subtraction below from wrapping.
  if (ratio < 2 || ratio > config.cycle_length) throw std::invalid_argument("ratio outside the cycle");
  // With a cycle of 7 and ratio 3, counting up gives 2 clocks; counting down gives 5, from which 2
  // more clocks reach zero.
  return mode == counting_mode::up ? ratio - 1 : config.cycle_length - ratio + 1;
}

}  // namespace

std::optional<configuration> find_configuration(unsigned n, std::uint64_t largest) {
  if (n < min_flip_flops || n > max_flip_flops) throw std::invalid_argument("register width out of range");
  configuration config;
  config.flip_flops = n;
  config.mask = feedback_mask(n);
  // Each candidate is written into config before it is tested, so when the search stops on a
  // success config already holds the match.
  const bool found = search_candidates<std::uint64_t>(n, [&config, largest](std::uint64_t xors, std::uint64_t inverts) {
    config.xors = xors;
    config.inverts = inverts;
    const std::optional<std::uint64_t> length = cycle_length_reaching(step_of(config), largest);
    if (length) config.cycle_length = *length;
    return length.has_value();
  });
  if (!found) return std::nullopt;
  return config;
}

std::uint64_t state_after(const configuration& config, std::uint64_t clocks) {
  return jump_ahead(step_of(config), clocks);
}

std::uint64_t pattern_for(const configuration& config, counting_mode mode, std::uint64_t ratio) {
  return state_after(config, clocks_to_pattern(config, mode, ratio));
}

std::optional<design> design_divider(counting_mode mode, std::span<const std::uint64_t> ratios, bool widen) {
  // Must come first: max_element on an empty span would return its end, which the next line
  // dereferences.
  check_ratios(ratios);
  const std::uint64_t largest = *std::max_element(ratios.begin(), ratios.end());
  const auto minimal = static_cast<unsigned>(std::bit_width(largest));
  const unsigned widest = widen ? max_flip_flops : minimal;
  // Without widen this runs once: a largest ratio of 5 tries only 3 stages.
  for (unsigned n = minimal; n <= widest; ++n) {
    const std::optional<configuration> config = find_configuration(n, largest);
    if (config) return design_on(*config, mode, ratios);
  }
  return std::nullopt;
}

design design_on(const configuration& config, counting_mode mode, std::span<const std::uint64_t> ratios) {
  check_ratios(ratios);
  const std::uint64_t largest = *std::max_element(ratios.begin(), ratios.end());
  // The minimal width comes from the ratios, not from config, so the two differ on a widened
  // register.
  design result{mode, static_cast<unsigned>(std::bit_width(largest)), config, {ratios.begin(), ratios.end()}, {}};
  const orbit_jump jump(step_of(config));
  result.patterns.reserve(ratios.size());
  for (const std::uint64_t ratio : ratios) result.patterns.push_back(jump.state_after(clocks_to_pattern(config, mode, ratio)));
  return result;
}

}  // namespace tapdiv::wide
