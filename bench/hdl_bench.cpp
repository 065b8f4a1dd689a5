// Speed of tapdiv-hdl from command line to finished text, in process: the
// design through the wide engine plus the writer, for 27-stage and 64-stage
// registers in each output and for the testbench.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "hdl_driver.hpp"

namespace {

void run_to_text(benchmark::State& state, std::vector<const char*> args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = tapdiv::run_tapdiv_hdl(args, out, err);
    if (status != 0) state.SkipWithError("tapdiv-hdl failed");
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(run_to_text, verilog_27_stages, {"tapdiv-hdl", "U", "100000000"})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_to_text, vhdl_27_stages, {"tapdiv-hdl", "--lang", "vhdl", "U", "100000000"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_to_text, text_27_stages, {"tapdiv-hdl", "--lang", "text", "U", "100000000"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_to_text, verilog_64_stages, {"tapdiv-hdl", "D", "0x8000000000000000", "1000", "3"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_to_text, vhdl_testbench_64_stages,
                  {"tapdiv-hdl", "--lang", "vhdl", "--testbench", "D", "0x8000000000000000", "1000", "3"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_to_text, verilog_widened_41_stages, {"tapdiv-hdl", "U", "0xffffffffff"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
