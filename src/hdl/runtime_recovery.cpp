// The recovering run-time divider's guarantee. Every state but the lock-up
// state is on the cycle from zero and is the pattern of some ratio from 1
// to 2^n - 1, so once the encoder is idle and neither the register nor the
// period's pattern is locked up, the register meets its period's end
// within 2^n - 1 enabled clocks, and the tick there starts a period of the
// encoder's pattern. The fast style adds the fixed fast divider's lock-up
// trees and a clear of the prediction after each tick (see the header).
#include "runtime_recovery.hpp"

#include <algorithm>

#include "fast_header.hpp"
#include "fast_plan.hpp"
#include "runtime_encoder.hpp"
#include "runtime_fast_form.hpp"

namespace tapdiv::hdl {

namespace {

using rtl::expr;

// Past the encoder's settling: two clocks for encoded to leave a value
// that is no pattern and two for the lock-up exit, each seen from a flip
// flop.
constexpr unsigned exit_clocks = 4;

// The fast style's encoder outputs beside encoded: ratio_low and
// ratio_high change at most at the two round ends an idle encoder may
// still see, encoded_near follows a clock later, and target_unfit, like
// unfit, takes two clocks.
constexpr unsigned fast_output_clocks = 2;

// 2^n + added in decimal, which passes 2^64 at 64 stages.
std::string power_plus(unsigned n, std::uint64_t added) {
  if (n < 64) return decimal((std::uint64_t{1} << n) + added);
  // 2^64 + added, digit by digit from the right.
  std::string digits = "18446744073709551616";
  std::uint64_t carry = added;
  for (std::size_t i = digits.size(); i-- > 0 && carry > 0;) {
    const std::uint64_t sum = static_cast<std::uint64_t>(digits[i] - '0') + carry % 10;
    digits[i] = static_cast<char>('0' + sum % 10);
    carry = carry / 10 + sum / 10;
  }
  return digits;
}

// The fixed fast divider's plan for the reset ratio: its lock-up tree is
// the one for this register.
fast::plan lock_plan(const wide::runtime_design& d) { return fast::plan_for(d.after_reset); }

// The clocks, counted from the one that shows the upset values, after
// which the fast divider's state and target change only by steps and
// reloads at ticks, and the encoder's outputs no more.
std::uint64_t fast_last_change(const wide::runtime_design& d) {
  const unsigned n = d.after_reset.config.flip_flops;
  // A state or target is locked up by the upset, or (counting down, the
  // pattern a busy encoder leaves to be reloaded; counting up, the target
  // an idle one gives) up to when the encoder's outputs are final; locked
  // sees it lock clocks later, and stays high as long again, each clock
  // putting a 0 into bit 0.
  const std::uint64_t outputs = encoder_settling_clocks(n) + exit_clocks + fast_output_clocks;
  return outputs + 2 * lock_plan(d).lock_depth() + 1;
}

// States bits [g.low, g.low + g.bits) modulo the width, as one vector.
expr wrapped_bits(const expr& from, const fast::bit_group& g, unsigned n) {
  if (g.low + g.bits <= n) return rtl::slice(from, g.low + g.bits - 1, g.low);
  return rtl::concat({rtl::slice(from, g.low + g.bits - n - 1, 0), rtl::slice(from, n - 1, g.low)});
}

// A registered tree that compares of with all ones into flag, as the fixed
// fast divider's: four bits a compare, then ANDs of four.
void add_lock_tree(const fast::plan& p, const expr& of, unsigned n, const std::string& prefix, const std::string& flag,
                   const std::string& what, rtl::module& m) {
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level) {
    const unsigned width = p.lock_levels[level];
    std::vector<expr> bits;
    if (level == 0) {
      for (const fast::bit_group& g : p.lock_groups) bits.push_back(rtl::all_ones(wrapped_bits(of, g, n)));
    } else {
      const expr before = rtl::ref(prefix + level_name(level - 1), p.lock_levels[level - 1], true);
      for (unsigned j = 0; j < width; ++j) {
        const fast::fan_in in = fast::lock_and_inputs(p, static_cast<unsigned>(level), j);
        bits.push_back(rtl::all_ones(rtl::slice(before, in.first + in.count - 1, in.first)));
      }
    }
    m.registers.push_back({.name = prefix + level_name(level),
                           .of = rtl::bits(width),
                           .reset = rtl::lit(0, width),
                           .step = rtl::per_bit(std::move(bits)),
                           .comment = level == 0 ? "partial compares of " + what + " with all ones"
                                                 : "ANDs of four registers of the level before"});
  }
  const expr last = p.lock_levels.empty()
                        ? rtl::all_ones(of)
                        : rtl::all_ones(rtl::slice(rtl::ref(prefix + level_name(p.lock_levels.size() - 1),
                                                            p.lock_levels.back(), true),
                                                   p.lock_levels.back() - 1, 0));
  m.registers.push_back({.name = flag,
                         .of = rtl::one_bit,
                         .reset = rtl::bit_lit(false),
                         .step = last,
                         .comment = what + " was all ones, the lock-up state, " + decimal(p.lock_depth()) +
                                    " enabled clocks ago"});
}

unsigned lock_tree_flip_flops(const fast::plan& p) {
  unsigned count = 1;  // the flag
  for (const unsigned size : p.lock_levels) count += size;
  return count;
}

}  // namespace

