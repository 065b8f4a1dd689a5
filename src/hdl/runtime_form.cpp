// The run-time compact divider's form. A period starts with the encoder's
// pattern when the encoder was idle before the edge that starts it, else
// with the pattern of the period before; so the period under way never
// changes, and a ratio taken and replaced before any period starts with
// it is never used.
#include "runtime_form.hpp"

#include "form_parts.hpp"
#include "runtime_encoder.hpp"
#include "runtime_header.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

}  // namespace

void add_runtime_ports(unsigned width, rtl::module& m) {
  for (const char* input : {"clk", "rst", "ce"}) m.ports.push_back({input, rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ratio", rtl::direction::in, rtl::bits(width)});
  m.ports.push_back({"load", rtl::direction::in, rtl::one_bit});
  for (const char* output : {"tick", "ready", "refused"}) m.ports.push_back({output, rtl::direction::out, rtl::one_bit});
}

void add_runtime_hook(const wide::design& after_reset, rtl::module& m) {
  const unsigned n = after_reset.config.flip_flops;
  m.parameter_lead = runtime_hook_comment(after_reset, "@start_override@", "@start_state@");
  m.parameters.push_back({"start_override", rtl::one_bit, 0, true});
  m.parameters.push_back({"start_state", rtl::bits(n), 0, false});
}

rtl::module runtime_compact_form(const hdl_design& d) {
  const wide::runtime_design& rd = *d.runtime;
  const wide::design& design = rd.after_reset;
  const unsigned n = design.config.flip_flops;
  const bool up = design.mode == counting_mode::up;
  rtl::module m;
  m.name = d.name;
  m.header = runtime_module_header(d);
  add_runtime_hook(design, m);
  add_runtime_ports(n, m);
  add_feedback_constants(design, m);
  m.constants.push_back(zero_constant(n));

  const expr state = rtl::ref("state", n);
  const expr zero = rtl::ref("zero", n);
  const expr pattern = rtl::ref("pattern", n);
  const expr next_pattern = rtl::ref("next_pattern", n);
  const expr reset_pattern = rtl::ref("reset_pattern", n);
  const expr at_end = rtl::ref("at_end", 1);
  const expr start = up ? zero : reset_pattern;
  const expr hooked = up ? rtl::ref("start_state", n) : reset_pattern ^ rtl::ref("start_state", n);
  const expr stepped = rtl::ref("stepped", n);
  const expr end = up ? pattern : zero;
  // Recovering, the register and the period's pattern leave the lock-up
  // state (which the step keeps and which is no ratio's pattern) as at the
  // end of a period, but without a tick.
  const bool recovering = design.lockup_state.has_value();
  const expr reloads = recovering ? rtl::ref("reloads", 1) : at_end;
  m.registers.push_back({.name = "state",
                         .of = rtl::bits(n),
                         .reset = rtl::choose(rtl::ref("start_override", 1), hooked, start),
                         .step = rtl::branch(reloads, up ? zero : next_pattern, stepped)});
  // Whether the state is the period's end, worked out with the step that
  // leads there, so that the compare ends in a flip flop rather than in
  // the reload of every other one. A period's start is never its end (no
  // pattern is zero, ratios being at least 2).
  m.registers.push_back({.name = "at_end",
                         .of = rtl::one_bit,
                         .reset = rtl::ref("start_override", 1) & rtl::equal(hooked, up ? reset_pattern : zero),
                         .step = rtl::branch(reloads, rtl::bit_lit(false), rtl::equal(stepped, end)),
                         .comment = up ? "the state is the pattern: the period ends" : "the state is zero: the period ends"});
  // Loaded with the encoder's pattern by an edge that takes a tick with the
  // encoder idle. Written as an and-or rather than an if, so that synthesis
  // keeps the load off the flip flops' clock-enable pins, whose routing is
  // slow.
  const expr renew = rtl::replicate(rtl::ref("renew", 1), n);
  m.registers.push_back({.name = "pattern",
                         .of = rtl::bits(n),
                         .when = rtl::reg::timing::every,
                         .step = rtl::branch(rtl::ref("rst", 1), reset_pattern,
                                             (renew & rtl::ref("encoded", n)) | (~renew & pattern)),
                         .comment = up ? "ends the period under way" : "the period under way started from"});
  add_runtime_encoder(rd, m);
  if (!up)
    m.wires.push_back({.name = "next_pattern",
                       .of = rtl::bits(n),
                       .value = rtl::choose(rtl::ref("idle", 1), rtl::ref("encoded", n), pattern),
                       .lead = {"The pattern a period that a tick starts starts from: the last ratio",
                                "taken's once the encoder is idle, else the period's before."},
                       .gap = true,
                       .note = "the pattern a period a tick starts starts from"});
  m.wires.push_back({.name = "feedback", .of = rtl::one_bit, .value = feedback_of(state), .gap = true});
  m.wires.push_back({.name = "stepped",
                     .of = rtl::bits(n),
                     .value = rtl::concat({rtl::slice(state, n - 2, 0), rtl::ref("feedback", 1)})});
  m.wires.push_back({.name = "renew",
                     .of = rtl::one_bit,
                     .value = rtl::ref("ce", 1) & reloads & rtl::ref("idle", 1),
                     .comment = "a tick starts a period of the encoder's pattern"});
  if (recovering) {
    // The lock-up state is seen a clock late, from a flip flop, so that its
    // compares stay off the reload of every stage; the step keeps the state
    // locked up meanwhile, and one more reload of the start does no harm.
    const expr lockup = rtl::ref("lockup", n);
    m.registers.push_back({.name = "locked",
                           .of = rtl::one_bit,
                           .reset = rtl::bit_lit(false),
                           .step = rtl::equal(state, lockup) | rtl::equal(pattern, lockup),
                           .comment = "the register or the pattern was the lock-up state"});
    m.wires.push_back({.name = "reloads",
                       .of = rtl::one_bit,
                       .value = at_end | rtl::ref("locked", 1),
                       .comment = "at the end of a period, or locked up"});
  }

  m.outputs.push_back({.port = "tick",
                       .value = rtl::ref("ce", 1) & ~rtl::ref("rst", 1) &
                                rtl::unknown_if(at_end, rtl::concat({state, pattern}))});
  m.outputs.push_back({.port = "ready", .value = rtl::ref("idle", 1)});
  m.outputs.push_back({.port = "refused", .value = rtl::ref("last_refused", 1)});
  return m;
}

}  // namespace tapdiv::hdl
