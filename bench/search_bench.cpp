// Speed of the tap search and of tapdiv's whole run. On the hardest ratio of
// each width: the walking reference with every candidate walked, the search
// tapdiv made while its report read the state table (every candidate
// predicted, the winner walked), and the search tapdiv makes now (every
// candidate predicted, nothing walked); the bare walk of the 16777214 winner;
// the wide engine at 32 to 64 stages; and tapdiv's run for U 16777214 beside
// tapdiv-hdl's text report of the same design, in process; and the recovering
// design, whose search certifies each candidate's maximal cycle.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <vector>

#include "driver.hpp"
#include "engine.hpp"
#include "hdl_driver.hpp"
#include "recovery.hpp"
#include "wide.hpp"

namespace {

void prepare_search(std::uint32_t largest) {
  tapdiv::record.largest_ratio = largest;
  tapdiv::record.flip_flops = tapdiv::register_width(largest);
}

template <bool (*search)()>
void search_for_largest(benchmark::State& state) {
  prepare_search(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(search());
  state.counters["found"] = search() ? 1 : 0;
  state.counters["cycle"] = tapdiv::record.cycle_length;
}

void hardest_ratios(benchmark::internal::Benchmark* b) {
  for (int n = 8; n <= 24; ++n) b->Arg((std::int64_t{1} << n) - 1);
  b->Arg(16777214);
}

BENCHMARK(search_for_largest<tapdiv::find_taps_walked>)
    ->Name("plain_search")
    ->Apply(hardest_ratios)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(search_for_largest<tapdiv::find_taps>)
    ->Name("predicted_search")
    ->Apply(hardest_ratios)
    ->Unit(benchmark::kMillisecond);

// tapdiv's search now: the wide engine at tapdiv's own width, no table.
void instant_search(benchmark::State& state) {
  const auto largest = static_cast<std::uint32_t>(state.range(0));
  const unsigned n = tapdiv::register_width(largest);
  for (auto _ : state) benchmark::DoNotOptimize(tapdiv::wide::find_configuration(n, largest));
  const auto config = tapdiv::wide::find_configuration(n, largest);
  state.counters["found"] = config ? 1 : 0;
  state.counters["cycle"] = config ? static_cast<double>(config->cycle_length) : 0;
}
BENCHMARK(instant_search)->Apply(hardest_ratios)->Unit(benchmark::kMillisecond);

void bare_walk_of_16777214_winner(benchmark::State& state) {
  prepare_search(16777214);
  tapdiv::record.mask = 0xffffff;
  for (auto _ : state) benchmark::DoNotOptimize(tapdiv::run_sequence(0x800003, 0x1));
  state.counters["cycle"] = tapdiv::record.cycle_length;
}
BENCHMARK(bare_walk_of_16777214_winner)->Unit(benchmark::kMillisecond);

// Arguments: register width n, which ratio (0: 2^n - 1, 1: 2^(n-1) + 1 and
// a few small ones), and widen.
void wide_design(benchmark::State& state) {
  const auto n = static_cast<unsigned>(state.range(0));
  const std::uint64_t top = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  const std::vector<std::uint64_t> ratios =
      state.range(1) == 0 ? std::vector<std::uint64_t>{top} : std::vector<std::uint64_t>{3, 1000, (top >> 1) + 2};
  const bool widen = state.range(2) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(tapdiv::wide::design_divider(tapdiv::counting_mode::up, ratios, widen));
  const auto result = tapdiv::wide::design_divider(tapdiv::counting_mode::up, ratios, widen);
  state.counters["found"] = result ? 1 : 0;
  state.counters["flip_flops"] = result ? result->config.flip_flops : 0;
}
BENCHMARK(wide_design)
    ->ArgsProduct({{32, 48, 64}, {0, 1}, {0, 1}})
    ->ArgNames({"n", "mid_ratio", "widen"})
    ->Unit(benchmark::kMillisecond);

// Argument: register width n; the ratios 3, 1000 and 2^n - 1.
void recovering_design(benchmark::State& state) {
  const auto n = static_cast<unsigned>(state.range(0));
  const std::uint64_t top = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  const std::vector<std::uint64_t> ratios{3, 1000, top};
  for (auto _ : state)
    benchmark::DoNotOptimize(tapdiv::wide::design_recovering_divider(tapdiv::counting_mode::up, ratios));
  state.counters["taps"] = std::popcount(tapdiv::wide::recovering_configuration(n).xors);
}
BENCHMARK(recovering_design)->DenseRange(10, 64, 6)->ArgName("n")->Unit(benchmark::kMillisecond);

// A whole run of one of the programs' run functions, output to memory.
using run_function = int (*)(std::span<const char* const>, std::ostream&, std::ostream&);

void whole_run(benchmark::State& state, run_function run, std::vector<const char*> args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (run(args, out, err) != 0) state.SkipWithError("the run failed");
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(whole_run, tapdiv_U_16777214, tapdiv::run_tapdiv, {"tapdiv", "U", "16777214"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_run, tapdiv_hdl_text_U_16777214, tapdiv::run_tapdiv_hdl,
                  {"tapdiv-hdl", "--lang", "text", "U", "16777214"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
