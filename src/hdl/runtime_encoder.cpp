// The encoder's registers: a load takes the ratio (through ratio_in, a
// clock later) into power_bits and starts power at the multiplier's inverse; each of W rounds squares power
// into encoded (W clocks, the square of a polynomial being the sum of its
// coefficients' x^2i, by Horner's rule in x^2) and moves it back,
// multiplied when the ratio's next bit (from the top) is 1 (one clock);
// then W clocks of Horner's rule with the step turn the power into a state.
#include "runtime_encoder.hpp"

#include <bit>

#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct encoder_names {
  unsigned n;
  unsigned count_width = static_cast<unsigned>(std::bit_width(n));
  unsigned round_width = static_cast<unsigned>(std::bit_width(n - 1));
  expr encoded = rtl::ref("encoded", n);
  expr power = rtl::ref("power", n);
  expr power_bits = rtl::ref("power_bits", n);
  expr clocks = rtl::ref("clocks", count_width, true);
  expr rounds = rtl::ref("rounds", round_width, true);
  expr squaring = rtl::ref("squaring", 1);
  expr idle = rtl::ref("idle", 1);
  expr last_refused = rtl::ref("last_refused", 1);
  expr rst = rtl::ref("rst", 1);
  expr load = rtl::ref("load", 1);
  expr ratio = rtl::ref("ratio", n);
  expr zero = rtl::lit(0, n);
  expr taken = rtl::ref("taken", 1);
  expr start = rtl::ref("start", 1);
  expr ratio_in = rtl::ref("ratio_in", n);
  expr round_end = rtl::ref("round_end", 1);
  expr horner_end = rtl::ref("horner_end", 1);
  expr top_bit(const expr& of) const { return rtl::bit_of(of, n - 1); }
  expr shifted_up(const expr& of) const { return rtl::concat({rtl::slice(of, n - 2, 0), rtl::bit_lit(false)}); }
  expr all_of(const expr& bit) const { return rtl::replicate(bit, n); }
};

// a * x^2 modulo f: the two bits shifted out fold back in.
expr times_x_squared(const encoder_names& e, const expr& a) {
  const unsigned n = e.n;
  const expr shifted = n > 2 ? rtl::concat({rtl::slice(a, n - 3, 0), rtl::lit(0, 2, rtl::radix::binary)}) : e.zero;
  return shifted ^ (e.all_of(rtl::bit_of(a, n - 2)) & rtl::ref("fold_w", n)) ^
         (e.all_of(e.top_bit(a)) & rtl::ref("fold_w1", n));
}

// a times the multiplier modulo f: x counting up, x^-1 counting down.
expr times_multiplier(const encoder_names& e, counting_mode mode, const expr& a) {
  const unsigned n = e.n;
  if (mode == counting_mode::up) return e.shifted_up(a) ^ (e.all_of(e.top_bit(a)) & rtl::ref("fold_w", n));
  return rtl::concat({rtl::bit_lit(false), rtl::slice(a, n - 1, 1)}) ^
         (e.all_of(rtl::bit_of(a, 0)) & rtl::ref("x_inverse", n));
}

// Whether ratio[high:low] is above ratio_max[high:low]: above in its upper
// half, or equal there and above in its lower half, down to single bits.
// Equalities become trees of LUTs, where a compare would become a carry
// chain the width of ratio, the slowest path of the module. nullptr where
// it never is (ratio_max all ones there).
expr above_max(const encoder_names& e, std::uint64_t largest, unsigned high, unsigned low) {
  if (high == low) return (largest >> low) & 1u ? nullptr : rtl::bit_of(e.ratio, low);
  const unsigned middle = (high + low) / 2;
  const expr upper = above_max(e, largest, high, middle + 1);
  const expr lower = above_max(e, largest, middle, low);
  if (!lower) return upper;
  const expr same_upper =
      rtl::equal(rtl::slice(e.ratio, high, middle + 1), rtl::slice(rtl::ref("ratio_max", e.n), high, middle + 1));
  const expr then_lower = rtl::group(same_upper & lower);
  return upper ? rtl::group(upper) | then_lower : then_lower;
}

void add_constants(const wide::runtime_design& d, rtl::module& m) {
  const unsigned n = d.after_reset.config.flip_flops;
  if (d.largest != d.after_reset.config.mask)
    m.constants.push_back({"ratio_max", rtl::bits(n), d.largest, "the largest ratio a load takes", false});
  m.constants.push_back({"reset_pattern", rtl::bits(n), d.after_reset.patterns[0],
                         "the pattern of ratio " + decimal(d.after_reset.ratios[0]) + ", which reset selects", false});
  m.constants.push_back({"lockup", rtl::bits(n), d.lockup, "the state the step keeps, zero of the linear step", false});
  m.constants.push_back({"fold_w", rtl::bits(n), d.x_to_n, "x^" + decimal(n) + " modulo the step's polynomial", false});
  m.constants.push_back(
      {"fold_w1", rtl::bits(n), d.x_to_n_plus_1, "x^" + decimal(n + 1) + " modulo the step's polynomial", false});
  if (d.after_reset.mode == counting_mode::down)
    m.constants.push_back({"x_inverse", rtl::bits(n), d.x_inverse, "x^-1 modulo the step's polynomial", false});
}

