// The identifiers the printers write, learnt by lexing what they print for a
// table of designs that takes every style, language, testbench and the proof
// through each of their features, so that the name check follows the
// printers rather than a list kept by hand. A test lexes what they print for
// other designs and fails on an identifier missing here: a feature whose
// names no design of the table prints needs a design added to it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// Everything tapdiv-hdl prints that names identifiers.
enum class printed_output {
  compact_verilog,
  compact_vhdl,
  fast_verilog,
  fast_vhdl,
  verilog_testbench,
  vhdl_testbench,
  proof,
  compact_sv,
  fast_sv
};

inline constexpr printed_output all_printed_outputs[] = {
    printed_output::compact_verilog,   printed_output::compact_vhdl,   printed_output::fast_verilog,
    printed_output::fast_vhdl,         printed_output::verilog_testbench, printed_output::vhdl_testbench,
    printed_output::proof,             printed_output::compact_sv,        printed_output::fast_sv};

// As a message names it: "the fast VHDL entity".
std::string_view output_title(printed_output output);

// "//" or "--".
std::string_view comment_marker(printed_output output);

// Whether tapdiv-hdl prints the output for the design: all but the proof and
// the fast SystemVerilog module of a recovering design (their invariants
// leave out the lock-up state), and but the fast modules and the proof of a
// fractional design whose whole parts are shorter than its phase unit's work.
bool prints(printed_output output, const hdl_design& d);

// The output's text for the design.
std::string print_output(printed_output output, const hdl_design& d);

struct printed_name_set {
  // Every identifier printed, in lower case, with the outputs that print it
  // in the order above; the module's own name and the names made of it are
  // left out.
  std::map<std::string, std::vector<printed_output>> identifiers;
  // What the printers append to the module's name for names of their own
  // ("_tb", "_fast", ...).
  std::vector<std::string> suffixes;
};

// What the printers print for the table's designs, learnt on first use.
const printed_name_set& printed_names();

// Why a module name, in lower case, clashes with what the printers print,
// as it stands or with a suffix they append; empty when it does not. The
// output named is the one asked for where it prints the identifier, or the
// first that does.
std::string printed_clash(std::string_view folded, const printed_name_set& printed,
                          std::optional<printed_output> asked);

// Why a module name, in lower case, clashes with an identifier of the
// run-time divider's module or entity, or of its testbenches, for d
// (d.runtime set, d.name the default); empty when it does not. Its printers print names (ratio, load,
// encoded, ...) that no design of the table has.
std::string runtime_clash(std::string_view folded, const hdl_design& d);

// Why a module name, in lower case, clashes with an identifier that an
// output prints for the fractional design d (d.name the default): its
// phase unit and the unit's checks print names (phase, long_after,
// rule_phase, ...) that no design of the table has, so that whole designs
// keep taking them. Empty when it does not; the output named as for
// printed_clash.
std::string fraction_clash(std::string_view folded, const hdl_design& d, std::optional<printed_output> asked);

}  // namespace tapdiv::hdl
