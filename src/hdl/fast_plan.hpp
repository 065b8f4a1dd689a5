// The pipelined ("fast") form of a divider, worked out once from a design
// and rendered by the Verilog and VHDL writers alike.
//
// The compact divider compares the whole register with the pattern in the
// clock that reloads it, so its logic deepens with the width. The fast form
// keeps the same register, stepping the same way, and predicts the end of a
// period instead:
//   - each enabled clock, small groups of state bits are compared with the
//     state `depth` enabled clocks before the end (one LUT each);
//   - the partial results are ANDed in a registered tree, four at a time,
//     into the hit flop, which is high exactly when the register shows the
//     end of the period (the compact style's at_end);
//   - the reload changes only the bits that differ from the start, so no bit
//     needs more than one LUT; the flip flop that drives it feeds LUT inputs
//     only, so the tools keep it off the global buffers.
// A value that reaches the tree straddling a reload stands for a state of
// the period before; such a value is always 0, so the tree needs no reload
// logic. It misses only the ends that come too soon after the start of a
// period: a short shift register, `near`, loaded at the start of each period
// (and by reset) with those, carries them to hit.
//
// Counting up, the end clears the bits that stepping the pattern sets (the
// start is zero). Counting down, loading a pattern picked by sel in the same
// clock would put rst and sel two LUTs before every bit; instead the end
// simply steps on from zero, and at the first enabled clock after it (or
// after reset, which loads that stepped zero) a flip flop `loaded` and the
// ratio held in period_sel flip the bits by which that state's successor
// differs from the pattern's. The register equals the compact style's
// everywhere but in that one state.
#pragma once

#include <cstdint>
#include <vector>

#include "wide.hpp"

