// The shared view of a divider design: literal formats and header text.
#include "hdl_design.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "fraction_form.hpp"
#include "fraction_notes.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

// The digit count comes from the register's length through hex_digits, so the xors, inverts, mask
// and pattern values of one header are all formatted with the same count, and a longer register
// widens them together.
std::string field(const hdl_design& d, std::uint64_t value) {
  return "0x" + hex(value, hex_digits(d.design.config.flip_flops));
}

// The ratios sel chooses among: a fractional design's design.ratios holds
// two period lengths for each.
std::size_t ratio_count(const hdl_design& d) {
  // Anything numbered by sel must loop to this count and not to design.ratios.size(), which is
  // twice as large in a fractional design and would add sel values that don't exist.
  return d.fractions.empty() ? d.design.ratios.size() : d.fractions.size();
}

std::string ratio_text(const hdl_design& d, std::size_t i) {
  return d.fractions.empty() ? decimal(d.design.ratios[i]) : ratio::fraction_text(d.fractions[i]);
}

std::string ratio_list(const hdl_design& d) {
  std::string out;
  const std::size_t k = ratio_count(d);
  for (std::size_t i = 0; i < k; ++i) {
    // The last separator is " or ", so three ratios read "3, 5 or 7", two read "3 or 5", and a
    // single one gets no separator.
    if (i > 0) out += i + 1 == k ? " or " : ", ";
    out += ratio_text(d, i);
  }
  return out;
}

// "ratio 10, pattern 0x..." or "ratio 217/4, periods 54 (pattern 0x...)
// and 55 (pattern 0x...)": entry 2i is ratio i's short period, 2i + 1 its long.
std::string pattern_text(const hdl_design& d, std::size_t i) {
  const wide::design& w = d.design;
  if (d.fractions.empty()) return "ratio " + decimal(w.ratios[i]) + ", pattern " + field(d, w.patterns[i]);
  // A whole ratio in a fractional design still owns two entries, but only the short one at 2i is
  // printed.
  if (!d.fractions[i].fractional()) return "ratio " + ratio_text(d, i) + ", pattern " + field(d, w.patterns[2 * i]);
  return "ratio " + ratio_text(d, i) + ", periods " + decimal(w.ratios[2 * i]) + " (pattern " +
         field(d, w.patterns[2 * i]) + ") and " + decimal(w.ratios[2 * i + 1]) + " (pattern " +
         field(d, w.patterns[2 * i + 1]) + ")";
}

std::string_view direction_word(counting_mode mode) { return mode == counting_mode::up ? "up" : "down"; }

// Header lines are kept within this many columns, comment marker included.
constexpr std::size_t note_width = 76;

// compact_module: the lines are for a compact module, whose way out of the
// lock-up state is a reload, period_sel's too.
void add_recovery(const hdl_design& d, bool compact_module, std::vector<std::string>& lines) {
  // Without a lock-up state the module has no way of recovering to describe, so the whole section
  // is left out.
  if (!d.design.lockup_state) return;
  lines.push_back("Recovering (--recover):");
  // The text width is note_width less 5: two columns for the indent added here, and the same 3
  // that the unindented notes leave for the comment marker. A deeper indent needs a larger
  // allowance.
  for (const std::string& note : d.recovery_notes)
    for (const std::string& line : wrapped(note, note_width - 5)) lines.push_back("  " + line);
  // With fractions, more than one ratio is enough for period_sel to be held, whichever way the
  // register counts. Whole ratios hold it only when counting up, which is what holds_period_sel
  // tests.
  const bool holds_sel = d.fractions.empty() ? holds_period_sel(d.design) : d.fractions.size() > 1;
  if (compact_module && holds_sel) lines.push_back("  Leaving the lock-up state also loads period_sel, as a tick does.");
}

