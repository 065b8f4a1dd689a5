// VHDL spelling of the RTL form: constants and tables declared, wires as
// concurrent assignments, registers in one clocked process per timing.
// Wide values are bit strings, never integers, which stop at 31 bits.
#include "vhdl_printer.hpp"

#include <algorithm>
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
  return of.vector || of.width > 1 ? "std_logic_vector" + downto(of.width - 1, 0) : std::string("std_logic");
}

std::string bits(std::uint64_t value, unsigned width) {
  std::string out = "\"";
  return out.append(binary(value, width)).append("\"");
}

std::string bit(std::uint64_t value) { return value ? "'1'" : "'0'"; }

// The parity of a vector, for the feedback.
constexpr std::string_view parity_function =
    "  function parity(v : std_logic_vector) return std_logic is\n"
    "    variable p : std_logic := '0';\n"
    "  begin\n"
    "    for i in v'range loop\n"
    "      p := p xor v(i);\n"
    "    end loop;\n"
    "    return p;\n"
    "  end function parity;\n";

bool uses(const expr& e, op kind) {
  if (!e) return false;
  if (e->kind == kind) return true;
  return std::any_of(e->args.begin(), e->args.end(), [kind](const expr& a) { return uses(a, kind); });
}

class printer {
 public:
  explicit printer(const rtl::module& m) : m_(m), names_(m) {}

  std::string module() const;

 private:
  std::string comment_names(const std::string& text) const {
    return with_names(text, [](const std::string& name) { return name; });
  }
  // Whether e is a VHDL boolean: a comparison, a flag, or their logic.
  bool boolean(const expr& e) const;
  std::string value(const expr& e) const;    // a std_logic or std_logic_vector
  std::string operand(const expr& e) const;  // the same, safe beside any operator
  std::string condition(const expr& e) const;
  std::string concurrent(const std::string& target, const expr& e) const;
  bool uses_anywhere(op kind) const;

  std::string entity() const;
  std::string declarations() const;
  std::string statements_text(const std::vector<statement>& list, const std::string& indent) const;
  std::string assignments(const std::vector<const rtl::reg*>& regs, expr rtl::reg::*which,
                          const std::string& indent) const;
  std::string processes() const;

  const rtl::module& m_;
  symbols names_;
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
      return boolean(e->args[0]);
    default:
      return false;
  }
}

std::string printer::operand(const expr& e) const {
  switch (e->kind) {
    case op::bit_and:
    case op::bit_or:
    case op::bit_xor:
    case op::concat:
      return "(" + value(e) + ")";
    default:
      return value(e);
  }
}

std::string printer::value(const expr& e) const {
  if (boolean(e) && e->kind != op::ref) throw std::logic_error("vhdl printer: a comparison as a value");
  switch (e->kind) {
    case op::literal:
      if (!e->vector) return bit(e->value);
      return e->value == 0 ? std::string("(others => '0')") : bits(e->value, e->width);
    case op::ref:
      return e->name;
    case op::slice:
      if (!e->vector) return value(e->args[0]) + "(" + decimal(e->high) + ")";
      return value(e->args[0]) + downto(e->high, e->low);
    case op::concat: {
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i) out += (i > 0 ? " & " : "") + value(e->args[i]);
      return out;
    }
    case op::bit_not:
      return "not " + operand(e->args[0]);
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
    case op::parity:
      return "parity(" + value(e->args[0]) + ")";
    case op::table_at: {
      const rtl::table& t = *names_.at(e->name).table;
      if (t.entries.size() == 1) return e->name + "(0)";
      break;
    }
    case op::call: {
      std::string out = e->name + "(";
      for (std::size_t i = 0; i < e->args.size(); ++i) out += (i > 0 ? ", " : "") + value(e->args[i]);
      return out + ")";
    }
    case op::group:
      return "(" + value(e->args[0]) + ")";
    default:
      break;
  }
  throw std::logic_error("vhdl printer: no expression form for this node here");
}

