// Number formats, the symbol table and statements, for both printers.
#include "print_support.hpp"

#include <cstdio>
#include <stdexcept>

namespace tapdiv::print {

// Turns numbers into text, and a module's declarations into the lookups and statement trees that a
// printer spells out. The Verilog printer builds one symbol table from the module and resolves
// names through it, including those that with_names hands to its callback. For clocked blocks it
// takes the registers of one timing from registers_of, pairs each with a value, and lets
// statements fold the pairs into nested ifs.
std::string decimal(std::uint64_t value) { return std::to_string(value); }

std::string a_bits(std::uint64_t bits) {
  // Eight, eleven and eighteen start with a vowel sound: 8 and 80 to 89 match by first digit,
  // while 11 and 18 match whole, so 110 takes "a".
  const std::string number = decimal(bits);
  const bool vowel = number.front() == '8' || number == "11" || number == "18";
  return (vowel ? "an " : "a ") + number + "-bit";
}

// digits is a minimum: a value needing more is written in full, so 0x1f with digits 1 gives "1f".
std::string hex(std::uint64_t value, unsigned digits) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%0*llx", static_cast<int>(digits),
                                   static_cast<unsigned long long>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string binary(std::uint64_t value, unsigned bits) {
  std::string out(bits, '0');
  // Bits of value at or above the width are dropped: 5 in 4 bits gives "0101", in 2 bits "01".
  for (unsigned bit = 0; bit < bits; ++bit)
    if ((value >> bit) & 1u) out[bits - 1 - bit] = '1';
  return out;
}

std::string comment_block(const std::vector<std::string>& lines, std::string_view marker) {
  std::string out;
  for (const std::string& line : lines) {
    out += marker;
    if (!line.empty()) out += ' ' + line;
    out += '\n';
  }
  return out;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

symbols::symbols(const rtl::module& m) {
  for (const rtl::port& p : m.ports) table_[p.name] = {kind::port, p.of};
  for (const rtl::parameter& p : m.parameters) table_[p.name] = {kind::parameter, p.of, p.flag};
  for (const rtl::constant& c : m.constants)
    table_[c.name] = {c.alias ? kind::alias : kind::constant, c.of, false, c.value};
  for (const rtl::table& t : m.tables) {
    symbol s{kind::table, t.of};
    // Points into the module, which must therefore outlive this table and its copies.
    s.table = &t;
    table_[t.name] = s;
  }
  for (const rtl::wire& w : m.wires) table_[w.name] = {kind::wire, w.of};
  for (const rtl::reg& r : m.registers) table_[r.name] = {kind::reg, r.of};
  for (const rtl::watch& w : m.watches) table_[w.name] = {kind::reg, w.of};
}

const symbol& symbols::at(const std::string& name) const {
  const auto found = table_.find(name);
  if (found == table_.end()) throw std::logic_error("printer: the module declares no " + name);
  return found->second;
}

std::string with_names(std::string_view text, const std::function<std::string(const std::string&)>& spell) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('@');
    // A missing opening @ carries npos into close, so one test ends the loop for both cases and an
    // unpaired @ stays as plain text.
    const std::size_t close = open == std::string_view::npos ? open : text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open)).append(spell(std::string(text.substr(open + 1, close - open - 1))));
    text.remove_prefix(close + 1);
  }
  return out.append(text);
}

std::vector<std::string> with_names(const std::vector<std::string>& lines,
                                    const std::function<std::string(const std::string&)>& spell) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(with_names(line, spell));
  return out;
}

namespace {

bool holds(const std::string& target, const rtl::expr& value) {
  return value->kind == rtl::op::ref && value->name == target;
}

}  // namespace

std::vector<statement> statements(const std::vector<std::pair<std::string, rtl::expr>>& assignments) {
  std::vector<statement> out;
  for (std::size_t i = 0; i < assignments.size();) {
    const auto& [target, value] = assignments[i];
    if (value->kind != rtl::op::branch) {
      if (!holds(target, value)) out.push_back({target, value, nullptr, {}, {}});
      ++i;
      continue;
    }
    const rtl::expr& condition = value->args[0];
    std::vector<std::pair<std::string, rtl::expr>> then, otherwise;
    // Takes the run of neighbours with an equal condition, beginning with entry i itself. With a =
    // c ? 1 : a and b = c ? b : 2, the result is one if on c: a gets 1 in then, b gets 2 in
    // otherwise, and the recursion drops the two self-assignments.
    for (; i < assignments.size() && assignments[i].second->kind == rtl::op::branch &&
           rtl::same(assignments[i].second->args[0], condition);
         ++i) {
      then.emplace_back(assignments[i].first, assignments[i].second->args[1]);
      otherwise.emplace_back(assignments[i].first, assignments[i].second->args[2]);
    }
    out.push_back({"", nullptr, condition, statements(then), statements(otherwise)});
  }
  return out;
}

std::vector<const rtl::reg*> registers_of(const rtl::module& m, rtl::reg::timing when) {
  std::vector<const rtl::reg*> out;
  for (const rtl::reg& r : m.registers)
    if (r.when == when) out.push_back(&r);
  return out;
}

}  // namespace tapdiv::print
