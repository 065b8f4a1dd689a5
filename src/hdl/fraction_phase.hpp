// The phase unit of a fractional divider, a part of an RTL form that any
// style's builder adds to its module: it says, at each period start,
// whether the period that starts is long (whole + 1 enabled clocks) or
// short (whole), so that the j-th tick of a run of q = I + R/Q comes in the
// ceil(j * q)-th enabled clock after the run's start (ratio_value.hpp).
//
// It keeps the phase (j * R + Q - 1) mod Q after the run's j-th period and
// works out, from it, the next period's choice and the phase after it. It
// comes in three builds:
//   - the one-clock unit adds and compares the whole phase at the edge that
//     starts a period: a carry chain as long as the phase, in the same
//     clock as the divider's own end-of-period compare;
//   - the pipelined unit works the next choice out during the period, a
//     digit of at most 8 bits per clock, and has it ready long before the
//     period ends: no path longer than a digit's carry chain. It needs
//     every ratio's whole part to be at least shortest_whole() (the period
//     must outlast the work); phase_shape_for falls back to the one-clock
//     unit where one is shorter;
//   - the serial unit (the fast style's, where every whole part reaches
//     phase_bits + 3) keeps slack = Q - 1 - phase instead and works each
//     sum a bit a clock, with tokens that move up the register: each flip
//     flop reads at most four others beside its own bit, so no path has
//     more than one LUT, whatever the width; done phase_bits + 2 clocks
//     after a period's start. It never recovers (a recovering design takes
//     the pipelined unit with its range check).
// All run on every clock (timing::every), whatever ce is: the caller says
// when a period starts and whether it goes on with the run.
#pragma once

#include <cstdint>
#include <vector>

#include "hdl_design.hpp"
#include "ratio_value.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

struct phase_shape {
  unsigned phase_bits = 1;  // bits for the largest denominator's Q - 1
  unsigned digit_bits = 1;  // bits the pipelined unit adds per clock
  unsigned digits = 1;      // its digits of the phase register, a power of two
  bool recovering = false;  // a phase of Q or more goes back to a run's phase
  bool one_clock = false;   // the one-clock unit, where a whole part is too short
  bool serial = false;      // the serial unit (then digits = phase_bits of one bit)

  bool pipelined() const { return !one_clock; }
  // Bits of the phase register: phase_bits, or digits * digit_bits.
  unsigned width() const;
  // Rising edges after the one that starts a period until the phase is
  // final (next_long is, an edge sooner): 0 for the one-clock unit,
  // 2 * digits + 1 for the pipelined one (3 * digits + 1 recovering, where
  // a phase out of range found by the first pass starts the work again
  // from a run's phase), phase_bits + 2 for the serial one (its slack and
  // next_long are final together).
  unsigned latency() const;
  // The shortest whole part the pipelined unit takes, its latency: a
  // period of that many clocks ends at the edge of the unit's last write;
  // the serial unit's, its latency + 1 (long_after is read at the edge
  // after its last write).
  std::uint64_t shortest_whole() const;
  // Flip flops of the unit.
  unsigned flip_flops() const;
  // The serial unit's copies of fresh, fresh itself included.
  unsigned fresh_copies() const;
};

// Bits of the phase register: enough for the largest denominator.
unsigned phase_width(const std::vector<ratio::value>& fractions);

// With `serial` (the fast style's choice) and not recovering, the serial
// unit where every whole part reaches its shortest_whole(); else the
// pipelined unit where every whole part reaches its own, else the
// one-clock unit.
phase_shape phase_shape_for(const std::vector<ratio::value>& fractions, bool recovering, bool serial);

// What the unit reads, each an expression of the module's signals. All
// four are sampled at rising edges.
struct phase_inputs {
  rtl::expr starts;        // one bit: a period starts at this edge (rst, or ce and the period's end)
  rtl::expr ends = {};     // or {}: starts but for rst, ce and the period's end (the serial unit reads it)
  rtl::expr continues;     // one bit: that period goes on with the run (0 at a reset)
  rtl::expr new_index;     // the index of the ratio that starts (within range); {} for one ratio
  rtl::expr period_index;  // a register: the ratio of the period under way, loaded as one starts; {} for one ratio
  // The test hook, or {}: where hooked (one bit) is 1 at a start (a reset
  // through the hook), the period that starts is the one that follows
  // phase hook_phase (phase_width bits) in a run of the new ratio, long
  // when hook_phase is above Q - R - 1 (next_long says so then).
  rtl::expr hooked;
  rtl::expr hook_phase;
  // A whole ratio's period is short whatever the unit's registers were
  // upset to: for a form whose long start lengthens a whole ratio's period
  // (the compact one counting up) and that must recover.
  bool whole_short = false;
};

// Adds the unit's tables, registers and wires to m and returns the wire
// next_long: whether the period that starts at this edge is long, valid
// wherever starts is 1 (and, for the pipelined unit, the period before
// lasted at least shortest_whole() clocks). Names it adds: the tables
// advances, wrap_backs, first_phases (and the pipelined unit's digit
// tables), the wires first_long, next_long and the unit's own, and the
// registers phase and, pipelined, begun, fresh, digit_count, carry and
// long_after; the serial unit's are slack, begun, fresh, fresh_copy, the
// tokens wrap_at0, wrap_at1, take_at0, take_at1, take_out0, take_out1 and
// long_after.
rtl::expr add_phase_unit(const hdl_design& d, const phase_shape& s, const phase_inputs& in, rtl::module& m);

}  // namespace tapdiv::hdl
