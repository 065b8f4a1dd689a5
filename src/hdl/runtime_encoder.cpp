// The run-time encoder's registers and wires. The clock after a load,
// encoded takes the ratio (through ratio_in), which it gives up from the
// top, a bit a round, and power takes its start. Each of W rounds squares
// power in place (one clock, an XOR network modulo the reciprocal
// polynomial) and then, when the round's bit is 1 (0 counting down),
// multiplies it by y^-1 (one clock, a shift down with a fold); then W
// clocks of Horner's rule with the step shift power's bits out at bit 0
// into encoded, now free, which ends as the pattern.
#include "runtime_encoder.hpp"

#include <bit>

#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct encoder_names {
  unsigned n;
  unsigned count_width = static_cast<unsigned>(std::bit_width(3 * n));
  expr encoded = rtl::ref("encoded", n);
  expr power = rtl::ref("power", n);
  expr clocks = rtl::ref("clocks", count_width, true);
  expr squaring = rtl::ref("squaring", 1);
  expr round_end = rtl::ref("round_end", 1);
  expr horner = rtl::ref("horner", 1);
  expr horner_last = rtl::ref("horner_last", 1);
  expr idle = rtl::ref("idle", 1);
  expr last_refused = rtl::ref("last_refused", 1);
  expr rst = rtl::ref("rst", 1);
  expr load = rtl::ref("load", 1);
  expr ratio = rtl::ref("ratio", n);
  expr zero = rtl::lit(0, n);
  expr taken = rtl::ref("taken", 1);
  expr start = rtl::ref("start", 1);
  expr all_of(const expr& bit) const { return rtl::replicate(bit, n); }
  expr below(std::uint64_t count) const { return rtl::less(clocks, rtl::index_lit(count, count_width)); }
};

// power squared modulo f*, bit by bit: bit i the XOR of the bits of power
// that the square puts there.
expr squared(const wide::runtime_design& d, const encoder_names& e) {
  std::vector<expr> bits;
  for (const std::uint64_t from : d.squares) {
    expr bit;
    for (unsigned j = 0; j < e.n; ++j)
      if ((from >> j) & 1u) bit = bit ? bit ^ rtl::bit_of(e.power, j) : rtl::bit_of(e.power, j);
    bits.push_back(bit);
  }
  return rtl::per_bit(std::move(bits));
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
  const bool up = d.after_reset.mode == counting_mode::up;
  if (d.largest != d.after_reset.config.mask)
    m.constants.push_back({"ratio_max", rtl::bits(n), d.largest, "the largest ratio a load takes", false});
  m.constants.push_back({"reset_pattern", rtl::bits(n), d.after_reset.patterns[0],
                         "the pattern of ratio " + decimal(d.after_reset.ratios[0]) + ", which reset selects", false});
  m.constants.push_back({"lockup", rtl::bits(n), d.lockup, "the state the step keeps, zero of the linear step", false});
  m.constants.push_back({"inverse_y", rtl::bits(n), d.inverse_y, "y^-1 modulo the reciprocal polynomial", false});
  m.constants.push_back({"power_start", rtl::bits(n), wide::encoding_start(d),
                         std::string(up ? "y^" + decimal(n) : "y^" + decimal(n - 2)) +
                             " modulo the reciprocal polynomial, which " + decimal(n) + " squarings keep",
                         false});
}

void add_wires(const wide::runtime_design& d, const encoder_names& e, rtl::module& m) {
  const unsigned n = e.n;
  const bool up = d.after_reset.mode == counting_mode::up;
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
  m.wires.push_back({.name = "ratio_bit",
                     .of = rtl::one_bit,
                     .value = rtl::bit_of(e.encoded, n - 1),
                     .comment = "the bit of the ratio a round ends with, from the top"});
  // Counting down the exponent is the ratio's complement: x^-N is
  // x^(2^W - 1 - N).
  const expr multiplies = e.round_end & (up ? rtl::ref("ratio_bit", 1) : ~rtl::ref("ratio_bit", 1));
  m.wires.push_back({.name = "moves",
                     .of = rtl::one_bit,
                     .value = multiplies | e.horner,
                     .comment = up ? "power shifts down: times y^-1 at a round's 1, or in Horner's rule"
                                   : "power shifts down: times y^-1 at a round's 0, or in Horner's rule"});
  m.wires.push_back({.name = "power_down",
                     .of = rtl::bits(n),
                     .value = rtl::concat({rtl::bit_lit(false), rtl::slice(e.power, n - 1, 1)}) ^
                              (e.all_of(e.round_end & rtl::bit_of(e.power, 0)) & rtl::ref("inverse_y", n)),
                     .lead = {"power shifted down, its bit 0 folded back in as y^-1 at a round's end:",
                              "power times y^-1 there; in Horner's rule the next bit comes to bit 0."},
                     .own_line = true,
                     .note = "power shifted down"});
  m.wires.push_back({.name = "adds",
                     .of = rtl::one_bit,
                     .value = e.horner & (rtl::bit_of(e.power, 0) ^ e.horner_last),
                     .comment = "Horner's rule adds zero's state; its last clock also turns u into the state"});
  m.wires.push_back({.name = "shifts",
                     .of = rtl::one_bit,
                     .value = ~e.idle & ~e.start & (e.round_end | e.horner),
                     .comment = "encoded moves up: a round's bit used, or Horner's rule"});
  m.wires.push_back({.name = "encoded_up",
                     .of = rtl::bits(n),
                     .value = rtl::concat({rtl::slice(e.encoded, n - 2, 0),
                                           e.horner & rtl::group(rtl::parity(e.encoded & rtl::ref("xors", n)))}) ^
                              (e.all_of(rtl::ref("adds", 1)) & rtl::ref("lockup", n)),
                     .lead = {"encoded moved up: in the rounds a zero comes in; in Horner's rule, the",
                              "linear step (u -> A u) and zero's u when a coefficient is 1."},
                     .own_line = true,
                     .note = "encoded moved up"});
}

