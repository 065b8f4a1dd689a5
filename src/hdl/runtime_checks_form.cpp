// The run-time divider's checks. A model of the load rule runs beside the
// module as watches: the last ratio taken, the clocks left of its
// encoding and the refused flag, each from the ports alone. While ready is
// high, walk after walk steps a copy of the register N - 1 times from zero
// (counting up: it must reach the pattern the encoder holds) or from that
// pattern (counting down: it must reach zero), N the ratio taken: that is
// the definition of the pattern, one clock at a time. Walking again and
// again is what lets induction close: a wrong pattern cannot stay
// unwalked for more than two walks.
#include "runtime_checks_form.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "checks_form.hpp"
#include "form_parts.hpp"
#include "runtime.hpp"
#include "runtime_fast_invariants.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// Attaches watches, assertions, covers and header text to an rtl::module that already has its
// registers. checks_view builds the expressions the checks share, referring to ports, registers
// and watches by name. Both entry points, add_runtime_checks and add_runtime_fast_checks, go
// through add_common_checks, which adds the model and the checks that compare the module with it
// and returns the header lines. Each then adds its own checks, the recovery ones or the fast
// style's invariants, slips their description in before the covers, and appends the lines to the
// module's header.
struct checks_view {
  const wide::runtime_design& rd;
  // Given by the caller because the two styles differ: the compact one has a register called
  // pattern, the fast one may have to work the value out from several registers.
  expr period_pattern;  // the pattern of the period under way, as the module holds it
  // This and the next three members are computed from rd in declaration order, so n has to come
  // before busy, and busy before left_width.
  unsigned n = rd.after_reset.config.flip_flops;
  bool up = rd.after_reset.mode == counting_mode::up;
  unsigned busy = wide::encoding_clocks(n);
  // Wide enough for busy itself, since model_left is loaded with that value: 7 clocks need 3 bits,
  // 8 need 4.
  unsigned left_width = static_cast<unsigned>(std::bit_width(busy));

  expr in(const char* name, unsigned width = 1) const { return rtl::ref(name, width); }
  expr rst() const { return in("rst"); }
  expr ce() const { return in("ce"); }
  expr load() const { return in("load"); }
  expr ratio() const { return in("ratio", n); }
  expr state() const { return in("state", n); }
  expr pattern() const { return period_pattern; }
  expr encoded() const { return in("encoded", n); }
  expr zero() const { return rtl::lit(0, n); }
  expr reset_seen() const { return in("reset_seen"); }
  expr past_valid() const { return in("past_valid"); }
  expr left() const { return in("model_left", left_width); }
  expr walk_left() const { return in("walk_left", n); }
  expr walking() const { return in("walking"); }
  expr reset_pattern() const { return rtl::lit(rd.after_reset.patterns[0], n); }

  // The rule's own reading of a load: 2 <= ratio <= MAX, rst low.
  expr in_range() const {
    const expr above_one = ~rtl::less(ratio(), rtl::lit(2, n, rtl::radix::decimal));
    // When the largest ratio fills the register's width, no n-bit input can exceed it (15 at four
    // bits), so the upper compare is left out.
    if (rd.largest == rd.after_reset.config.mask) return above_one;
    return above_one & ~rtl::less(rtl::lit(rd.largest, n, rtl::radix::decimal), ratio());
  }
  // Readiness plays no part: a load in range that comes while an encoding is running is taken too,
  // and starts the count of clocks again.
  expr taken() const { return load() & ~rst() & in_range(); }
  // The model's own idea of ready, kept apart from the module's output so that ready_timing has
  // something independent to compare it with.
  expr model_ready() const { return rtl::equal(left(), rtl::index_lit(0, left_width)); }
  // Adds all ones, which is minus one at that width: at 4 bits, 5 + 15 = 20, which leaves 4.
  // Shifting 2 by width - 1 avoids a shift by 64, which C++ leaves undefined. Zero would wrap to
  // all ones, so callers test for it first.
  expr decremented(const expr& of) const { return rtl::plus(of, rtl::lit((std::uint64_t{2} << (of->width - 1)) - 1, of->width)); }
  // The register's step as the header gives it.
  expr stepped(const expr& s) const {
    const wide::configuration& c = rd.after_reset.config;
    // The bits picked by xors are reduced to their parity, which enters at bit 0 while the rest
    // move up. With n = 4 and xors 1100, state 1000 has parity 1 and becomes 0001. An even number
    // of inverts cancels out; an odd number flips the bit fed in.
    const expr fed = rtl::parity(s & rtl::lit(c.xors, n));
    return rtl::concat({rtl::slice(s, n - 2, 0), std::popcount(c.inverts) % 2 != 0 ? ~fed : fed});
  }
  // Counting up, a period runs from zero to the pattern; counting down, from the pattern to zero.
  // Either way a ratio of N takes N states and N - 1 steps.
  expr end() const { return up ? pattern() : zero(); }
  expr at_end() const { return rtl::equal(state(), end()); }
  // The state a period that starts at this edge starts from.
  expr next_start() const { return up ? zero() : rtl::choose(model_ready(), encoded(), pattern()); }
  // The state expected after rst. With start_override high, start_state replaces zero when
  // counting up and is XORed into the reset pattern when counting down, so a start_state of zero
  // gives the ordinary start in both modes.
  expr hooked_start() const {
    const expr state_hook = rtl::ref("start_state", n);
    return rtl::choose(rtl::ref("start_override", 1), up ? state_hook : reset_pattern() ^ state_hook,
                       up ? zero() : reset_pattern());
  }
};

