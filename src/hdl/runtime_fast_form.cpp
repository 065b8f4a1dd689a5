// The run-time fast divider's plan and form: the compact run-time module's
// encoder, with the targets and near flags it also works out, and the
// pipelined compare of the fast style.
#include "runtime_fast_form.hpp"

#include <bit>

#include "fast_header.hpp"
#include "fast_plan.hpp"
#include "form_parts.hpp"
#include "runtime_encoder.hpp"
#include "runtime_form.hpp"
#include "runtime_header.hpp"
#include "runtime_recovery.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// hit ANDs the last level and ORs near[1]: three inputs are left for the
// level; recovering, hit also reads stale.
constexpr unsigned last_level_fits = fast::lut_inputs - 1;

// A period of ratio r ends r - 1 enabled clocks after its start, so flag m belongs to ratio m + 1
// and sits in bit m - 1. With a span of 3, ratio 3 gives 1 << 1, which is near[2]; ratio 5 gives
// 0, its end being left to the tree.
std::uint64_t near_flags(std::uint64_t ratio, unsigned span) {
  return ratio >= 2 && ratio <= span + 1 ? std::uint64_t{1} << (ratio - 2) : 0;
}

std::uint64_t state_before(const wide::configuration& config, std::uint64_t state, unsigned clocks) {
  for (unsigned clock = 0; clock < clocks; ++clock) state = fast::previous_state(config, state);
  return state;
}

}  // namespace

// Sizes the tree first, since the depth, span and targets follow from it. Without recovery, 16
// stages counting down give 4 compares, one more than hit can read, so a stage of 1 follows: depth
// 3, span 2, low_bits 2. Counting up, two-bit compares give 8 registers and then 2, which hit can
// read, so the depth is again 3.
runtime_fast_plan runtime_fast_plan_for(const wide::runtime_design& d) {
  const wide::configuration& config = d.after_reset.config;
  const unsigned n = config.flip_flops;
  const bool up = d.after_reset.mode == counting_mode::up;
  const bool recovering = d.after_reset.lockup_state.has_value();
  const unsigned last_fits = last_level_fits - (recovering ? 1 : 0);
  runtime_fast_plan p;
  p.group_bits = up ? fast::lut_inputs / 2 : fast::lut_inputs;
  p.levels.push_back((n + p.group_bits - 1) / p.group_bits);
  while (p.levels.back() > last_fits) p.levels.push_back((p.levels.back() + fast::lut_inputs - 1) / fast::lut_inputs);
  p.depth = static_cast<unsigned>(p.levels.size()) + 1;
  // The tree must meet the target inside the period, depth clocks before its end, so the shortest
  // ratio it can serve is depth + 1. Ratios 2 to depth are left to near, one bit for each.
  p.span = p.depth - 1;
  p.low_bits = static_cast<unsigned>(std::bit_width(p.span + 1));
  p.target = state_before(config, 0, p.depth);
  // The step keeps the lock-up state, so XOR with that state gives coordinates in which the step
  // is linear; Horner's rule adds the seed there.
  p.target_seed = p.target ^ d.lockup;
  p.reset_target = state_before(config, d.after_reset.patterns[0], p.depth);
  p.reset_near = near_flags(d.after_reset.ratios[0], p.span);
  unsigned tree = 0;
  for (const unsigned registers : p.levels) tree += registers;
  const unsigned period = up ? 2 * n : n;  // target and encoded_target, or pattern
  // In order: state, tree, hit, the three flag registers (near, period_near, encoded_near), the
  // period's own, the encoder's, ratio_low and ratio_high. For 16 stages counting down that is 16
  // + 5 + 1 + 6 + 16 + 2 + 1 = 47 beside the encoder's. A register added to the form must be
  // counted here too.
  p.flip_flops = n + tree + 1 + 3 * p.span + period + encoder_flip_flops(n) + p.low_bits + 1;
  if (recovering) p.flip_flops += 1 + fast_recovery_flip_flops(d, p.depth);  // unfit, and the fast style's parts
  return p;
}

