// The view of a finished divider design that both hardware writers share:
// the design itself, the names and command line to echo, the literal
// formats, the header comment text and the testbench's simulation budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print_support.hpp"
#include "ratio_value.hpp"
#include "runtime.hpp"
#include "short_cycles.hpp"
#include "wide.hpp"

namespace tapdiv::hdl {

inline constexpr std::string_view default_name = "lfsr_divider";

// How the testbench covers a period. One of up to whole_period_limit
// enabled clocks is simulated whole. A longer one is watched for
// watch_clocks enabled clocks from its start, and its end is checked by a
// near-end instance, whose reset loads the state lead_clocks enabled clocks
// before the tick.
inline constexpr std::uint64_t whole_period_limit = 1024;
inline constexpr std::uint64_t watch_clocks = 256;
inline constexpr std::uint64_t lead_clocks = 300;

// Clocks of fully random sel after the ratio by ratio checks.
inline constexpr std::uint64_t restless_clocks = 3000;

// A testbench instance whose reset, through the hook, lands lead_clocks
// enabled clocks before the tick of the ratio at index. The hook makes reset
// load the normal start XOR start: counting up the normal start is zero, so
// start is that state itself; counting down it is the pattern of sel, which
// the instance has tied to index, so start is the ratio's pattern XOR that
// state, and the tick comes on time only if the module loads the pattern
// this design expects.
struct near_end {
  std::size_t index;
  std::uint64_t start;
};

// One per ratio above whole_period_limit, in either direction; none when
// every period is simulated whole.
std::vector<near_end> near_ends(const wide::design& design);

// The hook's start_state that lands reset lead enabled clocks before the
// tick of the ratio at index (lead below that ratio).
std::uint64_t near_end_start(const wide::design& design, std::size_t index, std::uint64_t lead);

// A ratio that was asked for as a frequency or period, as the reports show it.
struct target_note {
  std::string target;     // "9600Hz"
  std::string reached;    // "9599.69280983Hz"
  std::string error_ppm;  // "-31.999"
};

// compact: the register compared whole with the pattern; fast: the same
// behaviour, pipelined (fast_plan.hpp). The testbench serves both alike.
enum class hdl_style { compact, fast };

struct hdl_design {
  wide::design design;
  std::string name;          // module or entity name, already validated
  std::string command_line;  // rebuilt from the validated arguments
  std::string version;
  std::string clock;                              // "100MHz" when one was given
  std::vector<std::optional<target_note>> targets;  // empty, or one per ratio
  // For a recovering design (one with a lock-up state): why its
  // configuration was chosen and what it guarantees, one sentence each.
  std::vector<std::string> recovery_notes = {};
  // No candidate of up to 64 stages reaches the largest ratio, so the
  // register has the maximal-length configuration (without --recover).
  bool maximal_length = false;
  // Set when any ratio is fractional: each sel's exact ratio. design.ratios
  // then holds each one's two period lengths, short then long
  // (ratio::period_lengths), and design.patterns their patterns.
  std::vector<ratio::value> fractions = {};
  // Set on a divider whose ratio is loaded at run time (design then holds
  // the ratio after reset, on the register runtime describes).
  std::optional<wide::runtime_design> runtime = std::nullopt;
  // The style the module is written in: a fractional design's reports
  // count the fraction's flip flops by it.
  hdl_style style = hdl_style::compact;
  // The fast style's fraction takes the serial phase unit where its whole
  // parts allow. The SystemVerilog module clears it: its assertions tie the
  // pipelined unit's digits to the rule, and the two units give the same
  // periods clock for clock.
  bool serial_phase = true;
};

// The states from which the register can never tick again: those on a
// short cycle (of longest_short_cycle clocks or fewer) off the cycle from
// zero, the lock-up state among them.
std::vector<std::uint64_t> never_ticking_states(const wide::design& design);

// Number formats and comment blocks, as the printers write them: decimal
// digits, lower-case hex zero-filled to a count of digits, exactly so many
// binary digits, and lines each behind a comment marker.
using print::a_bits;
using print::binary;
using print::comment_block;
using print::decimal;
using print::hex;

// The words of text as lines of at most 76 characters, 79 with a comment
// marker.
void add_wrapped(std::vector<std::string>& lines, std::string_view text);

// The numbers of the bits set, from the top: "9, 2".
std::string bit_list(std::uint64_t bits);

// Bits of sel for k ratios: ceil(log2 k), 0 for a single ratio.
unsigned select_width(std::size_t ratio_count);

bool is_widened(const wide::design& design);

// Whether the module keeps the period's ratio in period_sel: counting up
// with more than one ratio, since the pattern compared must stay that of
// the period under way.
bool holds_period_sel(const wide::design& design);

// Of the select_width(values.size()) bits of a register that picks one of
// values (period_sel), those some pick depends on: encoding i picks
// values[i], an encoding past the last values[0]. Repeated ratios can leave
// a bit that nothing depends on, and synthesis drops its flip flop.
unsigned select_bits_kept(const std::vector<std::uint64_t>& values);

// The flip flops of period_sel that synthesis keeps in the compact style: 0
// unless holds_period_sel.
unsigned compact_period_sel_kept(const wide::design& design);

// With a ratio given more than once, a header line that says so: each keeps
// its own sel value and entry, and synthesis keeps kept of period_sel's
// declared flip flops (the count given). None without repeats.
std::vector<std::string> repeated_ratio_lines(const wide::design& design, unsigned declared, unsigned kept);

// Lower-case hex digits, zero-filled to at least eight and to the register's
// width, so every field of one report lines up.
unsigned hex_digits(unsigned flip_flops);

// Whole periods the testbench checks for one ratio: enough that short
// ratios see a few hundred enabled clocks of irregular ce, at least four.
std::uint64_t periods_to_check(std::uint64_t ratio);

// The text of the header comment, without comment markers: version, command
// line, configuration, ports, reset, cost, timing and the rules for changing
// sel. A style other than the compact one gives its own lines on structure
// and cost, which stand in place of the compact style's cost.
std::vector<std::string> module_header(const hdl_design& d, const std::vector<std::string>& style = {});
std::vector<std::string> testbench_header(const hdl_design& d, std::string_view seed_how, std::string_view vcd_how);

// The comment on the test hook, for the language's names of its parameters.
std::vector<std::string> hook_comment(const wide::design& design, std::string_view override_name,
                                      std::string_view state_name);

// "target 9600Hz, ratio 10417, reached 9599.69280983Hz, error -31.999 ppm"
std::string target_summary(const target_note& note, std::uint64_t ratio);
std::string target_summary(const target_note& note, const std::string& ratio);

// One line per ratio asked for with a unit, "sel i: " first when there are
// several ratios, under a line that names the clock; none without targets.
std::vector<std::string> target_lines(const hdl_design& d);

}  // namespace tapdiv::hdl
