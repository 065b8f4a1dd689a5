// The pipelined ("fast") form of a divider, worked out once from a design
// and rendered by the Verilog and VHDL writers alike.
//
// The compact divider compares the whole register with the pattern in the
// clock that reloads it, so its logic deepens with the width. The fast form
// keeps the same register, stepping the same way, and predicts the end of a
// period instead:
//   - each enabled clock, small groups of state bits are compared with the
//     state `depth` enabled clocks before the end (one LUT each);
//   - the partial results are ANDed in a registered tree, four at a time,
//     into the hit flop, which is high exactly when the register shows the
//     end of the period (the compact style's at_end);
//   - the reload is a fixed change of the bits the start differs in, so no
//     bit needs more than one LUT and a copy of the hit flop.
// A value that reaches the tree straddling a reload stands for a state of
// the period before; such a value is always 0, so the tree needs no reload
// logic. It misses only the ends that come fewer than `depth` enabled
// clocks after the start: a short shift register, `near`, loaded at the
// start of each period (and by reset) with those, carries them to hit.
#pragma once

#include <cstdint>
#include <vector>

#include "wide.hpp"

namespace tapdiv::fast {

// A LUT of the target FPGA takes this many inputs.
inline constexpr unsigned lut_inputs = 4;

// One partial compare: state bits [low, low + bits).
struct bit_group {
  unsigned low = 0;
  unsigned bits = 0;
};

struct plan {
  // Enabled clocks from a partial compare to hit; the number of register
  // stages between the state and hit, hit included. 1: hit compares the
  // whole state at once.
  unsigned depth = 1;
  // Bits of period_sel each compare reads (up counting with several
  // ratios); 0 when the compare target is one constant.
  unsigned compare_select_bits = 0;
  std::vector<bit_group> groups;  // the partial compares, low bits first
  // The state `depth` enabled clocks before the end of a period: one per
  // ratio counting up (the end is its pattern), one counting down (zero).
  std::vector<std::uint64_t> targets;
  // Registers of each stage from the compares to the last AND level:
  // levels[0] = groups.size() registers of partial compares, then each level
  // ANDs four registers of the one before it at a time (register j takes
  // registers 4j to 4j + 3); hit ANDs the whole last level. Empty when
  // depth is 1; depth == levels.size() + 1 otherwise.
  std::vector<unsigned> levels;
  // near_ends[m - 1][r], for m = 1 .. depth - 1: a period of ratio r ends m
  // enabled clocks after its first state, too soon for the tree to see it.
  std::vector<std::vector<bool>> near_ends;
  bool has_near_ends = false;  // some ratio ends that soon
  // The reload, applied with hit to the stepped state. Counting up, the bits
  // set in reload_masks[0] are cleared (the start is zero). Counting down,
  // reload_masks[r] is flipped for the ratio r that sel picks (the stepped
  // zero becomes ratio r's pattern).
  std::vector<std::uint64_t> reload_masks;
  // Copies of the hit flop, so that no net drives every stage: copy c drives
  // the reload of the state bits in hit_copy_bits[c], a run of the register
  // (copy 0 the lowest); together they cover it.
  std::vector<std::uint64_t> hit_copy_bits;
};

// The plan for a design of 2 to 64 stages and any number of ratios.
plan plan_for(const wide::design& design);

// The registers of level - 1 that register j of the given level ANDs
// (level >= 1): [first, first + count).
struct fan_in {
  unsigned first = 0;
  unsigned count = 0;
};
fan_in and_inputs(const plan& p, unsigned level, unsigned j);

// The state one enabled clock before the given one, so that stepping it
// gives state back (xors includes the top stage, so the step is a bijection).
std::uint64_t previous_state(const wide::configuration& config, std::uint64_t state);

// The state the given number of enabled clocks after the given one.
std::uint64_t state_ahead(const wide::configuration& config, std::uint64_t state, unsigned clocks);

}  // namespace tapdiv::fast
