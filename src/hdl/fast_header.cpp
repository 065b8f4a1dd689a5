// Header text of the pipelined divider: its structure drawn from the plan,
// and its cost.
#include "fast_header.hpp"

#include <algorithm>

#include "fraction_notes.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

// Writes a register's index range as the header shows it: a size of 4 gives join1[3:0], a size of
// 1 gives part[0]. The size must be at least 1, as size - 1 is unsigned and would wrap at 0; the
// callers pass the sizes of tree levels, which hold at least one register.
std::string reg_range(const std::string& name, unsigned size) {
  return size == 1 ? name + "[0]" : name + "[" + decimal(size - 1) + ":0]";
}

// The phase unit's longest path and how fast it works.
std::string unit_path(const hdl_design& d) {
  const phase_shape s = fraction_phase(d);
  return s.serial ? "one LUT" : a_bits(s.digit_bits) + " adder's carry chain";
}
// Branches on the same serial flag as unit_path, so that the path and the pace named in one header
// describe the same kind of unit; digit_bits is read only when the unit is not serial.
std::string unit_pace(const hdl_design& d) {
  const phase_shape s = fraction_phase(d);
  return s.serial ? "a bit a clock" : "a digit of " + decimal(s.digit_bits) + " bits a clock";
}

// Bits 1 to count of a vector of copies.
std::string copies_range(const std::string& name, unsigned count) {
  // Copies are numbered from 1, so a count of 3 gives hit_copy[3:1] and a count of 1 gives
  // hit_copy[1]. A count of 0 has no sensible range, which is why each caller first checks that
  // there are copies.
  return count == 1 ? name + "[1]" : name + "[" + decimal(count) + ":1]";
}

// Pads on the right and never cuts: text already at the width or beyond comes back whole. The test
// also keeps the unsigned subtraction from wrapping.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The register stages left to right from the state to hit, and the reload
// back from hit to the state:
//   state --> part[15:0] --> join1[3:0] --> hit --> tick
//     ^       compares       ANDs           AND
//     +--------------- step, and the reload ---- |
void add_drawing(const fast::plan& p, unsigned span, const std::string& flag, std::vector<std::string>& lines) {
  // names and notes run in parallel, one entry each for the state, every tree level and hit, so
  // anything pushed to one must be pushed to the other. With no levels the drawing goes straight
  // from state to hit.
  std::vector<std::string> names{"state"};
  std::vector<std::string> notes{""};
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    names.push_back(reg_range(level_name(level), p.levels[level]));
    notes.push_back(level == 0 ? "compares" : "ANDs");
  }
  names.push_back("hit");
  // The near bits are tested first, so a design with a span shows near[1] joining hit even when
  // there are no levels. Without a span, hit does the compare itself if there are no levels and
  // otherwise ANDs the last one.
  notes.push_back(span > 0 ? "AND|near[1]" : p.levels.empty() ? "compare" : "AND");
  std::string row = "  ", under = "  ";
  std::size_t hit_at = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each column is as wide as the longer of its name and its note, and both rows add five
    // characters between columns (an arrow above, blanks below), which keeps each note under its
    // register.
    const std::size_t width = std::max(names[i].size(), notes[i].size());
    // Taken before the last name is appended: row.size() is the column of hit's first letter, so
    // one more is its middle letter, where the reload line's right-hand corner goes.
    if (i + 1 == names.size()) hit_at = row.size() + 1;
    row += padded(names[i], width) + (i + 1 < names.size() ? " --> " : " --> tick");
    under += padded(notes[i], width) + "     ";
  }
  // The state's note is empty, so the first five columns are blank and can be overwritten without
  // moving the rest. The arrow head lands in column 4, counted from 0, right above the left corner
  // of the line below.
  under.replace(0, 5, "    ^");
  while (!under.empty() && under.back() == ' ') under.pop_back();
  const std::string label = " step, and the reload ";
  // The 6 is the five characters of the left corner and one for the dash added next. For state,
  // part[15:0], join1[3:0] and hit, hit_at is 43 and the label has 22 characters: 15 dashes bring
  // the line to 42, one more dash to 43, and the corner then stands at column 43. A short drawing
  // falls back to one dash, since the unsigned difference would wrap.
  std::string back = "    +" + std::string(hit_at > label.size() + 6 ? hit_at - label.size() - 6 : 1, '-') + label;
  // With no tree levels hit_at is only 13 while the line already has 28 characters, so no dash is
  // added and the corner stands to the right of hit.
  back += std::string(hit_at > back.size() ? hit_at - back.size() : 0, '-') + "+";
  lines.push_back(row);
  lines.push_back(under);
  lines.push_back(back);
  if (p.flag_copies() > 0) {
    lines.push_back("    (" + flag + " and " + copies_range(flag + "_copy", p.flag_copies()) + " reload up to " +
                    decimal(fast::reload_fan_out) + " bits each)");
  }
}