// Both headers use this section. compact_module changes only the recovery notes, so the module and
// its testbench list the same register, ratios and patterns.
void add_configuration(const hdl_design& d, bool compact_module, std::vector<std::string>& lines) {
  const wide::configuration& c = d.design.config;
  lines.push_back("Register: " + decimal(c.flip_flops) + " flip flops. Each enabled clock moves every bit one place");
  // At state zero the tapped parity is 0, so bit 0 is fed parity(inverts) alone: an odd number of
  // set inverts bits moves the register off zero, while an even number feeds it another 0.
  lines.push_back("up and feeds bit 0 with parity(state & xors) ^ parity(inverts).");
  lines.push_back("  xors    = " + field(d, c.xors) + "  (taps on bits " + bit_list(c.xors) + ")");
  lines.push_back("  inverts = " + field(d, c.inverts));
  lines.push_back("  mask    = " + field(d, c.mask));
  lines.push_back("  cycle from zero back to zero: " + decimal(c.cycle_length) + " clocks");
  add_recovery(d, compact_module, lines);
  if (d.maximal_length) {
    lines.push_back("Maximal length: no candidate of up to 64 stages reaches the largest");
    lines.push_back("ratio, so the register has the first maximal-length configuration (the");
    lines.push_back("one --recover takes): its cycle from zero holds every state but one.");
  }
  if (is_widened(d.design))
    lines.push_back("Widened: the largest ratio needs " + decimal(d.design.minimal_flip_flops) +
                    " flip flops, but no candidate of fewer than " + decimal(c.flip_flops) + " stages reaches it.");
  // The two wordings name different states for the same N. Counting up, the pattern is where a
  // period ends and is compared; counting down, it is where a period starts and is loaded.
  lines.push_back(d.design.mode == counting_mode::up
                      ? "Patterns (counting up: the state N - 1 enabled clocks after zero):"
                      : "Patterns (counting down: the state from which N - 1 enabled clocks reach zero):");
  const bool several = ratio_count(d) > 1;
  for (std::size_t i = 0; i < ratio_count(d); ++i)
    lines.push_back(std::string("  ") + (several ? "sel " + decimal(i) + ": " : "") + pattern_text(d, i));
}

void add_ports(const hdl_design& d, std::vector<std::string>& lines) {
  const bool up = d.design.mode == counting_mode::up;
  lines.push_back("Ports:");
  lines.push_back("  clk   in   clock; the register changes on its rising edge only");
  const std::string down_start = d.fractions.empty() ? "the pattern of sel" : "sel's first pattern";
  const std::string up_start = d.fractions.empty() ? "zero" : "a run's start";
  lines.push_back(std::string("  rst   in   synchronous reset, active high, whatever ce is: loads ") +
                  (up ? up_start : down_start));
  lines.push_back("  ce    in   clock enable: only rising edges with ce high count");
  const std::size_t k = ratio_count(d);
  // With one ratio there is no sel port, so neither its line nor the note on spare values is
  // written.
  if (k > 1) {
    const unsigned width = select_width(k);
    lines.push_back("  sel   in   " + decimal(width) + (width == 1 ? " bit" : " bits") +
                    ": the ratio by its position in the list above, from 0");
    // Spare encodings exist when the ratio count isn't a power of two. Three ratios need 2 bits
    // and 4 values, so only value 3 is spare; five need 3 bits and 8 values, so 5 to 7 are; four
    // ratios leave none and get no note. The singular and plural wordings are separate for this
    // reason.
    const std::size_t values = std::size_t{1} << select_width(k);
    const std::string first = " ratio " + ratio_text(d, 0) + ", the one for sel 0)";
    if (values == k + 1) lines.push_back("             (value " + decimal(k) + " selects" + first);
    if (values > k + 1)
      lines.push_back("             (values " + decimal(k) + " to " + decimal(values - 1) + " select" + first);
  }
  // Counting up, tick compares the state with a pattern that depends on the ratio; counting down,
  // it compares with zero whatever the ratio is. The same choice decides what reset loads in the
  // rst line above.
  lines.push_back(std::string("  tick  out  ce AND NOT rst AND (state = ") + (up ? "the period's pattern" : "zero") +
                  "): high in one");
  lines.push_back(d.fractions.empty() ? "             enabled clock of every N, and 0 whenever rst is high. It is a"
                                      : "             enabled clock per period, and 0 whenever rst is high. It is a");
  lines.push_back("             clock enable, not a clock: combinational, sample it on the rising");
  lines.push_back("             edge of clk, as in always @(posedge clk) if (tick) ...");
  lines.push_back(std::string("  rst, ce") + (k > 1 ? " and sel" : "") + " must be synchronous to clk; there are no synchronisers.");
}

