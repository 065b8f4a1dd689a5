// The run-time divider in the fast style: the compact run-time divider's
// ports and behaviour, clock for clock, with the end of a period predicted
// by a registered compare tree instead of a whole-register compare.
//
// The tree compares the state with the state `depth` enabled clocks before
// the period's end and ANDs the partial results, four at a time, into hit.
// Counting down every period ends at zero, so that target is one constant
// and four state bits fit each compare's LUT. Counting up the end is the
// period's pattern: the target is a register, loaded with the period, and
// the encoder works it out beside the pattern by a second Horner's rule
// whose seed is the state `depth` clocks before zero (in the linear step's
// coordinates the target is the pattern times A^-depth), so L does not
// change; each compare reads two state bits and two target bits. A value
// in the tree from before a period's start compares a state of the period
// before with its own target, which matches only at that period's end, so
// the tree needs no clearing. The ends it cannot see, those of ratios 2 to
// depth, come from `near`, a short shift register loaded at each start
// with flags the encoder keeps from the ratio's bits as the rounds read
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "hdl_design.hpp"
#include "rtl.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

struct runtime_fast_plan {
  unsigned group_bits = 0;      // state bits per compare
  std::vector<unsigned> levels;  // registers of each tree stage, compares first
  unsigned depth = 0;            // enabled clocks from a compare to hit
  unsigned span = 0;             // near's bits: ratios 2 to span + 1 end too soon for the tree
  unsigned low_bits = 0;         // the ratio's low bits the encoder keeps for near
  std::uint64_t target = 0;      // counting down: the state depth clocks before zero
  std::uint64_t target_seed = 0;  // counting up: the target Horner's seed, that state XOR lockup
  std::uint64_t reset_target = 0;  // counting up: the reset ratio's target
  std::uint64_t reset_near = 0;    // near's bits for the reset ratio (bit m - 1 for m)
  unsigned flip_flops = 0;         // all of the module's
};

// Every width from 2 stages: the tree is never as deep as the cycle is
// long, so the target of a ratio below depth + 1 (a state before zero) is
// no state of its period.
runtime_fast_plan runtime_fast_plan_for(const wide::runtime_design& d);

// d.runtime must be set.
rtl::module runtime_fast_form(const hdl_design& d);

// The lines on the fast structure and its cost that the header and the
// text report give.
std::vector<std::string> runtime_fast_lines(const wide::runtime_design& d);

}  // namespace tapdiv::hdl