// A paragraph of the structure's list: its first line indented two
// columns, the rest four.
void add_wrapped(const std::string& text, std::vector<std::string>& lines) {
  // The indent is put on after wrapping, so a finished line can be up to four columns wider than
  // the width asked for here.
  const std::vector<std::string> words = wrapped(text, 73);
  for (std::size_t i = 0; i < words.size(); ++i) lines.push_back((i == 0 ? "  " : "    ") + words[i]);
}

// How the fan-out of the reload's flag and of period_sel stays bounded.
void add_copies_paragraph(const fast_view& view, const std::string& flag, const std::string& how,
                          std::vector<std::string>& lines) {
  // Writes up to two independent paragraphs, one for the flag's copies and one for period_sel's,
  // and nothing for a kind that has none. The text of how completes the sentence that begins "Each
  // copy".
  const fast::plan& p = view.p;
  const std::string limit = decimal(fast::reload_fan_out);
  // The flag itself serves the first reload group. That group starts at bit 0, so its bit count
  // less one is also its top bit: 12 bits read as state bits 0 to 11. The clocks named after an
  // upset must agree with copies_differ in settling_clocks: copies of hit can differ through clock
  // 3, copies of loaded through clock 2.
  if (p.flag_copies() > 0)
    add_wrapped(copies_range(flag + "_copy", p.flag_copies()) + ": " + (p.flag_copies() == 1 ? "a copy" : "copies") +
                    " of " + flag + ", so that no flip flop feeds the"
                " reload of more than " + limit + " bits: " + flag + " reloads state bits " +
                    decimal(p.reload_groups[0].low) + " to " + decimal(p.reload_groups[0].bits - 1) +
                    ", " + (p.flag_copies() == 1 ? "the copy the rest" : "each copy the next run") + ". Each copy " + how + " (the same value, as " + flag +
                    " is never high two enabled clocks running), so that synthesis, which merges flip flops"
                    " of equal inputs, keeps them apart." +
                    (p.recovers ? " After an upset each copy equals " + flag + " again from the " +
                                      std::string(flag == "hit" ? "fourth" : "third") +
                                      " enabled clock on, and the recovery figure counts the clocks before."
                                : std::string()),
                lines);
  // The flag's name also stands for the direction here. With hit the design counts up and the
  // copies pick the compares' targets; any other name is taken as counting down, where they pick
  // the reload's bits. A caller that renames the flag would change this text.
  if (p.select_copies() > 0)
    add_wrapped("period_sel_copy: " + decimal(p.select_copies()) + (p.select_copies() == 1 ? " copy" : " copies") +
                    " of period_sel, loaded " +
                    std::string(view.copies_take_sel ? "with sel when it is (a spare value of sel reads as ratio 0 in both)"
                                                     : "with it") +
                    " and holding " + (p.select_copies() == 1 ? "its" : "their") + " own value otherwise, " +
                    (p.select_copies() == 1 ? "read" : "each read") + " by the " +
                    std::string(flag == "hit" ? "compares" : "reload") +
                    " of one run of state bits (at most " + limit + " LUTs), so that no flip flop's fan-out grows"
                    " with the width." +
                    (!p.recovers ? std::string()
                     : flag == "hit"
                         ? " After an upset a copy may differ from period_sel until the next hit: the compares then"
                           " seek a mixture of the targets, never the lock-up state (some run's bits are those of"
                           " no target there), so that hit comes within a cycle of the state, and the recovery"
                           " figure counts two cycles."
                         : " After an upset a copy may differ from period_sel until the next hit, but the reload"
                           " reads the copies only with loaded or its copies, which after the first clock follow"
                           " a hit, which loads them: the recovery figure counts that first clock."),
                lines);
}