void add_watches(const checks_view& v, rtl::module& m) {
  const unsigned n = v.n;
  // Every watch starts at 0 and takes its step at each clock. Until the first reset the model
  // therefore holds values no load could give, such as ratio 0, which is why checks against it are
  // guarded by reset_seen.
  const auto watch = [&m](std::string name, rtl::type of, expr step, std::string comment) {
    m.watches.push_back({.name = std::move(name), .of = of, .initial = 0, .step = std::move(step), .comment = std::move(comment)});
  };
  watch("past_valid", rtl::one_bit, rtl::bit_lit(true), "high from the second clock on: $past has a clock to look at");
  watch("reset_seen", rtl::one_bit, v.reset_seen() | v.rst(), "high after the first clock with rst high");
  const expr ratio_taken = rtl::ref("model_ratio", n);
  watch("model_ratio", rtl::bits(n),
        rtl::choose(v.rst(), rtl::lit(v.rd.after_reset.ratios[0], n, rtl::radix::decimal),
                    rtl::choose(v.taken(), v.ratio(), ratio_taken)),
        "the last ratio taken (the reset ratio after rst)");
  // With busy at 8, the edge that takes a load sets 8, the watch counts 8 down to 1 over eight
  // clocks, and at 0 the model is ready. Another load taken on the way sets it back to 8.
  watch("model_left", rtl::bits(v.left_width),
        rtl::choose(v.rst(), rtl::index_lit(0, v.left_width),
                    rtl::choose(v.taken(), rtl::index_lit(v.busy, v.left_width),
                                rtl::choose(v.model_ready(), v.left(), v.decremented(v.left())))),
        "clocks of its encoding still to come: ready is low while not 0");
  // Each load overwrites the flag, so one in range clears an earlier refusal; without a load it
  // holds.
  watch("model_refused", rtl::one_bit,
        rtl::choose(v.rst(), rtl::bit_lit(false), rtl::choose(v.load(), ~v.in_range(), rtl::ref("model_refused", 1))),
        "the last load since reset was refused");
  // A walk starts whenever ready is high (after the first reset) and no
  // walk is under way: each pattern the encoder holds gets walked, however
  // long ready stays high.
  const expr done = rtl::equal(v.walk_left(), rtl::lit(0, n));
  // A new walk may start in the very clock in which the last one ends. If a load is being encoded
  // at that moment, the restart waits until the model is ready, as the encoder has no finished
  // pattern to walk before then.
  const expr restart = v.reset_seen() & v.model_ready() & (~v.walking() | done);
  const expr walk = rtl::ref("walk", n);
  // For ratio 5 counting up, the restart sets walk to zero and walk_left to 4. Four clocks later
  // walk_left is 0 and walk is the state four steps after zero, ready for encoder_result to
  // compare. It then holds unless another walk starts.
  watch("walk", rtl::bits(n),
        rtl::choose(restart, v.up ? v.zero() : v.encoded(), rtl::choose(done, walk, v.stepped(walk))),
        v.up ? "the register walked from zero" : "the register walked from the encoder's pattern");
  // The ratio is captured at the restart, so a load taken during the walk does not alter its
  // length. A ratio of at least 2 gives at least one step.
  watch("walk_left", rtl::bits(n),
        rtl::choose(restart, v.decremented(ratio_taken), rtl::choose(done, v.walk_left(), v.decremented(v.walk_left()))),
        "steps of the walk still to come");
  // Stays high in the clock where walk_left reaches 0, the one encoder_result looks at. Without
  // this watch the initial walk_left of 0 would pass for a finished walk.
  watch("walking", rtl::one_bit, restart | (v.walking() & ~done), "a walk is under way or ends in this clock");
  // A load during the walk changes encoded, so the value to be reached is copied at the restart.
  // Counting down needs no copy, because its walk has zero as a fixed target.
  if (v.up)
    watch("walk_target", rtl::bits(n), rtl::choose(restart, v.encoded(), rtl::ref("walk_target", n)),
          "the encoder's pattern when the walk started");
}

