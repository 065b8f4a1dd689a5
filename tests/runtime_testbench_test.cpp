// tapdiv-hdl --testbench --runtime: the testbench lands reset near the end
// of the period after it (through the module's test hook) exactly when that
// period is longer than it simulates whole, 1024 enabled clocks or L + 300,
// whichever is more; and a module name is refused when either testbench
// uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subprocess.hpp"

namespace tapdiv {
namespace {

using testing::process_result;
using testing::run_process;

process_result run_hdl(const std::vector<std::string>& args) { return run_process(TAPDIV_HDL_BINARY, args); }

struct hook_case {
  std::vector<std::string> design;  // --runtime MAX U|D RATIO
  bool hooked;
};

void PrintTo(const hook_case& c, std::ostream* os) {
  for (const std::string& arg : c.design) *os << '[' << arg << "] ";
}

class RuntimeTestbenchHook : public ::testing::TestWithParam<hook_case> {};

TEST_P(RuntimeTestbenchHook, OnlyWherePeriodAfterResetIsTooLong) {
  for (const char* lang : {"verilog", "vhdl"}) {
    std::vector<std::string> args{"--testbench", "--lang", lang};
    args.insert(args.end(), GetParam().design.begin(), GetParam().design.end());
    const process_result r = run_hdl(args);
    ASSERT_EQ(r.status, 0) << lang << ": " << r.err;
    const std::string hook = std::string(lang) == "vhdl" ? "start_override => true" : ".START_OVERRIDE(1'b1)";
    EXPECT_EQ(r.out.find(hook) != std::string::npos, GetParam().hooked) << lang;
  }
}

// L is 3W + 1 (25 at 8 bits, 193 at 64), so 1024 clocks, more than
// L + 300, are simulated whole at every width.
INSTANTIATE_TEST_SUITE_P(
    Designs, RuntimeTestbenchHook,
    ::testing::Values(hook_case{{"--runtime", "255", "U", "255"}, false},
                      hook_case{{"--runtime", "2000", "U", "1024"}, false},
                      hook_case{{"--runtime", "2000", "D", "1025"}, true},
                      hook_case{{"--runtime", "0xffffffffffffffff", "U", "1024"}, false},
                      hook_case{{"--runtime", "0xffffffffffffffff", "D", "1025"}, true},
                      hook_case{{"--runtime", "0xffffffffffffffff", "U", "0xfffffffffffffffe"}, true}));

TEST(RuntimeTestbenchNames, EachTestbenchsOwnIdentifiersAreRefused) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Refusing", "the run-time Verilog testbench uses that identifier itself"},
      {"ratio0", "the run-time VHDL testbench uses that identifier itself"}};
  for (const auto& [name, why] : cases) {
    const process_result r = run_hdl({"--runtime", "200", "--name", name, "U", "5"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "tapdiv-hdl: bad name '" + name + "': " + why + "\n");
    EXPECT_EQ(r.out, "") << name;
  }
  const process_result named = run_hdl({"--testbench", "--runtime", "200", "--name", "Ready_Loaded", "U", "5"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("module Ready_Loaded_tb;"), std::string::npos);
}

}  // namespace
}  // namespace tapdiv
