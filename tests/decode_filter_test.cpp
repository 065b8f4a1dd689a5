#include "decode_filter.hpp"

#include <gtest/gtest.h>

#include "design_for.hpp"

#include <cstdio>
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
      {"0", "0"},     {"00", "0"},    {"5", "3"},          {"D", "9"},   {"d", "9"}, {"0000000000000000000d", "9"},
      {"$d", "9"},    {"b", "off"},   {"f", "off"},        {"10", "off"}, {"xxxx", "xxxx"}, {"XZ", "XZ"},
      {"zz\r", "zz"}, {"  a  ", "4"}, {"", ""},           {" \r", ""},  {"0x", "0x"},     {"0x5", "0x5"},
      {"0XD", "0XD"}, {"x1", "x1"},   {"$x", "$x"},        {"12g", "?"}, {"-1", "?"},      {"1 2", "?"},
      {"$", "?"},     {"$$1", "?"},   {"10000000000000000", "?"},        {"0x-1", "?"},
  };
  for (const auto& [line, expected] : table) {
    const answer a = filter.respond(line);
    EXPECT_EQ(a.text, expected) << "line '" << line << "'";
    EXPECT_EQ(a.understood, std::string_view(expected) != "?") << "line '" << line << "'";
  }
}

// GTKWave shows a register in hex as upper-case digits padded with zeros to
// its width, a partly unknown nibble as X or Z and a wholly unknown one as
// x or z, with $ before it under show_base_symbols. GTKWave 3.3.118 wrote,
// for a 10-bit register holding b00000x0101, b00xxxx0101, b00zzzz0101,
// b1x0z000101 and all x: 0X5, 0x5, 0z5, XZ5 and xxx (an all-z value it
// draws as high impedance without asking the filter). Each known value here
// is the state some count of clocks from zero, written the same way.
TEST(LineFilter, AnswersTheLinesGtkwaveWrites) {
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    for (const std::uint64_t largest : {std::uint64_t{1000}, std::uint64_t{0x8000000000000001}}) {
      const wide::design d = design_for(mode, {largest, 3});
      line_filter filter(d);
      const unsigned digits = (d.config.flip_flops + 3) / 4;
      const std::string pad(digits - 3, '0');
      for (const std::string unknown : {"0X5", "0x5", "0z5", "XZ5", "xxx", "0Z5", "zzz", "X05", "1ZF"}) {
        for (const std::string prefix : {"", "$"}) {
          const std::string line = prefix + pad + unknown;
          EXPECT_EQ(filter.respond(line).text, line) << static_cast<int>(mode) << ' ' << largest;
        }
      }
      const std::uint64_t cycle = d.config.cycle_length;
      for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5}, largest / 3, largest - 1}) {
        // Counting down, count clocks before zero is cycle - count after it.
        const std::uint64_t state =
            wide::state_after(d.config, mode == counting_mode::up ? count : (cycle - count) % cycle);
        char hex[20];
        std::snprintf(hex, sizeof hex, "%0*llX", static_cast<int>(digits), static_cast<unsigned long long>(state));
        EXPECT_EQ(filter.respond(hex).text, std::to_string(count)) << static_cast<int>(mode) << ' ' << hex;
        EXPECT_EQ(filter.respond(std::string("$") + hex).text, std::to_string(count)) << hex;
      }
    }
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