std::string upset_tick_clocks(unsigned flip_flops) {
  return power_plus(flip_flops, encoder_settling_clocks(flip_flops) + exit_clocks);
}

std::uint64_t upset_added_clocks(const wide::runtime_design& d, hdl_style style) {
  const unsigned n = d.after_reset.config.flip_flops;
  if (style == hdl_style::compact) return encoder_settling_clocks(n) + exit_clocks;
  // Hits from stale predictions come up to depth clocks after the last
  // change; the period that one starts ends (the target reached, depth
  // clocks before the end) within 2^n - 1 + depth clocks of it.
  const unsigned depth = runtime_fast_plan_for(d).depth;
  return fast_last_change(d) + 2 * depth;
}

std::string upset_tick_clocks(const wide::runtime_design& d, hdl_style style) {
  return power_plus(d.after_reset.config.flip_flops, upset_added_clocks(d, style));
}

std::vector<std::string> runtime_recovery_notes(const wide::runtime_design& d, hdl_style style) {
  const unsigned n = d.after_reset.config.flip_flops;
  const std::string lockup = "0x" + hex(d.lockup, hex_digits(n));
  const std::string settling = decimal(encoder_settling_clocks(n));
  const std::string encoder =
      "The encoder leaves any values of its counters that no encoding reaches and is idle (ready high) within " +
      settling + " clocks of an upset; an upset while it is idle leaves it idle, and encoded upset to " + lockup +
      " or zero, the pattern of no ratio a load takes, returns to the reset ratio's pattern within two clocks "
      "(unfit sees it from a flip flop).";
  const std::string bound = "Whatever values the registers are upset to, with ce high and rst and load low, within 2^" +
                            decimal(n) + " + " + decimal(upset_added_clocks(d, style)) + " = " +
                            upset_tick_clocks(d, style) + " clocks a tick starts a period of the encoder's ";
  if (style == hdl_style::compact)
    return {
        "The register and the period's pattern leave the lock-up state " + lockup +
            " within two enabled clocks (locked sees it from a flip flop), as at the end of a period but without a "
            "tick; that and the encoder's check below cost two flip flops and about one logic cell a stage.",
        encoder,
        bound + "pattern, ready high before it, and from there tick comes exactly every N clocks, N the ratio whose "
                "pattern encoded holds: the last ratio taken, unless the upset hit encoded, unfit or the encoding "
                "under way, which the next load or rst puts right.",
    };
  const bool up = d.after_reset.mode == counting_mode::up;
  const fast::plan p = lock_plan(d);
  const unsigned depth = runtime_fast_plan_for(d).depth;
  const std::string lock = decimal(p.lock_depth());
  return {
      std::string(up ? "The register and the target leave" : "The register leaves") + " the lock-up state " + lockup +
          " as the fixed fast divider does: a registered tree of compares with all ones sees it " + lock +
          " enabled clocks later (" + (up ? "locked and target_locked" : "locked") +
          "), and while it is high bit 0 takes a 0, which no state of the cycle needs to leave. The tree's "
          "predictions made before a tick are stale: hit ignores the tree in the " + decimal(depth - 1) +
          " enabled clocks after one and in periods that near ends (stale), where no end of the tree's is true. "
          "That costs " +
          decimal(fast_recovery_flip_flops(d, depth)) + " flip flops" +
          (up ? ", " + decimal(lock_tree_flip_flops(p)) + " of them for the target's tree" : std::string()) + ".",
      encoder + (up ? " The target it works out, upset to " + lockup +
                          ", returns to the reset ratio's as well (target_unfit)."
                    : std::string()),
      bound + (up ? "target and near flags" : "pattern and near flags") +
          ", ready high before it, and from there tick comes exactly every N clocks, N the ratio those give: the "
          "last ratio taken, unless the upset hit encoded" +
          (up ? ", encoded_target" : "") +
          ", encoded_near, ratio_low, ratio_high, unfit or the encoding under way, which the next load or rst "
          "puts right. The bound assumes load low: a load taken after the upset starts an encoding, and its "
          "outputs (L clocks later) apply from the first period that starts with ready high.",
  };
}

