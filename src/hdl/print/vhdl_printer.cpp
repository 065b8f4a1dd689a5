// VHDL spelling of the RTL form: constants and tables declared, wires as
// concurrent assignments, registers in one clocked process per timing.
// Wide values are bit strings, never integers, which stop at 31 bits.
// Helper functions (parity, all_ones, flag, index) are declared only where
// the module uses them; a choice among values inside an expression, which
// VHDL-93 cannot write there, becomes a signal of its own.
#include "vhdl_printer.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "print_support.hpp"

namespace tapdiv::print {
namespace {

using rtl::expr;
using rtl::op;

std::string downto(unsigned high, unsigned low) {
  std::string out = "(";
  out.append(decimal(high)).append(" downto ").append(decimal(low)).append(")");
  return out;
}

std::string type_of(const rtl::type& of) {
  if (!of.vector && of.width == 1) return "std_logic";
  return "std_logic_vector" + downto(of.low + of.width - 1, of.low);
}

std::string bits(std::uint64_t value, unsigned width) {
  std::string out = "\"";
  return out.append(binary(value, width)).append("\"");
}

std::string bit(std::uint64_t value) { return value ? "'1'" : "'0'"; }

// The helper functions, in the order they are declared.
struct helper {
  std::string_view name;
  std::string_view text;
};
constexpr helper helpers[] = {
    {"parity",
     "  function parity(v : std_logic_vector) return std_logic is\n"
     "    variable p : std_logic := '0';\n"
     "  begin\n"
     "    for i in v'range loop\n"
     "      p := p xor v(i);\n"
     "    end loop;\n"
     "    return p;\n"
     "  end function parity;\n"},
    {"all_ones",
     "  function all_ones(v : std_logic_vector) return std_logic is\n"
     "  begin\n"
     "    for i in v'range loop\n"
     "      if v(i) /= '1' then\n"
     "        return '0';\n"
     "      end if;\n"
     "    end loop;\n"
     "    return '1';\n"
     "  end function all_ones;\n"},
    {"flag",
     "  function flag(b : boolean) return std_logic is\n"
     "  begin\n"
     "    if b then\n"
     "      return '1';\n"
     "    end if;\n"
     "    return '0';\n"
     "  end function flag;\n"},
    {"index",
     "  -- The value of a vector of bits, most significant first; a bit that is\n"
     "  -- not '1' counts as 0.\n"
     "  function index(v : std_logic_vector) return natural is\n"
     "    variable n : natural := 0;\n"
     "  begin\n"
     "    for i in v'range loop\n"
     "      n := n * 2;\n"
     "      if v(i) = '1' then\n"
     "        n := n + 1;\n"
     "      end if;\n"
     "    end loop;\n"
     "    return n;\n"
     "  end function index;\n"},
    // Simulation shows an unknown as Verilog does: a value taken from inputs
    // that hold a bit other than '0' or '1' (a missing reset, an undriven
    // sel) reads 'X'. Synthesis skips the lines between the pragmas, so the
    // value passes unchanged.
    {"unless_unknown",
     "  -- value; in simulation 'X' where inputs hold a bit that is not '0' or '1'.\n"
     "  function unless_unknown(value : std_logic; inputs : std_logic_vector) return std_logic is\n"
     "  begin\n"
     "    -- pragma translate_off\n"
     "    if is_x(inputs) then\n"
     "      return 'X';\n"
     "    end if;\n"
     "    -- pragma translate_on\n"
     "    return value;\n"
     "  end function unless_unknown;\n"
     "\n"
     "  function unless_unknown(value : std_logic_vector; inputs : std_logic_vector) return std_logic_vector is\n"
     "  begin\n"
     "    -- pragma translate_off\n"
     "    if is_x(inputs) then\n"
     "      return (value'range => 'X');\n"
     "    end if;\n"
     "    -- pragma translate_on\n"
     "    return value;\n"
     "  end function unless_unknown;\n"},
    // A sum without numeric_std, whose unsigned type the module would then
    // need for nothing else: ripple carry, bit by bit from bit 0.
    {"plus",
     "  -- a + b, modulo 2 to the width: vectors of one width.\n"
     "  function plus(a : std_logic_vector; b : std_logic_vector) return std_logic_vector is\n"
     "    variable x : std_logic_vector(a'length - 1 downto 0) := a;\n"
     "    variable y : std_logic_vector(a'length - 1 downto 0) := b;\n"
     "    variable sum : std_logic_vector(a'length - 1 downto 0);\n"
     "    variable carry : std_logic := '0';\n"
     "  begin\n"
     "    for i in 0 to a'length - 1 loop\n"
     "      sum(i) := x(i) xor y(i) xor carry;\n"
     "      carry := (x(i) and y(i)) or (carry and (x(i) xor y(i)));\n"
     "    end loop;\n"
     "    return sum;\n"
     "  end function plus;\n"},
};

// A signal the printer adds for a choice inside an expression.
struct hoisted {
  std::string name;
  rtl::type of;
  expr value;
};

class printer {
 public:
  explicit printer(const rtl::module& m) : m_(m), names_(m) {}

