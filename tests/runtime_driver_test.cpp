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

// Runs the tapdiv-hdl binary as a child process and checks its exit status, standard output and
// standard error. A parameterized suite feeds it bad command lines and compares the whole error
// text. The remaining tests run good command lines and search the output for module names, bounds
// and marks of the chosen style. Tests share no state: each starts its own processes through this
// helper.
process_result run_hdl(const std::vector<std::string>& args) { return run_process(TAPDIV_HDL_BINARY, args); }

// One bad command line and the message it must produce.
struct refusal {
  std::vector<std::string> args;
  // Holds only the text after the program's name; the test adds the "tapdiv-hdl: " prefix and the
  // final newline.
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// refusal. A failing case then shows its command line, with brackets that make empty arguments or
// ones with spaces visible.
void PrintTo(const refusal& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << '[' << arg << "] ";
}

// Why --runtime takes no --clock or --ppm.
constexpr const char* clock_reason =
    " reach a target with a unit by a ratio worked out when the module is written, and a run-time divider's ratio is the "
    "binary number loaded on its ratio port while it runs: give MAX and RATIO as ratios, and work out the ratio to load "
    "from the clock in the software that loads it";

// The fixture is empty because a case needs nothing beyond its parameter.
class RuntimeRefusal : public ::testing::TestWithParam<refusal> {};

TEST_P(RuntimeRefusal, OneLineStatusOneNothingOnStandardOutput) {
  const process_result r = run_hdl(GetParam().args);
  EXPECT_EQ(r.status, 1);
  // Comparing the full text, newline included, also fails on a second line or a stray warning.
  EXPECT_EQ(r.err, "tapdiv-hdl: " + GetParam().err + "\n");
  EXPECT_EQ(r.out, "");
}

// Several cases sit right on a limit. 18446744073709551616 is 2^64, one more than 64 bits can
// hold, and 0x10000000000000000 is the same number in hexadecimal. A ratio of 101 is one above the
// MAX of 100, and 1 is one below the smallest ratio. For --formal, MAX 64 needs 7 bits and so 7
// stages, where 63 still fits in 6. Where clock_reason is appended, it is turned into a
// std::string first, because two C strings cannot be joined with +.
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
        refusal{{"--runtime", "100", "--style", "fast", "--recover", "--lang", "sv", "U", "10"},
                "option '--lang sv' with --style fast takes no --recover: drop one"},
        refusal{{"--formal", "--runtime", "64", "U", "2"},
                "option '--formal' with --runtime proves registers of up to 6 stages (MAX up to 63): its induction is "
                "as long as an encoding, 26 clocks for MAX 64's 7 stages; the --lang sv checks and the testbench check "
                "both styles at any width"},
        refusal{{"--formal", "--runtime", "0xffffffffffffffff", "D", "7"},
                "option '--formal' with --runtime proves registers of up to 6 stages (MAX up to 63): its induction is "
                "as long as an encoding, 197 clocks for MAX 18446744073709551615's 64 stages; the --lang sv checks and "
                "the testbench check both styles at any width"},
        refusal{{"--runtime", "100", "--name", "model_ratio", "U", "10"},
                "bad name 'model_ratio': the run-time compact SystemVerilog module uses that identifier itself"},
        refusal{{"--runtime", "100", "--style", "fast", "--name", "filled", "D", "10"},
                "bad name 'filled': the run-time fast SystemVerilog module uses that identifier itself"},
        refusal{{"--runtime", "15", "--formal", "--name", "Encoding_Left", "U", "3"},
                "bad name 'Encoding_Left': the run-time proof uses that identifier itself"},
        refusal{{"--runtime", "100", "--name", "Idle", "D", "10"},
                "bad name 'Idle': the run-time compact Verilog module uses that identifier itself"},
        refusal{{"--runtime", "100", "--clock", "1MHz", "U", "10"},
                "option '--runtime' does not take --clock: --clock and --ppm" + std::string(clock_reason)},
        refusal{{"--runtime", "100", "--style", "fast", "--clock", "1MHz", "--decode", "D", "10"},
                "option '--runtime' does not take --clock: --clock and --ppm" + std::string(clock_reason)},
        refusal{{"--runtime", "100", "--ppm", "5", "U", "10"},
                "option '--runtime' does not take --ppm: --clock and --ppm" + std::string(clock_reason)},
        refusal{{"--runtime", "100", "--decode", "U", "10", "20"},
                "option '--runtime' takes one ratio, the one after reset; 2 were given"},
        refusal{{"--runtime", "100", "--decode", "--lang", "text", "U", "10"},
                "option '--decode' writes no design: drop --testbench and --lang"}));

// The proof is written up to its widest register (64, the next MAX, is
// refused above), both counting directions.
TEST(RuntimeDriver, WritesTheProofUpToSixStages) {
  // The direction is streamed into the checks because both rounds share the same lines, and a
  // failure would not otherwise tell which one broke.
  for (const char* direction : {"U", "D"}) {
    // 63 is 2^6 - 1, the largest MAX that six stages can hold.
    const process_result r = run_hdl({"--formal", "--runtime", "63", direction, "3"});
    EXPECT_EQ(r.status, 0) << direction << ": " << r.err;
    // The proof must arrive together with a divider module, so both module names are looked for in
    // the one output.
    EXPECT_NE(r.out.find("module lfsr_divider_formal"), std::string::npos) << direction;
    EXPECT_NE(r.out.find("module lfsr_divider_fast"), std::string::npos) << direction;
    EXPECT_EQ(r.err, "") << direction;
  }
}