void add_reset(const hdl_design& d, std::vector<std::string>& lines) {
  // Recovery changes the promise made to the user: a design with a lock-up state counts from
  // whatever it powers up in, while the other needs a reset first. Simulation is the exception,
  // since unknown bits fed back through the XOR stay unknown.
  if (d.design.lockup_state) {
    lines.push_back("Reset: none is needed before it counts; whatever the register holds at");
    lines.push_back("power-up or after an upset, it recovers as above. A reset starts a period.");
    lines.push_back("Simulation has no power-up value: left without a reset, the register stays");
    lines.push_back("unknown and tick shows X (Verilog) or 'X' (VHDL) forever, though hardware");
    lines.push_back("counts. Reset it once, or start it in a state through the test hook below.");
    return;
  }
  lines.push_back("Reset: the divider needs one reset before it counts. Until then the register");
  lines.push_back("may hold a state from which it never ticks.");
}

void add_fraction_cost(const hdl_design& d, std::vector<std::string>& lines) {
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = ratio_count(d);
  const unsigned sel = k > 1 ? select_width(k) : 0;
  // The cost lines describe the compact module, so the fraction's flip flops are asked of a copy
  // with that style set, whatever style d itself carries.
  hdl_design compact = d;
  compact.style = hdl_style::compact;
  const unsigned fraction = fraction_flip_flops(compact);
  const unsigned own_sel = d.design.mode == counting_mode::up ? sel : 0;  // counted in fraction counting down
  // The period_sel term appears only when own_sel is above 0. Counting up with three ratios lists
  // 2 flip flops for it on their own; counting down, those bits are already within the fraction's
  // figure and a separate term would count them twice.
  const std::string cost = "Cost: " + decimal(n) + " flip flops for the register, " +
                           (own_sel > 0 ? decimal(own_sel) + " for period_sel, " : std::string()) + decimal(fraction) +
                           " for the fraction (" + decimal(compact_fraction_total(d)) +
                           " in all), " +
                           (d.design.lockup_state ? "a comparator for the pattern, one for the lock-up state"
                                                  : "one comparator") +
                           ", the XOR of the tapped bits, and " + phase_cost(d) + ".";
  for (std::string& line : wrapped(cost, note_width - 3)) lines.push_back(std::move(line));
}

void add_cost(const hdl_design& d, std::vector<std::string>& lines) {
  if (!d.fractions.empty()) return add_fraction_cost(d, lines);
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = d.design.ratios.size();
  const bool holds_sel = holds_period_sel(d.design);
  const bool recovers = d.design.lockup_state.has_value();
  std::string cost = "Cost: " + decimal(n) + " flip flops for the register";
  // This is the number of period_sel bits the chosen pattern depends on, which can be below
  // select_width(k) when ratios repeat. The total uses it, so the header's figure is what remains
  // after synthesis and not what the source declares.
  const unsigned kept = compact_period_sel_kept(d.design);
  if (holds_sel) cost += " and " + decimal(kept) + " for period_sel (" + decimal(n + kept) + " in all)";
  // The comma joins this line to the sentence finished in either branch below, so nothing may be
  // pushed between them.
  lines.push_back(cost + ",");
  if (recovers) {
    lines.push_back("a comparator for the pattern, one for the lock-up state and the XOR of the");
    lines.push_back("tapped bits.");
  } else {
    lines.push_back("one comparator and the XOR of the tapped bits.");
  }
  // A declared width of 0 tells repeated_ratio_lines that no register holds sel, which selects its
  // other wording.
  for (std::string& line : repeated_ratio_lines(d.design, holds_sel ? select_width(k) : 0, kept))
    lines.push_back(std::move(line));
}

