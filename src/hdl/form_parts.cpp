// The form's parts common to the styles.
#include "form_parts.hpp"

namespace tapdiv::hdl {

void add_hook(const wide::design& design, rtl::module& m) {
  const unsigned n = design.config.flip_flops;
  m.parameter_lead = hook_comment(design, "@start_override@", "@start_state@");
  m.parameters.push_back({"start_override", rtl::one_bit, 0, true});
  m.parameters.push_back({"start_state", rtl::bits(n), 0, false});
}

void add_inputs(const wide::design& design, rtl::module& m) {
  const unsigned w = select_width(design.ratios.size());
  m.ports.push_back({"clk", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"rst", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ce", rtl::direction::in, rtl::one_bit});
  // For a single ratio the width is 0 and the module gets no sel port at all, so an instance must
  // not connect one.
  if (w > 0) m.ports.push_back({"sel", rtl::direction::in, rtl::bits(w)});
}

// feedback_of and step refer to these constants by name, so a module that uses either needs them,
// at the register's width.
void add_feedback_constants(const wide::design& design, rtl::module& m) {
  const unsigned n = design.config.flip_flops;
  m.constants.push_back({"xors", rtl::bits(n), design.config.xors, "", false});
  m.constants.push_back({"inverts", rtl::bits(n), design.config.inverts, "", false});
}

rtl::constant zero_constant(unsigned flip_flops) { return {"zero", rtl::bits(flip_flops), 0, "", true}; }

rtl::expr feedback_of(const rtl::expr& state) {
  const unsigned n = state->width;
  // With 3 flip-flops, xors 110 and inverts 001, state 100 has parity 1 under xors, which the
  // parity of inverts turns into 0.
  return rtl::group(rtl::parity(state & rtl::ref("xors", n))) ^ rtl::group(rtl::parity(rtl::ref("inverts", n)));
}

void add_step_functions(unsigned flip_flops, std::vector<std::string> lead, rtl::module& m) {
  const unsigned n = flip_flops;
  const rtl::expr arg = rtl::ref("s", n);
  // Shifts left by one: the top bit drops out and the feedback f enters at bit 0, so 011 becomes
  // 11f. The slice down from n - 2 needs at least 2 flip-flops.
  m.functions.push_back({.name = "step",
                         .result = rtl::bits(n),
                         .args = {{"s", rtl::bits(n), false}},
                         .body = rtl::concat({rtl::slice(arg, n - 2, 0), feedback_of(arg)}),
                         .lead = std::move(lead)});
  m.functions.push_back({.name = "ahead",
                         .result = rtl::bits(n),
                         .args = {{"s", rtl::bits(n), false}, {"clocks", rtl::one_bit, true}},
                         .repeats = "step"});
}

}  // namespace tapdiv::hdl
