// The self-checking testbench of a divider whose ratio is set at run time,
// in Verilog and VHDL: the design's figures and the run's limits around the
// model, random inputs and checks of templates/runtime_testbench.v and
// .vhd. The model follows the rule of a load alone, so the same testbench
// serves either style.
#pragma once

#include <cstdint>
#include <string>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

struct runtime_bench {
  std::string name;  // the module or entity tested
  std::string version;
  std::string command_line;
  unsigned width = 0;            // bits of ratio
  std::uint64_t largest = 0;     // MAX
  std::uint64_t ratio = 0;       // the ratio after rst
  std::uint64_t load_clocks = 0;  // L: the most clocks ready is low after a load
  // Periods of up to whole enabled clocks are simulated whole: at least
  // whole_period_limit, and lead_clocks more than L, so that a load just
  // after rst is ready before a period that long ends.
  std::uint64_t whole = 0;
  // Not 0 when the period after rst is longer: reset then loads, through
  // the test hook, the normal start XOR start_state, the state lead enabled
  // clocks before the tick (L + lead_clocks).
  std::uint64_t lead = 0;
  std::uint64_t start_state = 0;
};

// The testbench's figures for a run-time design (d.runtime set).
runtime_bench runtime_bench_of(const hdl_design& d);

// How often the run must see each kind of load (applied values 4 times
// that, encodings 5 times): fewer where an encoding takes more than 1024
// clocks, since each costs L clocks.
unsigned runtime_goal(std::uint64_t load_clocks);

// The most clocks a run may take to see every kind of load often enough;
// past them it fails.
std::uint64_t runtime_clock_limit(std::uint64_t load_clocks);

std::string runtime_verilog_testbench(const runtime_bench& b);
std::string runtime_vhdl_testbench(const runtime_bench& b);

}  // namespace tapdiv::hdl
