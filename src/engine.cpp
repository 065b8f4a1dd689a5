// Counter design engine: the walk of one configuration and the tap search.
#include "engine.hpp"

#include "candidates.hpp"
#include "cycle.hpp"

namespace tapdiv {

// Finds feedback taps for a register and records its cycle, with all input and results held in
// this one shared record. The caller sets flip_flops and largest_ratio first; both searches then
// derive the mask that run_sequence steps with. find_taps tests candidates by prediction and walks
// only the winner, while find_taps_walked walks each candidate it tries.
constinit run_record record;

bool run_sequence(std::uint32_t xors, std::uint32_t inverts) {
  const std::uint32_t mask = record.mask;
  std::uint32_t* const first = record.state_table.data() + 2;
  std::uint32_t* next = first;
  std::uint32_t state = 0;
  // Entry k + 1 holds the state k clocks after zero. A cycle of 3 fills entries 2 to 4, the last
  // with the closing zero, so next - first is 3.
  record.state_table[1] = 0;
  do {
    state = step_state(state, xors, inverts, mask);
    *next++ = state;
  } while (state != 0);
  record.cycle_length = static_cast<std::uint32_t>(next - first);
  return record.cycle_length >= record.largest_ratio;
}

namespace {

// The shift is done in 64 bits so that a width of 32 would still be defined.
void set_mask() { record.mask = static_cast<std::uint32_t>((std::uint64_t{1} << record.flip_flops) - 1); }

feedback candidate(std::uint32_t xors, std::uint32_t inverts) { return {record.flip_flops, xors, inverts}; }

}  // namespace

bool find_taps() {
  set_mask();
  const bool found = search_candidates<std::uint32_t>(record.flip_flops, [](std::uint32_t xors, std::uint32_t inverts) {
    record.xors = xors;
    record.inverts = inverts;
    return cycle_reaches(candidate(xors, inverts), record.largest_ratio);
  });
  // Prediction leaves the state table unfilled, so the winner is walked once here.
  if (found) return run_sequence(record.xors, record.inverts);
  // On failure the record keeps the last candidate tried, with its length predicted and no walk
  // made.
  record.cycle_length = static_cast<std::uint32_t>(predicted_cycle_length(candidate(record.xors, record.inverts)));
  return false;
}

bool find_taps_walked() {
  set_mask();
  return search_candidates<std::uint32_t>(record.flip_flops, [](std::uint32_t xors, std::uint32_t inverts) {
    record.xors = xors;
    record.inverts = inverts;
    return run_sequence(xors, inverts);
  });
}

}  // namespace tapdiv
