// Tests of the module name rules.
#include "hdl_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tapdiv::hdl {
namespace {

// A row pairs a candidate module name with the verdict expected of name_problem, which answers in
// text: an empty result accepts the name, anything else is the complaint. The table-driven test
// checks only that verdict, so a name refused for the wrong reason would still pass. The last test
// checks that complaints are more than a token, without fixing their wording.
struct name_case {
  std::string name;
  bool valid;
};

class NameTest : public ::testing::TestWithParam<name_case> {};

TEST_P(NameTest, AcceptsOnlyIdentifiersOfBothLanguages) {
  EXPECT_EQ(name_problem(GetParam().name).empty(), GetParam().valid) << GetParam().name;
}

// Mixed-case rows such as "MODULE" and "State" show that reserved words match whatever their case,
// while "clk2" and "modules" show that only a whole name counts. Since "ab" passes, "a" is refused
// as a keyword and not for being short. The last two rows pin the limit from both sides: 124
// characters pass, 125 do not.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(name_case{"lfsr_divider", true}, name_case{"ab", true}, name_case{"Div2", true},
                      name_case{"a_b_c", true}, name_case{"baud_16x", true}, name_case{"", false},
                      name_case{"2div", false}, name_case{"_div", false}, name_case{"div_", false},
                      name_case{"a__b", false}, name_case{"a-b", false}, name_case{"a b", false},
                      name_case{"a$b", false}, name_case{"caf\xc3\xa9", false}, name_case{"module", false},
                      name_case{"MODULE", false}, name_case{"entity", false}, name_case{"Signal", false},
                      name_case{"logic", false}, name_case{"always_ff", false}, name_case{"downto", false},
                      name_case{"xnor", false}, name_case{"clk", false}, name_case{"State", false},
                      name_case{"ieee", false}, name_case{"std_logic", false}, name_case{"NS", false},
                      name_case{"patterns", false}, name_case{"clk2", true}, name_case{"modules", true},
                      // PSL keywords, reserved in VHDL-2008
                      name_case{"inherit", false}, name_case{"vunit", false}, name_case{"Restrict_Guarantee", false},
                      name_case{"onehot0", false}, name_case{"a", false}, name_case{"next_event_e", false},
                      // SystemVerilog keywords
                      name_case{"interconnect", false}, name_case{"nettype", false}, name_case{"soft", false},
                      // the hook and the register that testbenches rely on
                      name_case{"START_STATE", false}, name_case{"period_sel", false},
                      // the length limit
                      name_case{std::string(124, 'q'), true}, name_case{std::string(125, 'q'), false}));

TEST(NameTest, EveryProblemIsSaidInWords) {
  // The 200-character name is past the 124 limit.
  for (const std::string& bad : {std::string(), std::string("9"), std::string("_a"), std::string("a_"),
                                 std::string("a__b"), std::string("a.b"), std::string("wire"), std::string("tick"),
                                 std::string(200, 'n')})
    EXPECT_GT(name_problem(bad).size(), 10u) << bad;
}

}  // namespace
}  // namespace tapdiv::hdl