  std::string module();

 private:
  static std::string comment_names(const std::string& text) {
    return with_names(text, [](const std::string& name) { return name; });
  }
  static std::vector<std::string> comment_names(const std::vector<std::string>& lines) {
    return with_names(lines, [](const std::string& name) { return name; });
  }
  // Whether e is a VHDL boolean: a comparison, a flag, or their logic.
  bool boolean(const expr& e) const;
  std::string value(const expr& e) const;    // a std_logic or std_logic_vector
  std::string operand(const expr& e) const;  // the same, safe beside any operator
  std::string condition(const expr& e) const;
  std::string related(const expr& e) const;
  std::string negated(const expr& e) const;
  std::string sliceable(const expr& e) const;
  std::string use(std::string_view helper_name, std::string text) const {
    used_.insert(std::string(helper_name));
    return text;
  }
  std::string hoist(const expr& e, const std::string& suffix = "_choice") const;
  std::string concurrent(const std::string& target, const expr& e) const;
  std::string concurrent_with_hoists(const std::string& target, const expr& e, const std::string& comment) const;

  std::string entity() const;
  std::string declarations() const;
  std::string function(const rtl::function& f) const;
  std::string statements_text(const std::vector<statement>& list, const std::string& indent) const;
  std::string assignment(const std::string& indent, const std::string& target, const expr& e) const;
  std::string assignments(const std::vector<const rtl::reg*>& regs, expr rtl::reg::*which,
                          const std::string& indent) const;
  std::string processes() const;

