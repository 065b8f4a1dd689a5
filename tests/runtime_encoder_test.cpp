// The run-time encoder's form, run by the interpreter: for every ratio at
// widths up to 12 and for random ratios at every width to 64, in both
// directions, the pattern it leaves in `encoded` when `idle` rises must be
// the design engine's jump-ahead, and `idle` must be low in exactly the
// encoding_clocks(W) clocks after the edge of the load, whatever ce does.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "form_parts.hpp"
#include "rtl_sim.hpp"
#include "runtime.hpp"
#include "runtime_encoder.hpp"

namespace tapdiv::hdl {
namespace {

rtl::module encoder_module(const wide::runtime_design& d) {
  const unsigned n = d.after_reset.config.flip_flops;
  rtl::module m;
  m.name = "encoder";
  for (const char* input : {"clk", "rst", "ce", "load"}) m.ports.push_back({input, rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ratio", rtl::direction::in, rtl::bits(n)});
  add_feedback_constants(d.after_reset, m);
  add_runtime_encoder(d, m);
  return m;
}

class encoder_run {
 public:
  explicit encoder_run(const wide::runtime_design& d) : d_(d), sim_(encoder_module(d)) {
    sim_.set("rst", 1);
    sim_.clock();
    sim_.set("rst", 0);
  }

  // Loads ratio and runs until ready; the pattern, or a failure.
  std::uint64_t encode(std::uint64_t ratio, std::mt19937_64& random) {
    sim_.set("load", 1);
    sim_.set("ratio", ratio);
    sim_.clock();
    sim_.set("load", 0);
    const unsigned clocks = wide::encoding_clocks(d_.after_reset.config.flip_flops);
    for (unsigned c = 0; c < clocks; ++c) {
      sim_.set("ce", random() & 1);
      EXPECT_EQ(sim_.get("idle"), 0u) << "ready " << c << " clocks after loading " << ratio;
      sim_.clock();
    }
    EXPECT_EQ(sim_.get("idle"), 1u) << "not ready " << clocks << " clocks after loading " << ratio;
    EXPECT_EQ(sim_.get("last_refused"), 0u) << "ratio " << ratio;
    return sim_.get("encoded");
  }

 private:
  const wide::runtime_design& d_;
  test::rtl_sim sim_;
};

void expect_patterns(counting_mode mode, std::uint64_t largest, const std::vector<std::uint64_t>& ratios) {
  const wide::runtime_design d = wide::design_runtime(mode, largest, 2);
  encoder_run run(d);
  std::mt19937_64 random(largest);
  for (const std::uint64_t ratio : ratios) {
    ASSERT_EQ(run.encode(ratio, random), wide::pattern_for(d.after_reset.config, mode, ratio))
        << (mode == counting_mode::up ? "U" : "D") << " ratio " << ratio << " of at most " << largest;
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(RuntimeEncoder, EveryRatioUpToTwelveBits) {
  for (const counting_mode mode : {counting_mode::up, counting_mode::down})
    for (unsigned width = 2; width <= 12; ++width) {
      const std::uint64_t largest = (std::uint64_t{1} << width) - 1;
      std::vector<std::uint64_t> ratios;
      for (std::uint64_t r = 2; r <= largest; ++r) ratios.push_back(r);
      expect_patterns(mode, largest, ratios);
    }
}

TEST(RuntimeEncoder, RandomRatiosAtEveryWidth) {
  std::mt19937_64 random(20);
  for (const counting_mode mode : {counting_mode::up, counting_mode::down})
    for (unsigned width = 2; width <= 64; ++width) {
      const std::uint64_t top = std::uint64_t{1} << (width - 1);
      const std::uint64_t largest = top | (random() & (top - 1));  // any MAX of this width
      std::vector<std::uint64_t> ratios{2, largest};
      if (width > 2) ratios.insert(ratios.end(), {3, top, largest - 1});
      for (int i = 0; i < 40; ++i) ratios.push_back(2 + random() % (largest - 1));
      expect_patterns(mode, largest, ratios);
    }
}

}  // namespace
}  // namespace tapdiv::hdl