// The leads run on from one assertion to the next as one sentence, here and in the functions
// below, so moving an assertion also means rewording its neighbours.
void add_tick_assertions(const checks_view& v, rtl::module& m) {
  const expr tick = rtl::ref("tick", 1);
  // An implication written as an or: tick high requires ce high. Neither this nor the next
  // assertion has a guard, so both apply from the first clock, before any reset.
  m.assertions.push_back({.holds = ~tick | v.ce(), .label = "tick_with_ce", .lead = {"tick only with ce,"}});
  m.assertions.push_back({.holds = ~tick | ~v.rst(), .label = "tick_not_in_reset", .lead = {"and never with rst high."}});
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = rtl::equal(tick, v.ce() & ~v.rst() & v.at_end()),
                          .label = "tick_at_end",
                          .lead = {"After a reset, tick in each enabled clock in which the register holds",
                                   "the period's end."}});
  // A module that works out the end a clock ahead keeps it in a register
  // of its own, which must be the compare whatever ce does.
  const bool end_register = std::any_of(m.registers.begin(), m.registers.end(),
                                        [](const rtl::reg& r) { return r.name == "at_end"; });
  // The reference is made by name, so it may be added just where the module has such a register.
  // No ce appears in it: the equality must hold through disabled clocks as well.
  if (end_register)
    m.assertions.push_back({.guard = v.reset_seen(),
                            .holds = rtl::equal(rtl::ref("at_end", 1), v.at_end()),
                            .label = "end_ahead",
                            .lead = {"at_end, worked out a clock ahead, is whether the register holds the",
                                     "period's end."}});
  // The whole right-hand side is taken from the clock before, the one whose edge produced the
  // present state. past_valid stands outside past() because the first clock has no earlier one to
  // read.
  m.assertions.push_back(
      {.guard = v.past_valid() & rtl::past(v.reset_seen() & v.ce() & ~v.rst()),
       .holds = rtl::equal(v.state(), rtl::past(rtl::choose(v.at_end(), v.next_start(), v.stepped(v.state())))),
       .label = "steps_or_reloads",
       .lead = {"Each enabled clock steps the register by its feedback, or at the end of",
                std::string("a period loads ") +
                    (v.up ? "zero." : "the start of the next: the encoder's pattern when ready was high.")}});
}

