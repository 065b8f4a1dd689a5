// The fast run-time divider's invariants, from its plan.
#include "runtime_fast_invariants.hpp"

#include "fast_header.hpp"
#include "hdl_design.hpp"
#include "runtime_fast_form.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// Builds the expressions the invariants share, from the plan and the registers as the caller sees
// them. It keeps references to both arguments, so they must outlive it, and d must stay declared
// before the members initialised from it.
struct invariant_view {
  const wide::runtime_design& d;
  const runtime_fast_seen& seen;
  runtime_fast_plan p = runtime_fast_plan_for(d);
  unsigned n = d.after_reset.config.flip_flops;
  bool up = d.after_reset.mode == counting_mode::up;

  expr zero() const { return rtl::lit(0, n); }
  expr ahead(const expr& s, unsigned clocks) const { return rtl::call("ahead", {s, rtl::number(clocks)}, n); }
  expr end() const { return up ? seen.pattern : zero(); }
  // Whether a pattern is ratio m + 1's (1 <= m <= span), whose period
  // ends m enabled clocks after its start: bit m of near's flags.
  expr short_flag(const expr& pattern, unsigned m) const {
    // Counting up, a period runs from zero to its pattern; counting down, from the pattern to
    // zero. For m = 2 either form asks for two steps between them, which is ratio 3.
    return up ? rtl::equal(ahead(zero(), m), pattern) : rtl::equal(ahead(pattern, m), zero());
  }
  expr flags(const expr& pattern) const {
    std::vector<expr> bits;
    // From span down to 1, as concat takes the top bit first: flag m then lines up with bit m of
    // near.
    for (unsigned m = p.span; m >= 1; --m) bits.push_back(short_flag(pattern, m));
    return rtl::concat(std::move(bits));
  }
  expr short_period() const { return rtl::group(~rtl::equal(flags(seen.pattern), rtl::lit(0, p.span))); }
  expr due(unsigned m) const { return rtl::equal(ahead(seen.state, m), end()); }
};

}  // namespace

std::vector<runtime_fast_invariant> runtime_fast_invariants(const wide::runtime_design& d, const runtime_fast_seen& seen) {
  const invariant_view v{d, seen};
  std::vector<runtime_fast_invariant> out;
  out.push_back({.holds = rtl::equal(seen.reg("hit"), rtl::equal(seen.state, v.end())),
                 .label = "hit_is_end",
                 .lead = {"hit is whether the register holds the period's end;"}});
  out.push_back({.holds = rtl::equal(seen.reg("period_near"), v.flags(seen.pattern)),
                 .label = "period_flags",
                 .lead = {"period_near holds near's flags of the period's pattern;"}});
  // A short period of ratio r has r states, 0 to r - 1 clocks from its end, and r - 1 is at most
  // span. The near invariants need this to carry over a step: from a state span + 1 clocks before
  // a short end, near would be 0 and stay so, while the next state is due in span clocks.
  expr within = rtl::equal(seen.state, v.end());
  for (unsigned m = 1; m <= v.p.span; ++m) within = within | v.due(m);
  out.push_back({.holds = ~v.short_period() | rtl::group(within),
                 .label = "short_within_reach",
                 .lead = {"in a period too short for the tree, the register is at most " + decimal(v.p.span),
                          std::string(v.p.span == 1 ? "enabled clock" : "enabled clocks") + " before its end;"}});
  for (unsigned m = 1; m <= v.p.span; ++m) {
    out.push_back({.holds = rtl::equal(rtl::bit_of(seen.reg("near"), m), v.short_period() & v.due(m)),
                   .label = "near_" + decimal(m),
                   .lead = {"near[" + decimal(m) + "]: the end of a short period " + decimal(m) + " enabled clocks from now;"}});
    // The last level is one clock from hit and level 0 is span clocks from it. With a depth of 3,
    // m = 1 gives level 1 and m = 2 gives level 0; m stops at depth - 1, so the index does not
    // wrap.
    const std::size_t level = v.p.depth - 1 - m;
    out.push_back({.holds = rtl::equal(rtl::all_ones(seen.reg(level_name(level))), ~v.short_period() & v.due(m)),
                   .label = "tree_" + decimal(m),
                   .lead = {"all of " + level_name(level) + ": the end of a longer period " + decimal(m) +
                            " enabled clocks from now;"}});
  }
  const expr lockup = rtl::lit(d.lockup, v.n);
  // The lock-up state is on no period's path, as the step keeps it, and zero would be the pattern
  // of ratio 1, below the smallest ratio.
  out.push_back({.holds = ~rtl::equal(seen.encoded, lockup) & ~rtl::equal(seen.encoded, v.zero()),
                 .when_idle = true,
                 .label = "idle_some_ratio",
                 .lead = {"while ready is high, the encoder's pattern is neither the lock-up state", "nor zero,"}});
  // Claimed for an idle encoder alone: during the rounds encoded still holds the ratio and the
  // flags are half worked out.
  out.push_back({.holds = rtl::equal(seen.reg("encoded_near"), v.flags(seen.encoded)),
                 .when_idle = true,
                 .label = "idle_flags",
                 .lead = {"near's flags beside it are that pattern's,"}});
  // Checked by stepping forward from the target, since ahead has no inverse here.
  if (v.up)
    out.push_back({.holds = rtl::equal(v.ahead(seen.reg("encoded_target"), v.p.depth), seen.encoded),
                   .when_idle = true,
                   .label = "idle_target",
                   .lead = {"and so is the target beside it, " + decimal(v.p.depth) + " enabled clocks before it."}});
  return out;
}

unsigned runtime_fast_depth(const wide::runtime_design& d) { return runtime_fast_plan_for(d).depth; }

// Counting up, the module has no register for the pattern, so it is recovered from target, depth
// steps on. This ties the other invariants to target's value.
rtl::expr runtime_fast_period_pattern(const wide::runtime_design& d, const runtime_fast_register& reg) {
  const unsigned n = d.after_reset.config.flip_flops;
  if (d.after_reset.mode == counting_mode::down) return reg("pattern");
  return rtl::call("ahead", {reg("target"), rtl::number(runtime_fast_plan_for(d).depth)}, n);
}

std::vector<std::string> runtime_fast_invariant_lines(const wide::runtime_design& d) {
  const bool up = d.after_reset.mode == counting_mode::up;
  std::vector<std::string> lines{
      "  - the fast style's own registers, after a reset (after the test hook's,",
      "    from " + decimal(runtime_fast_depth(d)) + " enabled clocks on, once the tree has filled):",
      "    hit is whether the register holds the period's end; each stage of the",
      "    compare tree and near predict exactly the end that comes that many",
      "    enabled clocks later (the tree in a period long enough for it, near in",
      "    a shorter one); period_near holds near's flags of the period's pattern;",
      "    while ready is high, the encoder's pattern is some ratio's and its flags",
      up ? "    and target are that pattern's (counting up, the period's pattern is the"
         : "    are that pattern's;"};
  // Closes the parenthesis that the counting-up text above opens, so the two strings have to be
  // changed together.
  if (up) lines.push_back("    state " + decimal(runtime_fast_plan_for(d).depth) + " enabled clocks after target);");
  return lines;
}

}  // namespace tapdiv::hdl
