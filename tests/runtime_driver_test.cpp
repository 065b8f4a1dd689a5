// tapdiv-hdl --runtime's command line: every bad input gives one line on
// standard error, status 1 and nothing on standard output; a good one
// writes the module in each language it takes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "subprocess.hpp"

namespace tapdiv {
namespace {

using testing::process_result;
using testing::run_process;

process_result run_hdl(const std::vector<std::string>& args) { return run_process(TAPDIV_HDL_BINARY, args); }

struct refusal {
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const refusal& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << '[' << arg << "] ";
}

class RuntimeRefusal : public ::testing::TestWithParam<refusal> {};

TEST_P(RuntimeRefusal, OneLineStatusOneNothingOnStandardOutput) {
  const process_result r = run_hdl(GetParam().args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tapdiv-hdl: " + GetParam().err + "\n");
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    BadInputs, RuntimeRefusal,
    ::testing::Values(
        refusal{{"--runtime", "1", "U", "2"}, "bad largest ratio '1' for --runtime: division ratios must be at least 2"},
        refusal{{"--runtime", "0", "U", "2"}, "bad largest ratio '0' for --runtime: division ratios must be at least 2"},
        refusal{{"--runtime", "18446744073709551616", "U", "2"},
                "bad largest ratio '18446744073709551616' for --runtime: above 2^64 - 1"},
        refusal{{"--runtime", "0x10000000000000000", "D", "2"},
                "bad largest ratio '0x10000000000000000' for --runtime: above 2^64 - 1"},
        refusal{{"--runtime", "ten", "U", "2"},
                "bad largest ratio 'ten' for --runtime: not a plain decimal or 0x hexadecimal number"},
        refusal{{"--runtime", "1e3", "U", "2"},
                "bad largest ratio '1e3' for --runtime: not a plain decimal or 0x hexadecimal number"},
        refusal{{"U", "2", "--runtime"}, "option '--runtime' needs the largest ratio, MAX"},
        refusal{{"--runtime", "100", "U", "101"}, "bad ratio '101': above the largest ratio of --runtime, 100"},
        refusal{{"--runtime", "100", "U", "1"}, "bad ratio '1': division ratios must be at least 2"},
        refusal{{"--runtime", "100", "U", "x"}, "bad ratio 'x': not a plain decimal or 0x hexadecimal number"},
        refusal{{"--runtime", "100", "U", "10", "20"},
                "option '--runtime' takes one ratio, the one after reset; 2 were given"},
        refusal{{"--runtime", "100", "U"}, "missing ratios after 'U'; usage: tapdiv-hdl [options] U|D RATIO..."},
        refusal{{"--runtime", "100", "--style", "fast", "--name", "period_near", "D", "10"},
                "bad name 'period_near': the run-time fast Verilog module uses that identifier itself"},
        refusal{{"--runtime", "100", "--style", "fast", "--lang", "sv", "U", "10"},
                "option '--runtime' does not take --lang sv with --style fast yet (both styles in Verilog or VHDL, --lang text and --lang json do; --lang sv and "
                "--recover the compact one only)"},
        refusal{{"--runtime", "100", "--style", "fast", "--recover", "U", "10"},
                "option '--runtime' does not take --recover with --style fast yet (both styles in Verilog or VHDL, --lang text and --lang json do; --lang sv and "
                "--recover the compact one only)"},
        refusal{{"--runtime", "100", "--name", "Idle", "D", "10"},
                "bad name 'Idle': the run-time compact Verilog module uses that identifier itself"},
        refusal{{"--runtime", "100", "--clock", "1MHz", "U", "10"},
                "option '--runtime' does not take --clock yet (both styles in Verilog or VHDL, --lang text and --lang json do; --lang sv and "
                "--recover the compact one only)"},
        refusal{{"--runtime", "100", "--ppm", "5", "U", "10"},
                "option '--runtime' does not take --ppm yet (both styles in Verilog or VHDL, --lang text and --lang json do; --lang sv and "
                "--recover the compact one only)"}));

// --recover states the bound on recovering from an upset in every language.
TEST(RuntimeDriver, RecoveringStatesItsBoundEverywhere) {
  for (const char* lang : {"verilog", "vhdl", "sv", "text", "json"}) {
    const process_result r = run_hdl({"--runtime", "1000", "--recover", "--lang", lang, "U", "10"});
    EXPECT_EQ(r.status, 0) << lang << ": " << r.err;
    EXPECT_NE(r.out.find("1061"), std::string::npos) << lang << ": no bound of 2^10 + 37 clocks";
    EXPECT_EQ(r.err, "") << lang;
  }
  const process_result plain = run_hdl({"--runtime", "1000", "U", "10"});
  EXPECT_EQ(plain.out.find("1061"), std::string::npos);
}

TEST(RuntimeDriver, WritesTheModuleInEveryLanguageItTakes) {
  // What only the fast style's output holds, in each language; sv is the compact style's only.
  const std::vector<std::pair<std::string, std::string>> languages{
      {"verilog", "period_near"}, {"vhdl", "period_near"}, {"sv", "period_near"}, {"text", "Fast structure"},
      {"json", "\"depth\""}};
  for (const char* style : {"compact", "fast"})
    for (const auto& [lang, fast_mark] : languages) {
      const bool fast = std::string(style) == "fast";
      if (fast && lang == "sv") continue;
      const process_result r =
          run_hdl({"--runtime", "0xffffffffffffffff", "--style", style, "--lang", lang, "D", "1000"});
      EXPECT_EQ(r.status, 0) << style << ", " << lang << ": " << r.err;
      EXPECT_NE(r.out.find("18446744073709551615"), std::string::npos) << style << ", " << lang;
      EXPECT_EQ(r.out.find(fast_mark) != std::string::npos, fast) << style << ", " << lang;
      EXPECT_EQ(r.err, "") << style << ", " << lang;
    }
}

}  // namespace
}  // namespace tapdiv