namespace {

// Keeps references to the design and the plan, so both must outlive it; they are declared first
// because the other members are initialised from them.
struct fast_names {
  const wide::runtime_design& d;
  const runtime_fast_plan& p;
  unsigned n = d.after_reset.config.flip_flops;
  bool up = d.after_reset.mode == counting_mode::up;
  bool recovering = d.after_reset.lockup_state.has_value();
  expr state = rtl::ref("state", n);
  expr hit = rtl::ref("hit", 1);
  expr idle = rtl::ref("idle", 1);
  expr rst = rtl::ref("rst", 1);
  expr override_ = rtl::ref("start_override", 1);
  expr near = rtl::ref("near", p.span, true);
  expr period_near = rtl::ref("period_near", p.span, true);
  expr encoded_near = rtl::ref("encoded_near", p.span, true);
  expr ratio_low = rtl::ref("ratio_low", p.low_bits);
  expr ratio_high = rtl::ref("ratio_high", 1);
  expr round_end = rtl::ref("round_end", 1);
  expr all_of(const expr& bit) const { return rtl::replicate(bit, n); }
  expr level(std::size_t l) const { return rtl::ref(level_name(l), p.levels[l], true); }
  // The state that ends a period, and the one reset loads.
  expr end() const { return up ? rtl::ref("reset_pattern", n) : rtl::ref("zero", n); }
  // Counting down, the hook's value is XORed with the reset pattern, so that a start_state of zero
  // means the ordinary start in both directions.
  expr hooked() const {
    return up ? rtl::ref("start_state", n) : rtl::group(rtl::ref("reset_pattern", n) ^ rtl::ref("start_state", n));
  }
  expr reset_state() const { return rtl::choose(override_, hooked(), up ? rtl::ref("zero", n) : rtl::ref("reset_pattern", n)); }
};

void add_constants(const fast_names& f, rtl::module& m) {
  const runtime_fast_plan& p = f.p;
  m.constants.push_back(zero_constant(f.n));
  m.constants.push_back({"reset_near", rtl::bits_from(1, p.span), p.reset_near,
                         "near's flags for ratio " + decimal(f.d.after_reset.ratios[0]), false});
  if (f.up) {
    m.constants.push_back({"reset_target", rtl::bits(f.n), p.reset_target,
                           "the state " + decimal(p.depth) + " enabled clocks before ratio " +
                               decimal(f.d.after_reset.ratios[0]) + "'s pattern",
                           false});
    m.constants.push_back({"target_seed", rtl::bits(f.n), p.target_seed,
                           "the state " + decimal(p.depth) + " enabled clocks before zero, XOR lockup", false});
  } else {
    m.constants.push_back(
        {"target", rtl::bits(f.n), p.target, "the state " + decimal(p.depth) + " enabled clocks before zero", false});
  }
}

// What the encoder keeps beside the pattern: the ratio's low bits and
// whether any bit above them is set, read as each round reads its bit
// (from the top); near's flags from them; counting up, the target.
void add_encoder_extras(const fast_names& f, rtl::module& m) {
  const runtime_fast_plan& p = f.p;
  const unsigned n = f.n;
  const unsigned b = p.low_bits;
  const std::uint64_t reset_ratio = f.d.after_reset.ratios[0];
  // These registers step at every clock, as the encoder's own do: held back by ce they would miss
  // rounds. Their reset is therefore the first branch of the step.
  const auto add = [&m](std::string name, rtl::type of, expr step, std::string comment) {
    m.registers.push_back(
        {.name = std::move(name), .of = of, .when = rtl::reg::timing::every, .step = std::move(step), .comment = std::move(comment)});
  };
  const expr next_bit = rtl::ref("ratio_bit", 1);
  // Recovering, a start or a round's end upset while idle leaves the
  // flags' bits as they are (neither comes while idle otherwise).
  const expr start = f.recovering ? rtl::group(rtl::ref("start", 1) & ~f.idle) : rtl::ref("start", 1);
  const expr reads = f.recovering ? rtl::group(f.round_end & ~f.idle) : f.round_end;
  // Bits enter from the right, so after the last round this is the ratio modulo 2^b. The slice
  // needs b to be at least 2, which a span of at least 1 gives. A start clears it, or bits of the
  // ratio before would move up into ratio_high.
  add("ratio_low", rtl::bits(b),
      rtl::branch(f.rst, rtl::lit(reset_ratio & ((std::uint64_t{1} << b) - 1), b),
                  rtl::branch(start, rtl::lit(0, b),
                              rtl::branch(reads, rtl::concat({rtl::slice(f.ratio_low, b - 2, 0), next_bit}),
                                          f.ratio_low))),
      "the ratio's bits read so far, the last " + decimal(b));
  // Catches the bit that ratio_low pushes out at the same edge and keeps it once set. With b = 2,
  // ratio 6 (110) takes ratio_low through 01, 11 and 10, and the last shift pushes out a 1;
  // without this flag 6 would pass for ratio 2.
  add("ratio_high", rtl::one_bit,
      rtl::branch(f.rst, rtl::bit_lit((reset_ratio >> b) != 0),
                  rtl::branch(start, rtl::bit_lit(false),
                              rtl::branch(reads, f.ratio_high | rtl::bit_of(f.ratio_low, b - 1), f.ratio_high))),
      "a bit of the ratio above those is set");
  std::vector<expr> flags;
  for (unsigned m_ = 1; m_ <= p.span; ++m_)
    flags.push_back(~f.ratio_high & rtl::equal(f.ratio_low, rtl::lit(m_ + 1, b)));
  // Follows the bits a clock late, so during the rounds it shows flags of a half-read ratio. near
  // and period_near take it just while idle is 1, which keeps those values out of them.
  add("encoded_near", rtl::bits_from(1, p.span), rtl::branch(f.rst, rtl::ref("reset_near", p.span, true), rtl::per_bit(flags)),
      "near's flags for the ratio, once the rounds are over");
  if (!f.up) return;
  const expr et = rtl::ref("encoded_target", n);
  // Recovering, a Horner's clock upset while idle leaves the target as it
  // is, and a target of the lock-up state returns to the reset ratio's.
  const expr steps = f.recovering ? rtl::group(rtl::ref("horner", 1) & ~f.idle) : rtl::ref("horner", 1);
  const expr unfit = f.all_of(rtl::ref("target_unfit", 1));
  const expr kept = f.recovering ? rtl::group((unfit & rtl::ref("reset_target", n)) | (~unfit & et)) : et;
  // One step of Horner's rule: advance the value by one state, then add the seed if bit 0 of power
  // is set. Reading the same bit in the same clock as encoded keeps the two in step.
  const expr target_step = rtl::concat({rtl::slice(et, n - 2, 0), feedback_of(et)}) ^
                           (f.all_of(rtl::bit_of(rtl::ref("power", n), 0)) & rtl::ref("target_seed", n));
  // The sum starts from the lock-up state, which is zero in the linear coordinates. Outside the
  // start and Horner's clocks the value is held, ready for a period to take it.
  add("encoded_target", rtl::bits(n),
      rtl::branch(f.rst, rtl::ref("reset_target", n),
                  rtl::branch(start, rtl::ref("lockup", n), rtl::branch(steps, target_step, kept))),
      "the target once idle: Horner's rule beside encoded's, from target_seed");
}

expr and_of(const expr& from, unsigned first, unsigned count) {
  return rtl::all_ones(rtl::slice(from, first + count - 1, first));
}

// Each stage delays the compare by one enabled clock, so level l tells of the state l + 1 enabled
// clocks ago. The stages reset to 0, so that a compare from before the reset cannot reach hit;
// near covers the ends that come before the tree has filled.
void add_tree(const fast_names& f, rtl::module& m) {
  const runtime_fast_plan& p = f.p;
  const unsigned n = f.n;
  const expr target = rtl::ref("target", n);  // a register counting up, a constant down
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    std::vector<expr> bits;
    for (unsigned j = 0; j < p.levels[level]; ++j) {
      if (level == 0) {
        // The last group takes what is left: 10 stages in groups of 4 are compared as bits 0 to 3,
        // 4 to 7 and 8 to 9.
        const unsigned low = j * p.group_bits, high = std::min(n, low + p.group_bits) - 1;
        bits.push_back(rtl::equal(rtl::slice(f.state, high, low), rtl::slice(target, high, low)));
      } else {
        const unsigned first = j * fast::lut_inputs;
        bits.push_back(and_of(f.level(level - 1), first, std::min(fast::lut_inputs, p.levels[level - 1] - first)));
      }
    }
    m.registers.push_back({.name = level_name(level),
                           .of = rtl::bits(p.levels[level]),
                           .reset = rtl::lit(0, p.levels[level]),
                           .step = rtl::per_bit(std::move(bits)),
                           .comment = level == 0 ? "partial compares with the state " + decimal(p.depth) +
                                                       " enabled clocks before the end"
                                                 : "ANDs of four registers of the level before"});
  }
}

