// The recovering run-time divider (--runtime with --recover) in the
// interpreter: without upsets it does exactly what the divider without
// --recover does; after an upset of any register (the encoder's, its
// counters in values no encoding reaches, included), with ce high and rst
// and load low, ready is high within the settling clocks the header
// states, a tick starts a period with ready high within the stated bound,
// and from it tick comes exactly every N clocks, N the ratio whose pattern
// the encoder holds. Every value of the register, the pattern, encoded and
// the encoder's control at 2 stages; random ones above, and at 64 stages
// upsets near short periods. The divider without --recover must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "cycle.hpp"
#include "hdl_design.hpp"
#include "rtl_sim.hpp"
#include "runtime.hpp"
#include "runtime_encoder.hpp"
#include "runtime_form.hpp"
#include "runtime_recovery.hpp"
#include "runtime_view.hpp"

namespace tapdiv::hdl {
namespace {

wide::runtime_design design_of(counting_mode mode, std::uint64_t largest, std::uint64_t ratio, bool recovering) {
  wide::runtime_design rd = wide::design_runtime(mode, largest, ratio);
  if (recovering) rd.after_reset.lockup_state = rd.lockup;
  return rd;
}

rtl::module form_of(const wide::runtime_design& rd) { return runtime_compact_form(view_of(rd)); }

// The ratio whose period starts (down) or ends (up) at pattern: one more
// than the steps between zero and it. Only for patterns of short periods
// at wide registers.
std::uint64_t ratio_of(const wide::runtime_design& rd, std::uint64_t pattern) {
  const auto step = wide::step_of(rd.after_reset.config);
  const bool up = rd.after_reset.mode == counting_mode::up;
  std::uint64_t s = up ? 0 : pattern, steps = 0;
  const std::uint64_t target = up ? pattern : 0;
  while (s != target) {
    if (steps > rd.after_reset.config.mask) return 0;  // the lock-up state, no ratio's pattern
    s = next_state(step, s);
    ++steps;
  }
  return steps + 1;
}

// What follows one upset: the clocks to ready and to the first tick with
// ready high, the pattern of a ratio of 2 or more in encoded (neither the
// lock-up state nor zero) and the exits done (locked and unfit 0, neither
// the register nor the pattern the lock-up state), which then starts a
// period of that pattern.
struct recovery {
  std::uint64_t to_ready = 0;
  std::uint64_t to_tick = 0;
};

// sim has been reset and upset; runs it with ce high, rst and load low
// until that tick and three periods after it, which must be exact; nullopt
// (and why) where they are not, or no such tick comes within limit clocks.
std::optional<recovery> recover(const wide::runtime_design& rd, test::rtl_sim& sim, std::uint64_t limit,
                                std::string& why) {
  sim.set("rst", 0);
  sim.set("load", 0);
  sim.set("ce", 1);
  recovery r;
  bool ready_seen = false;
  // The divider without --recover has no lock-up exit, nor its flag.
  const auto regs = sim.registers();
  const bool flagged = std::any_of(regs.begin(), regs.end(), [](const auto& g) { return g.name == "locked"; });
  const auto flag = [&](const char* name) { return flagged && sim.get(name) == 1; };
  for (std::uint64_t clock = 0; clock < limit; ++clock) {
    if (!ready_seen && sim.get("ready") == 1) {
      ready_seen = true;
      r.to_ready = clock;
    }
    const std::uint64_t encoded = sim.get("encoded");
    const bool exit_done =
        !flag("locked") && !flag("unfit") && sim.get("state") != rd.lockup && sim.get("pattern") != rd.lockup;
    if (sim.get("tick") == 1 && sim.get("ready") == 1 && encoded != rd.lockup && encoded != 0 && exit_done) {
      r.to_tick = clock;
      const std::uint64_t n = ratio_of(rd, sim.get("encoded"));
      sim.clock();
      for (int period = 0; period < 3; ++period)
        for (std::uint64_t c = 1; c <= n; ++c) {
          if (sim.get("tick") != (c == n ? 1u : 0u)) {
            why = "tick " + std::string(c == n ? "missing" : "early") + " in a period of " + std::to_string(n);
            return std::nullopt;
          }
          sim.clock();
        }
      return r;
    }
    sim.clock();
  }
  why = "no tick with ready high within " + std::to_string(limit) + " clocks";
  return std::nullopt;
}

struct upset_case {
  std::string name;
  counting_mode mode;
  std::uint64_t largest;
  std::uint64_t reset_ratio;
};

class RuntimeRecovery : public ::testing::TestWithParam<upset_case> {};

// Every register the module has, at a random value, except those the
// caller sets.
void upset_all(test::rtl_sim& sim, std::mt19937_64& random) {
  for (const auto& r : sim.registers()) sim.deposit(r.name, random());
}

TEST_P(RuntimeRecovery, TicksWithinTheBoundAfterAnyUpset) {
  const upset_case& c = GetParam();
  const wide::runtime_design rd = design_of(c.mode, c.largest, c.reset_ratio, true);
  const unsigned n = rd.after_reset.config.flip_flops;
  const std::uint64_t settling = encoder_settling_clocks(n);
  // 2^64 + settling + 2 at 64 stages, past any count here.
  const std::uint64_t bound = n < 64 ? std::stoull(upset_tick_clocks(n)) : ~std::uint64_t{0};
  const rtl::module m = form_of(rd);
  std::mt19937_64 random(c.largest * 31 + c.reset_ratio);
  const auto step = wide::step_of(rd.after_reset.config);
  const bool up = c.mode == counting_mode::up;
  // The state k enabled clocks after zero.
  const auto after_zero = [&](std::uint64_t k) {
    std::uint64_t s = 0;
    for (; k > 0; --k) s = next_state(step, s);
    return s;
  };
  const auto pattern_of = [&](std::uint64_t ratio) {
    return wide::pattern_for(rd.after_reset.config, c.mode, ratio);
  };
  const std::uint64_t upsets = n <= 3 ? 4000 : n <= 10 ? 400 : 150;
  for (std::uint64_t i = 0; i < upsets; ++i) {
    test::rtl_sim sim(m);
    sim.set("rst", 1);
    sim.clock();
    upset_all(sim, random);
    if (n > 10) {
      // Only short periods can be waited for: the lock-up state or a short
      // pattern in the register, the pattern and encoded. An encoding under
      // way works out the pattern of a ratio of 64 random bits, whose
      // period is too long to wait for: there, only ready is timed.
      // Counting up, the register short of the pattern (else it would go
      // round the whole cycle, at_end being upset too); counting down,
      // short of zero.
      const std::uint64_t ratio = 2 + random() % 12;
      const bool locked = random() % 3 == 0;
      sim.deposit("pattern", locked ? rd.lockup : pattern_of(ratio));
      sim.deposit("encoded", random() % 3 == 0 ? rd.lockup : pattern_of(2 + random() % 12));
      sim.deposit("state", random() % 3 == 0 ? rd.lockup
                           : up             ? after_zero(random() % (ratio - 1))
                                            : pattern_of(2 + random() % 12));
      if (sim.get("idle") == 0) {
        sim.set("ce", 1);
        std::uint64_t clocks = 0;
        for (; sim.get("ready") == 0 && clocks <= settling; ++clocks) sim.clock();
        EXPECT_LE(clocks, settling) << "upset " << i;
        continue;
      }
    }
    std::string why;
    const std::optional<recovery> r = recover(rd, sim, n > 10 ? settling + 200 : bound, why);
    ASSERT_TRUE(r.has_value()) << why << ", upset " << i;
    EXPECT_LE(r->to_ready, settling) << "upset " << i;
    EXPECT_LT(r->to_tick, bound) << "upset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, RuntimeRecovery,
    ::testing::Values(upset_case{"up_3", counting_mode::up, 3, 2}, upset_case{"down_7", counting_mode::down, 7, 5},
                      upset_case{"up_100", counting_mode::up, 100, 9}, upset_case{"down_1000", counting_mode::down, 1000, 7},
                      upset_case{"up_64_bits", counting_mode::up, 0xffffffffffffffff, 9},
                      upset_case{"down_64_bits", counting_mode::down, 0x8000000000000005, 17}),
    [](const auto& info) { return info.param.name; });

// Every value of the register, the pattern, encoded and the encoder's
// control registers at 2 stages, in both directions: the bounds hold for
// each, and the encoder's settling bound is reached within a few clocks.
TEST(RuntimeRecoveryEvery, TwoStagesEveryControlValue) {
  for (counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const wide::runtime_design rd = design_of(mode, 3, 2, true);
    const rtl::module m = form_of(rd);
    const std::uint64_t settling = encoder_settling_clocks(2);
    const std::uint64_t bound = std::stoull(upset_tick_clocks(2));
    std::mt19937_64 random(7);
    const std::vector<const char*> swept{"state",  "pattern", "encoded", "idle",  "start",  "clocks", "squaring",
                                         "round_end", "horner", "horner_last", "at_end", "locked", "unfit"};
    test::rtl_sim probe(m);
    std::vector<unsigned> widths;
    for (const char* name : swept) {
      unsigned width = 0;
      for (const auto& r : probe.registers())
        if (r.name == name) width = r.width;
      ASSERT_GT(width, 0u) << name << " is no register of the module";
      widths.push_back(width);
    }
    unsigned total = 0;
    for (unsigned w : widths) total += w;
    std::uint64_t slowest = 0;
    for (std::uint64_t values = 0; values < (std::uint64_t{1} << total); ++values) {
      test::rtl_sim sim(m);
      sim.set("rst", 1);
      sim.clock();
      upset_all(sim, random);
      unsigned at = 0;
      for (std::size_t i = 0; i < swept.size(); ++i) {
        sim.deposit(swept[i], (values >> at) & ((1u << widths[i]) - 1));
        at += widths[i];
      }
      std::string why;
      const std::optional<recovery> r = recover(rd, sim, bound, why);
      ASSERT_TRUE(r.has_value()) << why << ", values " << values;
      ASSERT_LE(r->to_ready, settling) << "values " << values;
      slowest = std::max(slowest, r->to_ready);
    }
    EXPECT_GE(slowest + 8, settling) << "the settling bound is far from the slowest upset";
  }
}

// Without --recover, some upset leaves the divider without a tick (the
// lock-up state kept), so the test above would see the fault.
TEST(RuntimeRecoveryEvery, WithoutRecoverSomeUpsetNeverTicks) {
  for (counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const wide::runtime_design rd = design_of(mode, 3, 2, false);
    const rtl::module m = form_of(rd);
    std::mt19937_64 random(11);
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
      test::rtl_sim sim(m);
      sim.set("rst", 1);
      sim.clock();
      upset_all(sim, random);
      std::string why;
      failed = !recover(rd, sim, std::stoull(upset_tick_clocks(2)), why).has_value();
    }
    EXPECT_TRUE(failed);
  }
}

// Without upsets, the recovering divider is the other one: the same tick,
// ready, refused and register at every clock of random loads and resets.
TEST(RuntimeRecoveryEvery, WithoutUpsetsTheSameAsWithoutRecover) {
  for (const auto& [mode, largest] : {std::pair{counting_mode::up, std::uint64_t{13}},
                                      std::pair{counting_mode::down, std::uint64_t{1000}},
                                      std::pair{counting_mode::up, ~std::uint64_t{0}}}) {
    test::rtl_sim plain(form_of(design_of(mode, largest, 5, false)));
    test::rtl_sim recovering(form_of(design_of(mode, largest, 5, true)));
    std::mt19937_64 random(largest);
    const unsigned busy = wide::encoding_clocks(static_cast<unsigned>(std::bit_width(largest)));
    std::bernoulli_distribution ce_high(0.8), reset(0.2 / busy), load(1.0 / busy);
    for (int clock = 0; clock < 100000; ++clock) {
      const std::uint64_t inputs[] = {clock == 0 || reset(random), ce_high(random), load(random),
                                      random() % 3 == 0 ? random() : 2 + random() % 30};
      for (test::rtl_sim* sim : {&plain, &recovering}) {
        sim->set("rst", inputs[0]);
        sim->set("ce", inputs[1]);
        sim->set("load", inputs[2]);
        sim->set("ratio", inputs[3]);
      }
      for (const char* name : {"tick", "ready", "refused", "state", "pattern"})
        ASSERT_EQ(plain.get(name), recovering.get(name)) << name << ", clock " << clock;
      plain.clock();
      recovering.clock();
    }
  }
}

}  // namespace
}  // namespace tapdiv::hdl
