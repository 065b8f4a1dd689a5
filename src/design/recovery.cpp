// Recovering configurations by the order certificate, the lock-up state and
// the short cycles off the cycle from zero, found from the shift structure.
#include "recovery.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>

#include "candidates.hpp"
#include "primes.hpp"

namespace tapdiv::wide {
namespace {

constexpr unsigned longest_short_cycle = 16;

// A state of a cycle of length at most n holds the last n fed bits of a
// stream that repeats every length clocks, so its bit i equals its bit
// i - length: the state is its low length bits repeated up the register.
std::uint64_t repeated(std::uint64_t word, unsigned length, unsigned flip_flops) {
  std::uint64_t state = word;
  for (unsigned at = length; at < flip_flops; at += length) state |= word << at;
  return state & feedback_mask(flip_flops);
}

// The cycle through start when it has exactly length states, does not pass
// through zero and start is its smallest state; nullopt otherwise.
std::optional<std::vector<std::uint64_t>> canonical_cycle(const feedback& step, std::uint64_t start, unsigned length) {
  std::vector<std::uint64_t> cycle{start};
  std::uint64_t state = next_state(step, start);
  for (; cycle.size() < length; state = next_state(step, state)) {
    if (state == start || state < start || state == 0) return std::nullopt;
    cycle.push_back(state);
  }
  if (state != start || start == 0) return std::nullopt;
  return cycle;
}

}  // namespace

std::uint64_t maximal_cycle_length(unsigned flip_flops) { return feedback_mask(flip_flops); }

bool has_maximal_cycle(const feedback& config) {
  const std::uint64_t whole = maximal_cycle_length(config.flip_flops);
  const orbit_jump jump(config);
  if (jump.state_after(whole) != 0) return false;
  const std::vector<std::uint64_t>& primes = mersenne_prime_factors(config.flip_flops);
  return std::none_of(primes.begin(), primes.end(), [&](std::uint64_t p) { return jump.state_after(whole / p) == 0; });
}

configuration recovering_configuration(unsigned flip_flops) {
  if (flip_flops < min_flip_flops || flip_flops > max_flip_flops) throw std::invalid_argument("register width out of range");
  configuration config{flip_flops, 0, 0, feedback_mask(flip_flops), maximal_cycle_length(flip_flops)};
  const auto maximal = [&config](std::uint64_t xors, std::uint64_t inverts) {
    config.xors = xors;
    config.inverts = inverts;
    return has_maximal_cycle(step_of(config));
  };
  if (search_two_tap_candidates<std::uint64_t>(flip_flops, maximal) ||
      search_four_tap_candidates<std::uint64_t>(flip_flops, maximal))
    return config;
  throw std::logic_error("no recovering configuration at this width");
}

std::vector<std::vector<std::uint64_t>> short_cycles_off_zero(const configuration& config, unsigned max_length) {
  if (max_length < 1 || max_length > longest_short_cycle) throw std::invalid_argument("cycle length bound out of range");
  const feedback step = step_of(config);
  std::vector<std::vector<std::uint64_t>> cycles;
  for (unsigned length = 1; length <= max_length; ++length) {
    const unsigned free_bits = std::min(length, config.flip_flops);
    std::vector<std::vector<std::uint64_t>> of_length;
    for (std::uint64_t word = 0; word >> free_bits == 0; ++word)
      if (auto cycle = canonical_cycle(step, repeated(word, length, config.flip_flops), length))
        of_length.push_back(std::move(*cycle));
    std::sort(of_length.begin(), of_length.end());
    cycles.insert(cycles.end(), of_length.begin(), of_length.end());
  }
  return cycles;
}

std::uint64_t lockup_state(const configuration& config) {
  if (!has_maximal_cycle(step_of(config))) throw std::invalid_argument("the cycle from zero is not maximal");
  const std::vector<std::vector<std::uint64_t>> fixed = short_cycles_off_zero(config, 1);
  if (fixed.size() != 1) throw std::logic_error("a maximal cycle leaves exactly one state off it");
  return fixed.front().front();
}

design design_on_maximal_cycle(counting_mode mode, std::span<const std::uint64_t> ratios) {
  if (ratios.empty()) throw std::invalid_argument("no ratio given");
  const auto width = static_cast<unsigned>(std::bit_width(*std::max_element(ratios.begin(), ratios.end())));
  return design_on(recovering_configuration(std::max(width, min_flip_flops)), mode, ratios);
}

design design_recovering_divider(counting_mode mode, std::span<const std::uint64_t> ratios) {
  design result = design_on_maximal_cycle(mode, ratios);
  result.lockup_state = lockup_state(result.config);
  return result;
}

}  // namespace tapdiv::wide
