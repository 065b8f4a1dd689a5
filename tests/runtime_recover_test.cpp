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
// The fast style the same, its own registers (the compare tree, hit, near,
// the target, the lock-up trees) upset too: there N is what the encoder's
// target (up) or pattern (down) and near flags give, and without its clear
// of stale predictions it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <random>
#include <string>

#include "cycle.hpp"
#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "rtl_sim.hpp"
#include "runtime.hpp"
#include "runtime_encoder.hpp"
#include "runtime_fast_form.hpp"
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

rtl::module form_of(const wide::runtime_design& rd, hdl_style style = hdl_style::compact) {
  hdl_design d = view_of(rd);
  d.style = style;
  return style == hdl_style::fast ? runtime_fast_form(d) : runtime_compact_form(d);
}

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

// An encoding under way that an upset left: ready within the encoder's
// settling (it counts every clock, ce high or low).
void expect_ready_within(test::rtl_sim& sim, std::uint64_t settling, std::uint64_t upset) {
  sim.set("ce", 1);
  std::uint64_t clocks = 0;
  for (; sim.get("ready") == 0 && clocks <= settling; ++clocks) sim.clock();
  EXPECT_LE(clocks, settling) << "upset " << upset;
}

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
        expect_ready_within(sim, settling, i);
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

// The fast style. Steps from one state to another, at most limit (0 where
// it is not reached).
std::uint64_t steps_between(const wide::runtime_design& rd, std::uint64_t from, std::uint64_t to, std::uint64_t limit) {
  const auto step = wide::step_of(rd.after_reset.config);
  std::uint64_t s = from;
  for (std::uint64_t steps = 0; steps <= limit; ++steps, s = next_state(step, s))
    if (s == to) return steps;
  return 0;
}

// The period the fast form's encoder outputs give: near's first flag, else
// the tree's end, depth clocks after the start (zero up, encoded down)
// reaches the target (encoded_target up, the constant down).
std::uint64_t fast_ratio_of(const wide::runtime_design& rd, test::rtl_sim& sim, std::uint64_t limit) {
  const runtime_fast_plan p = runtime_fast_plan_for(rd);
  if (const std::uint64_t flags = sim.get("encoded_near"); flags != 0)
    return static_cast<std::uint64_t>(std::countr_zero(flags)) + 2;
  const bool up = rd.after_reset.mode == counting_mode::up;
  const std::uint64_t steps =
      up ? steps_between(rd, 0, sim.get("encoded_target"), limit) : steps_between(rd, sim.get("encoded"), p.target, limit);
  return steps + p.depth + 1;
}

// sim has been reset and upset; runs it with ce high, rst and load low for
// limit clocks, then for four periods of what the encoder's outputs then
// give; the regular train of ticks it ends with must start (ready high
// before its first tick) within limit clocks. nullopt (and why) where not.
std::optional<recovery> recover_fast(const wide::runtime_design& rd, test::rtl_sim& sim, std::uint64_t limit,
                                     std::string& why) {
  sim.set("rst", 0);
  sim.set("load", 0);
  sim.set("ce", 1);
  recovery r;
  bool ready_seen = false;
  std::vector<std::pair<std::uint64_t, bool>> ticks;  // clock, ready high
  std::uint64_t n = 0, end = limit;
  for (std::uint64_t clock = 0; clock < end; ++clock) {
    if (!ready_seen && sim.get("ready") == 1) {
      ready_seen = true;
      r.to_ready = clock;
    }
    if (clock + 1 == limit) {
      n = fast_ratio_of(rd, sim, limit);
      end = limit + 4 * n;
    }
    if (sim.get("tick") == 1) ticks.emplace_back(clock, sim.get("ready") == 1);
    sim.clock();
  }
  // Back from the last tick while the spacing is n.
  std::size_t first = ticks.size();
  while (first > 0 && (first == ticks.size() || ticks[first].first - ticks[first - 1].first == n)) --first;
  if (ticks.size() < 4 || ticks.back().first + n < end) {
    why = "no tick every " + std::to_string(n) + " clocks at the end:";
    for (std::size_t t = ticks.size() > 12 ? ticks.size() - 12 : 0; t < ticks.size(); ++t) why += " " + std::to_string(ticks[t].first);
    return std::nullopt;
  }
  while (first < ticks.size() && !ticks[first].second) ++first;
  if (ticks[first].first >= limit) {
    why = "the ticks every " + std::to_string(n) + " clocks start at clock " + std::to_string(ticks[first].first) +
          ", past " + std::to_string(limit) + "; ready at " + std::to_string(r.to_ready) + ", ticks";
    for (const auto& t : ticks) why += " " + std::to_string(t.first) + (t.second ? "" : "-");
    return std::nullopt;
  }
  r.to_tick = ticks[first].first;
  return r;
}

