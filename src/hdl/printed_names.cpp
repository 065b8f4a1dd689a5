// The printed identifiers: every output of each design of the table, lexed
// once, on first use.
#include "printed_names.hpp"


#include <algorithm>
#include <set>

#include "formal_writer.hpp"
#include "fraction_phase.hpp"
#include "hdl_lexer.hpp"
#include "hdl_modules.hpp"
#include "recovery.hpp"
#include "runtime_testbench.hpp"
#include "verilog_testbench.hpp"
#include "vhdl_testbench.hpp"

namespace tapdiv::hdl {
namespace {

// Finds out which module names would collide with an identifier in the printed text, by printing
// designs and lexing the result. printed_names() takes each table entry through named_design,
// prints, print_output and tokens_in, and add() sorts the identifiers into a set kept for the rest
// of the run. printed_clash looks a name up in such a set, while runtime_clash and fraction_clash
// print and lex the design they are given. They all depend on that design bearing default_name,
// which is how names made from the module's own are told from fixed ones.
struct table_design {
  counting_mode mode;
  std::vector<std::uint64_t> ratios;
  // Selects design_recovering_divider in named_design. With a lock-up state in the design,
  // prints() then turns down the proof and the fast SystemVerilog module, so other entries have to
  // supply their names.
  bool recovering;
};

// Up and down; one ratio, a sel port full or with spare values, five and
// nine ratios; periods simulated whole and long ones with near-end
// instances; recovering designs with ratios the fast style accepts, at 64
// stages too (the deepest lock-up compare), and with more than two taps and
// a first flip that varies by ratio (ahead_flip); 64 stages, whose fast
// compare trees are the deepest, with and without period_sel.
const std::vector<table_design>& table() {
  static const std::vector<table_design> designs = {
      {counting_mode::up, {3}, false},
      {counting_mode::down, {3}, false},
      {counting_mode::up, {10, 5}, false},
      {counting_mode::down, {15, 10, 5}, false},
      {counting_mode::up, {21, 20, 19, 18, 17}, false},
      {counting_mode::up, {2000, 3, 1000}, false},
      {counting_mode::down, {2000, 3, 1000}, false},
      {counting_mode::up, {1000, 5}, true},
      {counting_mode::down, {1000, 30, 20, 7}, true},
      {counting_mode::up, {0x8000000000000001}, true},
      {counting_mode::up, {0xfffffffffffffff0, 5}, true},
      {counting_mode::down, {3000, 40, 21}, true},
      {counting_mode::up, {0xfffffffffffffffe, 2, 3, 5}, false},
      {counting_mode::up, {0xffffffffffffff00, 0x8000000000000000, 7, 6, 5, 4, 3, 2, 9}, false},
      {counting_mode::down, {0x8000000000000001, 0x123456789abcdef, 100000000, 1000}, false},
  };
  return designs;
}

// The result of design_divider is dereferenced directly, so a table entry that is not recovering
// has to be one for which it gives a design.
hdl_design named_design(const table_design& t) {
  const wide::design design = t.recovering ? wide::design_recovering_divider(t.mode, t.ratios)
                                           : *wide::design_divider(t.mode, t.ratios, true);
  return {design, std::string(default_name), "", "", "", {}, {}};
}

// Sorts one identifier three ways: the module's own name is dropped, a name that extends it gives
// a suffix, and anything else is filed under the output that printed it. Repeats change nothing.
void add(printed_name_set& out, const std::string& id, printed_output output) {
  const std::string own(default_name);
  if (id == own) return;
  if (id.starts_with(own + "_")) {
    // The suffix keeps its underscore: for a module called m, m_tb gives "_tb", which
    // printed_clash can append to a candidate name as it stands.
    const std::string suffix = id.substr(own.size());
    if (std::find(out.suffixes.begin(), out.suffixes.end(), suffix) == out.suffixes.end()) out.suffixes.push_back(suffix);
    return;
  }
  // The lookup creates an empty list for a new identifier and the next line fills it, so no list
  // stays empty; printer_of calls front() on these lists and needs that.
  std::vector<printed_output>& outputs = out.identifiers[id];
  if (std::find(outputs.begin(), outputs.end(), output) == outputs.end()) outputs.push_back(output);
}

// The output that prints an identifier: the one asked for where it does,
// or the first.
std::string_view printer_of(const std::vector<printed_output>& outputs, std::optional<printed_output> asked) {
  const bool in_asked = asked && std::find(outputs.begin(), outputs.end(), *asked) != outputs.end();
  return output_title(in_asked ? *asked : outputs.front());
}

}  // namespace

const printed_name_set& printed_names() {
  // The lambda runs once, at the first call, and later callers share the same set by reference.
  // Printing and lexing the whole table is too much work to repeat for each name checked.
  static const printed_name_set names = [] {
    printed_name_set out;
    for (const table_design& t : table()) {
      const hdl_design d = named_design(t);
      for (const printed_output output : all_printed_outputs) {
        if (!prints(output, d)) continue;
        for (const std::string& id : tokens_in(print_output(output, d), comment_marker(output)).identifiers)
          add(out, id, output);
      }
    }
    // Entries arrive design by design, so a later design can add an output that ranks before those
    // already listed. Sorting by enumerator restores the declared order, which makes front() the
    // first output that prints the identifier.
    for (auto& [id, outputs] : out.identifiers) std::sort(outputs.begin(), outputs.end());
    return out;
  }();
  return names;
}

// Tries the name as it stands before the suffixed forms, so an exact match decides the message.
// The keys are in lower case and compared exactly, hence the folded argument.
std::string printed_clash(std::string_view folded, const printed_name_set& printed,
                          std::optional<printed_output> asked) {
  const std::string name(folded);
  if (const auto same = printed.identifiers.find(name); same != printed.identifiers.end())
    return std::string(printer_of(same->second, asked)) + " uses that identifier itself";
  // If the printers append "_x" and also print an identifier foo_x, a module called foo would
  // produce foo_x a second time, so foo is refused although it is not printed itself.
  for (const std::string& suffix : printed.suffixes)
    if (const auto made = printed.identifiers.find(name + suffix); made != printed.identifiers.end())
      return std::string(printer_of(made->second, asked)) + " uses " + made->first +
             " itself, the name it would make of this one";
  return {};
}

// The first output in this list that has the identifier gives the message. The two testbench
// enumerators are absent because run-time testbenches are printed from a runtime_bench, further
// down.
std::string runtime_clash(std::string_view folded, const hdl_design& d) {
  for (const printed_output output : {printed_output::compact_verilog, printed_output::compact_vhdl,
                                      printed_output::fast_verilog, printed_output::fast_vhdl,
                                      printed_output::compact_sv, printed_output::fast_sv, printed_output::proof}) {
    if (!prints(output, d)) continue;
    const std::set<std::string> ids = tokens_in(print_output(output, d), comment_marker(output)).identifiers;
    // substr(4) cuts the leading "the " from the title, so that "the fast VHDL entity" becomes
    // "the run-time fast VHDL entity".
    if (ids.count(std::string(folded)))
      return "the run-time " + std::string(output_title(output)).substr(4) + " uses that identifier itself";
  }
  // The testbenches name themselves after the module, as d's default name.
  const runtime_bench bench = runtime_bench_of(d);
  for (const bool vhdl : {false, true}) {
    std::set<std::string> ids =
        tokens_in(vhdl ? runtime_vhdl_testbench(bench) : runtime_verilog_testbench(bench), vhdl ? "--" : "//").identifiers;
    // This name is made from the default module name and changes with it, so it does not count as
    // taken.
    ids.erase(std::string(default_name) + "_tb");
    if (ids.count(std::string(folded)))
      return std::string("the run-time ") + (vhdl ? "VHDL" : "Verilog") + " testbench uses that identifier itself";
  }
  return {};
}

std::string fraction_clash(std::string_view folded, const hdl_design& d, std::optional<printed_output> asked) {
  const std::string name(folded), own(default_name);
  // Names built on the default name follow the module when it is renamed, so they cannot clash and
  // nothing needs printing.
  if (name == own || name.starts_with(own + "_")) return {};
  // Outputs are collected in the order of all_printed_outputs, so the list needs no sorting. All
  // matches are gathered, rather than the first alone, to let printer_of prefer the output asked
  // for.
  std::vector<printed_output> printing;
  for (const printed_output output : all_printed_outputs)
    if (prints(output, d) && tokens_in(print_output(output, d), comment_marker(output)).identifiers.count(name))
      printing.push_back(output);
  return printing.empty() ? std::string() : std::string(printer_of(printing, asked)) + " uses that identifier itself";
}

// Each title has to begin with "the ", as runtime_clash removes those four characters. The final
// return is reached just for a value that is no enumerator.
std::string_view output_title(printed_output output) {
  switch (output) {
    case printed_output::compact_verilog: return "the compact Verilog module";
    case printed_output::compact_vhdl: return "the compact VHDL entity";
    case printed_output::fast_verilog: return "the fast Verilog module";
    case printed_output::fast_vhdl: return "the fast VHDL entity";
    case printed_output::verilog_testbench: return "the Verilog testbench";
    case printed_output::vhdl_testbench: return "the VHDL testbench";
    case printed_output::proof: return "the proof";
    case printed_output::compact_sv: return "the compact SystemVerilog module";
    case printed_output::fast_sv: return "the fast SystemVerilog module";
  }
  return "";
}

std::string_view comment_marker(printed_output output) {
  const bool vhdl = output == printed_output::compact_vhdl || output == printed_output::fast_vhdl ||
                    output == printed_output::vhdl_testbench;
  return vhdl ? "--" : "//";
}

bool prints(printed_output output, const hdl_design& d) {
  const bool fast = output == printed_output::fast_verilog || output == printed_output::fast_vhdl ||
                    output == printed_output::fast_sv || output == printed_output::proof;
  if (fast && !d.fractions.empty()) {
    const phase_shape unit = phase_shape_for(d.fractions, d.design.lockup_state.has_value(), true);
    // One ratio with too short a whole part is enough to rule out all four outputs counted as
    // fast: if shortest_whole() is 5, a whole part of 4 fails and 5 passes.
    if (std::any_of(d.fractions.begin(), d.fractions.end(),
                    [&unit](const ratio::value& q) { return q.whole < unit.shortest_whole(); }))
      return false;
  }
  // A lock-up state excludes just these two; the fast Verilog and VHDL modules are still printed
  // for a recovering design.
  return (output != printed_output::proof && output != printed_output::fast_sv) || !d.design.lockup_state;
}

// Does not consult prints(), so callers test that first, as the loops above do.
std::string print_output(printed_output output, const hdl_design& d) {
  switch (output) {
    case printed_output::compact_verilog: return verilog_module(d);
    case printed_output::compact_vhdl: return vhdl_module(d);
    case printed_output::fast_verilog: return verilog_fast_module(d);
    case printed_output::fast_vhdl: return vhdl_fast_module(d);
    case printed_output::verilog_testbench: return verilog_testbench(d);
    case printed_output::vhdl_testbench: return vhdl_testbench(d);
    case printed_output::proof: return verilog_formal(d);
    case printed_output::compact_sv: return sv_module(d);
    case printed_output::fast_sv: return sv_fast_module(d);
  }
  return "";
}


}  // namespace tapdiv::hdl
