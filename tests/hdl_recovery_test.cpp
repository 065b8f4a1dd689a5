// Tests of the recovery notes: the counts of dead states that users
// measured on today's defaults, the wording for each way the default
// compares, and the word wrap.
#include "hdl_recovery.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recovery.hpp"

namespace tapdiv::hdl {
namespace {

using ratio_set = std::vector<std::uint64_t>;

std::vector<std::string> notes_for(counting_mode mode, const ratio_set& ratios) {
  return recovery_notes(wide::design_recovering_divider(mode, ratios), wide::design_divider(mode, ratios, true));
}

struct note_case {
  counting_mode mode;
  ratio_set ratios;
  std::string comparison;  // what the first note must contain
  std::string lockup;      // the lock-up state as the notes write it
  unsigned flip_flops;
};

class RecoveryNoteTest : public ::testing::TestWithParam<note_case> {};

TEST_P(RecoveryNoteTest, ComparesWithTheDefaultAndNamesTheLockupState) {
  const note_case& c = GetParam();
  const std::vector<std::string> notes = notes_for(c.mode, c.ratios);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[0].find(c.comparison), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("Every state but " + c.lockup + " is on this configuration's cycle from zero"), std::string::npos) << notes[1];
  EXPECT_NE(notes[1].find("leaves it for the start state on the next enabled clock"), std::string::npos);
  EXPECT_NE(notes[2].find("ticks within 2^" + std::to_string(c.flip_flops) + " + 2N clocks"), std::string::npos)
      << notes[2];
  const std::string n_is = c.ratios.size() == 1 ? "(N = " + std::to_string(c.ratios[0]) + ")." : "(N the ratio sel selects).";
  EXPECT_NE(notes[2].find(n_is), std::string::npos) << notes[2];
}

// The dead states of U 255 (47 of 512) and U 200 3 (39 of 256) are the ones
// found by forcing today's modules in a simulator.
INSTANTIATE_TEST_SUITE_P(
    Defaults, RecoveryNoteTest,
    ::testing::Values(
        note_case{counting_mode::up, {255}, "at 9 stages (widened), has 465 of its 2^9 states on its cycle from zero; "
                                            "from the other 47 the divider would never tick", "0x000000ff", 8},
        note_case{counting_mode::up, {200, 3}, "has 217 of its 2^8 states on its cycle from zero; from the other 39",
                  "0x000000ff", 8},
        note_case{counting_mode::down, {1000, 7}, "This is the default configuration too", "0x000003ff", 10},
        note_case{counting_mode::up, {~std::uint64_t{0}}, "No default configuration of up to 64 stages",
                  "0xffffffffffffffff", 64}));

// A pipelined divider gives its settling figure, and 2^n + 2N only where
// twice the shortest ratio covers it.
TEST(RecoveryNoteTest, PipelinedBoundSaysTwiceNOnlyWhereItHolds) {
  const ratio_set ratios{30, 5};
  const wide::design design = wide::design_recovering_divider(counting_mode::down, ratios);
  for (const auto& [settling, twice] : std::vector<std::pair<unsigned, bool>>{{9, true}, {10, true}, {11, false}}) {
    const std::string note = recovery_notes(design, std::nullopt, pipelined_exit{2, settling})[2];
    EXPECT_NE(note.find("ticks within 2^5 + " + std::to_string(settling) + " clocks"), std::string::npos) << note;
    EXPECT_EQ(note.find("so within 2^5 + 2N") != std::string::npos, twice) << note;
  }
}

TEST(RecoveryNoteTest, NeedsARecoveringDesign) {
  const ratio_set ratios{10};
  const std::optional<wide::design> usual = wide::design_divider(counting_mode::up, ratios, true);
  ASSERT_TRUE(usual.has_value());
  EXPECT_THROW(recovery_notes(*usual, usual), std::invalid_argument);
}

TEST(WrapTest, KeepsEveryWordWithinTheWidth) {
  const std::string text = "  one two three four  five sixsixsixsix seven ";
  EXPECT_EQ(wrapped(text, 9), (std::vector<std::string>{"one two", "three", "four five", "sixsixsixsix", "seven"}));
  EXPECT_EQ(wrapped(text, 80), (std::vector<std::string>{"one two three four five sixsixsixsix seven"}));
  EXPECT_TRUE(wrapped("   ", 10).empty());
}

}  // namespace
}  // namespace tapdiv::hdl
