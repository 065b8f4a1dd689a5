// The run-time proof's top module: both styles side by side, their
// registers compared by name, and the fast style's own registers tied to
// the compact one's.
#include "formal_runtime_form.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "fast_header.hpp"
#include "form_parts.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_fast_invariants.hpp"
#include "runtime_form.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// Builds the forms of both designs again, just to read their registers' names and types. The
// members are initialized in the order declared, each from those above it, so rd must stay before
// n, up and p. It refers to d without copying it, and d.runtime must hold a design.
struct proof_view {
  const hdl_design& d;
  const wide::runtime_design& rd = *d.runtime;
  unsigned n = rd.after_reset.config.flip_flops;
  bool up = rd.after_reset.mode == counting_mode::up;
  runtime_fast_plan p = runtime_fast_plan_for(rd);
  rtl::module compact = runtime_compact_form(d);
  rtl::module fast = runtime_fast_form(d);

  // Gives null when there is no such register. The pointer goes into the module's own list, so it
  // is good only while that list is unchanged.
  static const rtl::reg* find(const rtl::module& m, std::string_view name) {
    const auto r = std::find_if(m.registers.begin(), m.registers.end(), [name](const rtl::reg& x) { return x.name == name; });
    return r == m.registers.end() ? nullptr : &*r;
  }
  // A register of one side, as the top sees it through its probe.
  expr seen(const rtl::module& side, std::string_view prefix, std::string_view name) const {
    const rtl::reg* r = find(side, name);
    // Stops the generator when a design's register has been renamed or removed; otherwise the top
    // would refer to a wire that add_instances never declares.
    if (!r) throw std::logic_error(side.name + " has no register " + std::string(name));
    // Must spell the name as add_instances does: the side, an underscore, then the register. Width
    // and vector come from the register itself, so the reference follows a change of its type.
    return rtl::ref(std::string(prefix) + "_" + std::string(name), r->of.width, r->of.vector);
  }
  expr of_compact(std::string_view name) const { return seen(compact, "compact", name); }
  expr of_fast(std::string_view name) const { return seen(fast, "fast", name); }
  expr zero() const { return rtl::lit(0, n); }
};

std::vector<std::string> top_header(const proof_view& v) {
  const std::string& name = v.d.name;
  // The same depth goes into both commands, since the base case has to cover as many clocks as the
  // induction step assumes.
  const std::string depth = decimal(runtime_formal_depth(v.rd));
  return {
      name + "_formal: proves that " + name + "_fast gives the same tick, ready and refused as",
      name + "_compact in every clock after the first reset, whatever clk, rst, ce, ratio",
      "and load do.",
      "Written by tapdiv-hdl " + v.d.version + " from the command line",
      "  " + v.d.command_line,
      "Asserted in every clock after the first reset:",
      "  - tick, ready and refused are the same in both designs;",
      "  - the invariants that make the proof inductive: every register of one",
      "    name and width in both designs is equal in both (the encoder's, the",
      "    register state" + std::string(v.up ? "" : ", the period's pattern") + "); hit is at_end; each stage of the",
      "    compare tree and near predict exactly the end that comes that many",
      "    enabled clocks later; near's flags for the period under way are those",
      std::string("    of its pattern") +
          (v.up ? ", and the target lies " + decimal(v.p.depth) + " enabled clocks before it;" : ";"),
      std::string("  - once ready is high, the encoder does no round, and its flags") + (v.up ? " and" : ""),
      std::string(v.up ? "    target are" : "    are") + " those of its pattern.",
      "The last needs an induction as long as an encoding (L = " + decimal(wide::encoding_clocks(v.n)) +
          " clocks), so the",
      "proof's depth grows with the width; it takes about 10 s at 2 stages, 40 s at",
      "3 and 3 minutes at 4, the widest it is written for.",
      "Prove it with Yosys and Z3 (base case, then induction):",
      "  yosys -p 'read_verilog -formal " + name + "_formal.v; prep -top " + name + "_formal;",
      "           async2sync; dffunmap; write_smt2 -wires " + name + "_formal.smt2'",
      "  yosys-smtbmc -s z3 --unroll -t " + depth + " " + name + "_formal.smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t " + depth + " " + name + "_formal.smt2",
      "Both print PASSED and exit 0 when the designs agree.",
  };
}