// Appends the text in reading order: style and depth, path lengths, the drawing, one paragraph for
// each kind of register present, then the cost. Each paragraph hangs on the plan field that says
// whether its register exists, so a new register in the plan needs a paragraph here and a term in
// fast_flip_flops.
void add_structure(const hdl_design& d, const fast::plan& p, std::vector<std::string>& lines) {
  const bool up = d.design.mode == counting_mode::up;
  const bool several = d.design.ratios.size() > 1;
  // Counts the near places, not the ratios that use them: near_ends has an entry for each place
  // even when no ratio ends there. has_near_ends tells the two cases apart.
  const auto span = static_cast<unsigned>(p.near_ends.size());
  lines.push_back("Style: fast. The register steps exactly as in the compact style; the end of");
  lines.push_back("the period is predicted " + decimal(p.depth) + " enabled clock" + (p.depth == 1 ? "" : "s") +
                  " ahead in registered stages, so that");
  // In a fractional design these are period lengths, two for each ratio. The order of the cases
  // matters: the fractional text must come first, and the three-level case before the general one
  // for up to 16 ratios, as lut_levels gives 2 for both. Beyond 16 the count jumps: 17 ratios give
  // ceil(17 / 3) + 2 = 8 levels.
  const std::size_t k = d.design.ratios.size();
  if (!d.fractions.empty())
    for (std::string& line : wrapped("with the " + decimal(k) + " period lengths (each ratio's short and long one) no"
                                     " path from the register has more than " + decimal(fast::lut_levels(k)) +
                                     " LUT4 levels; the phase unit's longest path is " + unit_path(d) + ".",
                                     76))
      lines.push_back(std::move(line));
  else if (k <= 4)
    lines.push_back("with up to four ratios no path has more than two LUT4 levels (most have one).");
  else if (fast::lut_levels(k) == 2 && fast::near_three_deep(p, k))
    for (std::string& line : wrapped("with " + decimal(k) + " ratios, 2 among them, no path has more than three LUT4"
                                     " levels: near[1], which reset and each end load with ratio 2's end from sel"
                                     " and a period's first enabled clock from period_sel, reads " +
                                     decimal(select_width(k)) + " bits of each besides rst, hit, fresh and"
                                     " near[2].",
                                     76))
      lines.push_back(std::move(line));
  else if (fast::lut_levels(k) == 2)
    lines.push_back("with up to 16 ratios no path has more than two LUT4 levels.");
  else
    for (std::string& line : wrapped("with " + decimal(k) + " ratios, more than sel's four bits in one LUT4 can"
                                     " select, the selection by sel and period_sel is deeper: no path has more"
                                     " than " + decimal(fast::lut_levels(k)) +
                                     " LUT4 levels (ceil(k / 3) + 2, as Yosys synth -lut 4 measures them).",
                                     76))
      lines.push_back(std::move(line));
  // The sentence that follows speaks of every register, which would be untrue of the phase unit's,
  // so these are set aside first.
  if (!d.fractions.empty()) lines.push_back("The phase unit's registers change on every clock; of the others:");
  if (p.deferred_reset && p.starting_copies > 0)
    lines.push_back("Every register but starting and starting_copy changes only with ce high:");
  else
    lines.push_back(p.deferred_reset ? "Every register but starting changes only on rising edges with ce high:"
                                     : "Every register changes only on rising edges with ce or rst high:");
  add_drawing(p, span, up ? "hit" : "loaded", lines);
  // The levels are empty only when a single compare covers the whole state and still fits hit's
  // own LUT; there is then no part register to describe. Otherwise the first group's width is the
  // factor for all, since only the last group can be narrower: with groups of 3 bits, part[2]
  // starts at bit 6.
  if (!p.levels.empty()) {
    lines.push_back("  part[j]: state bits " + decimal(p.groups[0].bits) + "j and up against the same bits of target, the");
    lines.push_back("    state " + decimal(p.depth) + " enabled clocks before the end" +
                    (up && several ? " of period_sel's ratio." : "."));
  } else {
    lines.push_back("  hit compares the state with target, the state one enabled clock before");
    lines.push_back("    the end.");
  }
  lines.push_back("  hit: high exactly when the state is the end of the period (at_end).");
  if (span > 0 && p.near_from_period_sel) {
    // near_ends[m - 1] marks the ratios equal to m + 1, so its first entry is the one for ratio 2,
    // whose end comes one enabled clock after the start and cannot wait for a load from
    // period_sel.
    const bool two = std::find(p.near_ends[0].begin(), p.near_ends[0].end(), true) != p.near_ends[0].end();
    // Counting down, loaded is already high in the period's first enabled clock; counting up has
    // no such register, so fresh is added for it.
    const std::string first = up ? "fresh, which reset and each end set," : "loaded";
    add_wrapped("near[" + decimal(span) + ":1]: shifts down one place each enabled clock; it holds the ends that"
                " come 1 to " + decimal(span) + " enabled clocks after the period's start, too soon for the stages"
                " to see. " +
                    (two ? "Reset and each end load near[1] with ratio 2's end, from sel; the"
                         : "Reset clears it (no ratio here is 2); the") +
                    " period's first enabled clock (" + first + " high) loads the ends from 2 on from period_sel, so"
                    " that reset loads " + (two ? "no near bit but near[1]" : "no near bit") + " from sel.",
                lines);
  } else if (span > 0) {
    // Reached when there is just one ratio or no ratio ends beyond near[1]: the ends then need no
    // second load from period_sel.
    lines.push_back("  near[" + decimal(span) + ":1]: shifts down one place each enabled clock; reset and each");
    lines.push_back("    end load the ends that come 1 to " + decimal(span) + " enabled clocks after the period's");
    lines.push_back("    start, too soon for the stages to see." +
                    std::string(p.has_near_ends ? "" : " No ratio here is that short."));
  }
  // Counting up the reload mask is the OR of every pattern's successor, so clearing those bits
  // leaves zero whichever ratio has ended, and the mask needs no selection.
  if (up) {
    lines.push_back("  reload: with hit, clears the bits that stepping the pattern would set.");
    add_copies_paragraph(fast_view{d, p}, "hit",
                         p.recovers ? "takes hit's inputs, NOT itself in place of NOT hit" : "ANDs hit's inputs with NOT itself",
                         lines);
  } else {
    // The mask for each pattern is its successor XOR the state two steps from zero. After the end
    // the register holds zero stepped once; its next step gives zero stepped twice, and the XOR
    // turns that into the pattern's successor.
    add_wrapped("reload: none at the end, which steps on to the stepped zero (reset loads it too). In the next"
                " enabled clock loaded flips the bits by which its successor differs from the successor of the"
                " pattern" + std::string(several ? " of period_sel's ratio" : "") +
                ": only in that state does the register differ from the compact style's.",
                lines);
    add_copies_paragraph(fast_view{d, p}, "loaded", p.recovers ? "takes hit AND (loaded OR NOT itself)" : "takes hit AND NOT itself",
                         lines);
  }
  if (p.recovers) {
    const unsigned lock = p.lock_depth();
    // lock_levels is empty for a register small enough for one compare. With 20 flip flops there
    // are five compares, more than one LUT takes, so the levels are 5 and 2, and the text reads
    // lock_part[4:0] and ANDs of four.
    const std::string through = p.lock_levels.empty()
                                    ? std::string("one compare")
                                    : reg_range("lock_part", p.lock_levels[0]) + " (4 bits each, from bit 2)" +
                                          (p.lock_levels.size() > 1 ? " and ANDs of four" : "");
    add_wrapped("locked: all ones, the lock-up state, seen " + decimal(lock) + " enabled clock" +
                    (lock == 1 ? "" : "s") + " before, through " + through +
                    "; it feeds a 0 into bit 0 instead of the feedback. The step keeps that state, so it is still"
                    " there when locked comes; no other stage is touched, and the state goes on along its cycle." +
                    std::string(several ? " period_sel is loaded only by rst and by the edge that takes a tick,"
                                          " so it keeps its ratio through this."
                                        : ""),
                lines);
  }
  if (p.ahead_taps != 0) {
    std::string taps;
    // Goes from bit 63 down to bit 0: the test comes before the decrement, so the unsigned counter
    // ends the loop at 0 without being used after it wraps. For taps at bits 15, 13, 12 and 10 the
    // plan leaves out the lowest, and the text reads 15, 13, 12.
    for (unsigned bit = 64; bit-- > 0;)
      if ((p.ahead_taps >> bit) & 1u) taps += (taps.empty() ? "" : ", ") + decimal(bit);
    add_wrapped("fb_ahead: the parity of state bits " + taps +
                    " (every tap but the lowest), worked out one enabled clock ahead from the bits below them and"
                    " the reload" + std::string(p.ahead_fix ? " (ahead_flip: the period's first flip of it)" : "") +
                    std::string(up && p.flag_copies() > 0 ? " (read under hit alone, which its copies equal)" : "") +
                    ", so that bit 0 reads it, the lowest tap, the reload and locked in one LUT.",
                lines);
  }
  if (p.clears_tree) {
    const std::string starts = up ? "hit" : "loaded";
    // The compares' level has one register more than there are compare groups when the tree is
    // cleared, and it is the top one: with 8 groups the level has 9 registers, and the clear is
    // held in part[8].
    const std::string takers =
        p.levels.empty() ? std::string("hit takes 0.")
                         : "hit, part[" + decimal(p.levels[0] - 1) + "] (which holds NOT (" + starts +
                               " OR locked)) and the top register of each AND level take 0. One 0 in each stage"
                               " stops every prediction made before.";
    add_wrapped("clear: in the clock that starts a period (" + starts +
                    " high) and in each clock in which locked feeds bit 0, " + takers + " So after an upset each hit"
                    " more than " + decimal(p.depth) + " enabled clock" + (p.depth == 1 ? "" : "s") +
                    " after the last move of the state other than a step is a true end.",
                lines);
  }
  if (p.deferred_reset)
    add_wrapped("starting: set by rst, whatever ce is; rst reaches no other flip flop" +
                    std::string(p.starting_copies > 0 ? " but its copies" : "") +
                    std::string(d.fractions.empty() ? "" : " (and the phase unit's, which run on every clock)") +
                    ". The next enabled clock"
                " gives every other register what reset and that clock would have made, the start stepped once,"
                " and tick is the start's (0). So ce alone enables the flip flops: were it ce OR rst, that LUT"
                " before a global buffer would be the slowest path.",
                lines);
  // The plan makes these copies only with a deferred reset, so this paragraph always follows the
  // one on starting that it builds on.
  if (p.starting_copies > 0)
    add_wrapped(copies_range("starting_copy", p.starting_copies) + ": copies of starting, each the flag of " +
                    decimal(fast::reset_fan_out) +
                    " state bits and of the stages that work from them (starting: the rest), so that no reset"
                    " net has more than " + decimal(fast::place_route_reset_limit) +
                    " flip flops, which place and route would move onto a global buffer, whose entry is far from"
                    " most of them. Each is also set by starting where it is 0: the same value, but a function of"
                    " its own even with ce tied high, so that synthesis keeps the copies apart.",
                lines);
  if (!d.fractions.empty())
    add_wrapped("period_sel: the period under way, its ratio and, in the low bit, whether it is the long one,"
                " which the phase unit says as the period starts (next_long). The unit works that out during the"
                " period before, " + unit_pace(d) + ", and is done " + decimal(fraction_phase(d).latency()) +
                    " clocks after the period's start: every whole part here is at least that. Its register run_fresh"
                    " is the unit's fresh, renamed beside the divider's own.",
                lines);
  lines.push_back("  A value that reaches the stages from before a period's start is always 0,");
  lines.push_back("  so the stages need no reload logic; reset clears them.");
  if (!d.fractions.empty()) {
    for (std::string& line : wrapped("Cost: at most " + decimal(fast_fraction_total(d, p)) +
                                         " flip flops (the compact style has " + decimal(compact_fraction_total(d)) +
                                         "), one LUT per partial compare and per AND, the XOR of the tapped bits,"
                                         " and " + phase_cost(d) + ".",
                                     76))
      lines.push_back(std::move(line));
    // A fractional header ends here: the breakdown of the copies and the lines on repeated ratios
    // below are written for whole ratios only, though the total above does include the copies.
    return;
  }
  lines.push_back("Cost: at most " + decimal(fast_flip_flops(d, p)) + " flip flops (the compact style has " +
                  decimal(d.design.config.flip_flops + compact_period_sel_kept(d.design)) + "), one LUT per");
  lines.push_back("partial compare and per AND, the XOR of the tapped bits.");
  if (p.flag_copies() + p.select_copies() > 0) {
    // A copy of the flag is one flip flop, a copy of period_sel as many as sel has bits: 2 flag
    // copies and 3 select copies of a 3-bit sel make 2 + 9 = 11. Copies of starting are not in
    // this sum, so the text names them separately.
    const unsigned copies = p.flag_copies() + p.select_copies() * select_width(d.design.ratios.size());
    for (std::string& line :
         wrapped(decimal(copies) + (copies == 1 ? " of these flip flops is" : " of these flip flops are") +
                     (p.select_unsplit
                          ? " the copies of " + std::string(up ? "hit" : "loaded") + " that keep its fan-out within " +
                                decimal(fast::reload_fan_out) +
                                " reload bits a copy (period_sel has none: no run of the compares here has bits in"
                                " which no target equals the lock-up state, so that upset copies could pick a"
                                " mixture of targets that never comes)"
                          : " the copies that keep each flip flop's fan-out within " + decimal(fast::fan_out_bound) +
                                " LUT inputs whatever the width and the ratios") +
                     (p.starting_copies > 0 ? ", and " + decimal(p.starting_copies) +
                                                  " the copies of starting that keep each reset net local."
                                            : "."),
                 76))
      lines.push_back(std::move(line));
  } else if (p.starting_copies > 0)
    lines.push_back(decimal(p.starting_copies) + (p.starting_copies == 1 ? " of these flip flops is the copy"
                                                                          : " of these flip flops are the copies") +
                    " of starting.");
  for (std::string& line : repeated_ratio_lines(d.design, select_width(d.design.ratios.size()), p.period_sel_kept))
    lines.push_back(std::move(line));
}

}  // namespace