namespace tapdiv::fast {

// A LUT of the target FPGA takes this many inputs.
inline constexpr unsigned lut_inputs = 4;

// The most reload LUTs one flip flop feeds: past that the reload's flag
// (hit counting up, loaded counting down) has copies, each feeding the
// reload of one group of state bits, so that no flip flop's fan-out grows
// with the width or depends on the ratios.
inline constexpr unsigned reload_fan_out = 8;
// The LUT inputs a flip flop of a design without a lock-up state feeds at
// the most: a reload or compare run, and the few other readers of hit,
// loaded and period_sel (tick, near, flip0, the copies' own LUTs, period_sel's
// load). fast_fan_out_check.sh holds synthesised designs to it.
inline constexpr unsigned fan_out_bound = 16;

// Place and route (nextpnr) moves a reset net of more than
// place_route_reset_limit flip flops onto a global buffer, and the way from
// a deferred reset's flag to the buffer's entry, at the edge of the chip,
// became the slowest path of one-ratio designs. Past that limit `starting`
// has copies, each resetting the flip flops of reset_fan_out state bits and
// of the compares, ANDs and copies of the flag that work from them (15 at
// the most), so that a copy's flip flops can share logic blocks, which take
// one reset net each.
inline constexpr unsigned reset_fan_out = 8;
inline constexpr unsigned place_route_reset_limit = 15;

// One partial compare: state bits [low, low + bits).
struct bit_group {
  unsigned low = 0;
  unsigned bits = 0;
};

struct plan {
  // Enabled clocks from a partial compare to hit; the number of register
  // stages between the state and hit, hit included. 1: hit compares the
  // whole state at once.
  unsigned depth = 1;
  // Bits of period_sel each compare reads (up counting with several
  // ratios); 0 when the compare target is one constant.
  unsigned compare_select_bits = 0;
  std::vector<bit_group> groups;  // the partial compares, low bits first
  // The state that ends a period: each ratio's pattern counting up, zero
  // (one end for all) counting down; and the state `depth` enabled clocks
  // before each.
  std::vector<std::uint64_t> ends;
  std::vector<std::uint64_t> targets;
  // Registers of each stage from the compares to the last AND level:
  // levels[0] = groups.size() registers of partial compares (one more in a
  // recovering design, see clears_tree), then each level ANDs four registers
  // of the one before it at a time (register j takes registers 4j to
  // 4j + 3); hit ANDs the whole last level. Empty when
  // depth is 1; depth == levels.size() + 1 otherwise.
  std::vector<unsigned> levels;
  // near_ends[m - 1][r], for m = 1 .. near_ends.size(): a period of ratio r
  // ends m enabled clocks after its first state, too soon for the tree to
  // see it (depth - 1 of them counting up, depth counting down).
  std::vector<std::vector<bool>> near_ends;
  bool has_near_ends = false;  // some ratio ends that soon
  // Several ratios, one of them ending 2 or more enabled clocks after its
  // start: reset and each end load only near[1] (ratio 2's end, from
  // chosen; 0 when no ratio is 2), and the period's first enabled clock
  // (with `fresh` counting up, `loaded` counting down) loads the rest from
  // period_sel, which reset and the end have just loaded with chosen. Were
  // every near bit loaded from chosen, its reset value would depend on sel:
  // rst would reach it through a LUT instead of the reset's global buffer,
  // the slowest path of such a design.
  bool near_from_period_sel = false;
  // Counting up: the bits set in reload_masks[0] are cleared with hit.
  // Counting down: reload_masks[r] is flipped with loaded when period_sel
  // holds r, taking the stepped zero's successor to ratio r's pattern's.
  std::vector<std::uint64_t> reload_masks;
  // The masks as the reload applies them: without bit 0 where flip0
  // carries it (bit_zero_fix), else reload_masks.
  std::vector<std::uint64_t> applied_masks;
  // The state bits whose reload each copy of the flag reads, low bits
  // first, each group holding at most reload_fan_out bits that some applied
  // mask sets; group 0 reads the flag itself, group g its copy g. One group
  // (the whole state) where the flag alone is within the limit. A copy
  // takes the flag's value ANDed with NOT itself, which changes nothing
  // (the flag is never high in two clocks running) but makes each copy a
  // function of its own output, so that synthesis, which merges flip flops
  // of equal inputs, keeps them apart; counting up that is one more input
  // in the tree's last LUT (in a recovering design hit already takes NOT
  // hit, its clear, so the copy's input is the only new one).
  std::vector<bit_group> reload_groups;
  // The same for period_sel with several ratios: runs of state bits, each
  // read under one copy of period_sel (copy 0 is period_sel itself), the
  // compares of at most reload_fan_out LUTs counting up, the reload's
  // groups counting down; a run whose words are all alike joins the one
  // before it. A copy loads as period_sel does and otherwise holds its own
  // value, so synthesis keeps it apart, and keeps all its bits. One run
  // where there is no copy. In a recovering design counting up, some run
  // holds bits in which no target equals the lock-up state, so that no
  // mixture of targets that upset copies pick is that state (the runs may
  // then be placed otherwise, or be one run where no placing does).
  std::vector<bit_group> select_groups;
  // That last case: period_sel's fan-out grows with the width.
  bool select_unsplit = false;
  // Counting down, the state a period starts from before its first flip:
  // zero stepped once.
  std::uint64_t stepped_zero = 0;
  // Counting down, when bit 0 of the masks differs between ratios: a flip
  // flop holds bit 0's flip, loaded with the period, so that bit 0 (which
  // also takes the feedback) still needs one LUT.
  bool bit_zero_fix = false;
  // Bit r: bit 0 of reload_masks[r], which flip0 holds.
  std::uint64_t bit0_flips = 0;
  // A recovering design only (one with a lock-up state, all ones): the
  // same kind of registered tree compares the state with all ones into the
  // flip flop `locked`, which feeds a 0 into bit 0 instead of the feedback.
  // The step keeps the lock-up state for good, so the state still shows it
  // when locked arrives; no other stage is touched. lock_levels is empty
  // when locked compares the whole state at once.
  bool recovers = false;
  // A recovering design also clears the prediction in the clock that starts
  // a period (with hit counting up, with loaded counting down) and in every
  // clock in which locked feeds bit 0: the clear is (hit or loaded) OR
  // locked, two LUT inputs. Values from before a start are 0 anyway when
  // the state is right; after an upset they need not be, and values from
  // before locked changed bit 0 stand for states the register never
  // reached. A wrong hit would reload the state into a wrong period that
  // could feed itself. hit ANDs every register of one value's way through
  // the tree, so one 0 per stage is enough to stop every value in flight:
  // hit itself and the last register of each AND level take the clear as
  // two more inputs, and the compares' stage gets one more register,
  // levels[0] - 1, that holds just its complement. With that register no
  // compare of state bits shares a LUT with the clear: the reload ANDs the
  // same state bits with hit, and synthesis would merge the two, taking the
  // reload out of the logic cell of its flip flop. So every change of the
  // state other than a step comes with a clear, and after one every hit
  // past depth clocks is a true end.
  bool clears_tree = false;
  // Bit 0 of a recovering design with more than two taps would read them
  // all besides the reload and locked, two LUTs deep. There the flip flop
  // fb_ahead holds the parity of the state's taps but the lowest (these are
  // ahead_taps), worked out one enabled clock ahead from the bits below
  // them, with the reload, in one LUT; bit 0 reads fb_ahead and the lowest
  // tap. 0: bit 0 reads the taps themselves.
  std::uint64_t ahead_taps = 0;
  unsigned lowest_tap = 0;  // the tap bit 0 reads beside fb_ahead
  // Bit r: whether ratio r's first flip changes the parity of ahead_taps
  // (flips_ahead), which ahead_flip holds.
  std::uint64_t ahead_flips = 0;
  // Counting down, when the period's first flip changes that parity for
  // some ratios and not for others: the flip flop ahead_flip holds the
  // change, loaded with the period as flip0 is.
  bool ahead_fix = false;
  // Reset only sets the flip flop `starting`; the next enabled clock gives
  // every other register the value that reset loading the start and that
  // clock stepping it would have given. So ce alone enables the flip flops
  // and rst reaches none of them: were both to, every flip flop's enable
  // would be ce OR rst, one LUT before a global buffer, and with ce driven
  // that path bounds the whole divider. Designs with sel, whose reset
  // samples it, load in reset itself. An upset of `starting` only restarts
  // the period.
  bool deferred_reset = false;
  // Copies of starting, one for each reset_fan_out bits of the state,
  // resetting them and the registers set bit by bit (the stages, the copies
  // of the flag) that work from them; starting resets the rest. 0 where the
  // state and those registers are place_route_reset_limit flip flops or
  // fewer. Each copy is set by rst and cleared
  // by ce as starting is, and also set by starting where it is 0 (which
  // changes nothing while it equals starting, but keeps it a function of
  // its own value when ce is tied high, so that synthesis keeps the copies
  // apart). After an upset the copies equal starting from the third clock
  // on: settling_clocks counts from there.
  unsigned starting_copies = 0;
  // The lock-up tree's compares: four bits each, the first from bit 2, the
  // last running round past the top bit to bits 0 and 1 (low + bits may
  // pass the width; the bits are taken modulo it). Offset so, none reads
  // the same bits as a compare of the prediction, which would be the same
  // function wherever the target has ones there: synthesis would then give
  // both flip flops one LUT, out of the logic cell of one of them.
  std::vector<bit_group> lock_groups;
  std::vector<unsigned> lock_levels;
  // The flip flops of period_sel (ceil(log2 k) with several ratios) that
  // synthesis keeps: those that the targets (counting up) or the reload
  // masks (counting down) it picks depend on. Repeated ratios can leave
  // fewer.
  unsigned period_sel_kept = 0;
  // Copies of the flag besides the flag itself. After an upset a copy and
  // its flag can differ in the first clocks only (clock 1 shows the upset
  // values), and agree for good from then on:
  //   - counting up, a recovering design's copy takes NOT itself in place
  //     of hit's clear, NOT hit, which is the same while they agree. Where
  //     they differ, the one that is 1 takes near[1], and the other the
  //     tree's value, which is 0 in the clock after hit was 1 (the last
  //     register of the tree's last level takes the clear; there are
  //     copies only past 8 bits, so the tree has levels). So a copy of 1
  //     under a hit of 0 can give a copy of 0 under a hit of 1, then a
  //     copy of 1 under a tree of 0, and from clock 4 on they agree;
  //   - counting down, a recovering design's copy takes hit AND (loaded OR
  //     NOT itself): loaded's value (hit) where the copy is 0 or equals
  //     loaded, and 0 where it is 1 under a loaded of 0; so it agrees from
  //     clock 3 on. (hit AND NOT itself would not do: an upset near can
  //     keep hit high two clocks running.)
  // settling_clocks counts those clocks, in which a copy's run can be
  // reloaded without the clear, or not reloaded with it, and (counting up,
  // where fb_ahead reads the taps' reload under hit alone) the clock after,
  // in which fb_ahead can be wrong. period_sel's copies hold their own
  // value between loads, so an upset copy differs until the next hit:
  // settling_clocks and settling_cycles count that too.
  unsigned flag_copies() const { return static_cast<unsigned>(reload_groups.size()) - 1; }
  unsigned select_copies() const { return static_cast<unsigned>(select_groups.size()) - 1; }
  // Enabled clocks from a state to its locked value.
  unsigned lock_depth() const { return static_cast<unsigned>(lock_levels.size()) + 1; }
};

// The plan for a design of 2 to 64 stages and any number of ratios.
plan plan_for(const wide::design& design);
// The same where sel picks among `selectable` ratios, fewer than the
// design's (a fractional design's period lengths, two per ratio): with one
// and no sel to sample at reset the reset is deferred, as for one ratio,
// where no register takes a value that only reset gives (a recovering
// design, near from period_sel, bit 0's or fb_ahead's first flip keep rst).
plan plan_for(const wide::design& design, std::size_t selectable);

// LUT4 levels between flip flops with the given number of ratios: two up to
// 16 (every function of sel's or period_sel's four bits fits one LUT4).
// Past that their selections deepen the paths; the figure is the one
// measured with Yosys (synth -lut 4), ceil(k / 3) + 2 at the most from 17
// to 65 ratios, and fast_tool_check.sh's depth check holds each module to
// the figure its header gives.
unsigned lut_levels(std::size_t ratio_count);

// Whether near[1] is three LUT4 levels deep (up to 16 ratios, where every
// other path has two at most): where some ratio is 2 among five or more,
// reset and each end load near[1] with ratio 2's end from sel, and a
// period's first enabled clock from period_sel, so that its next value
// reads three or more bits of each besides rst, hit, fresh and near[2],
// more than two levels of LUT4 can take (Yosys synth -lut 4 lays it out
// three deep; fast_tool_check.sh's depth check holds it to the header).
bool near_three_deep(const plan& p, std::size_t ratio_count);

// Ratio r's near ends as bits: bit m - 1 set when its period ends m enabled
// clocks after its start, for m = 1 .. near_ends.size().
std::uint64_t near_bits(const plan& p, std::size_t r);

// The registers of level - 1 that register j of the given level ANDs
// (level >= 1): [first, first + count), and whether it also takes the clear
// of a recovering design (count may then be 0: the register holds just the
// clear's complement).
struct fan_in {
  unsigned first = 0;
  unsigned count = 0;
  bool clear = false;
};
fan_in and_inputs(const plan& p, unsigned level, unsigned j);
// The same for the lock-up detector's tree.
fan_in lock_and_inputs(const plan& p, unsigned level, unsigned j);

// Whether the period's first flip of ratio r changes the parity of
// ahead_taps (counting down; counting up the reload is a clear).
bool flips_ahead(const plan& p, std::size_t r);

// LUT inputs the clear takes in each register that takes it: the start of
// a period and locked; 0 in a plan that does not clear.
unsigned clear_inputs(const plan& p);

// Clocks beyond 2^n within which a recovering fast divider ticks, with ce
// high, after an upset of the state and every pipeline register, to tick
// exactly every N clocks from then on. Every change of the state other
// than a step comes with a clear, or (fb_ahead, flip0, ahead_flip) only in
// the first two clocks; so once the last one is over the state steps along
// its cycle and the tree sees every end from depth clocks on, and the end
// comes within 2^n - 1 clocks of the one it may just miss. The last change
// comes from an upset value's hit or from leaving the lock-up state, which
// the upset, a wrong fb_ahead or (counting down) the flip of a period
// started by an upset hit can make; the definition takes them clock by
// clock. tests/hdl_recover_check.sh "graph" holds the figure against every
// value of every register of small designs.
unsigned settling_clocks(const plan& p, counting_mode mode);
// The cycles of 2^n clocks in the same bound: 1, or 2 where an upset copy of
// period_sel (counting up) may first make the divider wait for a state that
// is no period's end; the bound is then 2^(n + 1) + settling_clocks.
unsigned settling_cycles(const plan& p, counting_mode mode);

// The shortest ratio a recovering fast divider may have. A short period's
// end comes from near, loaded at each end, not from the state: upset, near
// and the state can keep each other wrong.
unsigned shortest_recovering_ratio(const plan& p);

// The state one enabled clock before the given one, so that stepping it
// gives state back (xors includes the top stage, so the step is a bijection).
std::uint64_t previous_state(const wide::configuration& config, std::uint64_t state);

// The state the given number of enabled clocks after the given one.
std::uint64_t state_ahead(const wide::configuration& config, std::uint64_t state, unsigned clocks);

}  // namespace tapdiv::fast
