// Tests of the testbench template expansion, and of the two templates the
// writers carry.
#include "hdl_template.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testbench_v.hpp"
#include "testbench_vhd.hpp"

namespace tapdiv::hdl {
namespace {

// Small hand-written sections pin down how expand_template treats flag markers, placeholders and
// bad input, and then the two real testbench templates are run through it under the flag
// combinations the writers use. The small cases mostly go through expand, which wraps a section in
// a file so that they also cover the begin and end lines. The syntax pair holds the comment marker
// that introduces "@" markers, then the placeholder prefix; VHDL cases pass their own pair.
const template_syntax verilog = {"//", "TPL_"};

std::string expand(std::string_view section, const std::vector<template_flag>& flags,
                   const std::vector<template_value>& values = {}) {
  // The section must end in a newline, or the end marker would join its last line. TPL_OUTSIDE has
  // no value in these tests, so processing text after the end marker would throw, and copying it
  // would break the exact comparisons.
  const std::string file = "// outside\n//@begin\n" + std::string(section) + "//@end\nTPL_OUTSIDE\n";
  return expand_template(file, verilog, flags, values);
}

struct marker_case {
  std::string_view section;
  std::string_view on;   // with flag a and b holding
  std::string_view off;  // with a alone
};

TEST(TemplateTest, MarkersKeepLinesOnlyWhenEveryFlagNamedHolds) {
  // A trailing marker goes together with the spaces before it, and a marker with a colon uncovers
  // the code after it, keeping the indent. A bare marker at the start of a line leaves an empty
  // line when its flag holds and nothing at all when it doesn't.
  const std::vector<marker_case> cases = {
      {"plain;\n", "plain;\n", "plain;\n"},
      {"code;  //@b\n", "code;\n", ""},
      {"code;  //@a\n", "code;\n", "code;\n"},
      {"code;//@a b\n", "code;\n", ""},
      {"    //@b: hidden(1);\n", "    hidden(1);\n", ""},
      {"  //@a: x = 1;  // a comment\n", "  x = 1;  // a comment\n", "  x = 1;  // a comment\n"},
      {"//@b\n", "\n", ""},
      {"one;\n//@b\ntwo;  //@a b\n", "one;\n\ntwo;\n", "one;\n"},
  };
  for (const marker_case& c : cases) {
    EXPECT_EQ(expand(c.section, {{"a", true}, {"b", true}}), c.on) << c.section;
    EXPECT_EQ(expand(c.section, {{"a", true}, {"b", false}}), c.off) << c.section;
  }
}

TEST(TemplateTest, ReplacesWholePlaceholderIdentifiersOnly) {
  // Matching TPL_W as a mere prefix would turn TPL_W1 into 21 instead of 1. Placeholders inside
  // ordinary comments are replaced too, but XTPL_W stays because the prefix isn't at the start of
  // the identifier.
  EXPECT_EQ(expand("reg [TPL_W1:0] r = TPL_W; // TPL_W\nTPL_Wx; XTPL_W;\n", {},
                   {{"W", "2"}, {"W1", "1"}, {"Wx", "f(a)"}}),
            "reg [1:0] r = 2; // 2\nf(a); XTPL_W;\n");
  EXPECT_EQ(expand_template("--@begin\nx(tpl_w);  --@a\n--@end\n", {"--", "tpl_"}, {{"a", true}}, {{"w", "3"}}),
            "x(3);\n");
}

TEST(TemplateTest, RefusesWhatTheWriterDoesNotKnow) {
  // In order: a flag missing from the list, a placeholder without a value, an indented marker with
  // no code on its line, and a section that is never ended. A flag that is false must therefore
  // still be listed.
  EXPECT_THROW(expand("code;  //@c\n", {{"a", true}}), std::logic_error);
  EXPECT_THROW(expand("x = TPL_Y;\n", {}, {{"X", "1"}}), std::logic_error);
  EXPECT_THROW(expand("  //@a\n", {{"a", true}}), std::logic_error);
  EXPECT_THROW(expand_template("//@begin\nx;\n", verilog, {}, {}), std::logic_error);
}

// Every flag the writers set, in every combination they can take, expands
// each template with no marker or placeholder left over.
TEST(TemplateTest, TheTestbenchTemplatesExpandInEveryCombination) {
  // The values are only short filler, since the expanded text is searched and never compiled. None
  // may contain a marker or a placeholder prefix, or the leftover checks below would fail.
  const std::vector<template_value> verilog_values = {{"EW1", "0"}, {"IW1", "0"}, {"INDEX_ZERO", "1'd0"},
                                                      {"W1", "0"},  {"W", "1"},   {"SEED", "64'd1"},
                                                      {"SEL_INDEX", "s"}, {"NEAR_INDEX", "n"}, {"NEXT_INDEX", "x"},
                                                      {"HOME_VALUE", "h"}};
  const std::vector<template_value> vhdl_values = {{"w1", "0"},         {"w", "1"},          {"sel_index", "s"},
                                                   {"near_index", "n"}, {"next_index", "x"}, {"home_value", "h"}};
  for (const bool several : {false, true})
    for (const bool near : {false, true})
      for (const bool spare : {false, true})
        for (const bool frac : {false, true}) {
          const std::string v = expand_template(
              templates::verilog_testbench, verilog,
              {{"sel", several}, {"one", !several}, {"near", near}, {"frac", frac}, {"int", !frac}}, verilog_values);
          // spare and tied count only with several ratios, so the 16 passes give 12 distinct VHDL
          // flag sets and 8 for Verilog, which takes no spare flag.
          const std::string h = expand_template(templates::vhdl_testbench, {"--", "tpl_"},
                                                {{"sel", several},
                                                 {"one", !several},
                                                 {"spare", several && spare},
                                                 {"near", near},
                                                 {"tied", near && several},
                                                 {"frac", frac},
                                                 {"int", !frac}},
                                                vhdl_values);
          for (const auto& [text, marks] : {std::pair{v, "//@"}, std::pair{h, "--@"}}) {
            EXPECT_EQ(text.find(marks), std::string::npos) << several << near << spare;
            EXPECT_EQ(text.find("TPL_"), std::string::npos);
            EXPECT_EQ(text.find("tpl_"), std::string::npos);
          }
          // Leftover checks alone would pass if a section were wrongly kept or dropped, so these
          // tie a telltale name in the output to its flag, both ways.
          EXPECT_EQ(v.find("sel_changes") != std::string::npos, several);
          EXPECT_EQ(h.find("check_near_end") != std::string::npos, near);
          EXPECT_EQ(v.find("period_length") != std::string::npos, frac);
          EXPECT_EQ(h.find("period_length") != std::string::npos, frac);
        }
}

}  // namespace
}  // namespace tapdiv::hdl