// Both instances, every register of each on a wire of its own.
void add_instances(const proof_view& v, rtl::module& m) {
  const std::vector<std::pair<std::string, std::string>> inputs{
      {"clk", "clk"}, {"rst", "rst"}, {"ce", "ce"}, {"ratio", "ratio"}, {"load", "load"}};
  // The sides' names serve as instance names, as module suffixes and as prefixes of the register
  // wires.
  for (const auto& [side, module] : {std::pair<std::string, const rtl::module*>{"compact", &v.compact}, {"fast", &v.fast}}) {
    rtl::instance i{.module = v.d.name + "_" + side, .name = side, .ports = inputs};
    for (const char* output : {"tick", "ready", "refused"}) {
      // Outputs have the side last and registers have it first, so a register called ready would
      // give compact_ready, apart from the output's ready_compact.
      m.wires.push_back({.name = std::string(output) + "_" + side, .of = rtl::one_bit});
      i.ports.emplace_back(output, std::string(output) + "_" + side);
    }
    // The port names are those add_register_probes makes, so both designs must be written with
    // their probes.
    for (const rtl::reg& r : module->registers) {
      m.wires.push_back({.name = side + "_" + r.name, .of = r.of});
      i.ports.emplace_back("probe_" + r.name, side + "_" + r.name);
    }
    m.instances.push_back(std::move(i));
  }
  m.registers.push_back({.name = "started",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::ref("rst", 1) | rtl::ref("started", 1),
                         .lead = {"High from the first reset on: before it the registers hold anything."},
                         .initial = rtl::bit_lit(false)});
  // The load rule's clocks, from the ports alone: the encoder is busy in
  // exactly the L clocks after an edge that takes a ratio, so that no
  // encoding outlasts the induction.
  const unsigned busy = wide::encoding_clocks(v.n);
  // Just wide enough to hold busy itself: for 12 clocks, 4 bits, which count from 0 to 15.
  const unsigned left_width = static_cast<unsigned>(std::bit_width(busy));
  const expr left = rtl::ref("encoding_left", left_width, true);
  // The lower bound, written as "not less than 2", so 0 and 1 are not taken.
  expr in_range = ~rtl::less(rtl::ref("ratio", v.n), rtl::lit(2, v.n, rtl::radix::decimal));
  // Reads "largest is not less than ratio": with a largest of 10, ratio 10 is taken and 11 is not.
  if (v.rd.largest != v.rd.after_reset.config.mask)
    in_range = in_range & ~rtl::less(rtl::lit(v.rd.largest, v.n, rtl::radix::decimal), rtl::ref("ratio", v.n));
  // rst wins over a load in the same clock, so that load starts no encoding.
  const expr taken = rtl::ref("load", 1) & ~rtl::ref("rst", 1) & rtl::group(in_range);
  // The branches are in order of priority: rst clears the count, a ratio taken sets it to busy
  // even in the middle of an encoding, and zero stays zero. Otherwise adding all ones takes one
  // off modulo the width: in 4 bits, 5 + 15 = 20, which leaves 4.
  m.registers.push_back(
      {.name = "encoding_left",
       .of = rtl::bits(left_width),
       .when = rtl::reg::timing::every,
       .step = rtl::branch(rtl::ref("rst", 1), rtl::index_lit(0, left_width),
                           rtl::branch(taken, rtl::index_lit(busy, left_width),
                                       rtl::branch(rtl::equal(left, rtl::index_lit(0, left_width)), left,
                                                   rtl::plus(left, rtl::lit((std::uint64_t{1} << left_width) - 1, left_width))))),
       .lead = {"The clocks of the encoding under way still to come, by the load rule", "(2 to MAX taken, rst drops it)."}});
  // Stays high once set, as started never falls, and a later rst does not clear it. It follows the
  // compact design's start alone; the fast one's is compared with it separately if it has the same
  // name and type.
  m.registers.push_back({.name = "synced",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::ref("started", 1) & (rtl::ref("synced", 1) | v.of_compact("start")),
                         .lead = {"High from the clock after the first encoding's start after it: the",
                                  "encoders' working registers are set alike from then on."},
                         .initial = rtl::bit_lit(false)});
}

// Searches the whole expression tree for a reference of that name; a null expression, as in a
// register without a step, mentions nothing.
bool mentions(const expr& e, std::string_view name) {
  if (!e) return false;
  if (e->kind == rtl::op::ref && e->name == name) return true;
  return std::any_of(e->args.begin(), e->args.end(), [name](const expr& a) { return mentions(a, name); });
}

// Whether rst gives the register a value: the same in both designs.
bool reset_sets(const rtl::reg& r) {
  // An enabled register counts as reset without a look at its step; one updated in every clock
  // counts only if its step reads rst. Calling a register reset when it is not would assert
  // equality while the two designs may still hold different values, and the base case would fail.
  return r.when == rtl::reg::timing::enabled || (r.when == rtl::reg::timing::every && mentions(r.step, "rst"));
}