  const rtl::module& m_;
  symbols names_;
  // Filled while the statements are printed, read by the declarations.
  mutable std::set<std::string> used_;
  mutable std::vector<hoisted> hoisted_;
  mutable std::string target_;  // the concurrent assignment being printed
};

bool printer::boolean(const expr& e) const {
  switch (e->kind) {
    case op::equal:
    case op::less:
      return true;
    case op::ref:
      return names_.at(e->name).flag;
    case op::bit_and:
    case op::bit_or:
      return std::all_of(e->args.begin(), e->args.end(), [this](const expr& a) { return boolean(a); });
    case op::bit_not:
    case op::noted:
      return boolean(e->args[0]);
    default:
      return false;
  }
}

std::string printer::operand(const expr& e) const {
  if (boolean(e)) return value(e);
  switch (e->kind) {
    case op::bit_and:
    case op::bit_or:
    case op::bit_xor:
    case op::choose:
      return "(" + value(e) + ")";
    case op::concat:
      return std::any_of(e->args.begin(), e->args.end(), [](const expr& a) { return a->vector; }) ? "(" + value(e) + ")"
                                                                                                   : value(e);
    case op::noted:
      return operand(e->args[0]);
    default:
      return value(e);
  }
}

// A choice inside an expression (or a value sliced), as a signal of its own.
std::string printer::hoist(const expr& e, const std::string& suffix) const {
  if (target_.empty() && suffix == "_choice") throw std::logic_error("vhdl printer: a choice among values inside a process");
  // A value sliced in a process is named for no one statement.
  const std::string stem = (target_.empty() ? std::string("value") : target_) + suffix;
  std::size_t before = 0;
  for (const hoisted& h : hoisted_) before += h.name.rfind(stem, 0) == 0 ? 1 : 0;
  const std::string name = stem + (before > 0 ? decimal(before + 1) : std::string());
  hoisted_.push_back({name, {e->width, e->vector, 0}, e});
  return name;
}

std::string printer::value(const expr& e) const {
  if (boolean(e)) return use("flag", "flag(" + condition(e) + ")");
  switch (e->kind) {
    case op::literal:
    case op::number:
      if (e->kind == op::number) return decimal(e->value);
      return e->vector ? bits(e->value, e->width) : bit(e->value);
    case op::ref:
      return e->name;
    case op::slice: {
      // A slice of a slice is one slice of the first's operand.
      const expr& of = e->args[0];
      if (of->kind == op::slice) {
        const expr& inner = of->args[0];
        return value(e->vector ? rtl::slice(inner, of->low + e->high, of->low + e->low)
                               : rtl::bit_of(inner, of->low + e->high));
      }
      if (!e->vector) return sliceable(of) + "(" + decimal(e->high) + ")";
      return sliceable(of) + downto(e->high, e->low);
    }
    case op::concat: {
      // Bits alone as an aggregate: & of two bits is no vector to GHDL's
      // synthesis, and one bit is no vector at all.
      const bool bits_only =
          std::none_of(e->args.begin(), e->args.end(), [](const expr& a) { return a->vector; });
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i)
        out += (i > 0 ? (bits_only ? ", " : " & ") : "") + (bits_only ? value(e->args[i]) : operand(e->args[i]));
      if (!bits_only) return out;
      return "std_logic_vector'(" + (e->args.size() == 1 ? "0 => " + out : out) + ")";
    }
    case op::replicate:
      return "std_logic_vector'(" + decimal(e->width - 1) + " downto 0 => " + value(e->args[0]) + ")";
    case op::bit_not:
      return negated(e->args[0]);
    case op::bit_and:
    case op::bit_or:
    case op::bit_xor: {
      const std::string word = e->kind == op::bit_and ? " and " : e->kind == op::bit_or ? " or " : " xor ";
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i) {
        const expr& a = e->args[i];
        out += (i > 0 ? word : "") + (a->kind == op::bit_not ? value(a) : operand(a));
      }
      return out;
    }
    case op::choose:
      // One bit: as logic. A vector choice has no expression form.
      if (e->width == 1 && !e->vector) {
        // Operands that hoist a signal take the next number: printed in a
        // fixed order (the last first, as GCC evaluates the operands of +).
        const std::string otherwise = operand(e->args[2]);
        const std::string unless = negated(e->args[0]);
        const std::string then = operand(e->args[1]);
        const std::string when = operand(e->args[0]);
        return "(" + when + " and " + then + ") or (" + unless + " and " + otherwise + ")";
      }
      return hoist(e);
    case op::parity:
      return use("parity", "parity(" + value(e->args[0]) + ")");
    case op::all_ones:
      return use("all_ones", "all_ones(" + value(e->args[0]) + ")");
    case op::table_at:
      if (names_.at(e->name).table->entries.size() == 1) return e->name + "(0)";
      return hoist(e);
    case op::pick:
      if (e->args.size() == 2) return value(e->args[1]);
      return hoist(e);
    case op::bit_at: {
      const std::string at = use("index", "index(" + value(e->args[1]) + ")");  // the last first, as above
      return sliceable(e->args[0]) + "(" + at + ")";
    }
    case op::call: {
      std::string out = e->name + "(";
      for (std::size_t i = 0; i < e->args.size(); ++i) out += (i > 0 ? ", " : "") + value(e->args[i]);
      return out + ")";
    }
    case op::group: {
      // A call or a name reads the same without them.
      const op inner = e->args[0]->kind;
      if (inner == op::parity || inner == op::all_ones || inner == op::call || inner == op::ref ||
          inner == op::literal || inner == op::pick || inner == op::table_at)
        return value(e->args[0]);
      return "(" + value(e->args[0]) + ")";
    }
    case op::noted:
      return value(e->args[0]);
    case op::plus: {
      const std::string b = value(e->args[1]);  // the last first, as above
      return use("plus", "plus(" + value(e->args[0]) + ", " + b + ")");
    }
    case op::unknown_if: {
      const expr& inputs = e->args[1];
      const std::string in = inputs->vector ? value(inputs) : "(0 => " + value(inputs) + ")";
      return use("unless_unknown", "unless_unknown(" + value(e->args[0]) + ", " + in + ")");
    }
    default:
      break;
  }
  throw std::logic_error("vhdl printer: no expression form for this node here");
}

