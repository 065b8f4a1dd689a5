// Tests of the module name rules.
#include "hdl_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tapdiv::hdl {
namespace {

struct name_case {
  std::string name;
  bool valid;
};

class NameTest : public ::testing::TestWithParam<name_case> {};

TEST_P(NameTest, AcceptsOnlyIdentifiersOfBothLanguages) {
  EXPECT_EQ(name_problem(GetParam().name).empty(), GetParam().valid) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(name_case{"lfsr_divider", true}, name_case{"a", true}, name_case{"Div2", true},
                      name_case{"a_b_c", true}, name_case{"baud_16x", true}, name_case{"", false},
                      name_case{"2div", false}, name_case{"_div", false}, name_case{"div_", false},
                      name_case{"a__b", false}, name_case{"a-b", false}, name_case{"a b", false},
                      name_case{"a$b", false}, name_case{"caf\xc3\xa9", false}, name_case{"module", false},
                      name_case{"MODULE", false}, name_case{"entity", false}, name_case{"Signal", false},
                      name_case{"logic", false}, name_case{"always_ff", false}, name_case{"downto", false},
                      name_case{"xnor", false}, name_case{"clk", false}, name_case{"State", false},
                      name_case{"ieee", false}, name_case{"std_logic", false}, name_case{"NS", false},
                      name_case{"patterns", false}, name_case{"clk2", true}, name_case{"modules", true}));

TEST(NameTest, EveryProblemIsSaidInWords) {
  for (const char* bad : {"", "9", "_a", "a_", "a__b", "a.b", "wire", "tick"})
    EXPECT_GT(name_problem(bad).size(), 10u) << bad;
}

}  // namespace
}  // namespace tapdiv::hdl
