// Each style's form through each printer.
#include "hdl_modules.hpp"

#include "checks_form.hpp"
#include "compact_form.hpp"
#include "fast_form.hpp"
#include "fast_fraction_form.hpp"
#include "fraction_form.hpp"
#include "runtime_checks_form.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_form.hpp"
#include "sv_printer.hpp"
#include "verilog_printer.hpp"
#include "vhdl_printer.hpp"

namespace tapdiv::hdl {

namespace {

// Turns a divider design into module text by building an RTL form and handing it to a language's
// printer. compact_of and fast_of choose the form for the Verilog and VHDL functions: a run-time
// ratio comes first, then a fractional design, then a plain one. The SystemVerilog functions make
// the same choice themselves, because they add checks to the form before it is printed.
rtl::module compact_of(const hdl_design& d, bool probes) {
  if (d.runtime) return runtime_compact_form(d);
  return d.fractions.empty() ? compact_form(d, probes) : compact_fraction_form(d, probes);
}

rtl::module fast_of(const hdl_design& d, bool probes) {
  // The run-time form is given no probes, so the flag has no effect on such a design.
  if (d.runtime) return runtime_fast_form(d);
  const fast::plan p = plan_of(d);
  return d.fractions.empty() ? fast_form(d, p, probes) : fast_fraction_form(d, p, probes);
}

}  // namespace

std::string verilog_module(const hdl_design& d, bool probes) { return print::verilog(compact_of(d, probes)); }

std::string vhdl_module(const hdl_design& d) { return print::vhdl(compact_of(d, false)); }

std::string verilog_fast_module(const hdl_design& d, bool probes) { return print::verilog(fast_of(d, probes)); }

std::string vhdl_fast_module(const hdl_design& d) { return print::vhdl(fast_of(d, false)); }

std::string sv_module(const hdl_design& d) {
  if (d.runtime) {
    rtl::module m = runtime_compact_form(d);
    // The checks go into m itself, so this call must come before the printer reads m.
    add_runtime_checks(d, m);
    return print::system_verilog(m);
  }
  if (!d.fractions.empty()) {
    rtl::module m = compact_fraction_form(d);
    add_fraction_checks(d, m);
    return print::system_verilog(m);
  }
  rtl::module m = compact_form(d);
  add_compact_checks(d, m);
  return print::system_verilog(m);
}

std::string sv_fast_module(const hdl_design& d) {
  if (d.runtime) {
    rtl::module m = runtime_fast_form(d);
    add_runtime_fast_checks(d, m);
    return print::system_verilog(m);
  }
  if (!d.fractions.empty()) {
    // The pipelined phase unit and a reset that reaches every register,
    // whose invariants the checks state (hdl_design::serial_phase).
    hdl_design checked = d;
    // The copy leaves the caller's design as it was. Form and checks both get this copy and the
    // same plan, so the checks describe the phase unit that is printed.
    checked.serial_phase = false;
    const fast::plan p = fast::plan_for(d.design);
    rtl::module m = fast_fraction_form(checked, p);
    add_fast_fraction_checks(checked, p, m);
    return print::system_verilog(m);
  }
  const fast::plan p = plan_of(d);
  rtl::module m = fast_form(d, p);
  add_fast_checks(d, p, m);
  return print::system_verilog(m);
}

}  // namespace tapdiv::hdl
