// The fractional ratios' facts, in words.
#include "fraction_notes.hpp"

#include <algorithm>

#include "fraction_phase.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

// Of each Q periods R are long, so the mean is (Q - R) * I + R * (I + 1) over Q, which is I + R/Q.
// For 7/3 = 2 + 1/3 the text is "1 long period in every 3": 3 + 2 + 2 = 7 clocks in 3 periods.
std::string spread_text(const ratio::value& q) {
  if (!q.fractional()) return "no long periods";
  return decimal(q.remainder) + (q.remainder == 1 ? " long period" : " long periods") + " in every " +
         decimal(q.denominator);
}

// The serial unit's registers, in words (the fast style's run_fresh).
std::string serial_registers(const phase_shape& unit) {
  // fresh_copies() counts run_fresh itself too, so one less is the number of further copies; at
  // zero the text leaves them out.
  const unsigned copies = unit.fresh_copies() - 1;
  return "slack (" + decimal(unit.width()) + " bits), Q - 1 - (j * R + Q - 1) mod Q after a run's j-th period of"
         " q = I + R/Q, less R; begun, run_fresh" +
         (copies > 0 ? " and its " + decimal(copies) + (copies == 1 ? " copy" : " copies") + " fresh_copy" : "") +
         ", the tokens wrap_at0, wrap_at1, take_at0, take_at1, take_out0 and take_out1, and long_after, the work on"
         " the next period";
}

}  // namespace

// One note per ratio, in the order of sel. Jitter is 1 for a fractional ratio, whose two period
// lengths differ by a clock, and 0 for a whole one; fraction_lines tells the two kinds apart by
// it.
std::vector<fraction_note> fraction_notes(const hdl_design& d) {
  std::vector<fraction_note> out;
  for (std::size_t i = 0; i < d.fractions.size(); ++i) {
    const ratio::value& q = d.fractions[i];
    // The index is tested first because targets may be shorter than fractions; a ratio without a
    // target shows an error of 0.000.
    const bool target = i < d.targets.size() && d.targets[i];
    out.push_back({ratio::fraction_text(q),
                   q.fractional() ? decimal(q.whole) + " + " + decimal(q.remainder) + "/" + decimal(q.denominator)
                                  : decimal(q.whole),
                   q.short_period(), q.long_period(), spread_text(q), target ? d.targets[i]->error_ppm : "0.000",
                   q.fractional() ? 1u : 0u});
  }
  return out;
}

// The serial unit is described only for the fast style. A compact design gets the unit that
// compact_fraction_form builds without probes, so the counts and texts here fit that module and
// not the proof's copy.
phase_shape fraction_phase(const hdl_design& d) {
  return phase_shape_for(d.fractions, d.design.lockup_state.has_value(), d.style == hdl_style::fast && d.serial_phase);
}

unsigned fraction_flip_flops(const hdl_design& d) {
  const bool up = d.design.mode == counting_mode::up;
  const std::size_t k = d.fractions.size();
  // In the fast style the fraction's share of period_sel is its low bit alone, hence the one.
  if (d.style == hdl_style::fast) return fraction_phase(d).flip_flops() + 1;  // and period_sel's low bit
  // The compact module has period_sel whenever there are several ratios, but it counts as the
  // fraction's cost only when counting down. Counting up, compact_fraction_total adds it as
  // own_sel. The two conditions exclude each other, so the total holds it exactly once.
  return fraction_phase(d).flip_flops() + (!up && k > 1 ? select_width(k) : 0);
}

unsigned compact_fraction_total(const hdl_design& d) {
  const std::size_t k = d.fractions.size();
  const unsigned own_sel = d.design.mode == counting_mode::up && k > 1 ? select_width(k) : 0;
  // fraction_flip_flops goes by the style, so the count is taken on a copy set to compact; a fast
  // design then gets its compact counterpart's total.
  hdl_design compact = d;
  compact.style = hdl_style::compact;
  return d.design.config.flip_flops + own_sel + fraction_flip_flops(compact);
}