// An operand of a relation: a logical operator binds less tightly than =
// and <, so (a xor b) = c needs its parentheses, and not a = b would read
// (not a) = b, which means the same but reads as not (a = b).
std::string printer::related(const expr& e) const {
  if (e->kind == op::noted) return related(e->args[0]);
  const bool logical = e->kind == op::bit_and || e->kind == op::bit_or || e->kind == op::bit_xor ||
                       e->kind == op::bit_not || (e->kind == op::choose && e->width == 1 && !e->vector);
  return logical && !boolean(e) ? "(" + value(e) + ")" : value(e);
}

// not e: the operand of not is a primary, so not not a is no VHDL.
std::string printer::negated(const expr& e) const {
  const expr& bare = e->kind == op::noted ? e->args[0] : e;
  return bare->kind == op::bit_not && !boolean(bare) ? "not (" + value(bare) + ")" : "not " + operand(bare);
}

// e as the prefix of an index or a slice, which VHDL allows only of a name
// or a call: any other value becomes a signal of its own.
std::string printer::sliceable(const expr& e) const {
  switch (e->kind) {
    case op::ref:
    case op::call:
    case op::parity:
    case op::all_ones:
    case op::plus:
    case op::unknown_if:
      return value(e);
    case op::table_at:
      if (names_.at(e->name).table->entries.size() == 1) return value(e);
      return hoist(e);
    case op::pick:
      if (e->args.size() == 2) return sliceable(e->args[1]);
      return hoist(e);
    case op::noted:
    case op::group:
      return sliceable(e->args[0]);
    case op::choose:
      if (e->width == 1 && !e->vector) break;
      return hoist(e);
    default:
      break;
  }
  return hoist(e, "_part");
}

std::string printer::condition(const expr& e) const {
  switch (e->kind) {
    case op::equal:
    case op::less: {  // less: of vectors of one width, in order, bit by bit from the top
      // The right first, as GCC evaluates the operands of +: a hoisted
      // signal's number does not depend on the compiler.
      const std::string right = related(e->args[1]);
      return related(e->args[0]) + (e->kind == op::equal ? " = " : " < ") + right;
    }
    case op::noted:
      return condition(e->args[0]);
    case op::ref:
      return names_.at(e->name).flag ? e->name : e->name + " = '1'";
    case op::bit_not:
      if (e->args[0]->kind == op::ref && !names_.at(e->args[0]->name).flag) return e->args[0]->name + " = '0'";
      // not binds tighter than a relation or and/or, and takes a primary
      // only: not (a = b), not (not f).
      if (e->args[0]->kind == op::ref) return "not " + condition(e->args[0]);
      return "not (" + condition(e->args[0]) + ")";
    case op::bit_or:
    case op::bit_and: {
      // and and or are of one precedence and VHDL takes no mix of them
      // without parentheses: a or (b and c).
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i) {
        const expr& a = e->args[i]->kind == op::noted ? e->args[i]->args[0] : e->args[i];
        const bool mixed = (a->kind == op::bit_or || a->kind == op::bit_and) && a->kind != e->kind;
        out += (i > 0 ? (e->kind == op::bit_or ? " or " : " and ") : "") +
               (mixed ? "(" + condition(a) + ")" : condition(a));
      }
      return out;
    }
    default:
      return related(e) + " = '1'";
  }
}

