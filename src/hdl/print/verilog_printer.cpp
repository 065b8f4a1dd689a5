// Verilog-2001 spelling of the RTL form: parameters and constants in upper
// case, aliases and tables written out where they are used, registers in
// one always block per timing.
#include "verilog_printer.hpp"

#include <cctype>
#include <set>
#include <stdexcept>

#include "print_support.hpp"
#include "sv_printer.hpp"

namespace tapdiv::print {
namespace {

using rtl::expr;
using rtl::op;

std::string upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// "[high:low] " for a vector of more than one bit, or of one bit that the
// module indexes or that is not bit 0; else nothing.
std::string range(const rtl::type& of, bool indexed = false) {
  if (of.width < 2 && !(of.vector && (indexed || of.low != 0))) return "";
  std::string out = "[";
  out.append(decimal(of.low + of.width - 1)).append(":").append(decimal(of.low)).append("] ");
  return out;
}

// Adds to names every name that e takes bits of.
void add_indexed(const expr& e, std::set<std::string>& names) {
  if (!e) return;
  if ((e->kind == op::slice || e->kind == op::bit_at) && e->args[0]->kind == op::ref) names.insert(e->args[0]->name);
  for (const expr& a : e->args) add_indexed(a, names);
}

std::string literal(std::uint64_t value, unsigned width, rtl::radix base) {
  std::string out = decimal(width);
  switch (base) {
    case rtl::radix::decimal:
      return out.append("'d").append(decimal(value));
    case rtl::radix::binary:
      return out.append("'b").append(binary(value, width));
    case rtl::radix::hex:
      break;
  }
  return out.append("'h").append(hex(value, (width + 3) / 4));
}

std::uint64_t mask(unsigned width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

class printer {
 public:
  printer(const rtl::module& m, verilog_dialect dialect)
      : m_(m), names_(m), sv_(dialect == verilog_dialect::sv2017) {
    for (const rtl::wire& w : m.wires) add_indexed(w.value, indexed_);
    for (const rtl::reg& r : m.registers) {
      for (const expr& e : {r.reset, r.first, r.step}) {
        add_indexed(e, indexed_);
        if (e && e->kind == op::per_bit) indexed_.insert(r.name);
      }
    }
    for (const rtl::output& o : m.outputs) {
      add_indexed(o.value, indexed_);
      if (o.value->kind == op::per_bit) indexed_.insert(o.port);
    }
    for (const rtl::function& f : m.functions) add_indexed(f.body, indexed_);
    for (const rtl::assertion& a : m.assertions) {
      add_indexed(a.guard, indexed_);
      add_indexed(a.holds, indexed_);
    }
  }

  std::string module() const;

 private:
  // The name as printed: parameters, constants and functions' counts keep
  // Verilog's upper case.
  std::string spelled(const std::string& name) const {
    const kind what = names_.at(name).what;
    return what == kind::parameter || what == kind::constant ? upper(name) : name;
  }
  std::string comment_names(const std::string& text) const {
    return with_names(text, [this](const std::string& name) { return spelled(name); });
  }

  std::string text(const expr& e) const;     // at the top of an expression
  std::string operand(const expr& e) const;  // safe as the operand of any operator
  std::string condition(const expr& e) const;
  std::string conjunct(const expr& e, op within) const;
  std::string reduced(const expr& e) const;
  std::string binary(const expr& a, const std::string& sign, const expr& b) const;
  std::string sliceable(const expr& e) const;
  std::string parts_declared(std::size_t from) const;
  std::string assertions_text(std::size_t first, std::size_t last, std::size_t depth, const std::string& indent) const;
  std::string instances() const;
  std::string chain(const expr& e, bool comments) const;

  std::string ports() const;
  std::string port_list() const;
  std::string declarations() const;
  std::string function(const rtl::function& f) const;
  std::string function_text(const rtl::function& f) const;
  std::string wire(const rtl::wire& w) const;
  std::string wire_line(const rtl::wire& w) const;
  std::string blocks() const;
  std::string statements_text(const std::vector<statement>& list, const std::string& indent) const;
  std::string assignments(const std::vector<const rtl::reg*>& regs, expr rtl::reg::*value,
                          const std::string& indent) const;

  std::string assignment(const std::string& indent, const std::string& target, const expr& value,
                         const std::string& arrow) const;

  // SystemVerilog's words for a variable and a clocked block.
  std::string variable() const { return sv_ ? "logic" : "reg "; }
  std::string clocked() const { return sv_ ? "always_ff @(posedge " : "always @(posedge "; }

  const rtl::module& m_;
  symbols names_;
  bool sv_;
  std::set<std::string> indexed_;  // one-bit vectors keep their range
  // Values sliced where Verilog can slice only a name: wires of their own,
  // named for the statement being printed, declared before it.
  mutable std::vector<std::pair<std::string, expr>> parts_;
  mutable std::string target_;
};

std::string printer::operand(const expr& e) const {
  switch (e->kind) {
    case op::bit_and:
    case op::bit_or:
    case op::bit_xor:
    case op::choose:
    case op::branch:
    case op::below:
    case op::pick:
    case op::plus:
      return "(" + text(e) + ")";
    case op::table_at:  // a ?: chain
      return names_.at(e->name).table->entries.size() > 1 ? "(" + text(e) + ")" : text(e);
    case op::noted:
    case op::unknown_if:
      return operand(e->args[0]);
    default:
      return text(e);
  }
}

std::string printer::text(const expr& e) const {
  switch (e->kind) {
    case op::literal:
      return literal(e->value, e->width, e->base);
    case op::ref: {
      const symbol& s = names_.at(e->name);
      if (s.what == kind::alias) return literal(s.value, s.of.width, rtl::radix::hex);
      return spelled(e->name);
    }
    case op::slice: {
      const expr& of = e->args[0];
      if (of->kind == op::ref && names_.at(of->name).what == kind::alias)
        return literal((names_.at(of->name).value >> e->low) & mask(e->width), e->width, rtl::radix::hex);
      // A slice of a slice is one slice of the first's operand.
      if (of->kind == op::slice)
        return text(e->vector ? rtl::slice(of->args[0], of->low + e->high, of->low + e->low)
                              : rtl::bit_of(of->args[0], of->low + e->high));
      std::string out = sliceable(of) + "[" + decimal(e->high);
      if (e->vector) out += ":" + decimal(e->low);
      return out + "]";
    }
    case op::concat: {
      // A comparison stands bare between the commas.
      std::string out = "{";
      for (std::size_t i = 0; i < e->args.size(); ++i) {
        const expr& a = e->args[i];
        out += i > 0 ? ", " : "";
        out += a->kind == op::equal ? binary(a->args[0], " == ", a->args[1]) : text(a);
      }
      return out + "}";
    }
    case op::replicate:
      return "{" + decimal(e->width) + "{" + text(e->args[0]) + "}}";
    case op::bit_not: {
      // ~~a is no Verilog.
      const std::string of = operand(e->args[0]);
      return of[0] == '~' ? "~(" + of + ")" : "~" + of;
    }
    case op::bit_and:
    case op::bit_or:
    case op::bit_xor: {
      const std::string sign = e->kind == op::bit_and ? " & " : e->kind == op::bit_or ? " | " : " ^ ";
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i) out += (i > 0 ? sign : "") + operand(e->args[i]);
      return out;
    }
    case op::equal:
      return "(" + binary(e->args[0], " == ", e->args[1]) + ")";
    case op::less:
      return "(" + binary(e->args[0], " < ", e->args[1]) + ")";
    case op::choose:
    case op::branch: {
      const std::string when = operand(e->args[0]);
      const std::string then = text(e->args[1]);
      return when + " ? " + then + " : " + text(e->args[2]);
    }
    case op::parity:
      return "^" + reduced(e->args[0]);
    case op::all_ones:
      return "&" + reduced(e->args[0]);
    case op::table_at:
      return chain(e, false);
    case op::below: {
      const expr& index = e->args[0];
      // Every value of the index is below the limit: nothing to check.
      if (index->width < 64 && (std::uint64_t{1} << index->width) <= e->value) return text(index);
      const std::string within = operand(index);
      return "(" + within + " < " + literal(e->value, index->width, rtl::radix::decimal) + ") ? " + text(index) +
             " : " + literal(0, index->width, rtl::radix::hex);
    }
    case op::call: {
      std::string out = e->name + "(";
      for (std::size_t i = 0; i < e->args.size(); ++i) out += (i > 0 ? ", " : "") + text(e->args[i]);
      return out + ")";
    }
    case op::group:
      return "(" + text(e->args[0]) + ")";
    case op::pick: {
      const expr& index = e->args[0];
      std::string out;
      for (std::size_t i = 2; i < e->args.size(); ++i) {
        const std::string at = operand(index);
        out += "(" + at + " == " + literal(i - 1, index->width, rtl::radix::decimal) + ") ? " + text(e->args[i]) +
               " :\n      ";
      }
      return out + text(e->args[1]);
    }
    case op::number:
      return decimal(e->value);
    case op::bit_at: {
      const std::string of = sliceable(e->args[0]);
      return of + "[" + text(e->args[1]) + "]";
    }
    case op::noted:
    case op::unknown_if:
      return text(e->args[0]);
    case op::plus:
      return binary(e->args[0], " + ", e->args[1]);
    case op::per_bit:
      break;
    case op::past: {
      // A comparison is in parentheses of its own already.
      const expr& of = e->args[0];
      return "$past" + (of->kind == op::equal || of->kind == op::less ? text(of) : "(" + text(of) + ")");
    }
  }
  throw std::logic_error("verilog printer: unknown expression");
}

// A table entry by index as a ?: chain, one line an entry, entry 0 last
// (for every index past the last too). With comments, each line ends with
// the entry's and the chain ends the statement.
std::string printer::chain(const expr& e, bool comments) const {
  const rtl::table& t = *names_.at(e->name).table;
  const expr& index = e->args[0];
  const auto entry_comment = [&](std::size_t i) {
    if (!comments || t.entries[i].comment.empty()) return std::string();
    const bool past = i == 0 && index->kind == op::ref && names_.at(index->name).what == kind::port;
    return "  // " + decimal(i) + (past ? " and past the last" : "") + ": " + t.entries[i].comment;
  };
  std::string out;
  for (std::size_t i = 1; i < t.entries.size(); ++i) {
    // Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
    out.append("(").append(operand(index)).append(" == ").append(literal(i, index->width, rtl::radix::decimal));
    out.append(") ? ").append(literal(t.entries[i].value, t.of.width, rtl::radix::hex)).append(" :");
    out += comments ? entry_comment(i) + "\n      " : "\n      ";
  }
  out += literal(t.entries[0].value, t.of.width, rtl::radix::hex);
  if (comments) out += ";" + (t.entries.size() == 1 ? "  // " + t.entries[0].comment : entry_comment(0));
  return out;
}

// a sign b, the left operand printed first: a value sliced in either takes
// the next wire's number in that order, whatever the compiler's order of
// evaluating the operands of +.
std::string printer::binary(const expr& a, const std::string& sign, const expr& b) const {
  std::string out = operand(a);
  return out + sign + operand(b);
}

// The operand of a reduction: ^~a and &&a would read as other operators.
std::string printer::reduced(const expr& e) const {
  const std::string out = operand(e);
  return out.find_first_of("~^&|!") == 0 ? "(" + out + ")" : out;
}

// e as the prefix of a slice or an index, which Verilog allows only of a
// name: any other value becomes a wire of its own.
std::string printer::sliceable(const expr& e) const {
  if (e->kind == op::noted || e->kind == op::unknown_if || e->kind == op::group) return sliceable(e->args[0]);
  if (e->kind == op::ref && names_.at(e->name).what != kind::alias) return text(e);
  const std::string stem = target_.empty() ? std::string("value") : target_.substr(0, target_.find('['));
  std::size_t before = 0;
  for (const auto& p : parts_) before += p.first.rfind(stem + "_part", 0) == 0 ? 1 : 0;
  const std::string name = stem + "_part" + (before > 0 ? decimal(before + 1) : std::string());
  parts_.emplace_back(name, e);
  return name;
}

// The wires of the values sliced since parts_[from], in order.
std::string printer::parts_declared(std::size_t from) const {
  std::string out;
  for (std::size_t i = from; i < parts_.size(); ++i) {
    const expr& e = parts_[i].second;
    out += "  wire " + range({e->width, true, 0}, true) + parts_[i].first + " = " + text(e) + ";\n";
  }
  return out;
}

// A term of a chain of && or ||: && binds tighter than ||, so an || within
// an && takes parentheses, and ?: binds less tightly than either.
std::string printer::conjunct(const expr& e, op within) const {
  const expr& a = e->kind == op::noted ? e->args[0] : e;
  if (a->kind == op::bit_or && within == op::bit_and) return "(" + condition(a) + ")";
  if (a->kind == op::bit_or || a->kind == op::bit_and) return condition(a);
  return a->kind == op::choose || a->kind == op::branch || a->kind == op::below || a->kind == op::pick ? operand(a)
                                                                                                      : condition(a);
}

// An if's condition: one-bit ANDs and ORs as logical ones.
std::string printer::condition(const expr& e) const {
  if (e->kind == op::bit_or || e->kind == op::bit_and) {
    std::string out;
    for (std::size_t i = 0; i < e->args.size(); ++i)
      out += (i > 0 ? (e->kind == op::bit_or ? " || " : " && ") : "") + conjunct(e->args[i], e->kind);
    return out;
  }
  if (e->kind == op::bit_not) {
    const expr& a = e->args[0]->kind == op::noted ? e->args[0]->args[0] : e->args[0];
    if (a->kind == op::equal) return binary(a->args[0], " != ", a->args[1]);
    // ! binds tighter than any binary operator.
    if (a->kind == op::ref || (a->kind == op::bit_not && a->args[0]->kind == op::ref)) return "!" + condition(a);
    if (a->kind == op::bit_and || a->kind == op::bit_or || a->kind == op::less || a->kind == op::bit_not)
      return "!(" + condition(a) + ")";
    return "!" + operand(a);
  }
  if (e->kind == op::equal) return binary(e->args[0], " == ", e->args[1]);
  if (e->kind == op::less) return binary(e->args[0], " < ", e->args[1]);
  return text(e);
}

// The conditions of an AND, outermost first.
std::vector<expr> conjuncts(const expr& guard) {
  if (!guard) return {};
  if (guard->kind == op::bit_and) return guard->args;
  return {guard};
}

bool negates(const expr& a, const expr& b) { return a->kind == op::bit_not && rtl::same(a->args[0], b); }

// Assertions [first, last) whose guards share their first depth conditions,
// nested by the next one.
std::string printer::assertions_text(std::size_t first, std::size_t last, std::size_t depth,
                                     const std::string& indent) const {
  std::string out;
  for (std::size_t i = first; i < last;) {
    const std::vector<expr> guard = conjuncts(m_.assertions[i].guard);
    if (guard.size() == depth) {
      out += indent + "assert (" + condition(m_.assertions[i].holds) + ");\n";
      ++i;
      continue;
    }
    const auto shares = [&](std::size_t j, const expr& c) {
      const std::vector<expr> g = conjuncts(m_.assertions[j].guard);
      return g.size() > depth && rtl::same(g[depth], c);
    };
    std::size_t end = i;
    while (end < last && shares(end, guard[depth])) ++end;
    out += indent + "if (" + condition(guard[depth]) + ") begin\n" + assertions_text(i, end, depth + 1, indent + "  ");
    i = end;
    if (i < last) {
      const std::vector<expr> next = conjuncts(m_.assertions[i].guard);
      if (next.size() > depth && negates(next[depth], guard[depth])) {
        while (end < last && shares(end, next[depth])) ++end;
        out += indent + "end else begin\n" + assertions_text(i, end, depth + 1, indent + "  ");
        i = end;
      }
    }
    out += indent + "end\n";
  }
  return out;
}

std::string printer::ports() const {
  if (m_.parameters.empty()) return "module " + m_.name + " (\n" + port_list() + ");\n";
  std::string out = "module " + m_.name + " #(\n";
  out += comment_block(with_names(m_.parameter_lead, [this](const std::string& n) { return spelled(n); }), "  //");
  for (std::size_t i = 0; i < m_.parameters.size(); ++i) {
    const rtl::parameter& p = m_.parameters[i];
    out += "  parameter ";
    out += p.flag ? "[0:0] " : range(p.of);
    out += upper(p.name) + " = " +
           (p.flag ? literal(p.initial, 1, rtl::radix::binary) : literal(p.initial, p.of.width, rtl::radix::hex));
    out += i + 1 < m_.parameters.size() ? ",\n" : "\n";
  }
  return out + ") (\n" + port_list() + ");\n";
}

std::string printer::port_list() const {
  std::string out;
  for (std::size_t i = 0; i < m_.ports.size(); ++i) {
    const rtl::port& p = m_.ports[i];
    out += p.dir == rtl::direction::in ? "  input  wire " : sv_ ? "  output logic " : "  output wire ";
    out += range(p.of, indexed_.count(p.name) > 0) + p.name + (i + 1 < m_.ports.size() ? ",\n" : "\n");
  }
  return out;
}

std::string printer::instances() const {
  std::string out;
  for (const rtl::instance& i : m_.instances) {
    out += "  " + i.module;
    if (!i.parameters.empty()) {
      out += " #(";
      for (std::size_t j = 0; j < i.parameters.size(); ++j)
        out += (j > 0 ? ", ." : ".") + upper(i.parameters[j].first) + "(" + text(i.parameters[j].second) + ")";
      out += ")";
    }
    out += " " + i.name + " (";
    for (std::size_t j = 0; j < i.ports.size(); ++j)
      out += (j > 0 ? ", ." : ".") + i.ports[j].first + "(" + i.ports[j].second + ")";
    out += ");\n";
  }
  return out.empty() ? out : out + "\n";
}

std::string printer::function(const rtl::function& f) const {
  printer inner = *this;
  for (const rtl::function::argument& a : f.args) inner.names_.add(a.name, {kind::argument, a.of});
  return inner.function_text(f);
}

std::string printer::function_text(const rtl::function& f) const {
  std::string out = comment_block(with_names(f.lead, [this](const std::string& n) { return spelled(n); }), "  //");
  out += "  function " + range(f.result) + f.name + ";\n";
  for (const rtl::function::argument& a : f.args)
    out += "    input " + (a.count ? std::string("integer ") : range(a.of)) + a.name + ";\n";
  if (!f.repeats.empty()) out += "    integer c;\n";
  out += "    begin\n";
  if (f.repeats.empty()) {
    out += "      " + f.name + " = " + text(f.body) + ";\n";
  } else {
    const std::string& s = f.args[0].name;
    out += "      " + f.name + " = " + s + ";\n";
    out += "      for (c = 0; c < " + f.args[1].name + "; c = c + 1) " + f.name + " = " + f.repeats + "(" + f.name +
           ");\n";
  }
  out += "    end\n";
  return out + "  endfunction\n\n";
}

std::string printer::wire(const rtl::wire& w) const {
  target_ = w.name;
  const std::size_t before = parts_.size();
  std::string line = wire_line(w);
  target_.clear();
  return parts_declared(before) + line;
}

std::string printer::wire_line(const rtl::wire& w) const {
  std::string out = w.gap ? "\n" : "";
  out += comment_block(with_names(w.lead, [this](const std::string& n) { return spelled(n); }), "  //");
  if (!w.value) return out + "  wire " + range(w.of, indexed_.count(w.name) > 0) + w.name + ";\n";
  out += "  wire " + range(w.of, indexed_.count(w.name) > 0) + w.name + " =";
  out += w.own_line ? "\n      " : " ";
  // A table's entries with comments: one line each, the comment after it.
  if (w.value->kind == op::table_at && !names_.at(w.value->name).table->entries[0].comment.empty())
    return out + chain(w.value, true) + "\n";
  out += text(w.value) + ";";
  if (!w.comment.empty()) out += "  // " + comment_names(w.comment);
  return out + "\n";
}

std::string printer::declarations() const {
  std::string out;
  for (const rtl::constant& c : m_.constants) {
    if (c.alias) continue;
    out += "  localparam " + range(c.of) + padded(upper(c.name), 7) + " = " +
           literal(c.value, c.of.width, rtl::radix::hex) + ";";
    if (!c.comment.empty()) out += "  // " + comment_names(c.comment);
    out += "\n";
  }
  if (!out.empty()) out += "\n";
  for (const rtl::function& f : m_.functions) out += function(f);
  for (const rtl::reg& r : m_.registers) {
    out += "  " + variable() + " " + range(r.of, indexed_.count(r.name) > 0) + r.name +
           (r.initial ? " = " + text(r.initial) : std::string()) + ";";
    if (!r.comment.empty()) out += "  // " + comment_names(r.comment);
    out += "\n";
  }
  for (const rtl::wire& w : m_.wires) out += wire(w);
  return out + "\n";
}

std::string printer::statements_text(const std::vector<statement>& list, const std::string& indent) const {
  std::string out;
  for (const statement& s : list) {
    if (!s.condition) {
      out += assignment(indent, s.target, s.value, " <= ");
      continue;
    }
    out += indent + "if (" + condition(s.condition) + ") begin\n";
    out += statements_text(s.then, indent + "  ");
    if (!s.otherwise.empty()) out += indent + "end else begin\n" + statements_text(s.otherwise, indent + "  ");
    out += indent + "end\n";
  }
  return out;
}

// target = value as one statement, or one a bit; with a noted value's
// comment after it.
std::string printer::assignment(const std::string& indent, const std::string& target, const expr& value,
                                const std::string& arrow) const {
  if (value->kind == op::per_bit) {
    std::string out;
    const unsigned low = names_.at(target).of.low;
    for (std::size_t i = 0; i < value->args.size(); ++i)
      out += assignment(indent, target + "[" + decimal(low + i) + "]", value->args[i], arrow);
    return out;
  }
  target_ = target;
  std::string out = indent + target + arrow + text(value) + ";";
  target_.clear();
  if (value->kind == op::noted) out += "  // " + comment_names(value->name);
  return out + "\n";
}

std::string printer::assignments(const std::vector<const rtl::reg*>& regs, expr rtl::reg::*value,
                                 const std::string& indent) const {
  std::vector<std::pair<std::string, expr>> list;
  for (const rtl::reg* r : regs) list.emplace_back(r->name, r->*value);
  return statements_text(statements(list), indent);
}

// A block per register updated in every clock, but one for all those whose
// step branches, written as ifs; then one for the registers reset by rst
// and enabled by ce, then one for those of a deferred reset, then one for
// those enabled by ce alone.
std::string printer::blocks() const {
  std::string out;
  std::vector<const rtl::reg*> branching;
  for (const rtl::reg* r : registers_of(m_, rtl::reg::timing::every)) {
    out += comment_block(with_names(r->lead, [this](const std::string& n) { return spelled(n); }), "  //");
    if (r->step->kind == op::branch) {
      branching.push_back(r);
      continue;
    }
    target_ = r->name;
    out += "  " + clocked() + m_.clock + ")\n    " + r->name + " <= " + text(r->step) + ";\n\n";
    target_.clear();
  }
  if (!branching.empty())
    out += "  " + clocked() + m_.clock + ") begin\n" + assignments(branching, &rtl::reg::step, "    ") + "  end\n\n";
  const auto enabled = registers_of(m_, rtl::reg::timing::enabled);
  if (!enabled.empty()) {
    out += "  " + clocked() + m_.clock + ") begin\n";
    out += "    if (" + m_.reset + ") begin\n" + assignments(enabled, &rtl::reg::reset, "      ");
    out += "    end else if (" + m_.enable + ") begin\n" + assignments(enabled, &rtl::reg::step, "      ");
    out += "    end\n  end\n\n";
  }
  const auto deferred = registers_of(m_, rtl::reg::timing::deferred);
  if (!deferred.empty()) {
    out += "  " + clocked() + m_.clock + ") begin\n";
    out += "    if (" + m_.enable + ") begin\n";
    out += "      if (" + m_.deferred + ") begin" + (m_.first_comment.empty() ? "" : "  // " + m_.first_comment) + "\n";
    out += assignments(deferred, &rtl::reg::first, "        ");
    out += "      end else begin\n" + assignments(deferred, &rtl::reg::step, "        ");
    out += "      end\n    end\n  end\n\n";
  }
  const auto held = registers_of(m_, rtl::reg::timing::held);
  if (!held.empty()) {
    out += "  " + clocked() + m_.clock + ") begin\n";
    out += "    if (" + m_.enable + ") begin\n" + assignments(held, &rtl::reg::step, "      ");
    out += "    end\n  end\n\n";
  }
  return out;
}

std::string printer::module() const {
  std::string out = comment_block(m_.header, "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += ports();
  out += "\n";
  std::string declared = declarations();
  // The wires of values sliced in the statements below, declared before them.
  const std::size_t before = parts_.size();
  std::string body = blocks();
  body += instances();
  // SystemVerilog writes the assertions among its clocked checks instead.
  if (!m_.assertions.empty() && !sv_)
    body += "  always @* begin\n" + assertions_text(0, m_.assertions.size(), 0, "    ") + "  end\n\n";
  for (const rtl::output& o : m_.outputs) body += std::string(o.gap ? "\n" : "") + assignment("  assign ", o.port, o.value, " = ");
  if (!m_.outputs.empty()) body += "\n";
  if (sv_) body += sv_checks(
      m_, [this](const expr& e) { return text(e); }, [this](const expr& e) { return condition(e); });
  declared.insert(declared.size() - 1, parts_declared(before));
  return out + declared + body + "endmodule\n\n`default_nettype wire\n";
}

}  // namespace

std::string verilog(const rtl::module& m) { return printer(m, verilog_dialect::v2001).module(); }

std::string verilog_family(const rtl::module& m, verilog_dialect dialect) { return printer(m, dialect).module(); }

}  // namespace tapdiv::print
