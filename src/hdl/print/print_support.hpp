// What both printers share: number formats, the names a module declares,
// comments with names in them, and the registers' values as statements.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl.hpp"

namespace tapdiv::print {

std::string decimal(std::uint64_t value);
// "a 6-bit" or "an 8-bit": a width with the article its spoken number takes.
std::string a_bits(std::uint64_t bits);
// Lower-case hex digits, zero-filled to digits.
std::string hex(std::uint64_t value, unsigned digits);
// Exactly bits binary digits, most significant first.
std::string binary(std::uint64_t value, unsigned bits);

// Every line prefixed with marker and a space (just marker when empty).
std::string comment_block(const std::vector<std::string>& lines, std::string_view marker);

// text padded with spaces to width (at least as long as it is).
std::string padded(std::string text, std::size_t width);

// What a name in a module stands for.
enum class kind : std::uint8_t { port, parameter, constant, alias, table, wire, reg, argument };

struct symbol {
  kind what = kind::wire;
  rtl::type of;
  bool flag = false;                 // a yes/no parameter
  std::uint64_t value = 0;           // an alias's literal
  const rtl::table* table = nullptr;  // a table
};

class symbols {
 public:
  explicit symbols(const rtl::module& m);
  // The symbol of a name the module declares; throws for any other.
  const symbol& at(const std::string& name) const;
  void add(const std::string& name, symbol s) { table_[name] = s; }
  void remove(const std::string& name) { table_.erase(name); }

 private:
  std::map<std::string, symbol> table_;
};

// text with every @name@ replaced by spell(name).
std::string with_names(std::string_view text, const std::function<std::string(const std::string&)>& spell);
std::vector<std::string> with_names(const std::vector<std::string>& lines,
                                    const std::function<std::string(const std::string&)>& spell);

// A register's new value as a statement: an assignment, or an if whose
// arms are statements (from branch nodes; registers that branch on the
// same condition one after another share one if). A register that keeps
// its value in an arm has no assignment there.
struct statement {
  std::string target;  // an assignment: target <= value
  rtl::expr value;
  rtl::expr condition;  // an if: condition, then, otherwise
  std::vector<statement> then;
  std::vector<statement> otherwise;
};
std::vector<statement> statements(const std::vector<std::pair<std::string, rtl::expr>>& assignments);

// The registers of each timing, in the order the module declares them.
std::vector<const rtl::reg*> registers_of(const rtl::module& m, rtl::reg::timing when);

}  // namespace tapdiv::print