// near's value after a hooked reset: which of the next span enabled
// clocks reaches the end, worked out when the module is elaborated.
expr hooked_near(const fast_names& f) {
  // The hook can land anywhere in a period, so the ratio's flags do not serve: the clocks left are
  // counted from the hooked state. The top bit goes in first, for concat. An end further off than
  // span is left to the tree.
  std::vector<expr> bits;
  for (unsigned m_ = f.p.span; m_ >= 1; --m_)
    bits.push_back(rtl::equal(rtl::call("ahead", {f.hooked(), rtl::number(m_)}, f.n), f.end()));
  return rtl::concat(std::move(bits));
}

// Moves each flag one place down towards near[1], which sets hit at the next enabled clock. With a
// span of 2, ratio 3 loads 10, which becomes 01 a clock later and hit the clock after, two clocks
// from the start. A span of 1 has no upper bits to slice, so the result is a plain 0.
expr near_shift(const fast_names& f) {
  return f.p.span > 1 ? rtl::concat({rtl::bit_lit(false), rtl::slice(f.near, f.p.span, 2)})
                      : rtl::lit(0, 1, rtl::radix::binary);
}

void add_divider(const fast_names& f, rtl::module& m) {
  const runtime_fast_plan& p = f.p;
  const unsigned n = f.n;
  // A new ratio is taken at the end of a period with the encoder idle; otherwise the next period
  // repeats the one before. The state's start, near, period_near and target or pattern must make
  // this choice at the same edge, or a period would run with another ratio's end.
  const expr renew = f.hit & f.idle;
  const expr stepped = rtl::ref("stepped", n);
  // Counting up, a period starts at zero, so masking the step with hit is enough; counting down,
  // the start depends on the ratio and has to be selected.
  const expr next_state =
      f.up ? stepped & ~f.all_of(f.hit) : rtl::branch(f.hit, rtl::ref("next_pattern", n), stepped);
  m.registers.push_back({.name = "state",
                         .of = rtl::bits(n),
                         .reset = f.reset_state(),
                         .step = f.recovering ? low_bit_cleared(next_state, n, rtl::ref("locked", 1)) : next_state});
  add_tree(f, m);
  expr tree = and_of(f.level(p.levels.size() - 1), 0, p.levels.back());
  if (f.recovering) tree = tree & ~rtl::ref("stale", 1);
  // Its inputs are ready one enabled clock before the end, so it rises together with the state it
  // describes. Without the hook it resets to 0, as a start is no end for ratios from 2; the hook
  // may land on the end itself.
  m.registers.push_back({.name = "hit",
                         .of = rtl::one_bit,
                         .reset = f.override_ & rtl::equal(f.hooked(), f.end()),
                         .step = rtl::group(tree) | rtl::bit_of(f.near, 1),
                         .comment = "the state is the end of the period"});
  // When the encoder is busy the flags must come from period_near, because near has shifted its
  // own out by the end of the period.
  const expr chosen_near = rtl::choose(f.idle, f.encoded_near, f.period_near);
  const expr next_near = f.recovering ? low_bit_cleared(chosen_near, p.span, rtl::bit_of(f.near, 1)) : chosen_near;
  m.registers.push_back({.name = "near",
                         .of = rtl::bits_from(1, p.span),
                         .reset = rtl::choose(f.override_, rtl::group(hooked_near(f)), rtl::ref("reset_near", p.span, true)),
                         .step = rtl::branch(f.hit, next_near, near_shift(f)),
                         .comment = "bit m: the period ends m enabled clocks from now"});
  m.registers.push_back({.name = "period_near",
                         .of = rtl::bits_from(1, p.span),
                         .reset = rtl::ref("reset_near", p.span, true),
                         .step = rtl::branch(renew, f.encoded_near, f.period_near),
                         .comment = "near's flags for the ratio of the period under way"});
  // The target changes at the edge that starts the period, so the first compare of that period
  // already uses its own target.
  const expr next_target = rtl::branch(renew, rtl::ref("encoded_target", n), rtl::ref("target", n));
  if (f.up)
    m.registers.push_back({.name = "target",
                           .of = rtl::bits(n),
                           .reset = rtl::ref("reset_target", n),
                           .step = f.recovering ? low_bit_cleared(next_target, n, rtl::ref("target_locked", 1)) : next_target,
                           .comment = "the state " + decimal(p.depth) + " enabled clocks before the period's end"});
  else
    m.registers.push_back({.name = "pattern",
                           .of = rtl::bits(n),
                           .reset = rtl::ref("reset_pattern", n),
                           .step = rtl::branch(renew, rtl::ref("encoded", n), rtl::ref("pattern", n)),
                           .comment = "the period under way started from"});
}