void add_timing(const hdl_design& d, std::vector<std::string>& lines) {
  if (d.fractions.empty()) {
    lines.push_back("Timing: after rst, tick is high in the N-th enabled clock, then in every");
    lines.push_back("N-th enabled clock after that one. For N = 3, one column per rising edge:");
  } else {
    // For q = 5/2 the ticks come in enabled clocks 3, 5, 8 and 10, so the periods are 3, 2, 3 and
    // 2 clocks long.
    lines.push_back("Timing: a run of ratio q starts at rst, or at a period start whose ratio");
    lines.push_back("differs in value from the one before; its j-th tick comes in the");
    lines.push_back("ceil(j * q)-th enabled clock of the run, so each period is floor(q) or");
    lines.push_back("ceil(q) enabled clocks long. For a whole ratio, N = 3, one column per");
    lines.push_back("rising edge:");
  }
  // Counting columns from 0, the reset is in column 0 and enabled clocks 1 to 3 are in columns 1
  // to 3, so tick is high in column 3. ce is low in columns 4 and 7, which pushes enabled clock 6,
  // the next tick, out to column 8. The rows must be changed together to stay true.
  lines.push_back("  rst            1 0 0 0 0 0 0 0 0 0 0");
  lines.push_back("  ce             1 1 1 1 0 1 1 0 1 1 1");
  lines.push_back("  enabled clock  - 1 2 3 - 4 5 - 6 7 8");
  lines.push_back("  tick           0 0 0 1 0 0 0 0 1 0 0");
}

void add_sel_rules(const hdl_design& d, std::vector<std::string>& lines) {
  if (ratio_count(d) < 2) return;
  lines.push_back("Changing sel: each period has the ratio that sel selects at the rising edge");
  lines.push_back("that starts it: the last edge with rst high, or the edge that takes the");
  lines.push_back("previous tick. A change at any other moment neither lengthens nor shortens");
  lines.push_back("the period under way. For ratios 3 (sel 0) and 2 (sel 1), one column per");
  lines.push_back("rising edge:");
  // Counting columns from 0, the reset edge takes sel 0, so the first tick is three clocks on, in
  // column 3. That edge sees sel 1, and the next tick is two clocks on, in column 5. That edge
  // sees sel 0; column 7 isn't enabled, so the third clock is column 9. The sel values in columns
  // 2 and 8 fall inside a period and change nothing.
  lines.push_back("  rst   1 0 0 0 0 0 0 0 0 0");
  lines.push_back("  ce    1 1 1 1 1 1 1 0 1 1");
  lines.push_back("  sel   0 0 1 1 1 0 0 0 1 0");
  lines.push_back("  tick  0 0 0 1 0 1 0 0 0 1");
}

}  // namespace

// Appends text to lines, filling each line greedily and breaking at spaces only. The limit of 76
// counts the text alone, without a comment marker, unlike note_width. Empty text adds no line, and
// existing lines are left as they are, so paragraphs can be added one after another.
void add_wrapped(std::vector<std::string>& lines, std::string_view text) {
  constexpr std::size_t width = 76;
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // Without a further space the word is the rest of the text, and all of it must go; adding 1 to
    // npos would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    // Two spaces in a row give an empty word; skipping it collapses them into one.
    if (word.empty()) continue;
    // The 1 is the space that would join the word, so a line of exactly 76 still fits. The test
    // for an empty line lets a word longer than the limit stand on a line of its own, uncut,
    // without an empty line before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
}

// Lists the set bits from the highest down: 0x9 gives "3, 0", and 0 gives an empty string.
std::string bit_list(std::uint64_t bits) {
  std::string out;
  // The index must be signed, since an unsigned one would wrap after 0 and the loop would not end.
  for (int bit = 63; bit >= 0; --bit) {
    if (((bits >> bit) & 1u) == 0) continue;
    if (!out.empty()) out += ", ";
    out += decimal(static_cast<std::uint64_t>(bit));
  }
  return out;
}

