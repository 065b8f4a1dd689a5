// The RTL form's interpreter: names resolved once, wires in dependency
// order, registers updated together at each edge.
#include "rtl_sim.hpp"

#include <bit>
#include <functional>
#include <set>
#include <stdexcept>

namespace tapdiv::test {
namespace {

// Simulates an RTL module one clock edge at a time. The constructor gives ports, parameters,
// constants, registers and wires a slot in values_, flattens their expressions into nodes_ and
// sorts the wires. eval then walks those nodes recursively and cuts results to width. set, deposit
// and clock write slots and clear settled_; get, clock and failing_assertions first call settle,
// which recomputes wires and outputs only while that flag is clear. A caller sets inputs, calls
// clock, then reads values back.
std::uint64_t mask(unsigned width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

// Every name an expression reads, functions' arguments aside.
void names_read(const rtl::expr& e, std::set<std::string>& out) {
  // An absent expression reads nothing. For a call, the walk covers the arguments passed to it but
  // does not enter the function's body.
  if (!e) return;
  if (e->kind == rtl::op::ref) out.insert(e->name);
  for (const rtl::expr& a : e->args) names_read(a, out);
}

}  // namespace

rtl_sim::rtl_sim(const rtl::module& m, const std::map<std::string, std::uint64_t>& parameters) {
  // The slot number is the common index into values_, widths_ and lows_, so the three must grow
  // together. All declarations share one namespace: a wire named like a port is refused.
  const auto add_slot = [this](const std::string& name, rtl::type of, std::uint64_t value) {
    if (slots_.count(name)) throw std::logic_error("rtl_sim: two declarations of " + name);
    slots_.emplace(name, static_cast<unsigned>(values_.size()));
    values_.push_back(value & mask(of.width));
    widths_.push_back(of.width);
    lows_.push_back(of.low);
  };
  for (const rtl::port& p : m.ports) add_slot(p.name, p.of, 0);
  for (const rtl::parameter& p : m.parameters) {
    const auto given = parameters.find(p.name);
    add_slot(p.name, p.of, given == parameters.end() ? p.initial : given->second);
  }
  // Runs before constants, registers and wires get slots, so an override naming one of those is
  // refused too.
  for (const auto& [name, value] : parameters)
    if (!slots_.count(name)) throw std::logic_error("rtl_sim: no parameter " + name);
  for (const rtl::constant& c : m.constants) add_slot(c.name, c.of, c.value);
  for (const rtl::reg& r : m.registers) {
    add_slot(r.name, r.of, 0);
    register_names_.push_back(r.name);
  }
  for (const rtl::wire& w : m.wires) add_slot(w.name, w.of, 0);

  std::map<std::string, int> table_index, function_index;
  for (const rtl::table& t : m.tables) {
    table_index[t.name] = static_cast<int>(tables_.size());
    std::vector<std::uint64_t> entries;
    for (const rtl::table_entry& e : t.entries) entries.push_back(e.value & mask(t.of.width));
    tables_.push_back(std::move(entries));
  }
  // The right side of an assignment is evaluated first, so size() is read before the name is
  // inserted and the first function gets 0. Numbering them all before compiling a body lets a
  // function call one declared later.
  for (const rtl::function& f : m.functions) function_index[f.name] = static_cast<int>(function_index.size());
  table_index_ = std::move(table_index);
  function_index_ = std::move(function_index);

  functions_.resize(m.functions.size());
  for (std::size_t i = 0; i < m.functions.size(); ++i) {
    const rtl::function& f = m.functions[i];
    // Maps an argument's name to its position in the call's argument list, which is how eval finds
    // it.
    std::map<std::string, std::pair<unsigned, rtl::type>> frame;
    for (std::size_t a = 0; a < f.args.size(); ++a) frame[f.args[a].name] = {static_cast<unsigned>(a), f.args[a].of};
    functions_[i].width = f.result.width;
    if (f.body) functions_[i].body = compile(f.body, &frame);
    if (!f.repeats.empty()) functions_[i].repeats = function_index_.at(f.repeats);
  }

  for (const rtl::reg& r : m.registers) {
    compiled_register c;
    c.slot = slot_of(r.name);
    c.when = r.when;
    // Only the values the register's timing uses: a builder may leave the
    // others naming wires that this module does not have.
    if (r.reset && r.when == rtl::reg::timing::enabled) c.reset = compile(r.reset, nullptr);
    if (r.first && r.when == rtl::reg::timing::deferred) c.first = compile(r.first, nullptr);
    // A register without a step keeps -1 here, which clock reads as "hold the value".
    if (r.step) c.step = compile(r.step, nullptr);
    registers_.push_back(c);
  }
  // Needs the slots and the table and function indices filled in above, because it compiles the
  // wires' expressions.
  order_wires(m);
  for (const rtl::assertion& a : m.assertions)
    assertions_.emplace_back(a.guard ? compile(a.guard, nullptr) : -1, compile(a.holds, nullptr));
  clock_enable_ = slot_of(m.enable);
  reset_ = slot_of(m.reset);
  if (!m.deferred.empty()) deferred_ = slot_of(m.deferred);
}

int rtl_sim::slot_of(const std::string& name) const {
  const auto found = slots_.find(name);
  if (found == slots_.end()) throw std::logic_error("rtl_sim: nothing named " + name);
  return static_cast<int>(found->second);
}

// Appends operands before their parent and returns the parent's index. The node is built in a
// local and moved in last, since the recursive calls grow nodes_ and could invalidate a reference
// into it. A null frame means code outside a function.
int rtl_sim::compile(const rtl::expr& e, const std::map<std::string, std::pair<unsigned, rtl::type>>* frame) {
  cnode n;
  n.kind = e->kind;
  n.width = e->width;
  n.value = e->value;
  n.high = e->high;
  n.low = e->low;
  if (e->kind == rtl::op::ref) {
    // An argument hides a module-level name that is spelled the same.
    if (frame && frame->count(e->name)) {
      n.local = true;
      n.target = static_cast<int>(frame->at(e->name).first);
      n.base = frame->at(e->name).second.low;
    } else {
      n.target = slot_of(e->name);
      n.base = lows_[static_cast<std::size_t>(n.target)];
    }
  } else if (e->kind == rtl::op::table_at) {
    n.target = table_index_.at(e->name);
  } else if (e->kind == rtl::op::call) {
    n.target = function_index_.at(e->name);
  }
  for (const rtl::expr& a : e->args) n.args.push_back(compile(a, frame));
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size()) - 1;
}

// Wires and outputs each after every wire it reads, so that one pass in
// that order settles them all.
void rtl_sim::order_wires(const rtl::module& m) {
  std::map<std::string, const rtl::expr*> defined;
  for (const rtl::wire& w : m.wires) defined[w.name] = &w.value;
  std::set<std::string> done, visiting;
  // Depth-first walk: a wire is appended only after the wires it reads. Meeting a name still in
  // visiting means it depends on itself, so no order exists. Ports, registers and constants are
  // not in defined and need no ordering.
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    if (done.count(name)) return;
    if (visiting.count(name)) throw std::logic_error("rtl_sim: a combinational loop through " + name);
    visiting.insert(name);
    std::set<std::string> reads;
    names_read(*defined.at(name), reads);
    for (const std::string& r : reads)
      if (defined.count(r)) visit(r);
    visiting.erase(name);
    done.insert(name);
    wires_.emplace_back(slot_of(name), compile(*defined.at(name), nullptr));
  };
  for (const rtl::wire& w : m.wires) visit(w.name);
  for (const rtl::output& o : m.outputs) outputs_.emplace_back(slot_of(o.port), compile(o.value, nullptr));
}