std::string phase_unit_text(const hdl_design& d) {
  const phase_shape s = fraction_phase(d);
  if (s.serial)
    return "The phase unit works a period's successor out during the period, a bit a clock: tokens move up"
           " the slack, Q - 1 - the phase, one bit each clock, flipping its bits as they pass, so that no flip"
           " flop reads more than four others, all beside its own bit, and no path has more than one LUT. It"
           " needs every ratio's whole part to be at least " + decimal(s.shortest_whole()) +
           " and is ready " + decimal(s.latency()) + " clocks after the period's start.";
  // The rule names both ways of working, and the last clause says which of them this design has.
  const std::string rule = "The phase unit works a period's successor out during the period, " +
                           decimal(s.digit_bits) + " bits a clock, when every ratio's whole part is at least " +
                           decimal(s.shortest_whole()) + " (then no path is longer than " + a_bits(s.digit_bits) +
                           " adder's carry chain), else in the clock that starts the period, with " +
                           a_bits(s.phase_bits) + " adder and compare: ";
  return rule + (s.pipelined() ? "here during the period, ready " + decimal(s.latency()) + " clocks after its start."
                               : "here in that clock.");
}

std::vector<std::string> fraction_lines(const hdl_design& d) {
  // For q = 7/3 the ticks come in clocks ceil(7/3) = 3, ceil(14/3) = 5 and 7, so the periods are
  // 3, 2 and 2, the long one first.
  std::vector<std::string> lines{"Fractional ratios: a run of ratio q starts at rst, or at a period start",
                                 "whose ratio differs in value from the period before. Its j-th tick comes",
                                 "in the ceil(j * q)-th enabled clock after the run's start, so no tick is",
                                 "early and none a whole clock late; its first period is the long one."};
  const bool several = d.fractions.size() > 1;
  const std::vector<fraction_note> notes = fraction_notes(d);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const fraction_note& n = notes[i];
    const std::string lead = std::string("  ") + (several ? "sel " + decimal(i) + ": " : "");
    if (n.jitter == 0) {
      lines.push_back(lead + "ratio " + n.value + ", whole: every period " + decimal(n.short_period) + " clocks");
      continue;
    }
    lines.push_back(lead + "ratio " + n.value + " = " + n.split + ": periods of " + decimal(n.short_period) + " and " +
                    decimal(n.long_period) + " enabled clocks,");
    lines.push_back("    " + n.spread + ", error " + n.error_ppm + " ppm, jitter " + decimal(n.jitter) +
                    " clock peak to peak");
  }
  const bool up = d.design.mode == counting_mode::up;
  const phase_shape unit = fraction_phase(d);
  // For q = 7/3 the phase starts a run at Q - 1 = 2 and is 0, 1 and 2 after the periods. A period
  // is long when the phase before it is above Q - R - 1 = 1, so only the first of the three is.
  const std::string work =
      unit.serial ? serial_registers(unit)
                  : "phase (" + decimal(unit.width()) + " bits), (j * R + Q - 1) mod Q after a run's j-th period of"
                    " q = I + R/Q";
  // The registers named here are those that fraction_flip_flops counts, so the conditions on
  // style, direction and several ratios must stay in step with that function.
  const std::string extra =
      "The fraction adds " + decimal(fraction_flip_flops(d)) + " flip flops: " + work +
      (unit.serial ? "" : unit.pipelined() ? std::string(d.style == hdl_style::fast ? "; begun, run_fresh" : "; begun, fresh") +
                              ", digit_count" +
                              std::string(unit.digits > 1 ? (unit.recovering ? ", carry, bound_carry" : ", carry") : "") +
                              " and long_after, the work on the next period"
                        : "") +
      (d.style == hdl_style::fast
           ? "; and period_sel's low bit, whether the period under way is the long one, which picks its " +
                 std::string(up ? "end" : "reload") + ". "
           : (!up && several ? std::string("; period_sel, the ratio of the period under way. ") : std::string(". ")) +
                 (up ? "A long period starts a step before zero, so that each ratio's periods end at one pattern. "
                     : "A long period starts from the ratio's long pattern. ")) +
      phase_unit_text(d);
  for (const std::string& line : wrapped(extra, 71)) lines.push_back("  " + line);
  return lines;
}

