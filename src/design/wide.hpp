// Design engine for registers of 2 to 64 stages: the same candidate order and
// first-sufficient rule as the 24-stage engine, answered by algebra and
// jump-ahead instead of a recorded walk, so it needs no state table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "counting_mode.hpp"
#include "cycle.hpp"

namespace tapdiv::wide {

inline constexpr unsigned min_flip_flops = 2;
inline constexpr unsigned max_flip_flops = 64;

struct configuration {
  unsigned flip_flops = 0;
  std::uint64_t xors = 0;
  std::uint64_t inverts = 0;
  std::uint64_t mask = 0;          // 2^flip_flops - 1
  std::uint64_t cycle_length = 0;  // clocks from zero back to zero (below 2^64 for every width)
};

// The step of a configuration, as the cycle algebra takes it.
inline feedback step_of(const configuration& config) { return {config.flip_flops, config.xors, config.inverts}; }

// The first candidate of an n-stage register, in search order, whose cycle
// from zero is at least largest; nullopt when none is. 2 <= n <= 64.
std::optional<configuration> find_configuration(unsigned n, std::uint64_t largest);

// The register state k clocks after zero, for any k, without walking.
std::uint64_t state_after(const configuration& config, std::uint64_t clocks);

// The pattern that ends a count of ratio states: counting up, the state
// ratio - 1 clocks after zero; counting down, the state from which ratio - 1
// clocks lead to zero. Needs 2 <= ratio <= config.cycle_length.
std::uint64_t pattern_for(const configuration& config, counting_mode mode, std::uint64_t ratio);

struct design {
  counting_mode mode = counting_mode::up;
  unsigned minimal_flip_flops = 0;  // binary digits of the largest ratio
  configuration config;             // config.flip_flops > minimal_flip_flops when widened
  std::vector<std::uint64_t> ratios;
  std::vector<std::uint64_t> patterns;  // one per ratio, in the same order
  // Set on a recovering design only: the one state off the cycle from zero,
  // which the divider leaves for its start state on the next enabled clock.
  std::optional<std::uint64_t> lockup_state = std::nullopt;
};

// Sizes the register for the largest ratio, searches it and, when widen is
// set and nothing at that width is long enough, each wider register up to
// 64 stages in turn. nullopt when no width tried has a sufficient candidate.
// Needs at least one ratio, every one >= 2.
std::optional<design> design_divider(counting_mode mode, std::span<const std::uint64_t> ratios, bool widen);

// The design of ratios on a configuration whose cycle reaches the largest of
// them. Needs at least one ratio, every one >= 2.
design design_on(const configuration& config, counting_mode mode, std::span<const std::uint64_t> ratios);

}  // namespace tapdiv::wide