// Both styles state their own bound on recovering, the one the JSON gives,
// in every language they take.
TEST(RuntimeDriver, EachStyleStatesTheJsonBoundEverywhere) {
  for (const char* style : {"compact", "fast"}) {
    // The JSON output serves as the reference: the bound is read from it rather than written here,
    // so the loop below checks that the languages agree with it.
    const process_result json = run_hdl({"--runtime", "1000", "--recover", "--style", style, "--lang", "json", "U", "10"});
    // Includes the opening quote of the value, so the number starts right after the match.
    const std::string key = "\"upset_tick_clocks\": \"";
    const std::size_t at = json.out.find(key);
    // Has to be a fatal check: with no match, at is npos and the offsets computed from it would be
    // meaningless.
    ASSERT_NE(at, std::string::npos) << style;
    // Takes the characters from the end of the key to the next quote: the length is that quote's
    // position minus the start, at + key.size(). For a value written as "1061" this leaves 1061.
    const std::string bound = json.out.substr(at + key.size(), json.out.find('"', at + key.size()) - at - key.size());
    // A MAX of 1000 needs 10 bits, hence the comparison with 2^10 = 1024. std::stoull throws if
    // the value does not begin with a number, which also fails the test.
    EXPECT_GT(std::stoull(bound), 1024u) << style << ": the bound is 2^10 and more";
    for (const char* lang : {"verilog", "vhdl", "sv", "text"}) {
      // The program refuses this combination when --recover is given, as one of the bad inputs
      // above shows.
      if (std::string(style) == "fast" && std::string(lang) == "sv") continue;
      const process_result r = run_hdl({"--runtime", "1000", "--recover", "--style", style, "--lang", lang, "U", "10"});
      EXPECT_EQ(r.status, 0) << style << ", " << lang << ": " << r.err;
      // The leading "= " and trailing " clocks" pin down the whole number, so a bound of 1061 is
      // not found inside 11061 or 10615.
      EXPECT_NE(r.out.find("= " + bound + " clocks"), std::string::npos) << style << ", " << lang << ": not " << bound;
    }
  }
  // The two styles' bounds differ: the fast one waits out its pipeline too.
  const process_result compact = run_hdl({"--runtime", "1000", "--recover", "--lang", "text", "U", "10"});
  const process_result fast = run_hdl({"--runtime", "1000", "--recover", "--style", "fast", "--lang", "text", "U", "10"});
  EXPECT_NE(compact.out, fast.out);
  EXPECT_EQ(fast.out.find("= 1233 clocks"), std::string::npos) << "the fast style states the compact style's bound";
}

// --recover states the bound on recovering from an upset in every language.
TEST(RuntimeDriver, RecoveringStatesItsBoundEverywhere) {
  // No --style is passed, so this covers the default style, with JSON checked alongside the other
  // languages.
  for (const char* lang : {"verilog", "vhdl", "sv", "text", "json"}) {
    const process_result r = run_hdl({"--runtime", "1000", "--recover", "--lang", lang, "U", "10"});
    EXPECT_EQ(r.status, 0) << lang << ": " << r.err;
    // The expected number is 1024 + 37 = 1061, for the 10 bits that a MAX of 1000 needs.
    EXPECT_NE(r.out.find("1061"), std::string::npos) << lang << ": no bound of 2^10 + 37 clocks";
    EXPECT_EQ(r.err, "") << lang;
  }
  const process_result plain = run_hdl({"--runtime", "1000", "U", "10"});
  // The counterpart without --recover: the number must be absent, which shows that the search
  // above does not match something the module contains anyway.
  EXPECT_EQ(plain.out.find("1061"), std::string::npos);
}

TEST(RuntimeDriver, WritesTheModuleInEveryLanguageItTakes) {
  // What only the fast style's output holds, in each language.
  const std::vector<std::pair<std::string, std::string>> languages{
      {"verilog", "period_near"}, {"vhdl", "period_near"}, {"sv", "period_near"}, {"text", "Fast structure"},
      {"json", "\"depth\""}};
  // All ten pairs of style and language run, including fast with sv, which is accepted here
  // because --recover is not given.
  for (const char* style : {"compact", "fast"})
    for (const auto& [lang, fast_mark] : languages) {
      const bool fast = std::string(style) == "fast";
      // MAX is the largest 64-bit value, passed in hexadecimal. The check below looks for it in
      // decimal, so an echo of the argument as typed would not satisfy it.
      const process_result r =
          run_hdl({"--runtime", "0xffffffffffffffff", "--style", style, "--lang", lang, "D", "1000"});
      EXPECT_EQ(r.status, 0) << style << ", " << lang << ": " << r.err;
      EXPECT_NE(r.out.find("18446744073709551615"), std::string::npos) << style << ", " << lang;
      // Comparing with fast checks both ways: the mark must be present for the fast style and
      // absent for the compact one, so a --style that was ignored would fail in one of the two
      // rounds.
      EXPECT_EQ(r.out.find(fast_mark) != std::string::npos, fast) << style << ", " << lang;
      EXPECT_EQ(r.err, "") << style << ", " << lang;
    }
}

}  // namespace
}  // namespace tapdiv
