// SystemVerilog: the module through the Verilog printer's dialect, and the
// checks section it puts before endmodule.
#include "sv_printer.hpp"

#include "print_support.hpp"
#include "verilog_printer.hpp"

namespace tapdiv::print {
namespace {

// "[high:low] " for a vector of more than one bit, else nothing.
std::string range(const rtl::type& of) {
  std::string out;
  // Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
  if (of.width > 1) out.append("[").append(decimal(of.width - 1)).append(":0] ");
  return out;
}

// A watch starts from its declaration's initial value: SystemVerilog sets
// it before any process starts, so no process at time zero can race it.
std::string watches(const rtl::module& m, const std::function<std::string(const rtl::expr&)>& text) {
  std::string out;
  for (const rtl::watch& w : m.watches) {
    out += "  logic " + range(w.of) + w.name + " = " + text(rtl::lit(w.initial, w.of.width, rtl::radix::binary)) + ";";
    if (!w.comment.empty()) out += "  // " + w.comment;
    out += "\n";
  }
  out += "\n  always_ff @(posedge " + m.clock + ") begin\n";
  for (const rtl::watch& w : m.watches) out += "    " + w.name + " <= " + text(w.step) + ";\n";
  return out + "  end\n\n";
}

// One clocked immediate check: "if (guard) label: word (property);".
std::string check(const std::vector<std::string>& lead, const rtl::expr& guard, const std::string& label,
                  const std::string& word, const rtl::expr& property,
                  const std::function<std::string(const rtl::expr&)>& text,
                  const std::function<std::string(const rtl::expr&)>& condition) {
  std::string out = comment_block(lead, "    //");
  out += "    ";
  if (guard) out += "if (" + condition(guard) + ")\n      ";
  // A comparison is printed in parentheses of its own already.
  const bool bare = property->kind == rtl::op::equal || property->kind == rtl::op::less;
  std::string spelled(bare ? "" : "(");
  spelled += text(property);
  if (!bare) spelled += ')';
  return out + (label.empty() ? "" : label + ": ") + word + " " + spelled + ";\n";
}

}  // namespace

std::string system_verilog(const rtl::module& m) { return verilog_family(m, verilog_dialect::sv2017); }

std::string sv_checks(const rtl::module& m, const std::function<std::string(const rtl::expr&)>& text,
                      const std::function<std::string(const rtl::expr&)>& condition) {
  if (m.assertions.empty() && m.covers.empty()) return "";
  // Synthesis leaves the checks out (Yosys defines SYNTHESIS, except in
  // read_verilog -formal, which defines FORMAL instead).
  std::string out = "`ifndef SYNTHESIS\n`ifndef __ICARUS__\n";
  out += comment_block(m.checks_lead, "  //");
  if (!m.checks_lead.empty()) out += "\n";
  if (!m.watches.empty()) out += watches(m, text);
  out += "  always_ff @(posedge " + m.clock + ") begin\n";
  for (const rtl::assertion& a : m.assertions) out += check(a.lead, a.guard, a.label, "assert", a.holds, text, condition);
  for (const rtl::cover& c : m.covers) out += check(c.lead, c.guard, c.label, "cover", c.happens, text, condition);
  return out + "  end\n`endif  // __ICARUS__\n`endif  // SYNTHESIS\n\n";
}

}  // namespace tapdiv::print