// target <= e as a concurrent statement, in the forms only such a
// statement has: selected and conditional assignments.
std::string printer::concurrent(const std::string& target, const expr& e) const {
  if (e->kind == op::table_at && names_.at(e->name).table->entries.size() > 1) {
    const rtl::table& t = *names_.at(e->name).table;
    const expr& index = e->args[0];
    std::string out = "  with " + value(index) + " select " + target + " <=\n";
    for (std::size_t i = 1; i < t.entries.size(); ++i)
      out += "    " + e->name + "(" + decimal(i) + ") when " + bits(i, index->width) + ",\n";
    return out + "    " + use("unless_unknown", "unless_unknown(" + e->name + "(0), " + value(index) + ")") +
           " when others;\n";
  }
  if (e->kind == op::pick && e->args.size() > 2) {
    const expr& index = e->args[0];
    std::string out = "  with " + value(index) + " select " + target + " <=\n";
    for (std::size_t i = 2; i < e->args.size(); ++i)
      out += "    " + value(e->args[i]) + " when " + bits(i - 1, index->width) + ",\n";
    return out + "    " + value(e->args[1]) + " when others;\n";
  }
  if (e->kind == op::below) {
    const expr& index = e->args[0];
    std::string out = "  with " + value(index) + " select " + target + " <=\n    " + value(index) + " when ";
    for (std::uint64_t i = 0; i < e->value; ++i) out += (i == 0 ? "" : " | ") + bits(i, index->width);
    return out + ",\n    " + use("unless_unknown", "unless_unknown((" + value(index) + "'range => '0'), " + value(index) + ")") +
           " when others;\n";
  }
  if (boolean(e)) return "  " + target + " <= '1' when " + condition(e) + " else '0';\n";
  if (e->kind == op::choose) {
    // Printing a branch may hoist a choice, which takes the next number: the
    // branches are printed in a fixed order (the else branch first), not in
    // whatever order a compiler evaluates the operands of +.
    const std::string otherwise = value(e->args[2]);
    const std::string when = condition(e->args[0]);
    const std::string then = value(e->args[1]);
    return "  " + target + " <= " + then + " when " + when + " else " + otherwise + ";\n";
  }
  return "  " + target + " <= " + value(e) + ";\n";
}

// The statement, after those of the signals its choices became.
std::string printer::concurrent_with_hoists(const std::string& target, const expr& e,
                                            const std::string& comment) const {
  target_ = target;
  const std::size_t before = hoisted_.size();
  std::string line = concurrent(target, e);
  if (!comment.empty()) line.insert(line.size() - 1, "  -- " + comment_names(comment));
  std::string out;
  for (std::size_t i = before; i < hoisted_.size(); ++i) {
    const hoisted h = hoisted_[i];
    out += concurrent(h.name, h.value);
  }
  target_.clear();
  return out + line;
}

std::string printer::entity() const {
  std::string out = "entity " + m_.name + " is\n";
  if (!m_.parameters.empty()) {
    std::size_t width = 0;
    for (const rtl::parameter& p : m_.parameters) width = std::max(width, p.name.size());
    out += "  generic (\n";
    out += comment_block(comment_names(m_.parameter_lead), "    --");
    for (std::size_t i = 0; i < m_.parameters.size(); ++i) {
      const rtl::parameter& p = m_.parameters[i];
      out += "    " + padded(p.name, width) + " : ";
      out += p.flag ? std::string("boolean := ") + (p.initial ? "true" : "false")
                    : type_of(p.of) + " := " + (p.initial == 0 ? std::string("(others => '0')") : bits(p.initial, p.of.width));
      out += i + 1 < m_.parameters.size() ? ";\n" : "\n";
    }
    out += "  );\n";
  }
  out += "  port (\n";
  for (std::size_t i = 0; i < m_.ports.size(); ++i) {
    const rtl::port& p = m_.ports[i];
    out += "    " + padded(p.name, 4) + " : " + (p.dir == rtl::direction::in ? "in  " : "out ") + type_of(p.of);
    out += i + 1 < m_.ports.size() ? ";\n" : "\n";
  }
  return out + "  );\nend entity " + m_.name + ";\n";
}

std::string printer::function(const rtl::function& f) const {
  std::string out = "\n" + comment_block(comment_names(f.lead), "  --");
  std::string args;
  for (const rtl::function::argument& a : f.args)
    args += (args.empty() ? "" : "; ") + a.name + " : " + (a.count ? std::string("natural") : type_of(a.of));
  out += "  function " + f.name + "(" + args + ") return std_logic_vector is\n";
  if (f.repeats.empty()) {
    printer inner = *this;
    for (const rtl::function::argument& a : f.args) inner.names_.add(a.name, {kind::argument, a.of});
    out += "  begin\n    return " + inner.value(f.body) + ";\n";
    used_.insert(inner.used_.begin(), inner.used_.end());
  } else {
    out += "    variable v : " + type_of(f.result) + " := " + f.args[0].name + ";\n";
    out += "  begin\n    for c in 1 to " + f.args[1].name + " loop\n      v := " + f.repeats + "(v);\n    end loop;\n";
    out += "    return v;\n";
  }
  return out + "  end function " + f.name + ";\n";
}

