// What the fast run-time divider's own registers hold in every clock after
// a reset (without the test hook), as functions of its register, the
// period's pattern and the encoder's: hit is the end; each stage of the
// compare tree and near predict the end that comes that many enabled
// clocks later (the tree in a period long enough for it, near in a shorter
// one, whose register is then within near's reach of the end); near's
// flags of the period are its pattern's; once the encoder is idle, its
// pattern is some ratio's and its flags (and target, counting up) are
// that pattern's. Both the proof that the styles agree and the fast
// module's SystemVerilog checks assert them; the module must have the
// functions ahead and step. Every name of the fast module's own registers
// that either reads is here, so that a change of those registers is
// followed here alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl.hpp"
#include "runtime.hpp"

namespace tapdiv::hdl {

// The fast module's register NAME, as the checks see it.
using runtime_fast_register = std::function<rtl::expr(std::string_view)>;

struct runtime_fast_seen {
  runtime_fast_register reg;
  rtl::expr state;                                 // the register
  rtl::expr pattern;                               // the period's pattern (ends it up, starts it down)
  rtl::expr encoded;                               // the encoder's pattern
};

struct runtime_fast_invariant {
  rtl::expr holds;
  bool when_idle = false;  // only while the encoder is idle (ready high)
  std::string label;
  std::vector<std::string> lead;
};

std::vector<runtime_fast_invariant> runtime_fast_invariants(const wide::runtime_design& d, const runtime_fast_seen& seen);

// The period's pattern as the fast module holds it: counting down its
// register pattern, counting up the state the tree's depth of enabled
// clocks after its target.
rtl::expr runtime_fast_period_pattern(const wide::runtime_design& d, const runtime_fast_register& reg);

// The enabled clocks after a reset through the test hook from which the
// invariants hold (the hook lands in a period, with the tree empty).
unsigned runtime_fast_depth(const wide::runtime_design& d);

// The invariants in a few lines, for a header's list of checks.
std::vector<std::string> runtime_fast_invariant_lines(const wide::runtime_design& d);

}  // namespace tapdiv::hdl