// The one source of the tree's register names. Level 0 holds the compares, so the AND levels
// number from 1 and match their index in the plan's levels.
std::string level_name(std::size_t level) {
  return level == 0 ? std::string("part") : "join" + decimal(static_cast<unsigned>(level));
}

// Adds up one term for each register the plan calls for, each guarded by the same field that puts
// it in the header's structure list. The result is quoted there as an upper limit.
unsigned fast_flip_flops(const hdl_design& d, const fast::plan& p) {
  unsigned count = d.design.config.flip_flops + p.period_sel_kept + 1;  // state, period_sel, hit
  for (const unsigned size : p.levels) count += size;
  // near bits above the farthest near end only ever hold 0, and go
  for (unsigned m = static_cast<unsigned>(p.near_ends.size()); m >= 1; --m) {
    // Searches from the farthest place down and stops at the first that some ratio uses. With
    // three places and a ratio of 3 but none of 4, near_ends[2] is empty and near_ends[1] is not,
    // so 2 bits are counted. The places below count even if no ratio ends there, because the value
    // shifts through them.
    const std::vector<bool>& ends = p.near_ends[m - 1];
    if (std::find(ends.begin(), ends.end(), true) == ends.end()) continue;
    count += m;
    break;
  }
  // fresh is counted only when counting up, as loaded does its work when counting down; flip0
  // exists only where bit 0 of the reload differs among the ratios.
  if (d.design.mode == counting_mode::down) count += 1 + (p.bit_zero_fix ? 1 : 0);  // loaded, flip0
  else if (p.near_from_period_sel) count += 1;                                       // fresh
  if (p.deferred_reset) count += 1 + p.starting_copies;  // starting, starting_copy
  count += p.flag_copies();          // hit_copy or loaded_copy
  count += p.select_copies() * select_width(d.design.ratios.size());  // period_sel_copy
  if (p.recovers) {
    // The lock-up registers are counted inside this branch because the plan fills in lock_levels,
    // ahead_taps and ahead_fix only for a recovering design.
    count += 1 + (p.ahead_taps != 0 ? 1 : 0) + (p.ahead_fix ? 1 : 0);  // locked, fb_ahead, ahead_flip
    for (const unsigned size : p.lock_levels) count += size;
  }
  return count;
}