void add_wires(const fast_names& f, rtl::module& m) {
  const unsigned n = f.n;
  if (!f.up)
    m.wires.push_back({.name = "next_pattern",
                       .of = rtl::bits(n),
                       .value = rtl::choose(f.idle, rtl::ref("encoded", n), rtl::ref("pattern", n)),
                       .lead = {"The pattern a period that a tick starts starts from: the last ratio",
                                "taken's once the encoder is idle, else the period's before."},
                       .gap = true,
                       .note = "the pattern a period a tick starts starts from"});
  m.wires.push_back({.name = "feedback", .of = rtl::one_bit, .value = feedback_of(f.state), .gap = true});
  m.wires.push_back(
      {.name = "stepped", .of = rtl::bits(n), .value = rtl::concat({rtl::slice(f.state, n - 2, 0), rtl::ref("feedback", 1)})});
}

}  // namespace

// f refers to rd and p, so it must not outlive this call. The encoder's extras read start,
// round_end, ratio_bit, horner and power, so they need add_runtime_encoder beside them; the hooked
// reset of near calls ahead, which needs the step functions.
rtl::module runtime_fast_form(const hdl_design& d) {
  const wide::runtime_design& rd = *d.runtime;
  const runtime_fast_plan p = runtime_fast_plan_for(rd);
  const fast_names f{rd, p};
  rtl::module m;
  m.name = d.name;
  m.header = runtime_module_header(d, runtime_fast_lines(rd));
  add_runtime_hook(rd.after_reset, m);
  add_runtime_ports(f.n, m);
  add_feedback_constants(rd.after_reset, m);
  add_constants(f, m);
  add_step_functions(f.n, {"One enabled clock of the register, and any number of them: what near", "holds after a reset through the test hook is worked out from these."}, m);
  add_divider(f, m);
  add_runtime_encoder(rd, m);
  add_encoder_extras(f, m);
  if (f.recovering) add_fast_runtime_recovery(rd, p.depth, p.span, m);
  add_wires(f, m);
  // tick is not registered: it follows ce within the clock, and rst masks it even when hit is 1.
  m.outputs.push_back({.port = "tick", .value = rtl::ref("ce", 1) & ~f.rst & rtl::unknown_if(f.hit, f.state)});
  m.outputs.push_back({.port = "ready", .value = f.idle});
  m.outputs.push_back({.port = "refused", .value = rtl::ref("last_refused", 1)});
  return m;
}

