// The walking reference: the walk of one configuration and its two tap searches.
#include "engine.hpp"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "candidates.hpp"
#include "cycle.hpp"

namespace tapdiv {

constinit run_record record;

namespace {

// The first walk faults in the whole 64 MB table; in 2 MB pages that is a
// few dozen faults instead of some sixteen thousand. Only a hint: where the
// system has no such pages the table is used as it is.
void prefer_large_pages_for_table() {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t large_page = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(record.state_table.data());
  const std::uintptr_t end = begin + sizeof record.state_table;
  const std::uintptr_t first = (begin + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t last = end & ~(large_page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void set_mask() { record.mask = static_cast<std::uint32_t>((std::uint64_t{1} << record.flip_flops) - 1); }

feedback candidate(std::uint32_t xors, std::uint32_t inverts) { return {record.flip_flops, xors, inverts}; }

}  // namespace

bool run_sequence(std::uint32_t xors, std::uint32_t inverts) {
  static const bool advised = (prefer_large_pages_for_table(), true);
  static_cast<void>(advised);
  const std::uint32_t mask = record.mask;
  std::uint32_t* const first = record.state_table.data() + 2;
  std::uint32_t* next = first;
  std::uint32_t state = 0;
  record.state_table[1] = 0;
  do {
    state = step_state(state, xors, inverts, mask);
    *next++ = state;
  } while (state != 0);
  record.cycle_length = static_cast<std::uint32_t>(next - first);
  return record.cycle_length >= record.largest_ratio;
}

bool find_taps() {
  set_mask();
  const bool found = search_candidates<std::uint32_t>(record.flip_flops, [](std::uint32_t xors, std::uint32_t inverts) {
    record.xors = xors;
    record.inverts = inverts;
    return cycle_reaches(candidate(xors, inverts), record.largest_ratio);
  });
  if (found) return run_sequence(record.xors, record.inverts);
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