std::string printer::declarations() const {
  std::string out;
  for (const rtl::constant& c : m_.constants) {
    if (c.alias) continue;
    out += "  constant " + padded(c.name, 7) + " : " + type_of(c.of) + " := " + bits(c.value, c.of.width) + ";";
    if (!c.comment.empty()) out += "  -- " + comment_names(c.comment);
    out += "\n";
  }
  // A type that one table has is declared with its bounds; one that
  // several share, without.
  std::map<std::string, int> users;
  for (const rtl::table& t : m_.tables) ++users[t.type_name];
  std::set<std::string> declared;
  for (const rtl::table& t : m_.tables) {
    out += comment_block(t.lead, "  --");
    const bool shared = users[t.type_name] > 1;
    if (declared.insert(t.type_name).second)
      out += "  type " + t.type_name + " is array " +
             (shared ? std::string("(natural range <>)") : "(0 to " + decimal(t.entries.size() - 1) + ")") + " of " +
             type_of(t.of) + ";\n";
    out += "  constant " + t.name + " : " + t.type_name +
           (shared ? "(0 to " + decimal(t.entries.size() - 1) + ")" : std::string()) + " := (\n";
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      out += "    " + decimal(i) + " => " + bits(t.entries[i].value, t.of.width) + (i + 1 < t.entries.size() ? "," : ");");
      if (!t.entries[i].comment.empty()) out += "  -- " + t.entries[i].comment;
      out += "\n";
    }
  }
  std::string functions;
  for (const rtl::function& f : m_.functions) functions += function(f);
  for (const helper& h : helpers)
    if (used_.count(std::string(h.name))) out += "\n" + std::string(h.text);
  out += functions;
  bool aliases = false;
  for (const rtl::constant& c : m_.constants) {
    if (!c.alias) continue;
    if (!aliases) out += "\n";
    aliases = true;
    out += "  constant " + padded(c.name, 7) + " : " + type_of(c.of) + " := " +
           (c.value == 0 ? std::string("(others => '0')") : bits(c.value, c.of.width)) + ";\n";
  }
  out += "\n";
  for (const rtl::reg& r : m_.registers) {
    out += "  signal " + padded(r.name, 10) + " : " + type_of(r.of) + ";";
    if (!r.comment.empty()) out += "  -- " + comment_names(r.comment);
    out += "\n";
  }
  for (const rtl::wire& w : m_.wires)
    out += "  signal " + padded(w.name, 10) + " : " + type_of(w.of) + ";" + (w.note.empty() ? "" : "  -- " + w.note) + "\n";
  for (const hoisted& h : hoisted_) out += "  signal " + padded(h.name, 10) + " : " + type_of(h.of) + ";\n";
  return out;
}

// target <= e as one statement in a process, or one a bit; with a noted
// value's comment after it.
std::string printer::assignment(const std::string& indent, const std::string& target, const expr& e) const {
  if (e->kind == op::per_bit) {
    // Each bit a statement of its own, so that a bit's choice becomes an if.
    std::vector<statement> bits;
    const unsigned low = names_.at(target).of.low;
    for (std::size_t i = 0; i < e->args.size(); ++i) bits.push_back({target + "(" + decimal(low + i) + ")", e->args[i], nullptr, {}, {}});
    return statements_text(bits, indent);
  }
  std::string out = indent + target + " <= " + value(e) + ";";
  if (e->kind == op::noted) out += "  -- " + comment_names(e->name);
  return out + "\n";
}

std::string printer::statements_text(const std::vector<statement>& list, const std::string& indent) const {
  std::string out;
  for (const statement& s : list) {
    if (!s.condition && s.value->kind == op::choose) {
      const statement then{s.target, s.value->args[1], nullptr, {}, {}};
      const statement otherwise{s.target, s.value->args[2], nullptr, {}, {}};
      out += statements_text({{"", nullptr, s.value->args[0], {then}, {otherwise}}}, indent);
      continue;
    }
    if (!s.condition) {
      out += assignment(indent, s.target, s.value);
      continue;
    }
    out += indent + "if " + condition(s.condition) + " then\n";
    out += statements_text(s.then, indent + "  ");
    if (!s.otherwise.empty()) out += indent + "else\n" + statements_text(s.otherwise, indent + "  ");
    out += indent + "end if;\n";
  }
  return out;
}