std::uint64_t rtl_sim::call(int function, const std::vector<std::uint64_t>& args) {
  const compiled_function& f = functions_[static_cast<std::size_t>(function)];
  // A repeating function takes a start value and a count: arguments {5, 3} apply the inner
  // function three times starting from 5, and a count of 0 returns the start value, masked.
  if (f.repeats < 0) return eval(f.body, args) & mask(f.width);
  std::uint64_t value = args.at(0);
  for (std::uint64_t c = 0; c < args.at(1); ++c) value = call(f.repeats, {value});
  return value & mask(f.width);
}

std::uint64_t rtl_sim::eval(int index, const std::vector<std::uint64_t>& frame) {
  const cnode& n = nodes_[static_cast<std::size_t>(index)];
  const auto arg = [&](std::size_t i) { return eval(n.args[i], frame); };
  const auto arg_width = [&](std::size_t i) { return nodes_[static_cast<std::size_t>(n.args[i])].width; };
  const auto base = [&](std::size_t i) { return nodes_[static_cast<std::size_t>(n.args[i])].base; };
  std::uint64_t v = 0;
  switch (n.kind) {
    case rtl::op::literal: v = n.value; break;
    case rtl::op::ref: v = n.local ? frame.at(static_cast<std::size_t>(n.target)) : values_[static_cast<std::size_t>(n.target)]; break;
    // Values are stored from bit 0 whatever their declared range. For a ref with low 4, a slice
    // from bit 6 shifts by 6 - 4 = 2; the node's width then drops the bits above the slice.
    case rtl::op::slice: v = arg(0) >> (n.low - base(0)); break;
    case rtl::op::bit_at: v = arg(0) >> (arg(1) - base(0)); break;
    case rtl::op::pick: {
      const std::uint64_t i = arg(0);
      // Argument 0 is the index and the choices follow it. With three choices, index 2 takes the
      // last, while index 3 gives 3 + 1 < 4, which is false, and falls back to the first.
      v = i + 1 < n.args.size() ? arg(static_cast<std::size_t>(i) + 1) : arg(1);
      break;
    }
    case rtl::op::per_bit:
      // The first argument is the lowest bit, the reverse of concat: 1, 1, 0 gives 3.
      for (std::size_t i = 0; i < n.args.size(); ++i) v |= (arg(i) & 1u) << i;
      break;
    case rtl::op::number: v = n.value; break;
    case rtl::op::noted:
    case rtl::op::unknown_if: v = arg(0); break;  // two-valued: never unknown
    case rtl::op::concat:
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        const unsigned w = arg_width(i);
        // The first operand ends up highest: 2 in two bits, then 5 in three bits, gives 2 << 3 | 5
        // = 21. A 64-bit operand pushes out everything before it, and shifting by 64 would be
        // undefined.
        v = (w >= 64 ? 0 : v << w) | (arg(i) & mask(w));
      }
      break;
    case rtl::op::replicate: v = (arg(0) & 1u) ? ~std::uint64_t{0} : 0; break;
    case rtl::op::bit_not: v = ~arg(0); break;
    case rtl::op::bit_and:
      v = ~std::uint64_t{0};
      for (std::size_t i = 0; i < n.args.size(); ++i) v &= arg(i);
      break;
    case rtl::op::bit_or:
      for (std::size_t i = 0; i < n.args.size(); ++i) v |= arg(i);
      break;
    case rtl::op::bit_xor:
      for (std::size_t i = 0; i < n.args.size(); ++i) v ^= arg(i);
      break;
    // Operands are masked again because a number node returns its value uncut.
    case rtl::op::equal: v = (arg(0) & mask(arg_width(0))) == (arg(1) & mask(arg_width(1))); break;
    case rtl::op::less: v = (arg(0) & mask(arg_width(0))) < (arg(1) & mask(arg_width(1))); break;
    case rtl::op::choose:
    case rtl::op::branch: v = (arg(0) & 1u) ? arg(1) : arg(2); break;
    case rtl::op::parity: v = static_cast<std::uint64_t>(std::popcount(arg(0) & mask(arg_width(0))) & 1); break;
    case rtl::op::all_ones: v = (arg(0) & mask(arg_width(0))) == mask(arg_width(0)); break;
    case rtl::op::table_at: {
      const auto& entries = tables_[static_cast<std::size_t>(n.target)];
      const std::uint64_t i = arg(0) & mask(arg_width(0));
      // An index past the end reads entry 0; an empty table throws.
      v = i < entries.size() ? entries[i] : entries.at(0);
      break;
    }
    case rtl::op::below: {
      const std::uint64_t i = arg(0) & mask(arg_width(0));
      // With a limit of 10, 9 stays 9 and 10 becomes 0.
      v = i < n.value ? i : 0;
      break;
    }
    case rtl::op::call: {
      std::vector<std::uint64_t> args;
      for (std::size_t i = 0; i < n.args.size(); ++i) args.push_back(arg(i));
      v = call(n.target, args);
      break;
    }
    case rtl::op::group: v = arg(0); break;
    case rtl::op::plus: v = arg(0) + arg(1); break;
    // The checks beside a module (watches, covers and what they read of
    // the clock before) are a printer's; the styles' forms have none.
    case rtl::op::past: throw std::logic_error("rtl_sim: op::past belongs to a printer's checks");
  }
  return n.kind == rtl::op::number ? v : v & mask(n.width);
}