std::vector<std::uint64_t> never_ticking_states(const wide::design& design) { return stuck_states(design.config); }

// The width must hold the largest index, ratio_count - 1: 2 ratios take 1 bit, 3 and 4 take 2, 5
// take 3. The guard also keeps a count of 0 from wrapping to a huge index.
unsigned select_width(std::size_t ratio_count) {
  return ratio_count <= 1 ? 0u : static_cast<unsigned>(std::bit_width(ratio_count - 1));
}

bool is_widened(const wide::design& design) { return design.config.flip_flops > design.minimal_flip_flops; }

// Counting up, the pattern is compared until the period ends, so the ratio chosen at its start
// must be remembered while sel moves on. Counting down, the pattern is used once, when it is
// loaded, and nothing needs holding.
bool holds_period_sel(const wide::design& design) {
  return design.mode == counting_mode::up && design.ratios.size() > 1;
}

// Counts the index bits that can change which value is picked, by flipping each bit in each
// encoding. For values {A, B, A, B} flipping bit 0 swaps A and B, but flipping bit 1 changes
// nothing, so 1 of 2 bits is kept. With {A, A} none is. Zero or one value has width 0 and gives 0
// without reading the list.
unsigned select_bits_kept(const std::vector<std::uint64_t>& values) {
  const unsigned w = select_width(values.size());
  // Encodings past the end pick entry 0, as spare sel values do in the module, and this affects
  // the count: in {A, B, A} encoding 3 picks A while encoding 1 picks B, so bit 1 is kept too.
  const auto picked = [&values](std::size_t encoding) { return values[encoding < values.size() ? encoding : 0]; };
  unsigned kept = 0;
  for (unsigned bit = 0; bit < w; ++bit) {
    bool read = false;
    for (std::size_t encoding = 0; encoding < (std::size_t{1} << w) && !read; ++encoding)
      read = picked(encoding) != picked(encoding ^ (std::size_t{1} << bit));
    if (read) ++kept;
  }
  return kept;
}

unsigned compact_period_sel_kept(const wide::design& design) {
  return holds_period_sel(design) ? select_bits_kept(design.patterns) : 0;
}

// Returns no lines unless two ratios are equal. declared is the width of period_sel in the source,
// or 0 where no register holds sel; kept is read only when declared isn't 0.
std::vector<std::string> repeated_ratio_lines(const wide::design& design, unsigned declared, unsigned kept) {
  // Sorting brings equal ratios together for adjacent_find. It works on a copy because the
  // design's own order is the sel numbering.
  std::vector<std::uint64_t> sorted = design.ratios;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return {};
  const std::string text =
      declared == 0 ? std::string("Repeated ratios: each keeps its own sel value and pattern; nothing holds sel, so "
                                  "none costs a flip flop.")
                    : "Repeated ratios: each keeps its own sel value and entry, and period_sel its " +
                          decimal(declared) + " flip flops in the source; synthesis keeps the " + decimal(kept) +
                          " that the values it picks depend on, the count given here.";
  return wrapped(text, note_width - 3);
}

// Registers of up to 32 flip flops use 8 digits; longer ones round up to whole digits, so 33 flip
// flops take 9 and 64 take 16.
unsigned hex_digits(unsigned flip_flops) { return flip_flops > 32 ? (flip_flops + 3) / 4 : 8; }

// Returns enough periods to cover 256 enabled clocks, rounded up, but at least 4: ratio 10 gives
// 26, while ratio 100 would give 3 and is raised to 4. The ratio must not be 0, as it is the
// divisor.
std::uint64_t periods_to_check(std::uint64_t ratio) {
  constexpr std::uint64_t enabled_clocks = 256;
  constexpr std::uint64_t at_least = 4;
  const std::uint64_t periods = (enabled_clocks + ratio - 1) / ratio;
  return periods < at_least ? at_least : periods;
}

