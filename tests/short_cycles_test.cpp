// Tests of the stuck states: against a walk of every state of small
// registers, and the two-state cycle of the 16-stage design.
#include "short_cycles.hpp"

#include <gtest/gtest.h>

#include "cycle.hpp"

namespace tapdiv {
namespace {

// Every state of an n-stage register whose walk never meets zero and comes
// back to itself within the longest short cycle.
std::vector<std::uint64_t> walked_stuck_states(const wide::configuration& c) {
  const feedback f{c.flip_flops, c.xors, c.inverts};
  std::vector<std::uint64_t> out;
  for (std::uint64_t start = 0; start <= c.mask; ++start) {
    std::uint64_t state = start;
    bool zero = false;
    for (unsigned clock = 1; clock <= longest_short_cycle; ++clock) {
      zero = zero || state == 0;
      state = next_state(f, state);
      if (state == start) {
        if (!zero) out.push_back(start);
        break;
      }
    }
  }
  return out;
}

TEST(StuckStatesTest, AreTheWalkedShortCyclesOffTheCycleFromZero) {
  for (unsigned n = 2; n <= 12; ++n) {
    for (const std::uint64_t largest : {std::uint64_t{3}, (std::uint64_t{1} << (n - 1)) + 1, (std::uint64_t{1} << n) - 2}) {
      const auto config = wide::find_configuration(n, largest);
      if (!config) continue;
      EXPECT_EQ(stuck_states(*config), walked_stuck_states(*config)) << n << " stages, " << largest;
    }
  }
}

// Two taps at 10 stages lock up at all ones; three taps at 16 stages do
// not, but leave the alternating pair off the cycle from zero.
TEST(StuckStatesTest, FindTheLockUpStateAndTheAlternatingPair) {
  const auto ten = wide::find_configuration(10, 1022);
  ASSERT_TRUE(ten.has_value());
  EXPECT_EQ(stuck_states(*ten), (std::vector<std::uint64_t>{0x3ff}));
  const auto sixteen = wide::find_configuration(16, 0xfffe);
  ASSERT_TRUE(sixteen.has_value());
  EXPECT_EQ(stuck_states(*sixteen), (std::vector<std::uint64_t>{0x5555, 0xaaaa}));
  const auto sixty_four = wide::find_configuration(64, 0xfffffffffffffffe);
  ASSERT_TRUE(sixty_four.has_value());
  EXPECT_EQ(stuck_states(*sixty_four), (std::vector<std::uint64_t>{0x5555555555555555, 0xaaaaaaaaaaaaaaaa}));
}

}  // namespace
}  // namespace tapdiv