void add_period_assertions(const checks_view& v, rtl::module& m) {
  const expr tick = rtl::ref("tick", 1);
  // True when the clock before was past the first reset and had rst low. period_held and
  // period_starts split these clocks by whether tick was high, so together they settle the pattern
  // after each of them.
  const expr running = v.past_valid() & rtl::past(v.reset_seen() & ~v.rst());
  m.assertions.push_back({.guard = running & rtl::past(~tick),
                          .holds = rtl::equal(v.pattern(), rtl::past(v.pattern())),
                          .label = "period_held",
                          .lead = {"The period under way is never lengthened or shortened: its pattern",
                                   "changes only at a tick,"}});
  m.assertions.push_back(
      {.guard = running & rtl::past(tick),
       .holds = rtl::equal(v.pattern(), rtl::past(rtl::choose(v.model_ready(), v.encoded(), v.pattern()))),
       .label = "period_starts",
       .lead = {"where the period that starts takes the encoder's pattern if ready was",
                "high before that edge, else the pattern of the period before."}});
  // A refused load counts as no load here, since taken() includes the range test: it must leave
  // the encoder's pattern alone.
  m.assertions.push_back({.guard = running & rtl::past(~v.taken() & v.model_ready()),
                          .holds = rtl::equal(v.encoded(), rtl::past(v.encoded())),
                          .label = "pattern_kept",
                          .lead = {"The encoder's pattern stays while ready is high and no load is taken."}});
  // Needs no reset_seen, as a single clock of rst must be enough from any state. The test hook
  // reaches the state alone: the pattern and encoded have to be the reset ratio's even with
  // start_override high.
  m.assertions.push_back(
      {.guard = v.past_valid() & rtl::past(v.rst()),
       .holds = rtl::equal(v.state(), v.hooked_start()) & rtl::equal(v.pattern(), v.reset_pattern()) &
                rtl::equal(v.encoded(), v.reset_pattern()),
       .label = "reset_returns",
       .lead = {"rst returns to the reset ratio, its period starting, and drops a load",
                "not yet applied (ready and refused follow below)."}});
}

void add_load_assertions(const checks_view& v, rtl::module& m) {
  // An equality, so it fails if ready rises a clock early as well as a clock late.
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = rtl::equal(rtl::ref("ready", 1), v.model_ready()),
                          .label = "ready_timing",
                          .lead = {"ready falls at the edge that takes a load and is high again exactly " +
                                       decimal(v.busy),
                                   "clocks later (unless a later load or rst comes first); a refused",
                                   "load leaves it as it was."}});
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = rtl::equal(rtl::ref("refused", 1), rtl::ref("model_refused", 1)),
                          .label = "refused_shown",
                          .lead = {"refused says whether the last load since reset was refused."}});
  // Of the model itself: what makes the walks mean something when the
  // induction starts from any state of the watches.
  const expr model_ratio = rtl::ref("model_ratio", v.n);
  // The same bounds as checks_view::in_range, put on the stored ratio; the two have to change
  // together. Without them induction could begin with a ratio of 0, whose walk_left would wrap to
  // all ones.
  expr taken_ratio = ~rtl::less(model_ratio, rtl::lit(2, v.n, rtl::radix::decimal));
  if (v.rd.largest != v.rd.after_reset.config.mask)
    taken_ratio = taken_ratio & ~rtl::less(rtl::lit(v.rd.largest, v.n, rtl::radix::decimal), model_ratio);
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = taken_ratio,
                          .label = "model_in_range",
                          .lead = {"The model's last ratio taken is one a load takes."}});
  const expr walk = rtl::ref("walk", v.n);
  // Applies in one clock of each walk, its last. The guard also asks for walking, so a walk_left
  // that is 0 because no walk has begun is not judged.
  m.assertions.push_back(
      {.guard = v.reset_seen() & v.walking() & rtl::equal(v.walk_left(), rtl::lit(0, v.n)),
       .holds = rtl::equal(walk, v.up ? rtl::ref("walk_target", v.n) : v.zero()),
       .label = "encoder_result",
       .lead = {v.up ? "The encoder's pattern is the state N - 1 steps after zero,"
                     : "N - 1 steps from the encoder's pattern reach zero,",
                "N the ratio taken (the walk ends here)."}});
  const expr lockup = rtl::lit(v.rd.lockup, v.n);
  // The hook is excluded because it can place the register in any state, the lock-up state
  // included.
  m.assertions.push_back({.guard = v.reset_seen() & ~rtl::ref("start_override", 1),
                          .holds = ~rtl::equal(v.state(), lockup) & ~rtl::equal(v.pattern(), lockup) &
                                   ~rtl::equal(v.pattern(), v.zero()),
                          .label = "not_stuck",
                          .lead = {"After a reset (the test hook aside), neither the register nor the",
                                   "period's pattern is the lock-up state, and the pattern is not zero",
                                   "(a period of ratio 1)."}});
}