void add_registers(const wide::runtime_design& d, const encoder_names& e, rtl::module& m) {
  const unsigned n = e.n;
  const auto add = [&m](std::string name, rtl::type of, expr step, std::string comment) {
    m.registers.push_back(
        {.name = std::move(name), .of = of, .when = rtl::reg::timing::every, .step = std::move(step), .comment = std::move(comment)});
  };
  // Recovering, only a load takes the encoder out of idle, which holds
  // encoded still (start too, when an upset sets it there): so an upset of its other registers while idle changes
  // nothing, and encoded upset to the lock-up state or zero, which are no
  // pattern of a ratio a load takes, returns to the reset ratio's. That is
  // seen from a flip flop (unfit), a clock late, so that the compares stay
  // off the hold of every bit; unfit reads idle before its edge, so the
  // last step of an encoding, which makes idle 1, never counts.
  const bool recovering = d.after_reset.lockup_state.has_value();
  const expr reset_pattern = rtl::ref("reset_pattern", n);
  if (recovering)
    add("unfit", rtl::one_bit,
        ~e.rst & ~e.taken & e.idle & rtl::group(rtl::equal(e.encoded, rtl::ref("lockup", n)) | rtl::equal(e.encoded, e.zero)),
        "encoded was idle and no pattern of a ratio a load takes");
  const expr moved = rtl::branch(rtl::ref("shifts", 1), rtl::ref("encoded_up", n), e.encoded);
  add("encoded", rtl::bits(n),
      rtl::branch(e.rst, reset_pattern,
                  rtl::branch(e.start & ~e.idle, rtl::ref("ratio_in", n),
                              recovering ? rtl::branch(rtl::ref("unfit", 1), reset_pattern, moved) : moved)),
      "the ratio, its bits still to use; the state on the way; the pattern once idle");
  add("power", rtl::bits(n),
      rtl::branch(e.start, rtl::ref("power_start", n),
                  rtl::branch(e.squaring, squared(d, e),
                              rtl::branch(rtl::ref("moves", 1), rtl::ref("power_down", n), e.power))),
      "the power so far; in Horner's rule, its bits not yet used");
  // idle, last_refused and start read the range check of ratio, the
  // longest path into the encoder besides encoded's: written as and-ors
  // rather than ifs, so that synthesis keeps them off the flip flops'
  // clock-enable pins, whose routing is slow.
  add("idle", rtl::one_bit, e.rst | (~e.taken & rtl::group(e.idle | (e.horner_last & ~e.start))),
      "encoded holds the pattern of the last ratio taken");
  add("last_refused", rtl::one_bit,
      ~e.rst & rtl::group((e.load & ~rtl::ref("in_range", 1)) | (~e.load & e.last_refused)),
      "the last load since reset was refused");
  // The ratio passes a flip flop before encoded takes it, so that the range
  // check reaches only idle, last_refused and start, not every bit of
  // encoded.
  add("start", rtl::one_bit, e.taken, "the edge before took a ratio: power takes its start, encoded the ratio");
  add("ratio_in", rtl::bits(n), e.ratio, "ratio, as it was at the edge before");
  // The clock's part in the encoding, worked out a clock ahead from the
  // count alone, so that any values an upset leaves come round to the end
  // of an encoding and the many flip flops the parts steer read flip flops.
  // clocks counts the clocks from the start: 2k squares in round k, 2k + 1
  // ends it; 2W to 3W - 1 are Horner's rule. Reset and idle make them all 0.
  const expr busy = ~e.rst & ~e.start & ~e.idle;
  const expr odd = rtl::bit_of(e.clocks, 0);
  add("clocks", rtl::bits(e.count_width),
      rtl::branch(e.start, rtl::index_lit(0, e.count_width), rtl::plus(e.clocks, rtl::index_lit(1, e.count_width))),
      "clocks since the start");
  const expr rounds_left = rtl::group(e.below(2 * n - 1));
  add("squaring", rtl::one_bit, ~e.rst & (e.start | (~e.idle & odd & rounds_left)), "this clock squares power");
  add("round_end", rtl::one_bit, busy & ~odd & rounds_left,
      "this clock ends a round: the ratio's bit used, power multiplied by it");
  add("horner", rtl::one_bit, busy & ~rounds_left & rtl::group(e.below(3 * n - 1)), "this clock is one of Horner's rule");
  add("horner_last", rtl::one_bit, busy & rtl::equal(e.clocks, rtl::index_lit(3 * n - 2, e.count_width)),
      "this clock is Horner's rule's last: encoded becomes the pattern");
}

}  // namespace

void add_runtime_encoder(const wide::runtime_design& d, rtl::module& m) {
  const encoder_names e{d.after_reset.config.flip_flops};
  add_constants(d, m);
  add_registers(d, e, m);
  add_wires(d, e, m);
}

unsigned encoder_settling_clocks(unsigned width) {
  // After any upset the clock counter may hold a value past the encoding's
  // end: it comes round within 2^count_width clocks to Horner's last
  // clock, and idle follows.
  return (1u << std::bit_width(3 * width)) + 1;
}

unsigned encoder_flip_flops(unsigned width) {
  return 3 * width + static_cast<unsigned>(std::bit_width(3 * width)) + 7;
}

}  // namespace tapdiv::hdl
