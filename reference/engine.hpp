// The walking reference: the 24-stage engine tapdiv once answered from, which
// walks feedback configurations from zero and records every state in a 64 MB
// table. No program links it; the tests check the algebra (src/cycle.*,
// src/wide.*) and tapdiv's output against it, and the benchmarks measure the
// algebra against it. Knows nothing of command lines or output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapdiv {

inline constexpr std::uint32_t max_flip_flops = 24;
inline constexpr std::size_t state_table_size = (std::size_t{1} << max_flip_flops) + 2;

// The one record of a run. The driver fills the ratios and the width; the
// engine fills the masks, the state table and the cycle length.
struct run_record {
  std::int32_t ratio_count = 0;
  std::vector<std::uint32_t> ratio_table;  // in command-line order
  std::uint32_t largest_ratio = 0;
  std::uint32_t flip_flops = 0;
  std::uint32_t mask = 0;
  std::uint32_t xors = 0;
  std::uint32_t inverts = 0;
  // Index 1 holds the start state 0, index k + 1 the state after k clocks,
  // index cycle_length + 1 the closing 0. Never cleared between walks.
  std::array<std::uint32_t, state_table_size> state_table{};
  std::uint32_t cycle_length = 0;
};

// Static storage: the 64 MB table must never live on a stack. Only the
// processes that link this reference (tests, benchmarks) carry it.
extern run_record record;

// One clock of the register: bit 0 takes parity(state & xors) ^ parity(inverts).
constexpr std::uint32_t step_state(std::uint32_t state, std::uint32_t xors, std::uint32_t inverts,
                                   std::uint32_t mask) {
  const auto feedback = static_cast<std::uint32_t>(__builtin_parity((state & xors) ^ inverts));
  return ((state << 1) | feedback) & mask;
}

// Walks from zero back to zero under record.mask, recording every state in
// record.state_table and the count in record.cycle_length. Returns whether
// the cycle reaches record.largest_ratio. xors must include the top stage.
bool run_sequence(std::uint32_t xors, std::uint32_t inverts);

// Tries every candidate in search order until one reaches largest_ratio,
// deciding each by its predicted cycle length and walking only the winner:
// how tapdiv searched while its report still read the table. Returns true
// with the winner, its table and its cycle length in the record. On false the record holds the last candidate tried and its
// predicted cycle length, and the table is left as it was. Needs
// 2 <= flip_flops <= 24.
bool find_taps();

// The same search with every candidate walked, no prediction at all: on
// false the table also holds the last candidate's cycle. The independent
// reference every predicted search is checked and measured against.
bool find_taps_walked();

}  // namespace tapdiv