void add_wires(const wide::runtime_design& d, const encoder_names& e, rtl::module& m) {
  const unsigned n = e.n;
  // Below 2 is all bits above bit 0 clear: a tree of LUTs, where a compare
  // would become a carry chain the width of ratio, the slowest path.
  expr in_range = ~rtl::equal(rtl::slice(e.ratio, n - 1, 1), rtl::lit(0, n - 1));
  if (const expr above = above_max(e, d.largest, n - 1, 0)) in_range = in_range & ~rtl::group(above);
  m.wires.push_back({.name = "in_range",
                     .of = rtl::one_bit,
                     .value = in_range,
                     .lead = {"A load takes ratios from 2 to " +
                                  std::string(d.largest != d.after_reset.config.mask ? "@ratio_max@" : decimal(d.largest)) +
                                  "; it refuses any other and", "changes nothing else."},
                     .gap = true,
                     .note = "ratio is one a load takes"});
  m.wires.push_back({.name = "taken", .of = rtl::one_bit, .value = e.load & ~e.rst & rtl::ref("in_range", 1)});
  m.wires.push_back({.name = "last_round",
                     .of = rtl::one_bit,
                     .value = rtl::equal(e.rounds, rtl::index_lit(n - 1, e.round_width))});
  const expr power_top = e.top_bit(e.power);
  m.wires.push_back({.name = "square_step",
                     .of = rtl::bits(n),
                     .value = times_x_squared(e, e.encoded) ^ rtl::concat({rtl::lit(0, n - 1), power_top}),
                     .lead = {"A squaring's clock: encoded * x^2 + the next bit of power, modulo the",
                              "step's polynomial."},
                     .gap = true,
                     .own_line = true,
                     .note = "a squaring's clock"});
  m.wires.push_back({.name = "multiplied",
                     .of = rtl::bits(n),
                     .value = times_multiplier(e, d.after_reset.mode, e.encoded),
                     .comment = d.after_reset.mode == counting_mode::up ? "the square times x" : "the square times x^-1"});
  m.wires.push_back({.name = "horner_step",
                     .of = rtl::bits(n),
                     .value = rtl::concat({rtl::slice(e.encoded, n - 2, 0), feedback_of(e.encoded)}) ^
                              (e.all_of(power_top) & rtl::ref("lockup", n)),
                     .lead = {"Horner's rule's clock: the step, and the next bit of power times the",
                              "state zero is in the linear step's coordinates."},
                     .own_line = true,
                     .note = "Horner's rule's clock"});
  m.wires.push_back({.name = "working",
                     .of = rtl::bits(n),
                     .value = rtl::choose(e.start, e.zero,
                                          rtl::choose(e.round_end, rtl::group(rtl::choose(rtl::ref("last_round", 1), rtl::ref("lockup", n), e.zero)),
                                                      rtl::choose(e.squaring, rtl::ref("square_step", n), rtl::ref("horner_step", n)))),
                     .lead = {"encoded's next value while the encoder is busy."},
                     .own_line = true,
                     .note = "encoded's next value while busy"});
}

