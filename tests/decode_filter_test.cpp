#include "decode_filter.hpp"

#include <gtest/gtest.h>

#include "design_for.hpp"

#include <random>
#include <sstream>

namespace tapdiv::decode {
namespace {

using testing::design_for;

TEST(LineFilter, ReadsHexInEitherCaseEchoesUnknownsAndRefusesJunk) {
  // U 10 5: 4 stages, 1, 2, 5, a, 4, 9, 3, 6, d after zero, then b (10
  // clocks: never held), and f is off the cycle.
  line_filter filter(design_for(counting_mode::up, {10, 5}));
  const std::pair<const char*, const char*> table[] = {
      {"0", "0"},       {"0x0", "0"},    {"0X00", "0"},    {"5", "3"},      {"0xD", "9"},     {"d", "9"},
      {"0000000000000000000d", "9"},     {"b", "off"},     {"f", "off"},    {"10", "off"},    {"xxxx", "xxxx"},
      {"XZ", "XZ"},     {"zz\r", "zz"},  {"  a  ", "4"},   {"", "?"},       {"0x", "?"},      {"12g", "?"},
      {"x1", "?"},      {"-1", "?"},     {"1 2", "?"},     {"10000000000000000", "?"},
  };
  for (const auto& [line, expected] : table) {
    const answer a = filter.respond(line);
    EXPECT_EQ(a.text, expected) << "line '" << line << "'";
    EXPECT_EQ(a.understood, std::string_view(expected) != "?") << "line '" << line << "'";
  }
}

// A waveform's values: the divider running with reloads, and now and then a
// jump elsewhere. The walk from the last answer must give what the decoder
// alone gives.
TEST(LineFilter, WalkingFromTheLastAnswerAgreesWithTheDecoder) {
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const wide::design d = design_for(mode, {300000, 70000, 5});
    const feedback f = wide::step_of(d.config);
    const decoder plain(d);
    line_filter filter(d);
    std::mt19937_64 random(5);
    std::size_t sel = 0;
    std::uint64_t state = mode == counting_mode::up ? 0 : d.patterns[0];
    for (int i = 0; i < 3000; ++i) {
      if (random() % 500 == 0) state = random() & d.config.mask;
      const bool at_end = mode == counting_mode::up ? state == d.patterns[sel] : state == 0;
      if (at_end) sel = random() % d.ratios.size();
      std::ostringstream value;
      value << std::hex << state;
      const std::optional<std::uint64_t> expected = plain.clocks(state);
      EXPECT_EQ(filter.respond(value.str()).text, expected ? std::to_string(*expected) : "off") << i;
      state = at_end ? (mode == counting_mode::up ? 0 : d.patterns[sel]) : next_state(f, state);
    }
  }
}

TEST(RunFilter, AnswersEveryLineAndReportsJunkAtTheEnd) {
  line_filter filter(design_for(counting_mode::down, {10, 5}));
  std::istringstream in("0\nzz\nbag\n1");
  std::ostringstream out;
  EXPECT_FALSE(run_filter(filter, in, out));
  EXPECT_EQ(out.str(), "0\nzz\n?\n" + filter.respond("1").text + "\n");
  std::istringstream clean("0\nx\n");
  std::ostringstream answers;
  EXPECT_TRUE(run_filter(filter, clean, answers));
  EXPECT_EQ(answers.str(), "0\nx\n");
}

}  // namespace
}  // namespace tapdiv::decode
