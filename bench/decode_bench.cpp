// Register values decoded per second at 24, 41 and 64 stages: random values
// on the counting sequence through the discrete logarithm alone, random
// register values (about half of which are never held), the median and the
// 90th percentile of single random register values, and a waveform's run of
// consecutive values through the --decode line filter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cycle.hpp"
#include "decode.hpp"
#include "decode_filter.hpp"
#include "wide.hpp"

namespace {

using tapdiv::counting_mode;

tapdiv::wide::design design_of(std::uint64_t largest) {
  const std::vector<std::uint64_t> ratios{largest, 3};
  return *tapdiv::wide::design_divider(counting_mode::up, ratios, true);
}

// 24 stages (10,000,000), 41 stages (2^40 + 1), 64 stages (2^63 + 1).
std::uint64_t largest_for(std::int64_t stages) {
  if (stages == 24) return 10000000;
  return (std::uint64_t{1} << (stages - 1)) + 1;
}

tapdiv::feedback feedback_of(const tapdiv::wide::design& d) { return tapdiv::wide::step_of(d.config); }

void values_on_the_sequence(benchmark::State& state) {
  const tapdiv::wide::design d = design_of(largest_for(state.range(0)));
  const tapdiv::decode::decoder decoder(d);
  std::mt19937_64 random(1);
  std::vector<std::uint64_t> values;
  for (int i = 0; i < 64; ++i) values.push_back(tapdiv::jump_ahead(feedback_of(d), random() % d.ratios[0]));
  std::size_t at = 0;
  for (auto _ : state) benchmark::DoNotOptimize(decoder.clocks(values[at++ % values.size()]));
  state.SetItemsProcessed(state.iterations());
}

void random_register_values(benchmark::State& state) {
  const tapdiv::wide::design d = design_of(largest_for(state.range(0)));
  const tapdiv::decode::decoder decoder(d);
  std::mt19937_64 random(2);
  for (auto _ : state) benchmark::DoNotOptimize(decoder.clocks(random() & d.config.mask));
  state.SetItemsProcessed(state.iterations());
}

// Each of a few hundred random register values timed alone: the median and
// the 90th percentile, in milliseconds.
void single_random_values(benchmark::State& state) {
  const tapdiv::wide::design d = design_of(largest_for(state.range(0)));
  const tapdiv::decode::decoder decoder(d);
  std::mt19937_64 random(3);
  std::vector<double> milliseconds;
  for (auto _ : state) {
    for (int i = 0; i < 401; ++i) {
      const std::uint64_t value = random() & d.config.mask;
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(decoder.clocks(value));
      const std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
      milliseconds.push_back(taken.count());
    }
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["p90_ms"] = milliseconds[milliseconds.size() * 9 / 10];
}

// A waveform of the divider running from a point far into its period of
// the largest ratio, period after period: the first value costs a
// logarithm, each next one a step of the walk.
void waveform_through_the_filter(benchmark::State& state) {
  const tapdiv::wide::design d = design_of(largest_for(state.range(0)));
  tapdiv::decode::line_filter filter(d);
  const tapdiv::feedback f = feedback_of(d);
  std::uint64_t value = tapdiv::jump_ahead(f, d.ratios[0] / 2);
  char line[24];
  for (auto _ : state) {
    std::snprintf(line, sizeof line, "%llx", static_cast<unsigned long long>(value));
    benchmark::DoNotOptimize(filter.respond(line));
    // At the end of the period the divider starts again from zero.
    value = value == d.patterns[0] ? 0 : tapdiv::next_state(f, value);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(values_on_the_sequence)->Arg(24)->Arg(41)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(random_register_values)->Arg(24)->Arg(41)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(single_random_values)->Arg(24)->Arg(41)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(waveform_through_the_filter)->Arg(24)->Arg(41)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