void add_registers(const wide::runtime_design& d, const encoder_names& e, rtl::module& m) {
  const unsigned n = e.n;
  const expr last_round = rtl::ref("last_round", 1);
  const auto add = [&m](std::string name, rtl::type of, expr step, std::string comment) {
    m.registers.push_back(
        {.name = std::move(name), .of = of, .when = rtl::reg::timing::every, .step = std::move(step), .comment = std::move(comment)});
  };
  const expr squared_step = rtl::ref("square_step", n);
  const expr horner_step = rtl::ref("horner_step", n);
  const expr rounds_on =
      rtl::branch(e.start, rtl::bit_lit(true), rtl::branch(e.round_end & last_round, rtl::bit_lit(false), e.squaring));
  // Recovering, only a load takes the encoder out of idle, which it enters
  // with squaring 0 and encoded a pattern: so an upset of its working
  // registers while idle changes nothing, and encoded upset to the
  // lock-up state or zero, which are no pattern of a ratio a load takes,
  // returns to the reset ratio's. That is seen from a flip flop (unfit),
  // a clock late, so that the compares stay off the hold of every bit;
  // unfit reads idle before its edge, so the last step of an encoding,
  // which makes idle 1, never counts. (A load makes idle 0 a clock before
  // start, so a design that does not recover behaves the same.)
  const bool recovering = d.after_reset.lockup_state.has_value();
  const expr reset_pattern = rtl::ref("reset_pattern", n);
  if (recovering)
    add("unfit", rtl::one_bit,
        ~e.rst & ~e.taken & e.idle & rtl::group(rtl::equal(e.encoded, rtl::ref("lockup", n)) | rtl::equal(e.encoded, e.zero)),
        "encoded was idle and no pattern of a ratio a load takes");
  const expr no_pattern = e.all_of(rtl::ref("unfit", 1));
  const expr kept = recovering ? rtl::group((no_pattern & reset_pattern) | (~no_pattern & e.encoded)) : e.encoded;
  // Held while idle by an and-or rather than an if, so that synthesis
  // keeps the hold off the flip flops' clock-enable pins, whose routing is
  // slow.
  const expr held = e.all_of(e.idle);
  add("encoded", rtl::bits(n),
      rtl::branch(e.rst, reset_pattern, (held & kept) | (~held & rtl::ref("working", n))),
      "the pattern once idle; a square or a state on the way");
  add("squaring", rtl::one_bit,
      rtl::branch(e.rst, rtl::bit_lit(false), recovering ? rtl::branch(e.idle, rtl::bit_lit(false), rounds_on) : rounds_on),
      "in the rounds; after them, until idle, Horner's rule");
  // idle, last_refused and start read the range check of ratio, the
  // longest path into the encoder: written as and-ors rather than ifs, so
  // that synthesis keeps them off the flip flops' clock-enable pins, whose
  // routing is slow.
  add("idle", rtl::one_bit, e.rst | (~e.taken & rtl::group(e.idle | (e.horner_end & ~e.start))),
      "encoded holds the pattern of the last ratio taken");
  add("last_refused", rtl::one_bit,
      ~e.rst & rtl::group((e.load & ~rtl::ref("in_range", 1)) | (~e.load & e.last_refused)),
      "the last load since reset was refused");
  // The ratio and the load pass through a flip flop each before the rounds
  // start, so that the range check reaches only idle, last_refused and
  // start, not every register of the encoder.
  add("start", rtl::one_bit, e.taken, "the edge before took a ratio");
  add("ratio_in", rtl::bits(n), e.ratio, "ratio, as it was at the edge before");
  // The ends of a round and of Horner's rule are worked out a clock ahead,
  // so that the many flip flops they steer read a flip flop, not the
  // counter's compare.
  add("round_end", rtl::one_bit,
      ~e.rst & ~e.start & e.squaring & rtl::equal(e.clocks, rtl::index_lit(n - 1, e.count_width)),
      "encoded holds power squared: this clock moves it to power");
  add("horner_end", rtl::one_bit,
      ~e.rst & ~e.start & ~e.idle & ~e.squaring & ~e.horner_end &
          rtl::equal(e.clocks, rtl::index_lit(n - 2, e.count_width)),
      "encoded is the pattern in this clock's step (unless start)");
  add("power", rtl::bits(n),
      rtl::branch(e.start, rtl::lit(wide::encoding_start(d), n),
                  rtl::branch(e.round_end,
                              rtl::choose(e.top_bit(e.power_bits), rtl::ref("multiplied", n), e.encoded),
                              e.shifted_up(e.power))),
      "the power of the multiplier so far, its bits shifted out from the top");
  add("power_bits", rtl::bits(n),
      rtl::branch(e.start, e.ratio_in, rtl::branch(e.round_end, e.shifted_up(e.power_bits), e.power_bits)),
      "the ratio's bits still to apply, from the top");
  add("rounds", rtl::bits(e.round_width),
      rtl::branch(e.start, rtl::index_lit(0, e.round_width),
                  rtl::branch(e.round_end, rtl::plus(e.rounds, rtl::index_lit(1, e.round_width)), e.rounds)),
      "rounds done");
  add("clocks", rtl::bits(e.count_width),
      rtl::branch(e.start | e.round_end | e.horner_end, rtl::index_lit(0, e.count_width),
                  rtl::plus(e.clocks, rtl::index_lit(1, e.count_width))),
      "clocks of the round or of Horner's rule");
}

}  // namespace

void add_runtime_encoder(const wide::runtime_design& d, rtl::module& m) {
  const encoder_names e{d.after_reset.config.flip_flops};
  add_constants(d, m);
  add_registers(d, e, m);
  add_wires(d, e, m);
}

unsigned encoder_settling_clocks(unsigned width) {
  // After any upset the counters may hold values no encoding reaches: the
  // clock counter comes round within 2^count_width clocks and the round
  // counter within 2^round_width rounds of width + 1 clocks, then Horner's
  // rule takes width + 1 clocks and idle follows.
  const unsigned clock_values = 1u << std::bit_width(width);
  const unsigned round_values = 1u << std::bit_width(width - 1);
  return clock_values + round_values * (width + 1) + width + 3;
}

unsigned encoder_flip_flops(unsigned width) {
  return 4 * width + static_cast<unsigned>(std::bit_width(width)) + static_cast<unsigned>(std::bit_width(width - 1)) + 6;
}

}  // namespace tapdiv::hdl