// The fast form's own registers at values of a short period of the given
// ratio, consistent with the encoder's outputs: what the encoder keeps for
// near and the target.
void deposit_fast_outputs(const wide::runtime_design& rd, test::rtl_sim& sim, std::uint64_t ratio) {
  const runtime_fast_plan p = runtime_fast_plan_for(rd);
  const std::uint64_t pattern = wide::pattern_for(rd.after_reset.config, rd.after_reset.mode, ratio);
  sim.deposit("encoded", pattern);
  sim.deposit("ratio_low", ratio & ((std::uint64_t{1} << p.low_bits) - 1));
  sim.deposit("ratio_high", (ratio >> p.low_bits) != 0);
  sim.deposit("encoded_near", ratio <= p.span + 1 ? std::uint64_t{1} << (ratio - 2) : 0);
  if (rd.after_reset.mode == counting_mode::up) {
    std::uint64_t target = pattern;
    for (unsigned c = 0; c < p.depth; ++c) target = fast::previous_state(rd.after_reset.config, target);
    sim.deposit("encoded_target", target);
  }
}

class RuntimeFastRecovery : public ::testing::TestWithParam<upset_case> {};

TEST_P(RuntimeFastRecovery, TicksWithinTheBoundAfterAnyUpset) {
  const upset_case& c = GetParam();
  const wide::runtime_design rd = design_of(c.mode, c.largest, c.reset_ratio, true);
  const unsigned n = rd.after_reset.config.flip_flops;
  const std::uint64_t settling = encoder_settling_clocks(n);
  const std::uint64_t bound = n < 64 ? std::stoull(upset_tick_clocks(rd, hdl_style::fast)) : ~std::uint64_t{0};
  const rtl::module m = form_of(rd, hdl_style::fast);
  std::mt19937_64 random(c.largest * 37 + c.reset_ratio);
  const bool up = c.mode == counting_mode::up;
  const std::uint64_t upsets = n <= 3 ? 3000 : n <= 10 ? 300 : 150;
  std::uint64_t slowest = 0;
  for (std::uint64_t i = 0; i < upsets; ++i) {
    test::rtl_sim sim(m);
    sim.set("rst", 1);
    sim.clock();
    upset_all(sim, random);
    if (n > 10) {
      // Short periods only, as for the compact form: the register short of
      // its end, the period's and the encoder's values those of ratios up
      // to 13 (the pattern locked up at times). A
      // locked-up state or target leaves it by a 0 in bit 0, far from any
      // end at this width, as does one the lock-up trees' registers see:
      // those are left to the narrow designs.
      for (const auto& g : sim.registers())
        if (g.name.find("lock") != std::string::npos) sim.deposit(g.name, 0);
      // The period under way is one the tree ends, the state short of the
      // compare that sees it, near empty: else its end could be missed.
      const unsigned depth = runtime_fast_plan_for(rd).depth;
      const std::uint64_t ratio = depth + 1 + random() % 12;
      deposit_fast_outputs(rd, sim, 2 + random() % 12);
      sim.deposit("near", 0);
      const std::uint64_t pattern = wide::pattern_for(rd.after_reset.config, c.mode, ratio);
      if (up) {
        std::uint64_t target = pattern;
        for (unsigned k = 0; k < runtime_fast_plan_for(rd).depth; ++k)
          target = fast::previous_state(rd.after_reset.config, target);
        sim.deposit("target", target);
      } else {
        sim.deposit("pattern", random() % 3 == 0 ? rd.lockup : pattern);
      }
      std::uint64_t s = up ? 0 : pattern;
      for (std::uint64_t k = random() % (ratio - depth); k > 0; --k) s = next_state(wide::step_of(rd.after_reset.config), s);
      sim.deposit("state", s);
      if (sim.get("idle") == 0) {
        expect_ready_within(sim, settling, i);
        continue;
      }
    }
    std::string why;
    const std::optional<recovery> r = recover_fast(rd, sim, n > 10 ? settling + 300 : bound, why);
    ASSERT_TRUE(r.has_value()) << why << ", upset " << i;
    EXPECT_LE(r->to_ready, settling) << "upset " << i;
    EXPECT_LT(r->to_tick, bound) << "upset " << i;
    if (n <= 10) slowest = std::max(slowest, r->to_tick);
  }
  // The bound is 2^n and the settling beyond it: some upset must take the
  // longest way round the cycle.
  if (n <= 10) {
    EXPECT_GT(slowest, (std::uint64_t{1} << n) / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, RuntimeFastRecovery,
    ::testing::Values(upset_case{"up_2", counting_mode::up, 2, 2}, upset_case{"down_3", counting_mode::down, 3, 3},
                      upset_case{"up_7", counting_mode::up, 7, 3}, upset_case{"down_7", counting_mode::down, 7, 5},
                      upset_case{"up_100", counting_mode::up, 100, 9}, upset_case{"down_1000", counting_mode::down, 1000, 7},
                      upset_case{"up_64_bits", counting_mode::up, 0xffffffffffffffff, 9},
                      upset_case{"down_64_bits", counting_mode::down, 0x8000000000000005, 17}),
    [](const auto& info) { return info.param.name; });

// Without --recover, or with one of the recovering parts taken out (its
// flag held at 0: the clear of stale predictions, the lock-up exits, the
// encoder's target check), some upset leaves the fast divider without a
// regular tick within the bound, so the test above would see each fault.
TEST(RuntimeFastRecoveryEvery, WithoutRecoverOrAnyOfItsPartsSomeUpsetFails) {
  for (counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const bool up = mode == counting_mode::up;
    for (const char* removed : {"", "stale", "locked", "target_locked", "target_unfit"}) {
      const std::string part = removed;
      if (!up && part.starts_with("target")) continue;
      const wide::runtime_design rd = design_of(mode, 7, 3, !part.empty());
      rtl::module m = form_of(rd, hdl_style::fast);
      for (rtl::reg& r : m.registers)
        if (r.name == part) r.step = rtl::bit_lit(false);
      std::mt19937_64 random(13);
      bool failed = false;
      for (int i = 0; i < 2000 && !failed; ++i) {
        test::rtl_sim sim(m);
        sim.set("rst", 1);
        sim.clock();
        upset_all(sim, random);
        std::string why;
        failed = !recover_fast(rd, sim, std::stoull(upset_tick_clocks(design_of(mode, 7, 3, true), hdl_style::fast)), why)
                      .has_value();
      }
      EXPECT_TRUE(failed) << (up ? "up" : "down") << ", without " << (part.empty() ? "--recover" : part);
    }
  }
}

// Without upsets, the recovering fast divider is the other one: the same
// tick, ready, refused and register at every clock of random loads and
// resets, and the same as the compact form.
TEST(RuntimeFastRecoveryEvery, WithoutUpsetsTheSameAsWithoutRecover) {
  for (const auto& [mode, largest] : {std::pair{counting_mode::up, std::uint64_t{13}},
                                      std::pair{counting_mode::down, std::uint64_t{1000}},
                                      std::pair{counting_mode::up, ~std::uint64_t{0}},
                                      std::pair{counting_mode::down, std::uint64_t{7}}}) {
    test::rtl_sim plain(form_of(design_of(mode, largest, 5, false), hdl_style::fast));
    test::rtl_sim recovering(form_of(design_of(mode, largest, 5, true), hdl_style::fast));
    test::rtl_sim compact(form_of(design_of(mode, largest, 5, true)));
    std::mt19937_64 random(largest + 1);
    const unsigned busy = wide::encoding_clocks(static_cast<unsigned>(std::bit_width(largest)));
    std::bernoulli_distribution ce_high(0.8), reset(0.2 / busy), load(1.0 / busy);
    for (int clock = 0; clock < 100000; ++clock) {
      const std::uint64_t inputs[] = {clock == 0 || reset(random), ce_high(random), load(random),
                                      random() % 3 == 0 ? random() : 2 + random() % 30};
      for (test::rtl_sim* sim : {&plain, &recovering, &compact}) {
        sim->set("rst", inputs[0]);
        sim->set("ce", inputs[1]);
        sim->set("load", inputs[2]);
        sim->set("ratio", inputs[3]);
      }
      for (const char* name : {"tick", "ready", "refused", "state"}) {
        ASSERT_EQ(plain.get(name), recovering.get(name)) << name << ", clock " << clock;
        ASSERT_EQ(compact.get(name), recovering.get(name)) << name << ", clock " << clock;
      }
      for (test::rtl_sim* sim : {&plain, &recovering, &compact}) sim->clock();
    }
  }
}

}  // namespace
}  // namespace tapdiv::hdl