std::string printer::condition(const expr& e) const {
  switch (e->kind) {
    case op::equal:
      return value(e->args[0]) + " = " + value(e->args[1]);
    case op::ref:
      return names_.at(e->name).flag ? e->name : e->name + " = '1'";
    case op::bit_not:
      if (e->args[0]->kind == op::ref && !names_.at(e->args[0]->name).flag) return e->args[0]->name + " = '0'";
      return "not " + condition(e->args[0]);
    case op::bit_or:
    case op::bit_and: {
      std::string out;
      for (std::size_t i = 0; i < e->args.size(); ++i)
        out += (i > 0 ? (e->kind == op::bit_or ? " or " : " and ") : "") + condition(e->args[i]);
      return out;
    }
    default:
      return value(e) + " = '1'";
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
    return out + "    " + e->name + "(0) when others;\n";
  }
  if (e->kind == op::below) {
    const expr& index = e->args[0];
    std::string out = "  with " + value(index) + " select " + target + " <=\n    " + value(index) + " when ";
    for (std::uint64_t i = 0; i < e->value; ++i) out += (i == 0 ? "" : " | ") + bits(i, index->width);
    return out + ",\n    (others => '0') when others;\n";
  }
  if (boolean(e)) return "  " + target + " <= '1' when " + condition(e) + " else '0';\n";
  if (e->kind == op::choose)
    return "  " + target + " <= " + value(e->args[1]) + " when " + condition(e->args[0]) + " else " +
           value(e->args[2]) + ";\n";
  return "  " + target + " <= " + value(e) + ";\n";
}

bool printer::uses_anywhere(op kind) const {
  for (const rtl::wire& w : m_.wires)
    if (uses(w.value, kind)) return true;
  for (const rtl::reg& r : m_.registers)
    if (uses(r.reset, kind) || uses(r.first, kind) || uses(r.step, kind)) return true;
  for (const rtl::output& o : m_.outputs)
    if (uses(o.value, kind)) return true;
  return false;
}

std::string printer::entity() const {
  std::string out = "entity " + m_.name + " is\n";
  if (!m_.parameters.empty()) {
    std::size_t width = 0;
    for (const rtl::parameter& p : m_.parameters) width = std::max(width, p.name.size());
    out += "  generic (\n";
    out += comment_block(with_names(m_.parameter_lead, [](const std::string& name) { return name; }), "    --");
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

std::string printer::declarations() const {
  std::string out;
  for (const rtl::constant& c : m_.constants) {
    if (c.alias) continue;
    out += "  constant " + padded(c.name, 7) + " : " + type_of(c.of) + " := " + bits(c.value, c.of.width) + ";";
    if (!c.comment.empty()) out += "  -- " + comment_names(c.comment);
    out += "\n";
  }
  for (const rtl::table& t : m_.tables) {
    out += comment_block(t.lead, "  --");
    out += "  type " + t.type_name + " is array (0 to " + decimal(t.entries.size() - 1) + ") of " + type_of(t.of) + ";\n";
    out += "  constant " + t.name + " : " + t.type_name + " := (\n";
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      out += "    " + decimal(i) + " => " + bits(t.entries[i].value, t.of.width) + (i + 1 < t.entries.size() ? "," : ");");
      if (!t.entries[i].comment.empty()) out += "  -- " + t.entries[i].comment;
      out += "\n";
    }
  }
  if (uses_anywhere(op::parity)) out += "\n" + std::string(parity_function);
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
  return out;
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
      out += indent + s.target + " <= " + value(s.value) + ";\n";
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
  for (const rtl::reg* r : registers_of(m_, rtl::reg::timing::every)) {
    out += comment_block(r->lead, "  --");
    out += clocked(m_.clock, "      " + r->name + " <= " + value(r->step) + ";\n");
  }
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
  return out;
}

std::string printer::module() const {
  std::string out = comment_block(m_.header, "--");
  out += "\nlibrary ieee;\nuse ieee.std_logic_1164.all;\n\n";
  out += entity();
  out += "\narchitecture rtl of " + m_.name + " is\n";
  out += declarations();
  out += "begin\n";
  for (const rtl::wire& w : m_.wires) {
    if (w.note.empty()) out += comment_block(w.lead, "  --");
    std::string line = concurrent(w.name, w.value);
    if (!w.comment.empty()) line.insert(line.size() - 1, "  -- " + comment_names(w.comment));
    out += line;
  }
  out += "\n";
  out += processes();
  for (const rtl::output& o : m_.outputs) out += concurrent(o.port, o.value);
  return out + "end architecture rtl;\n";
}

}  // namespace

std::string vhdl(const rtl::module& m) { return printer(m).module(); }

}  // namespace tapdiv::print