// Recovering: from any state, reset or not, the lock-up state is left and
// an idle encoder stays idle.
void add_recovery_assertions(const checks_view& v, rtl::module& m) {
  const expr lockup = rtl::lit(v.rd.lockup, v.n);
  const expr ready = rtl::ref("ready", 1);
  // An encoder whose own pattern is the lock-up state would reload that very state, so
  // leaves_lockup does not count such a clock. sees_unfit and encoded_leaves_lockup cover that
  // case: they repair encoded first.
  const expr settled = ready & ~rtl::equal(v.encoded(), lockup);
  const expr locked = rtl::ref("locked", 1);
  m.assertions.push_back({.guard = v.reset_seen() & ~rtl::ref("start_override", 1),
                          .holds = ~locked,
                          .label = "never_locked",
                          .lead = {"After a reset (the test hook aside), locked stays 0;"}});
  // Leaves out reset_seen on purpose of the check: recovery has to work from states that no reset
  // leads to. past() is needed because locked shows a clock later what the register or pattern
  // held.
  m.assertions.push_back(
      {.guard = v.past_valid() & rtl::past(v.ce() & ~v.rst() & (rtl::equal(v.state(), lockup) | rtl::equal(v.pattern(), lockup))),
       .holds = locked,
       .label = "sees_lockup",
       .lead = {"From any state: an enabled clock with the register or the period's",
                "pattern in the lock-up state sets locked,"}});
  // The second half of the way out: one enabled clock sets locked, and the next one with a settled
  // encoder must leave both the register and the pattern outside the lock-up state.
  m.assertions.push_back(
      {.guard = v.past_valid() & rtl::past(v.ce() & ~v.rst() & settled & locked),
       .holds = ~rtl::equal(v.state(), lockup) & ~rtl::equal(v.pattern(), lockup),
       .label = "leaves_lockup",
       .lead = {"and the next, with ready high and a pattern in the encoder, leaves it;"}});
  const expr unfit = rtl::ref("unfit", 1);
  m.assertions.push_back(
      {.guard = v.past_valid() & rtl::past(~v.rst() & ~v.load() & ready &
                                           (rtl::equal(v.encoded(), lockup) | rtl::equal(v.encoded(), v.zero()))),
       .holds = unfit,
       .label = "sees_unfit",
       .lead = {"an idle encoder's lock-up state or zero, no pattern of a ratio a load",
                "takes, sets unfit,"}});
  // Unlike sees_unfit, this guard does not ask for load to be low, so the reset ratio's pattern
  // must appear even when a load arrives in the same clock.
  m.assertions.push_back({.guard = v.past_valid() & rtl::past(~v.rst() & ready & unfit),
                          .holds = rtl::equal(v.encoded(), v.reset_pattern()),
                          .label = "encoded_leaves_lockup",
                          .lead = {"which turns encoded into the reset ratio's pattern;"}});
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = ~unfit,
                          .label = "never_unfit",
                          .lead = {"after a reset, unfit stays 0;"}});
  // Says nothing of reset_seen or of what encoded holds, so repairing an unfit pattern must not
  // pull ready low either.
  m.assertions.push_back({.guard = v.past_valid() & rtl::past(~v.rst() & ready & ~v.load()),
                          .holds = ready,
                          .label = "idle_stays",
                          .lead = {"and an idle encoder stays idle until a load."}});
}

void add_covers(const checks_view& v, rtl::module& m) {
  m.covers.push_back({.guard = v.reset_seen(), .happens = rtl::ref("tick", 1), .label = "ticks", .lead = {"A tick,"}});
  // Asking for encoded to differ from the pattern keeps out ticks that merely repeat the same
  // period; the tick found is one that changes it.
  m.covers.push_back({.guard = v.reset_seen(),
                      .happens = rtl::ref("tick", 1) & v.model_ready() & ~rtl::equal(v.encoded(), v.pattern()),
                      .label = "load_applies",
                      .lead = {"a tick that starts a period of a ratio loaded,"}});
  // With no load taken, model_ratio stays at the reset ratio, so walks of the reset pattern alone
  // cannot meet this cover.
  m.covers.push_back(
      {.guard = v.reset_seen() & v.walking() & rtl::equal(v.walk_left(), rtl::lit(0, v.n)),
       .happens = ~rtl::equal(rtl::ref("model_ratio", v.n), rtl::lit(v.rd.after_reset.ratios[0], v.n, rtl::radix::decimal)),
       .label = "loaded_encoded",
       .lead = {"and the end of a walk from the pattern of a ratio loaded."}});
}