std::vector<std::string> runtime_fast_lines(const wide::runtime_design& d) {
  const runtime_fast_plan p = runtime_fast_plan_for(d);
  const unsigned n = d.after_reset.config.flip_flops;
  const bool up = d.after_reset.mode == counting_mode::up;
  std::string levels;
  for (std::size_t l = 0; l < p.levels.size(); ++l) levels += (l ? ", " : "") + decimal(p.levels[l]);
  const std::string short_ratios = p.span == 1 ? "Ratio 2 ends" : "Ratios 2 to " + decimal(p.span + 1) + " end";
  // The last sum counts what add_encoder_extras adds: ratio_low, ratio_high, encoded_near and,
  // counting up, encoded_target. For 16 stages counting down it is 2 + 1 + 2 = 5. near and
  // period_near are counted in the total alone.
  return {
      "Fast structure: the compare is a registered tree, " + decimal(p.depth) +
          " enabled clocks deep (registers of " + levels + " flip flops, then hit); each compare reads " +
          decimal(p.group_bits) + " state bits and the state " + decimal(p.depth) +
          " enabled clocks before the end" +
          (up ? " (the register target, loaded with the period; the encoder works it out beside the pattern, in the "
                "same L clocks)"
              : " (one constant: counting down every period ends at zero)") +
          ". " + short_ratios + " too soon for the tree: near, " + decimal(p.span) +
          (p.span == 1 ? " flip flop" : " flip flops") + " loaded at each start from flags the encoder keeps, gives " +
          (p.span == 1 ? "its end." : "their ends."),
      "Cost of the fast style: " + decimal(p.flip_flops) + " flip flops in all, " + decimal(encoder_flip_flops(n)) +
          " of them the encoder's as in the compact style (whose logic is " + decimal(encoder_logic_cells(n)) +
          " logic cells in Yosys synth_ice40 with a largest ratio of 2^" + decimal(n) + " - 1), " +
          decimal(p.low_bits + 1 + p.span + (up ? n : 0)) + " more for the flags" + (up ? " and the target" : "") +
          "."};
}

}  // namespace tapdiv::hdl