void add_fast_runtime_recovery(const wide::runtime_design& d, unsigned depth, unsigned span, rtl::module& m) {
  const unsigned n = d.after_reset.config.flip_flops;
  const bool up = d.after_reset.mode == counting_mode::up;
  const fast::plan p = lock_plan(d);
  add_lock_tree(p, rtl::ref("state", n), n, "lock_", "locked", "the state", m);
  if (up) add_lock_tree(p, rtl::ref("target", n), n, "target_lock_", "target_locked", "the target", m);
  // hit's last values, so that stale holds their OR over depth - 1 clocks;
  // and whether near is to end the period under way, where no end of the
  // tree's is true (near then holds a flag until its hit, which reloads it).
  const expr hit = rtl::ref("hit", 1);
  expr recent = hit | ~rtl::equal(rtl::ref("near", span, true), rtl::lit(0, span));
  if (depth > 2) {
    const unsigned q = depth - 2;
    const expr quiet = rtl::ref("quiet", q, true);
    m.registers.push_back({.name = "quiet",
                           .of = rtl::bits(q),
                           .reset = rtl::lit(0, q),
                           .step = q > 1 ? rtl::concat({rtl::slice(quiet, q - 2, 0), hit}) : rtl::per_bit({hit}),
                           .comment = "hit in the enabled clocks before, the latest in bit 0"});
    recent = recent | ~rtl::equal(quiet, rtl::lit(0, q));
  }
  m.registers.push_back({.name = "stale",
                         .of = rtl::one_bit,
                         .reset = rtl::bit_lit(false),
                         .step = recent,
                         .comment = "a tick came in the " + decimal(depth - 1) +
                                    " enabled clocks before, or near ends the period: the tree is not heard"});
  if (!up) return;
  const expr rst = rtl::ref("rst", 1);
  m.registers.push_back(
      {.name = "target_unfit",
       .of = rtl::one_bit,
       .when = rtl::reg::timing::every,
       .step = ~rst & ~rtl::ref("taken", 1) & rtl::ref("idle", 1) &
               rtl::group(rtl::equal(rtl::ref("encoded_target", n), rtl::ref("lockup", n))),
       .comment = "encoded_target was idle and the lock-up state, no target"});
}

unsigned fast_recovery_flip_flops(const wide::runtime_design& d, unsigned depth) {
  const bool up = d.after_reset.mode == counting_mode::up;
  const unsigned lock = lock_tree_flip_flops(lock_plan(d));
  const unsigned stale = 1 + (depth > 2 ? depth - 2 : 0);
  return (up ? 2 * lock + 1 : lock) + stale;
}

expr low_bit_cleared(const expr& value, unsigned width, const expr& flag) {
  // Into each way of a branch or a choice, which a printer writes as an if
  // (VHDL takes no choice inside an expression of a process).
  if (value->kind == rtl::op::branch)
    return rtl::branch(value->args[0], low_bit_cleared(value->args[1], width, flag),
                       low_bit_cleared(value->args[2], width, flag));
  if (value->kind == rtl::op::choose)
    return rtl::choose(value->args[0], low_bit_cleared(value->args[1], width, flag),
                       low_bit_cleared(value->args[2], width, flag));
  if (!value->vector) return rtl::group(value) & ~flag;
  // A one-bit vector (near's one flag) takes its mask as a vector too.
  const expr mask = width == 1 ? rtl::concat({flag}) : rtl::concat({rtl::lit(0, width - 1), flag});
  return rtl::group(value) & ~mask;
}

}  // namespace tapdiv::hdl