void rtl_sim::settle() {
  if (settled_) return;
  static const std::vector<std::uint64_t> no_frame;
  // One pass is enough because wires_ lists operands first; outputs follow since they may read any
  // wire.
  for (const auto& [slot, node] : wires_) values_[static_cast<std::size_t>(slot)] = eval(node, no_frame);
  for (const auto& [slot, node] : outputs_) values_[static_cast<std::size_t>(slot)] = eval(node, no_frame);
  settled_ = true;
}

void rtl_sim::set(std::string_view input, std::uint64_t value) {
  const auto slot = static_cast<std::size_t>(slot_of(std::string(input)));
  // Any declared name is accepted, but a value written to a wire or output lasts only until the
  // next settle.
  values_[slot] = value & mask(widths_[slot]);
  settled_ = false;
}

std::uint64_t rtl_sim::get(std::string_view name) {
  settle();
  return values_[static_cast<std::size_t>(slot_of(std::string(name)))];
}

// settle does not write register slots, so the forced value stays until an edge loads the
// register.
void rtl_sim::deposit(std::string_view reg, std::uint64_t value) { set(reg, value); }

void rtl_sim::clock() {
  settle();
  static const std::vector<std::uint64_t> no_frame;
  const bool ce = values_[static_cast<std::size_t>(clock_enable_)] & 1u;
  const bool rst = values_[static_cast<std::size_t>(reset_)] & 1u;
  const bool first = deferred_ >= 0 && (values_[static_cast<std::size_t>(deferred_)] & 1u);
  // New values are collected first and stored after the loop. Writing them at once would let a
  // later register see an earlier one's new value, and two registers that swap would end up equal.
  std::vector<std::pair<std::size_t, std::uint64_t>> next;
  for (const compiled_register& r : registers_) {
    int source = -1;
    switch (r.when) {
      // Reset wins over the clock enable here, whereas a deferred register ignores its first value
      // while the enable is low. A source of -1 leaves the register as it was.
      case rtl::reg::timing::enabled: source = rst ? r.reset : ce ? r.step : -1; break;
      case rtl::reg::timing::deferred: source = !ce ? -1 : first ? r.first : r.step; break;
      case rtl::reg::timing::held: source = ce ? r.step : -1; break;
      case rtl::reg::timing::every: source = r.step; break;
    }
    if (source >= 0) next.emplace_back(static_cast<std::size_t>(r.slot), eval(source, no_frame));
  }
  for (const auto& [slot, value] : next) values_[slot] = value & mask(widths_[slot]);
  settled_ = false;
}

std::vector<rtl_sim::register_info> rtl_sim::registers() const {
  std::vector<register_info> out;
  // slots_ is sorted by name, so the module's order has to come from register_names_.
  for (const std::string& name : register_names_) out.push_back({name, widths_[slots_.find(name)->second]});
  return out;
}

std::vector<std::size_t> rtl_sim::failing_assertions() {
  settle();
  static const std::vector<std::uint64_t> no_frame;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < assertions_.size(); ++i) {
    const auto& [guard, holds] = assertions_[i];
    // A guard of 0 skips the property; an assertion without a guard is checked unconditionally.
    if (guard >= 0 && !(eval(guard, no_frame) & 1u)) continue;
    if (!(eval(holds, no_frame) & 1u)) out.push_back(i);
  }
  return out;
}

}  // namespace tapdiv::test
