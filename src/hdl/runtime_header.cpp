// The run-time divider's header and report lines.
#include "runtime_header.hpp"

#include "hdl_recovery.hpp"
#include "runtime_encoder.hpp"
#include "runtime_recovery.hpp"

namespace tapdiv::hdl {
namespace {

// Width of the wrapped paragraphs. add_text takes 3 columns and the indent off it, so a paragraph
// is wrapped to 73 columns, or to 71 behind an indent of two. Lines pushed straight into the
// vector are not wrapped, so their breaks are kept by hand.
constexpr std::size_t note_width = 76;

// The number of digits follows from the register width n and not from the value, so that the xors,
// inverts, mask and patterns of one register are all asked for at the same width.
std::string field(unsigned n, std::uint64_t value) { return "0x" + hex(value, hex_digits(n)); }

// Wraps for the indent first and then puts it before each line, so indented and plain paragraphs
// end at the same column. The subtraction is unsigned: an indent longer than 73 characters would
// wrap it round to a huge width.
void add_text(std::vector<std::string>& lines, const std::string& text, std::string_view indent = "") {
  for (const std::string& line : wrapped(text, note_width - 3 - indent.size())) lines.push_back(std::string(indent) + line);
}

// Reads ratios[0] and patterns[0], the pair in force after reset, so after_reset must hold at
// least one of each.
void add_configuration(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const wide::configuration& c = rd.after_reset.config;
  const unsigned n = c.flip_flops;
  lines.push_back("Register: " + decimal(n) + " flip flops. Each enabled clock moves every bit one place");
  lines.push_back("up and feeds bit 0 with parity(state & xors) ^ parity(inverts).");
  lines.push_back("  xors    = " + field(n, c.xors) + "  (taps on bits " + bit_list(c.xors) + ")");
  lines.push_back("  inverts = " + field(n, c.inverts));
  lines.push_back("  mask    = " + field(n, c.mask));
  lines.push_back("  cycle from zero back to zero: " + decimal(c.cycle_length) + " clocks");
  // The reason a load may take any ratio: with n = 3 the cycle from zero holds 7 of the 8 states,
  // so the states 0 to 6 clocks along it give one pattern for each ratio from 1 to 7.
  add_text(lines, "Maximal length: the first maximal-length configuration of " + decimal(n) +
                      " stages (the one --recover takes), whose cycle from zero holds every state but " +
                      field(n, rd.lockup) + ", which the step keeps; so it reaches every ratio a load may ask for.");
  // The direction decides what a pattern means. Counting up, a period starts at zero and ends at
  // the pattern; counting down, it starts at the pattern and ends at zero. Both ways N states are
  // visited, hence N - 1 steps: ratio 3 takes two steps and ticks in the third clock.
  lines.push_back(rd.after_reset.mode == counting_mode::up
                      ? "Patterns (counting up: the state N - 1 enabled clocks after zero):"
                      : "Patterns (counting down: the state from which N - 1 enabled clocks reach zero):");
  lines.push_back("  after reset: ratio " + decimal(rd.after_reset.ratios[0]) + ", pattern " +
                  field(n, rd.after_reset.patterns[0]));
  lines.push_back("  any other: worked out by the encoder when it is loaded");
}

// The port descriptions depend on the counting direction where they name the start and end of a
// period; the numbers come from the design, so they follow its width, largest ratio and reset
// ratio.
void add_ports(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const bool up = rd.after_reset.mode == counting_mode::up;
  const unsigned n = rd.after_reset.config.flip_flops;
  const std::string reset_ratio = decimal(rd.after_reset.ratios[0]);
  lines.push_back("Ports:");
  lines.push_back("  clk      in   clock; every register changes on its rising edge only");
  // This sentence runs on into the next line pushed, and both choose by direction. Counting up it
  // reads "loads zero" and then "makes ..."; counting down "loads the pattern of" and then "ratio
  // R, makes ...". Change the two together.
  lines.push_back(std::string("  rst      in   synchronous reset, active high, whatever ce is: loads ") +
                  (up ? "zero" : "the pattern of"));
  lines.push_back(std::string("                ") + (up ? "" : "ratio " + reset_ratio + ", ") + "makes " + reset_ratio +
                  " the ratio, sets ready, clears refused and drops");
  lines.push_back("                a load not yet applied");
  lines.push_back("  ce       in   clock enable: only rising edges with ce high count (the");
  lines.push_back("                encoder runs at every clock)");
  lines.push_back("  ratio    in   " + decimal(n) + " bits: an unsigned binary ratio, 2 to " + decimal(rd.largest) +
                  ", read at a load");
  lines.push_back("  load     in   take ratio at this rising edge, whatever ce is (not with rst)");
  // The end of a period is the state compared here: the loaded pattern when counting up, zero when
  // counting down. It has to stay the opposite of what the rst lines above give as the start.
  lines.push_back(std::string("  tick     out  ce AND NOT rst AND (state = ") + (up ? "the period's pattern" : "zero") +
                  "): high in one");
  lines.push_back("                enabled clock of every N, and 0 whenever rst is high. It is a");
  lines.push_back("                clock enable, not a clock: combinational, sample it on the rising");
  lines.push_back("                edge of clk, as in always @(posedge clk) if (tick) ...");
  lines.push_back("  ready    out  registered: 1 when the last ratio taken is encoded; 0 in the");
  lines.push_back("                " + decimal(wide::encoding_clocks(n)) + " clocks after the edge that takes a load");
  lines.push_back("  refused  out  registered: 1 when the last load since reset was refused");
  lines.push_back("                (its ratio below 2 or above " + decimal(rd.largest) + "), 0 when it was taken");
  lines.push_back("  rst, ce, ratio and load must be synchronous to clk; there are no synchronisers.");
}

// Three paragraphs: when a load is taken, when its ratio takes effect, and what a refused value
// leaves unchanged. load_drawing plays out the first two by counting, so a change of the rule has
// to reach both.
void add_loading(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const unsigned n = rd.after_reset.config.flip_flops;
  const std::string busy = decimal(wide::encoding_clocks(n));
  lines.push_back("Loading a ratio:");
  // The text spells out L as 3 * n + 1 beside the value of encoding_clocks(n), for instance 25 = 3
  // * 8 + 1. The formula is only words here, so it must be kept in step with that function by
  // hand.
  add_text(lines,
           "At a rising edge with load high and rst low the divider takes the value on ratio when it is 2 to " +
               decimal(rd.largest) +
               ": ready falls, and the encoder works out its pattern in L = " + busy + " = 3 * " + decimal(n) +
               " + 1 clocks, every clock counting whatever ce is; the L-th edge after the load sets "
               "ready again. A later load taken before then starts over with its own ratio: the last one wins.",
           "  ");
  add_text(lines,
           "The new ratio applies from the first period that starts (at rst, or at the edge that takes a tick) with "
           "ready high before that edge; from that start tick comes every N enabled clocks of the new N. The period "
           "under way is never lengthened or shortened; a period that starts while ready is low has the ratio of the "
           "one before, and a ratio taken and replaced before any period starts with it is never used. rst returns to "
           "ratio " + decimal(rd.after_reset.ratios[0]) + " and drops a load not yet applied.",
           "  ");
  add_text(lines,
           "A value below 2 or above " + decimal(rd.largest) +
               " is refused: the divider and the encoder go on as they were (ready and the ratio to come unchanged), "
               "and refused rises after that edge; the next load taken, or rst, clears it.",
           "  ");
}

// The clocks named in the text add up to L: one to start, two for each of the n rounds and n for
// Horner's rule, which is 3n + 1.
void add_encoder(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const unsigned n = rd.after_reset.config.flip_flops;
  const bool up = rd.after_reset.mode == counting_mode::up;
  lines.push_back("Encoder:");
  // Why the starts differ. Counting up, y^n times y^-N is y^(n - 1) * x^(N - 1), and the factor
  // y^(n - 1) is what reverses the coefficients. Counting down, the 0 bits of N add up to 2^n - 1
  // - N, and since y^(2^n - 1) is 1, y^(n - 2) ends as y^(n - 1) * x^-(N - 1), reversed likewise.
  // The exponent n - 2 is unsigned and needs n of at least 2.
  add_text(lines,
           std::string("A jump-ahead in the register's algebra. With the state taken as an offset from ") +
               field(n, rd.lockup) +
               " the step is linear, and the polynomials modulo its characteristic polynomial f are the field of 2^" +
               decimal(n) + " elements, here written modulo the reciprocal polynomial f*(y) = y^" + decimal(n) +
               " f(1/y) (x is 1/y), in which a square is a few XORs a bit. A clock after the load, encoded "
               "takes the ratio and power starts at " + (up ? "y^" + decimal(n) : "y^" + decimal(n - 2)) +
               ", which " + decimal(n) + " squarings return to itself. Each of " + decimal(n) +
               " rounds squares power in place (one clock) and multiplies it by y^-1 (one clock, a shift with a fold) "
               "when the ratio's next bit from the top is " + (up ? "1" : "0 (counting down, x^-N is x^(2^" + decimal(n) + " - 1 - N))") +
               ", which ends at " + (up ? "x^(N - 1)" : "x^-(N - 1)") +
               " with its coefficients in reverse order. Then " + decimal(n) +
               " clocks of Horner's rule with the step shift them out of power, from the top coefficient, into "
               "encoded, which the rounds have emptied, and leave the pattern there.",
           "  ");
}

// Used for the compact form only; runtime_module_header leaves it out when a style brings its own
// paragraphs.
void add_cost(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const unsigned n = rd.after_reset.config.flip_flops;
  const unsigned encoder = encoder_flip_flops(n);
  // When the largest ratio equals the register's mask the sentence simply ends; a lower limit adds
  // the clause on the extra comparison.
  const std::string smaller =
      rd.largest == rd.after_reset.config.mask
          ? "."
          : "; a smaller one, as here, adds the check of ratio against it (up to about 40 cells at 64 bits).";
  const bool recovering = rd.after_reset.lockup_state.has_value();
  // The total is worked out apart from the items listed, so an added register must go into both.
  // With n = 8 and recovery the items beside the encoder are 8 + 1 + 2 + 8 = 19, as 2 * 8 + 1 + 2
  // gives.
  add_text(lines, "Cost: " + decimal(n) + " flip flops for the register, one for at_end (the compare, a clock ahead), " +
                      (recovering ? "two for the exits from values no period has (locked, unfit), " : "") +
                      decimal(n) + " for the pattern of the period under way and " + decimal(encoder) +
                      " for the encoder (" + decimal(2 * n + 1 + (recovering ? 2 : 0) + encoder) +
                      " in all); one comparator and the XOR of the tapped bits; the encoder's logic, " +
                      decimal(encoder_logic_cells(n)) +
                      " logic cells (LUT4s and carries) in Yosys synth_ice40 with a largest ratio of 2^" + decimal(n) +
                      " - 1" + smaller);
}

// The load drawing puts a load of 2 over ratio 3. With MAX 2, which has
// no ratio 3, it shows the divider of the same stages (and so the same L)
// whose MAX is 3, and says so.
std::string drawing_example(const wide::runtime_design& rd) {
  if (rd.largest >= 3) return "";
  return " in the divider of " + decimal(rd.after_reset.config.flip_flops) +
         " stages whose MAX is 3 (in this one, whose only ratio is 2, a load changes no period)";
}

// The first drawing is fixed text for N = 3 and holds for any design. Columns with ce low have no
// enabled clock number and do not move the count, so the ticks fall on enabled clocks 3 and 6. The
// second drawing depends on the width through L.
void add_timing(const wide::runtime_design& rd, std::vector<std::string>& lines) {
  const unsigned n = rd.after_reset.config.flip_flops;
  lines.push_back("Timing: after rst, tick is high in the N-th enabled clock, then in every");
  lines.push_back("N-th enabled clock after that one. For N = 3, one column per rising edge:");
  lines.push_back("  rst            1 0 0 0 0 0 0 0 0 0 0");
  lines.push_back("  ce             1 1 1 1 0 1 1 0 1 1 1");
  lines.push_back("  enabled clock  - 1 2 3 - 4 5 - 6 7 8");
  lines.push_back("  tick           0 0 0 1 0 0 0 0 1 0 0");
  // The drawing is computed first because the sentence that introduces it quotes the number of
  // edges hidden.
  const load_timing load = load_drawing(wide::encoding_clocks(n));
  add_text(lines, "Loading, as it would go for a ratio of 3 after rst and a load of 2" + drawing_example(rd) +
                      ", ce high, one column per rising edge, ~ standing for " +
                      decimal(load.hidden) + " edges of the encoding (ready low, tick every third):");
  for (const std::string& line : load.rows) lines.push_back("  " + line);
}

}  // namespace

// Simulates a small model of the divider and then prints its columns. busy must be at least 5, or
// the count of hidden edges wraps below zero; with 0 ready would never return and the loop would
// not end. The narrowest register, 2 stages, gives 7.
load_timing load_drawing(unsigned busy) {
  // The rule by counting, edge by edge: ratio 3 in force, 2 loaded at edge 2.
  struct column {
    // The values as they stand at an edge, before that edge changes anything.
    bool rst, load, ready, tick;
  };
  std::vector<column> columns;
  // count is the number of clocks already spent in the period, left the encoding clocks still to
  // go, and new_ticks the ticks that ended a period of ratio 2.
  unsigned in_force = 3, count = 0, left = 0, new_ticks = 0;
  bool ready = true;
  // Runs until three ticks of the new ratio are drawn. With busy = 7 ticks come at edges 3, 6, 9
  // and 12, then at 14, 16 and 18, where the loop ends.
  for (unsigned edge = 0; new_ticks < 3; ++edge) {
    const bool rst = edge == 0, load = edge == 2;
    // count starts at 0, so ratio 3 ticks when two clocks have gone by.
    const bool tick = !rst && count + 1 == in_force;
    // Recorded before the updates below, as registered outputs change after the edge: the column
    // of the load still shows ready 1, and the next one shows 0.
    columns.push_back({rst, load, ready, tick});
    if (tick && in_force == 2) ++new_ticks;
    if (rst || tick) {
      // Uses ready as it was before this edge, so this must come before the block that updates it.
      // With busy = 7 ready is set at edge 9, which also ticks: that tick still starts a period of
      // 3, and the one at edge 12 is the first to start a period of 2. No tick comes before the
      // load at edge 2, so ready here means that 2 is encoded.
      if (!rst && ready) in_force = 2;
      count = 0;
    } else {
      ++count;
    }
    // The edge of the load sets left and does not count it down. The first decrement is at edge 3
    // and the last at edge 2 + busy, which leaves ready low in exactly busy columns.
    if (load) {
      left = busy;
      ready = false;
    } else if (left > 0 && --left == 0) {
      ready = true;
    }
  }
  // Shown: the first six edges, and from two before ready rises.
  const std::size_t resume = 2 + busy + 1 - 2;
  // The labels are padded to one width so that the columns line up, and their order is the one the
  // indices below rely on. With busy = 7 resume is 8 and two edges, 6 and 7, are hidden.
  load_timing out{{"rst   ", "load  ", "ratio ", "ready ", "tick  "}, resume - 6};
  for (std::size_t edge = 0; edge < columns.size(); ++edge) {
    // The whole gap becomes a single ~ in each row, added at its first edge; when resume is 6
    // there is no gap and no ~.
    if (edge >= 6 && edge < resume) {
      if (edge == 6)
        for (std::string& row : out.rows) row += " ~";
      continue;
    }
    const column& c = columns[edge];
    out.rows[0] += c.rst ? " 1" : " 0";
    out.rows[1] += c.load ? " 1" : " 0";
    // The ratio matters only at the edge of the load, so the other columns show a dash.
    out.rows[2] += c.load ? " 2" : " -";
    out.rows[3] += c.ready ? " 1" : " 0";
    out.rows[4] += c.tick ? " 1" : " 0";
  }
  return out;
}

// The parameter names are passed in, so one text serves whatever names a language's printer uses.
// The XOR with the normal start is why the last sentence depends on direction: XOR with zero
// leaves the value as it is, while counting down it flips bits of the reset ratio's pattern.
std::vector<std::string> runtime_hook_comment(const wide::design& after_reset, std::string_view override_name,
                                              std::string_view state_name) {
  const std::string state(state_name);
  return {"Test hook, for testbenches that start near the end of a long period:",
          "with " + std::string(override_name) + " set, reset loads the normal start XOR " + state + ".",
          after_reset.mode == counting_mode::up
              ? "Counting up the normal start is zero, so that is " + state + " itself."
              : "Counting down the normal start is the pattern of ratio " + decimal(after_reset.ratios[0]) + ".",
          "Designs leave both at their defaults."};
}

// Sets the order of the sections and gives plain lines without comment signs. The style paragraphs
// come after the encoder section, where the compact form has its cost.
std::vector<std::string> runtime_module_header(const hdl_design& d, const std::vector<std::string>& style) {
  const wide::runtime_design& rd = *d.runtime;
  std::vector<std::string> lines;
  add_text(lines, d.name + ": divides the enabled clocks of clk by a ratio loaded at run time, any of 2 to " +
                      decimal(rd.largest) + ", counting " +
                      (rd.after_reset.mode == counting_mode::up ? "up" : "down") + "; ratio " +
                      decimal(rd.after_reset.ratios[0]) + " after reset.");
  lines.push_back("Written by tapdiv-hdl " + d.version + " from the command line");
  // Goes in unwrapped, so the command stays in one piece however long it is.
  lines.push_back("  " + d.command_line);
  add_configuration(rd, lines);
  add_ports(rd, lines);
  lines.push_back("Reset: the divider needs one reset before it counts. Until then the register");
  lines.push_back("may hold a state from which it never ticks, and the encoder may be busy.");
  // A lock-up state in after_reset is what marks a recovering design, here as in add_cost and in
  // the report.
  if (rd.after_reset.lockup_state) {
    lines.push_back("Recovery (--recover):");
    for (const std::string& note : runtime_recovery_notes(rd, d.style)) add_text(lines, note, "  ");
  }
  add_loading(rd, lines);
  add_encoder(rd, lines);
  if (style.empty()) add_cost(rd, lines);
  for (const std::string& paragraph : style) add_text(lines, paragraph);
  add_timing(rd, lines);
  return lines;
}

// Takes its numbers from the same functions as the module header, encoding_clocks,
// encoder_flip_flops, encoder_logic_cells and load_drawing, so report and header agree.
std::vector<std::string> runtime_report_lines(const wide::runtime_design& d, hdl_style style) {
  const unsigned n = d.after_reset.config.flip_flops;
  const unsigned busy = wide::encoding_clocks(n);
  const load_timing load = load_drawing(busy);
  std::vector<std::string> lines{
      "run time: a load takes any ratio from 2 to " + decimal(d.largest) + "; ratio " +
          decimal(d.after_reset.ratios[0]) + " after reset",
      "run time: maximal length: the cycle from zero holds every state but " + field(n, d.lockup),
      "run time: the encoder is busy " + decimal(busy) + " clocks after a load (L), with " +
          decimal(encoder_flip_flops(n)) + " flip flops and " + decimal(encoder_logic_cells(n)) +
          " logic cells (Yosys synth_ice40)",
      "run time: a load, for ratio 3 after rst and a load of 2" + drawing_example(d) + ", ce high, one column per rising edge, ~ for " +
          decimal(load.hidden) + " edges:"};
  for (const std::string& row : load.rows) lines.push_back("  " + row);
  // The same notes as in the header, but each kept whole on one line behind its prefix instead of
  // being wrapped.
  if (d.after_reset.lockup_state)
    for (const std::string& note : runtime_recovery_notes(d, style)) lines.push_back("recovering: " + note);
  return lines;
}

unsigned encoder_logic_cells(unsigned width) {
  // SB_LUT4 and SB_CARRY cells of the encoder alone (its form with the ports
  // it reads and its registers as outputs), through Yosys 0.23
  // synth_ice40, the larger of the two directions, for widths 2 to 64.
  static constexpr unsigned measured[] = {
       26,  33,  35,  37,  53,  58,  55,  62,  63,  72,  79,  86,  86,  82,  82,  85,  89, 101,  89,  96, 102,
      109, 114, 111, 130, 132, 114, 120, 149, 127, 145, 133, 167, 134, 133, 160, 161, 143, 208, 148, 187, 181,
      218, 184, 194, 166, 207, 172, 209, 221, 175, 210, 215, 183, 247, 191, 199, 242, 192, 228, 244, 202, 228};
  // The table starts at width 2, so width 8 reads entry 6, which is 55, and width 64 reads the
  // last, entry 62, which is 228. Nothing checks the range: the caller must keep to 2 to 64, as a
  // width below 2 would wrap the unsigned index. The counts do not rise steadily with the width,
  // so a missing one cannot be interpolated.
  return measured[width - 2];
}

}  // namespace tapdiv::hdl