// closing_lines finds its place by the text "  - covers:", so that line has to keep its opening
// words for the style's own lines to land before it.
std::vector<std::string> header_lines(const checks_view& v, const std::string& name) {
  const std::string depth = decimal(runtime_proof_depth(v.rd));
  std::vector<std::string> lines{
      "Checks (SystemVerilog assertions beside the RTL, at each rising edge of clk):",
      "  - tick is never high with ce low, nor with rst high;",
      "  - after the first reset, against a model of the load rule kept from the",
      "    ports alone (the last ratio taken, the clocks left of its encoding and",
      "    the refused flag): ready is low in exactly the " + decimal(v.busy) + " clocks after the",
      "    edge that takes a load; refused is what the last load since reset was;",
      "    tick comes exactly when the register holds the period's end; each",
      "    enabled clock steps it by the feedback or reloads it; the period's",
      "    pattern changes only at a tick, to the encoder's pattern when ready was",
      "    high before that edge; the encoder's pattern stays while ready is high;",
      "    rst returns to the reset ratio; neither register is ever the lock-up",
      "    state, nor the pattern zero (unless the test hook loaded one);",
      "  - the encoder's pattern is the ratio's: while ready is high, walk after",
      "    walk steps a copy of the register N - 1 times, N the ratio taken,",
      v.up ? "    from zero, and must reach that pattern;" : "    from that pattern, and must reach zero;",
      "  - covers: a tick, a tick that starts a period of a loaded ratio, and the",
      "    end of such a walk.",
  };
  const std::vector<std::string> running = how_checks_run(name);
  lines.insert(lines.end(), running.begin(), running.end());
  lines.insert(lines.end(), {
      "Prove them with Yosys and Z3, base case and induction of " + depth + " clocks (an",
      "encoding and two of the longest walks, with room: the walks make the proof",
      "grow with MAX, so that it is practical only for small ones):",
      "  yosys -p 'read_verilog -sv -formal " + name + ".sv; prep -top " + name + ";",
      "           async2sync; dffunmap; write_smt2 -wires " + name + ".smt2'",
      "  yosys-smtbmc -s z3 --unroll -t " + depth + " " + name + ".smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t " + depth + " " + name + ".smt2",
  });
  return lines;
}

}  // namespace

std::uint64_t runtime_proof_depth(const wide::runtime_design& d) {
  // Room for one encoding and 4 clocks more, on top of two walks of the largest ratio: with
  // largest 7 and 6 encoding clocks the depth is 14 + 10 = 24.
  const std::uint64_t room = wide::encoding_clocks(d.after_reset.config.flip_flops) + 4;
  // The compare comes before the multiplication, so a ratio near the 64-bit limit gives the
  // largest value there is instead of a wrapped, small depth.
  return d.largest > (~std::uint64_t{0} - room) / 2 ? ~std::uint64_t{0} : 2 * d.largest + room;
}

namespace {

// Every check but the recovering ones and the fast style's own, with the
// header's lines on them before those that close it (from "  - covers:").
std::vector<std::string> add_common_checks(const checks_view& v, const std::string& name, rtl::module& m) {
  add_watches(v, m);
  add_tick_assertions(v, m);
  add_period_assertions(v, m);
  add_load_assertions(v, m);
  add_covers(v, m);
  return header_lines(v, name);
}

// Returns the end if no line matches, in which case an insert appends. The iterator is valid until
// lines next changes, so callers use it within the insert itself.
std::vector<std::string>::iterator closing_lines(std::vector<std::string>& lines) {
  return std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("  - covers:"); });
}

}  // namespace