// An upset copy of period_sel can cost the fast design a second cycle of
// the register before its tick (pipelined_exit's cycles).
std::string cycles_power(const wide::design& recovering, const std::optional<pipelined_exit>& pipelined) {
  // One more cycle of the register doubles the clocks: with 5 flip flops, one cycle gives 2^5 and
  // two give 2^6.
  return "2^" + decimal(recovering.config.flip_flops + (pipelined ? pipelined->cycles - 1 : 0));
}

// The bound is that of the first tick plus one period of at most N clocks. For the compact style
// with 4 flip flops and N = 5, that is 16 + 10 to the tick and 31 = 16 + 3 * 5 in all.
std::string fraction_recovery_bound(const wide::design& recovering, const std::optional<pipelined_exit>& pipelined) {
  const std::string power = cycles_power(recovering, pipelined);
  return pipelined ? power + " + " + decimal(pipelined->settling) + " + N" : power + " + 3N";
}

std::vector<std::string> fraction_recovery_notes(const wide::design& recovering, const std::optional<wide::design>& usual,
                                                 const std::optional<pipelined_exit>& pipelined) {
  // The register's two notes are the whole divider's; the upset's differs.
  std::vector<std::string> notes = recovery_notes(recovering, usual, pipelined);
  // The last of the notes is overwritten below, so recovery_notes must return at least one and
  // keep the upset's note at the end.
  const std::string n = decimal(recovering.config.flip_flops);
  const std::string bound = fraction_recovery_bound(recovering, pipelined);
  const std::string upset =
      pipelined ? "the register, period_sel, every pipeline register and the phase unit's" : "the register, period_sel and the phase unit's";
  // Both variants stop in mid-sentence, and the note goes on with " floor(q) or ceil(q) clocks
  // long".
  const std::string first =
      pipelined ? "some tick within " + cycles_power(recovering, pipelined) + " + " + decimal(pipelined->settling) +
                      " clocks starts a period"
                : "the divider ticks within 2^" + n + " + 2N clocks; the period that tick starts is";
  // As the whole ratios' fast notes say, where the settling is at most two
  // of the shortest periods.
  const bool within_3n =
      pipelined && pipelined->cycles == 1 && pipelined->settling <= 2 * *std::min_element(recovering.ratios.begin(), recovering.ratios.end());
  // A settling of at most twice the shortest period is at most 2N, so 2^n + settling + N stays
  // within 2^n + 3N. This holds only for a single cycle, where the power is 2^n itself.
  notes.back() =
      "Whatever value " + upset + " registers are upset to (a phase of Q or more too), with ce high " + first +
      " floor(q) or ceil(q) clocks long, and from the next tick on every period is as in a run of q that started "
      "some periods before, so the count is exact again for that run within " + bound + " clocks (" +
      (within_3n ? "so within 2^" + n + " + 3N; " : std::string()) +
      "N = ceil(q), the long period of the ratio sel selects). A reset or a new run starts the rule afresh.";
  return notes;
}

std::string phase_cost(const hdl_design& d) {
  const phase_shape s = fraction_phase(d);
  // This test comes before the serial one, so a serial unit gets its own text only because
  // pipelined() holds for it as well.
  if (!s.pipelined()) return "an adder and a comparator of " + decimal(s.phase_bits) + " bits for the phase";
  if (s.serial) return "a LUT for each bit of the phase unit's slack and tokens";
  return "an adder of " + decimal(s.digit_bits) + " bits" +
         (s.recovering ? " and a comparator of as many (the phase's range)" : std::string()) +
         " for the phase, a digit a clock";
}

}  // namespace tapdiv::hdl
