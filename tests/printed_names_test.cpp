// Tests of the printed identifiers: every identifier any printer writes, for
// designs other than the ones the name check learns from, is known to it,
// and every one it knows is refused as a module name.
#include "printed_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "hdl_lexer.hpp"
#include "hdl_names.hpp"
#include "hdl_test_designs.hpp"
#include "recovery.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

bool is_reserved(const std::string& id) {
  return std::ranges::count(reserved_words(), id) > 0;
}

// The module's own name, or a name a printer makes of it.
bool is_made_of(const std::string& id, const std::string& name) {
  if (id == name) return true;
  return std::ranges::any_of(printed_names().suffixes, [&](const std::string& suffix) { return id == name + suffix; });
}

// Designs unlike the name check's own: built by hand, or searched for other
// ratio sets (wider, widened, longer, recovering at other widths).
std::vector<wide::design> designs() {
  std::vector<wide::design> out = {up_10_5(),         up_12_11_10_9(),    down_15_10_5(),          down_3(),
                                   up_255_widened(),  down_5000_10_3000(), recovering_up_200_3(), recovering_down_1000_7()};
  const std::vector<std::pair<counting_mode, std::vector<std::uint64_t>>> searched = {
      {counting_mode::down, {255, 3}},
      {counting_mode::up, {0xfa0, 1000}},
      {counting_mode::down, {1000000000, 1000, 3}},
      {counting_mode::up, {0xffffffffffffff00, 0x8000000000000000, 7}},
      {counting_mode::down, {18446744073709551557u, 2, 1024, 1025}},
      {counting_mode::up, {600000, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}};
  for (const auto& [mode, ratios] : searched) out.push_back(*wide::design_divider(mode, ratios, true));
  out.push_back(wide::design_recovering_divider(counting_mode::up, std::vector<std::uint64_t>{0xffffffffffffffff, 3}));
  out.push_back(wide::design_recovering_divider(counting_mode::down, std::vector<std::uint64_t>{50000, 100, 33}));
  return out;
}

// Adding a signal, a port or a testbench variable that no design the name
// check learns from prints fails here, with the identifier and the output.
TEST(PrintedNamesTest, EveryIdentifierPrintedIsKnownToTheNameCheck) {
  for (const wide::design& design : designs()) {
    const hdl_design d = named(design, "My_Div");
    for (const printed_output output : all_printed_outputs) {
      if (!prints(output, d)) continue;
      for (const std::string& id : tokens_in(print_output(output, d), comment_marker(output)).identifiers)
        EXPECT_TRUE(is_reserved(id) || printed_names().identifiers.contains(id) || is_made_of(id, "my_div"))
            << id << " in " << output_title(output) << " of " << ::testing::PrintToString(design);
    }
  }
}

// Fractional designs: the one-clock phase unit, with a value repeated, the
// pipelined unit of one digit and of several, recovering too.
std::vector<hdl_design> fractional_designs() {
  using q = ratio::value;
  const std::vector<std::tuple<counting_mode, std::vector<q>, bool>> cases = {
      {counting_mode::up, {q{2, 1, 3}, q{5}}, false},
      {counting_mode::down, {q{4, 1, 2}, q{5, 1, 2}, q{4, 1, 2}, q{3, 1, 1000}}, false},
      {counting_mode::up, {q{54, 1, 4}, q{10}}, false},
      {counting_mode::up, {q{2083, 3333, 10000}}, false},
      {counting_mode::down, {q{200, 1, 1000}, q{77}}, true}};
  std::vector<hdl_design> out;
  for (const auto& [mode, values, recovering] : cases) {
    const std::vector<std::uint64_t> lengths = ratio::period_lengths(values);
    hdl_design d = named(recovering ? wide::design_recovering_divider(mode, lengths)
                                    : *wide::design_divider(mode, lengths, true));
    d.fractions = values;
    out.push_back(d);
  }
  return out;
}

// Every identifier that an output prints for a fractional design and no
// design of the table does (its phase unit's and their checks') is refused
// as its name, naming that output; the names made of the module's are not.
TEST(PrintedNamesTest, EveryIdentifierOfAFractionalDesignIsRefusedForIt) {
  for (const hdl_design& d : fractional_designs()) {
    hdl_design mine = d;
    mine.name = "My_Div";
    for (const printed_output output : all_printed_outputs) {
      if (!prints(output, d)) continue;
      for (const std::string& id : tokens_in(print_output(output, mine), comment_marker(output)).identifiers) {
        // The table's designs print the others: the check of every design refuses them.
        if (is_reserved(id) || is_made_of(id, "my_div") || printed_names().identifiers.contains(id)) continue;
        EXPECT_EQ(fraction_clash(id, d, output), std::string(output_title(output)) + " uses that identifier itself")
            << id << " of " << ::testing::PrintToString(d.design);
      }
    }
    EXPECT_EQ(fraction_clash("my_div", d, std::nullopt), "");
    EXPECT_EQ(fraction_clash("lfsr_divider_tb", d, std::nullopt), "");
  }
  // The one-clock unit has no long_after: its designs take the name.
  EXPECT_EQ(fraction_clash("long_after", fractional_designs()[0], std::nullopt), "");
  EXPECT_EQ(fraction_clash("long_after", fractional_designs()[2], std::nullopt),
            "the compact Verilog module uses that identifier itself");
}

// The check knows what every output prints, the libraries' names included,
// and the names the printers make of the module's.
TEST(PrintedNamesTest, EveryOutputAndItsFeaturesAreLearnt) {
  for (const printed_output output : all_printed_outputs)
    EXPECT_TRUE(std::ranges::any_of(printed_names().identifiers, [output](const auto& entry) {
      return std::ranges::count(entry.second, output) > 0;
    })) << output_title(output);
  for (const std::string id : {"tick", "locked", "starting", "fb_ahead", "near", "rng", "index_after_tick",
                               "std_logic", "ieee", "probe_state", "home_value"})
    EXPECT_TRUE(printed_names().identifiers.contains(id)) << id;
  std::vector<std::string> suffixes = printed_names().suffixes;
  std::ranges::sort(suffixes);
  EXPECT_EQ(suffixes, (std::vector<std::string>{"_compact", "_fast", "_formal", "_tb"}));
}

// Every identifier printed is refused, in any case, and the refusal names an
// output that prints it: the one asked for when it does.
TEST(PrintedNamesTest, EveryPrintedIdentifierIsRefusedWithItsPrinter) {
  for (const auto& [id, outputs] : printed_names().identifiers) {
    if (is_reserved(id)) continue;
    std::string upper = id;
    std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    const std::string first = std::string(output_title(outputs.front())) + " uses that identifier itself";
    EXPECT_EQ(name_problem(upper), first) << id;
    const std::string last = std::string(output_title(outputs.back())) + " uses that identifier itself";
    EXPECT_EQ(name_problem(id, outputs.back()), last) << id;
  }
  EXPECT_EQ(name_problem(default_name), "");
}

// A name the printers would turn into one they print already (NAME_fast,
// NAME_tb, ...) is refused too, naming that identifier.
TEST(PrintedNamesTest, NamesMadeIntoPrintedOnesAreRefused) {
  const printed_name_set printed = {
      {{"x_fast", {printed_output::fast_vhdl, printed_output::proof}}, {"y", {printed_output::proof}}}, {"_tb", "_fast"}};
  const std::string made = " uses x_fast itself, the name it would make of this one";
  EXPECT_EQ(printed_clash("x", printed, std::nullopt), "the fast VHDL entity" + made);
  EXPECT_EQ(printed_clash("x", printed, printed_output::proof), "the proof" + made);
  EXPECT_EQ(printed_clash("y", printed, printed_output::fast_vhdl), "the proof uses that identifier itself");
  EXPECT_EQ(printed_clash("x_tb", printed, std::nullopt), "");
  EXPECT_EQ(printed_clash("fast", printed, std::nullopt), "");
}

}  // namespace
}  // namespace tapdiv::hdl