std::string printer::assignments(const std::vector<const rtl::reg*>& regs, expr rtl::reg::*which,
                                 const std::string& indent) const {
  std::vector<std::pair<std::string, expr>> list;
  for (const rtl::reg* r : regs) list.emplace_back(r->name, r->*which);
  return statements_text(statements(list), indent);
}

std::string clocked(const std::string& clock, const std::string& body) {
  return "  process (" + clock + ")\n  begin\n    if rising_edge(" + clock + ") then\n" + body +
         "    end if;\n  end process;\n\n";
}

std::string printer::processes() const {
  std::string out;
  // One process for all the registers of every clock whose step branches,
  // written as ifs.
  std::vector<const rtl::reg*> branching;
  for (const rtl::reg* r : registers_of(m_, rtl::reg::timing::every)) {
    out += comment_block(comment_names(r->lead), "  --");
    if (r->step->kind == op::branch) branching.push_back(r);
    else out += clocked(m_.clock, assignment("      ", r->name, r->step));
  }
  if (!branching.empty()) out += clocked(m_.clock, assignments(branching, &rtl::reg::step, "      "));
  const auto enabled = registers_of(m_, rtl::reg::timing::enabled);
  if (!enabled.empty())
    out += clocked(m_.clock, "      if " + m_.reset + " = '1' then\n" + assignments(enabled, &rtl::reg::reset, "        ") +
                                 "      elsif " + m_.enable + " = '1' then\n" +
                                 assignments(enabled, &rtl::reg::step, "        ") + "      end if;\n");
  const auto deferred = registers_of(m_, rtl::reg::timing::deferred);
  if (!deferred.empty())
    out += clocked(m_.clock, "      if " + m_.enable + " = '1' then\n        if " + m_.deferred + " = '1' then" +
                                 (m_.first_comment.empty() ? "" : "  -- " + m_.first_comment) + "\n" +
                                 assignments(deferred, &rtl::reg::first, "          ") + "        else\n" +
                                 assignments(deferred, &rtl::reg::step, "          ") + "        end if;\n      end if;\n");
  const auto held = registers_of(m_, rtl::reg::timing::held);
  if (!held.empty())
    out += clocked(m_.clock, "      if " + m_.enable + " = '1' then\n" + assignments(held, &rtl::reg::step, "        ") +
                                 "      end if;\n");
  return out;
}

std::string printer::module() {
  // The statements first: they say which helpers and extra signals the
  // declarations need.
  std::string body;
  for (const rtl::wire& w : m_.wires) {
    if (w.note.empty()) body += comment_block(comment_names(w.lead), "  --");
    body += concurrent_with_hoists(w.name, w.value, w.comment);
  }
  body += "\n";
  // The signals of values sliced in the processes, assigned before them.
  const std::size_t before = hoisted_.size();
  const std::string clocked = processes();
  for (std::size_t i = before; i < hoisted_.size(); ++i) body += concurrent(hoisted_[i].name, hoisted_[i].value);
  if (hoisted_.size() > before) body += "\n";
  body += clocked;
  for (const rtl::output& o : m_.outputs) {
    if (o.value->kind == op::per_bit) {
      for (std::size_t i = 0; i < o.value->args.size(); ++i)
        body += concurrent_with_hoists(o.port + "(" + decimal(i) + ")", o.value->args[i], "");
      continue;
    }
    body += concurrent_with_hoists(o.port, o.value, "");
  }
  std::string out = comment_block(m_.header, "--");
  out += "\nlibrary ieee;\nuse ieee.std_logic_1164.all;\n\n";
  out += entity();
  out += "\narchitecture rtl of " + m_.name + " is\n";
  out += declarations();
  out += "begin\n";
  return out + body + "end architecture rtl;\n";
}

}  // namespace

std::string vhdl(const rtl::module& m) { return printer(m).module(); }

}  // namespace tapdiv::print