void add_assertions(const proof_view& v, rtl::module& m) {
  const expr started = rtl::ref("started", 1);
  // Guards with started alone. Checks that need a narrower guard push their assertion directly.
  const auto check = [&m, &started](expr holds) { m.assertions.push_back({started, std::move(holds)}); };
  for (const char* output : {"tick", "ready", "refused"})
    check(rtl::equal(rtl::ref(std::string(output) + "_fast", 1), rtl::ref(std::string(output) + "_compact", 1)));
  const unsigned busy = wide::encoding_clocks(v.n);
  const unsigned left_width = static_cast<unsigned>(std::bit_width(busy));
  const expr left = rtl::ref("encoding_left", left_width, true);
  // Ties the compact design's ready to the count made from the ports alone, so the induction
  // cannot assume an encoding that goes on longer than busy clocks.
  check(rtl::equal(rtl::ref("ready_compact", 1), rtl::equal(left, rtl::index_lit(0, left_width))));
  // The counter's width may allow more than busy: for 12 clocks, 13 to 15 would fit in 4 bits and
  // have to be excluded as starting points.
  check(~rtl::less(rtl::index_lit(busy, left_width), left));
  // The encoder's working registers that rst leaves alone hold anything
  // until the first load taken starts an encoding.
  const expr synced = started & rtl::ref("synced", 1);
  for (const rtl::reg& r : v.compact.registers) {
    const rtl::reg* twin = proof_view::find(v.fast, r.name);
    // A shared name is not enough: registers of another width, or of the same width from another
    // low bit, such as 3:0 and 4:1, hold different bits and are not compared here.
    if (twin && twin->of.width == r.of.width && twin->of.low == r.of.low)
      m.assertions.push_back({reset_sets(r) ? started : synced, rtl::equal(v.of_fast(r.name), v.of_compact(r.name))});
  }
  const unsigned n = v.n;
  const expr state = v.of_compact("state");
  const expr pattern = v.of_compact("pattern");
  const expr encoded = v.of_compact("encoded");
  // The compact register: never the lock-up state, its pattern no period
  // of one clock, at_end whether it holds the end.
  const expr lockup = rtl::lit(v.rd.lockup, n);
  check(~rtl::equal(state, lockup));
  check(~rtl::equal(pattern, lockup) & ~rtl::equal(pattern, v.zero()));
  // Counting up, the end is the pattern; counting down, it is zero.
  check(rtl::equal(v.of_compact("at_end"), rtl::equal(state, v.up ? pattern : v.zero())));
  const runtime_fast_register of_fast = [&v](std::string_view name) { return v.of_fast(name); };
  // Ties the period's pattern, as worked out from the fast design's registers, to the compact
  // one's, even where no register of the same name and type does so.
  check(rtl::equal(runtime_fast_period_pattern(v.rd, of_fast), pattern));
  const runtime_fast_seen seen{.reg = of_fast,
                               .state = state,
                               .pattern = pattern,
                               .encoded = encoded};
  // An idle encoder does no round: round_end would shift the ratio's bits
  // that the fast style's flags come from while the pattern stays.
  check(~v.of_compact("idle") | ~(v.of_compact("squaring") | v.of_compact("round_end")));
  // Some invariants hold only when no encoding is under way, as the encoder's registers are
  // changing until then. They are asserted under idle, the others in every clock after the first
  // reset.
  const expr idle = started & v.of_compact("idle");
  for (const runtime_fast_invariant& i : runtime_fast_invariants(v.rd, seen))
    m.assertions.push_back({i.when_idle ? idle : started, i.holds});
}

}  // namespace

// Call it once the module has all its registers: one added later gets no probe, and the proof's
// top would connect a port that does not exist.
void add_register_probes(rtl::module& m) {
  for (const rtl::reg& r : m.registers) {
    m.ports.push_back({"probe_" + r.name, rtl::direction::out, r.of});
    m.outputs.push_back({.port = "probe_" + r.name, .value = rtl::ref(r.name, r.of.width, r.of.vector)});
  }
}

// Every reference is by name, so the ports and constants added here must keep the names that the
// step functions and the assertions use.
rtl::module runtime_formal_top(const hdl_design& d) {
  const proof_view v{d};
  rtl::module m;
  m.name = d.name + "_formal";
  m.header = top_header(v);
  for (const char* input : {"clk", "rst", "ce"}) m.ports.push_back({input, rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ratio", rtl::direction::in, rtl::bits(v.n)});
  m.ports.push_back({"load", rtl::direction::in, rtl::one_bit});
  add_feedback_constants(v.rd.after_reset, m);
  add_step_functions(v.n, {}, m);
  add_instances(v, m);
  add_assertions(v, m);
  return m;
}

// Longer than one encoding, so that the induction's window can reach from a ratio being taken to
// the idle encoder whose results are asserted. An encoding of 12 clocks gives a depth of 16.
std::uint64_t runtime_formal_depth(const wide::runtime_design& d) {
  return wide::encoding_clocks(d.after_reset.config.flip_flops) + 4;
}

}  // namespace tapdiv::hdl
