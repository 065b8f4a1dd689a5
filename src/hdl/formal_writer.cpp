// The proof file: the top's form and both styles' forms, with their
// probes, printed as Verilog one after the other.
#include "formal_writer.hpp"

#include "compact_form.hpp"
#include "fast_form.hpp"
#include "fast_fraction_form.hpp"
#include "formal_form.hpp"
#include "formal_fraction_form.hpp"
#include "formal_runtime_form.hpp"
#include "fraction_form.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_form.hpp"
#include "verilog_printer.hpp"

namespace tapdiv::hdl {
namespace {

// The design under another name, for the proof file.
hdl_design renamed(const hdl_design& d, std::string_view suffix) {
  hdl_design copy = d;
  copy.name += suffix;
  return copy;
}

// The run-time proof: its top, then both styles with their register probes.
std::string runtime_formal(const hdl_design& d) {
  rtl::module compact = runtime_compact_form(renamed(d, "_compact"));
  rtl::module fast = runtime_fast_form(renamed(d, "_fast"));
  add_register_probes(compact);
  add_register_probes(fast);
  return print::verilog(runtime_formal_top(d)) + "\n" + print::verilog(compact) + "\n" + print::verilog(fast);
}

}  // namespace

std::string verilog_formal(const hdl_design& d) {
  if (d.runtime) return runtime_formal(d);
  const fast::plan p = plan_of(d);
  const bool fractional = !d.fractions.empty();
  rtl::module top = formal_top_form(d, p);
  if (fractional) add_fraction_proof(d, top);
  std::string out = print::verilog(top);
  out += "\n";
  out += print::verilog(fractional ? compact_fraction_form(renamed(d, "_compact"), true)
                                   : compact_form(renamed(d, "_compact"), true));
  out += "\n";
  out += print::verilog(fractional ? fast_fraction_form(renamed(d, "_fast"), p, true)
                                   : fast_form(renamed(d, "_fast"), p, true));
  return out;
}

}  // namespace tapdiv::hdl