unsigned fast_fraction_total(const hdl_design& d, const fast::plan& p) {
  // period_sel: every bit, the ratio's ones being read by the phase unit's
  // tables too, where the plan counts those the targets or masks read.
  const unsigned period_sel = select_width(d.fractions.size()) + 1;
  // The kept bits are already in fast_flip_flops, so they come off before the full width goes on;
  // otherwise period_sel would count twice. With 4 fractional ratios the full width is 2 bits for
  // the ratio and 1 for the long period, 3 in all.
  return fast_flip_flops(d, p) - p.period_sel_kept + period_sel + fraction_phase(d).flip_flops();
}

// Takes its totals from the same functions as the header's cost lines, so that the report and the
// module's header cannot disagree.
std::vector<std::string> fast_fraction_summary(const hdl_design& d, const fast::plan& p) {
  return {"style fast: each period's end is predicted " + decimal(p.depth) + " enabled clocks ahead, from",
          "  period_sel, which holds the period's ratio and whether it is the long one;",
          "  at most " + decimal(fast_fraction_total(d, p)) + " flip flops (the compact style has " +
              decimal(compact_fraction_total(d)) + ")"};
}

std::vector<std::string> fast_module_header(const hdl_design& d, const fast::plan& p) {
  std::vector<std::string> structure;
  add_structure(d, p, structure);
  return module_header(d, structure);
}

}  // namespace tapdiv::hdl