// Returns the START_STATE value that makes a reset land where the tick comes in the lead-th
// enabled clock. The hook XORs this value with the normal start, so the two directions need
// different results. lead must be at least 1 and, counting up, no more than the ratio, or the
// unsigned subtraction wraps.
std::uint64_t near_end_start(const wide::design& design, std::size_t index, std::uint64_t lead) {
  const wide::configuration& c = design.config;
  // The normal start is zero here, so the state itself is returned. With ratio 100 and lead 5 it
  // is the state 95 clocks after zero; the pattern is 99 clocks after zero, 4 clocks on, so the
  // fifth enabled clock ticks.
  if (design.mode == counting_mode::up) return wide::state_after(c, design.ratios[index] - lead);
  // The state from which lead - 1 clocks reach zero, the state that ticks.
  const std::uint64_t before_tick = wide::state_after(c, c.cycle_length - lead + 1);
  // Reset loads the pattern XOR this value, so the pattern cancels and before_tick remains. With a
  // cycle of 1000 and lead 5, that is the state 996 clocks after zero, from which 4 more reach
  // zero. A module holding a different pattern would start elsewhere, which is how the testbench
  // notices it.
  return design.patterns[index] ^ before_tick;
}

// Lists the entries too long to simulate whole; one exactly at whole_period_limit is not included.
// The index is a position in design.ratios. Counting up, near_end_start subtracts lead_clocks from
// the ratio, so whole_period_limit must not be set more than 1 below lead_clocks.
std::vector<near_end> near_ends(const wide::design& design) {
  std::vector<near_end> out;
  for (std::size_t i = 0; i < design.ratios.size(); ++i)
    if (design.ratios[i] > whole_period_limit) out.push_back({i, near_end_start(design, i, lead_clocks)});
  return out;
}

std::string target_summary(const target_note& note, std::uint64_t ratio) { return target_summary(note, decimal(ratio)); }

std::string target_summary(const target_note& note, const std::string& ratio) {
  return "target " + note.target + ", ratio " + ratio + ", reached " + note.reached + ", error " + note.error_ppm +
         " ppm";
}

// Ratios given without a target are skipped, yet the others keep their own sel number because i
// counts every entry. With no target at all the result is empty.
std::vector<std::string> target_lines(const hdl_design& d) {
  std::vector<std::string> lines;
  const bool several = ratio_count(d) > 1;
  for (std::size_t i = 0; i < d.targets.size(); ++i) {
    if (!d.targets[i]) continue;
    // The heading waits for the first target found, so it is written once, and not at all when
    // there are none.
    if (lines.empty()) lines.push_back("Targets from the " + d.clock + " clock:");
    lines.push_back(std::string("  ") + (several ? "sel " + decimal(i) + ": " : "") +
                    target_summary(*d.targets[i], ratio_text(d, i)));
  }
  return lines;
}

// An empty style marks the compact module, whose recovery and cost notes are written here. Another
// style passes its own lines, which take the place of the cost section, between the reset and
// timing notes.
std::vector<std::string> module_header(const hdl_design& d, const std::vector<std::string>& style) {
  std::vector<std::string> lines;
  lines.push_back(d.name + ": divides the enabled clocks of clk by " + ratio_list(d) + ", counting " +
                  std::string(direction_word(d.design.mode)) + ".");
  lines.push_back("Written by tapdiv-hdl " + d.version + " from the command line");
  lines.push_back("  " + d.command_line);
  add_configuration(d, style.empty(), lines);
  for (std::string& line : target_lines(d)) lines.push_back(std::move(line));
  add_ports(d, lines);
  add_reset(d, lines);
  if (style.empty()) add_cost(d, lines);
  lines.insert(lines.end(), style.begin(), style.end());
  add_timing(d, lines);
  if (!d.fractions.empty())
    for (std::string& line : fraction_lines(d)) lines.push_back(std::move(line));
  add_sel_rules(d, lines);
  return lines;
}

