// What the self-checking testbench of a design checks, worked out once for
// both languages: the instances and where the near-end ones start, the
// periods each ratio is followed for, the random runs, the default seed and
// the widths the model's registers need. The Verilog and VHDL testbench
// writers print this plan and decide nothing of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// How one ratio is checked from a reset of dut on it: a short one for
// periods whole periods, a long one for the first watch enabled clocks of a
// period, its end through near-end instance near_end. In a fractional
// design ratio is the longer period, value the exact ratio, and a
// fractional one has near-end instance wrap_end too, in the run's period Q.
struct testbench_ratio {
  std::uint64_t ratio;
  std::uint64_t periods;
  bool whole;
  std::size_t near_end;  // from 1; 0 for a ratio simulated whole
  ratio::value value = {};
  std::size_t wrap_end = 0;  // from 1; 0 for a whole ratio
};

// Where a near-end instance of a fractional design lands in a run: after
// done periods of it, whose phase start_phase the hook takes, with left
// enabled clocks of the next period to go, its tick's included.
struct run_start {
  std::uint64_t done;
  std::uint64_t phase;
  std::uint64_t left;
};

struct testbench_plan {
  std::string name;  // the testbench's own: the module's name with _tb
  std::string dut;   // the module tested
  unsigned flip_flops;
  bool counting_down;
  unsigned sel_bits;      // 0 with one ratio
  unsigned index_bits;    // a ratio index: sel_bits, at least 1
  unsigned watched_bits;  // an instance number, dut's 0 included: at least 1
  bool spare_sel;         // sel has values past the last ratio
  // The near-end instances have sel tied to their ratio (counting down,
  // where reset loads the pattern of sel); otherwise they share dut's.
  bool tied_sel;
  std::vector<testbench_ratio> ratios;
  std::vector<near_end> near_ends;  // instance j + 1 is near_ends[j]
  bool fractional;                  // a design with fractional ratios
  unsigned phase_bits;              // its start_phase; 0 for a whole design
  std::vector<run_start> run_starts;  // a fractional design's, one per near end
  std::size_t near_end_runs;        // resets of each near-end instance
  std::uint64_t whole;              // whole_period_limit
  std::uint64_t watch;              // watch_clocks
  std::uint64_t lead;               // lead_clocks
  std::uint64_t restless_clocks;    // 0 with one ratio: no sel to move
  std::uint64_t default_seed;

  bool several_ratios() const { return ratios.size() > 1; }
  std::size_t whole_count() const;  // ratios simulated whole
};

testbench_plan plan_testbench(const hdl_design& d);

}  // namespace tapdiv::hdl