void add_runtime_checks(const hdl_design& d, rtl::module& m) {
  // Needs d.runtime to be set, and a register called pattern in the module.
  const checks_view v{*d.runtime, rtl::ref("pattern", d.runtime->after_reset.config.flip_flops)};
  std::vector<std::string> lines = add_common_checks(v, d.name, m);
  if (d.runtime->after_reset.lockup_state) {
    add_recovery_assertions(v, m);
    lines.insert(closing_lines(lines), {"  - after a reset (the test hook aside) locked stays 0;",
                                        "  - from any state: an enabled clock with the register or the pattern in",
                                        "    the lock-up state sets locked, and the next, with ready high and a",
                                        "    pattern in the encoder, leaves it; an idle encoded in it, or zero,",
                                        "    sets unfit, and then turns into the reset ratio's pattern (unfit stays",
                                        "    0 after a reset); an idle encoder stays idle until a load;"});
  }
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

namespace {

// The period's pattern as the checks read it: a pattern the module works
// out from its registers goes on a wire of its own (Yosys reads no
// function call inside $past).
expr period_pattern_of(const wide::runtime_design& rd, const runtime_fast_register& reg, rtl::module& m) {
  const unsigned n = rd.after_reset.config.flip_flops;
  const expr pattern = runtime_fast_period_pattern(rd, reg);
  // A pattern that is already a plain name can stand inside past() as it is, so no wire is added.
  if (pattern->kind == rtl::op::ref) return pattern;
  m.wires.push_back({.name = "period_pattern",
                     .of = rtl::bits(n),
                     .value = pattern,
                     .comment = "for the checks: the pattern that ends the period under way",
                     .gap = true});
  return rtl::ref("period_pattern", n);
}

// When the fast style's invariants hold: after a reset, and after one
// through the test hook, which lands in a period with the tree and near
// empty, once the tree's depth of enabled clocks has filled them.
expr add_settled_watch(const checks_view& v, unsigned depth, rtl::module& m) {
  // Holds depth itself: a depth of 6 needs 3 bits. The count stops there, as a wrap to 0 would
  // switch the invariants off again.
  const unsigned width = static_cast<unsigned>(std::bit_width(depth));
  const expr filled = rtl::ref("filled", width, true);
  const expr full = rtl::equal(filled, rtl::index_lit(depth, width));
  m.watches.push_back({.name = "filled",
                       .of = rtl::bits(width),
                       .initial = 0,
                       .step = rtl::choose(v.rst(), rtl::index_lit(0, width),
                                           rtl::choose(v.ce() & ~full, rtl::plus(filled, rtl::index_lit(1, width)), filled)),
                       .comment = "enabled clocks since the last reset, up to " + decimal(depth)});
  // Without the hook the invariants apply straight after a reset and filled is ignored; with it
  // they wait for depth enabled clocks. Clocks with ce low do not count, as filled stays put in
  // them.
  return v.reset_seen() & rtl::group(~rtl::ref("start_override", 1) | full);
}

}  // namespace

void add_runtime_fast_checks(const hdl_design& d, rtl::module& m) {
  const wide::runtime_design& rd = *d.runtime;
  const std::vector<rtl::reg>& regs = m.registers;
  const runtime_fast_register reg = [&regs](std::string_view name) {
    const auto r = std::find_if(regs.begin(), regs.end(), [name](const rtl::reg& x) { return x.name == name; });
    // A register name that the invariants use and the module lacks stops the printing here, rather
    // than leaving an undeclared name in the output. Width and vector form are copied from the
    // declaration.
    if (r == regs.end()) throw std::logic_error("the fast run-time module has no register " + std::string(name));
    return rtl::ref(std::string(name), r->of.width, r->of.vector);
  };
  // Comes before the checks are built, because it may add the period_pattern wire that they refer
  // to.
  const expr pattern = period_pattern_of(rd, reg, m);
  const checks_view v{rd, pattern};
  std::vector<std::string> lines = add_common_checks(v, d.name, m);
  const unsigned depth = runtime_fast_depth(rd);
  const expr settled = add_settled_watch(v, depth, m);
  const runtime_fast_seen seen{.reg = reg, .state = v.state(), .pattern = pattern, .encoded = v.encoded()};
  bool first = true;
  for (runtime_fast_invariant& i : runtime_fast_invariants(rd, seen)) {
    // The introduction goes on whichever invariant comes first, so the list can change without
    // moving it.
    if (first)
      i.lead.insert(i.lead.begin(), {"The fast style's own registers, after a reset (after the test hook's, from",
                                     decimal(depth) + " enabled clocks on):"});
    first = false;
    // An invariant marked when_idle is required just while ready is high; the others hold during
    // an encoding too.
    m.assertions.push_back({.guard = i.when_idle ? settled & rtl::ref("ready", 1) : settled,
                            .holds = i.holds,
                            .label = i.label,
                            .lead = i.lead});
  }
  const std::vector<std::string> fast_lines = runtime_fast_invariant_lines(rd);
  lines.insert(closing_lines(lines), fast_lines.begin(), fast_lines.end());
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

}  // namespace tapdiv::hdl