std::vector<std::string> testbench_header(const hdl_design& d, std::string_view seed_how, std::string_view vcd_how) {
  std::vector<std::string> lines;
  lines.push_back(d.name + "_tb: self-checking testbench for " + d.name + ".");
  lines.push_back("Written by tapdiv-hdl " + d.version + " from the command line");
  lines.push_back("  " + d.command_line);
  add_wrapped(lines,
              "A reference model counts the enabled clocks of each period, takes the period's ratio from sel at the "
              "rising edge that starts it, and must agree with tick at every clock, from before the first reset on; "
              "tick must be 0 whenever rst is high. The inputs are random: ce is low about one clock in four, sel "
              "moves at random moments to any value (those past the last ratio select ratio 0), and resets come at "
              "random moments, one in four ticks overridden by one.");
  // The limits are put in from the constants, and near_ends uses the same whole_period_limit and
  // lead_clocks, so changing them keeps this text and the instances in step.
  add_wrapped(lines, "A period of up to " + decimal(whole_period_limit) +
                         " enabled clocks is simulated whole, at least twice for each ratio. A longer one is watched "
                         "for its first " +
                         decimal(watch_clocks) + " enabled clocks, and its end through an instance of its own whose "
                         "reset lands " + decimal(lead_clocks) +
                         " enabled clocks before the tick: that checks the last " + decimal(lead_clocks) +
                         " clocks, the tick, the reload and the period that follows. The module's START_OVERRIDE "
                         "makes reset load the normal start XOR START_STATE, and START_STATE comes from tapdiv-hdl's "
                         "jump-ahead.");
  // This paragraph describes the XOR done in near_end_start when counting down. Counting up the
  // normal start is zero, so there is no pattern to cancel and the text would be wrong.
  if (d.design.mode == counting_mode::down)
    add_wrapped(lines,
                "Counting down, the normal start is the pattern a period starts from, which is loaded, never "
                "compared, so no port would show it before a long period ends. So each near-end instance has sel "
                "tied to its ratio and START_STATE set to that ratio's pattern XOR the state " +
                    decimal(lead_clocks) +
                    " enabled clocks before the tick: it ticks on time only if the module's pattern for that ratio "
                    "is the one in the list below, and the period after its tick has that ratio again.");
  // For 217/4, which is 54 + 1/4, ceil(j/4) goes 1, 1, 1, 1 for j = 1 to 4, so period 1 has 55
  // clocks and periods 2 to 4 have 54. The run's period Q, the fourth, is therefore short and the
  // first is long, as the text says.
  if (!d.fractions.empty())
    add_wrapped(lines,
                "Fractional ratios: for q = I + R/Q, a run starts at a reset or at a period start whose ratio differs "
                "in value from the period before. The model counts the run's periods exactly, on 128 bits: the j-th "
                "tick comes in enabled clock ceil(j*q) of the run, so period j is I enabled clocks and "
                "ceil(j*R/Q) - ceil((j-1)*R/Q) more. Each ratio must be seen in a long and a short period. Every "
                "fractional ratio has a near-end instance in its run's period Q, the short one after which the "
                "periods repeat, and a ratio too long to simulate one in its first period, the long one: "
                "START_PHASE gives the phase before that period, so each instance checks the module's own choice "
                "of the period's length and, where short enough, the periods after it.");
  add_wrapped(lines, "It ends with one PASS line, or stops at the first fault with a FAIL line and a non-zero exit "
                     "status. " + std::string(seed_how) + " " + std::string(vcd_how));
  // Passing false leaves out the line on reloading period_sel, which is true of the compact module
  // only.
  add_configuration(d, false, lines);
  return lines;
}

// The names come from the caller, so the comment matches the identifiers used in the text it is
// written into. The third line depends on the direction, because the normal start that gets XORed
// does.
std::vector<std::string> hook_comment(const wide::design& design, std::string_view override_name,
                                      std::string_view state_name) {
  const std::string state(state_name);
  return {"Test hook, for testbenches that start near the end of a long period:",
          "with " + std::string(override_name) + " set, reset loads the normal start XOR " + state + ".",
          design.mode == counting_mode::up ? "Counting up the normal start is zero, so that is " + state + " itself."
                                           : std::string("Counting down the normal start is the pattern of sel."),
          "Designs leave both at their defaults."};
}


}  // namespace tapdiv::hdl
