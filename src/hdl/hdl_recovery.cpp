// The recovery notes of a design and the word wrap that fits them into a
// header.
#include "hdl_recovery.hpp"

#include <algorithm>
#include <stdexcept>

#include "hdl_design.hpp"

namespace tapdiv::hdl {
namespace {

// Writes the sentences that explain a recovering design, and breaks text into lines.
// recovery_notes returns three strings: the comparison with the default configuration, the way out
// of the lock-up state, and the bound on the first tick after an upset. For the fast style the
// caller first gets the clock counts from pipelined_exit_of and passes them in; without them the
// sentences describe the compact style.
std::string field(std::uint64_t value, unsigned flip_flops) { return "0x" + hex(value, hex_digits(flip_flops)); }

std::string configuration_text(const wide::configuration& c) {
  return "xors = " + field(c.xors, c.flip_flops) + ", inverts = " + field(c.inverts, c.flip_flops) + " at " +
         decimal(c.flip_flops) + " stages";
}

// Compares the same fields that configuration_text prints, so two configurations that count as
// equal also read the same in a note.
bool same_configuration(const wide::configuration& a, const wide::configuration& b) {
  return a.flip_flops == b.flip_flops && a.xors == b.xors && a.inverts == b.inverts;
}

// Why the default would not do, or that it is the same configuration.
std::string comparison(const wide::design& recovering, const std::optional<wide::design>& usual) {
  if (!usual) return "No default configuration of up to 64 stages reaches the largest ratio; a maximal cycle always does.";
  const wide::configuration& c = usual->config;
  if (same_configuration(c, recovering.config))
    return "This is the default configuration too: its cycle from zero is already maximal.";
  // Every state off the cycle from zero stays off it, so it never meets the
  // pattern (up) or zero (down).
  const std::uint64_t off_cycle = c.mask - c.cycle_length + 1;
  return "The default configuration, " + configuration_text(c) + (is_widened(*usual) ? " (widened)" : "") + ", has " +
         decimal(c.cycle_length) + " of its 2^" + decimal(c.flip_flops) +
         " states on its cycle from zero; from the other " + decimal(off_cycle) + " the divider would never tick.";
}

}  // namespace

pipelined_exit pipelined_exit_of(const fast::plan& p, counting_mode mode) {
  // The values must stand in the order of the struct's fields, lock_clocks and then settling: both
  // are plain unsigned counts, so a swap could go unnoticed.
  return {p.lock_depth(), fast::settling_clocks(p, mode)};
}

std::vector<std::string> recovery_notes(const wide::design& recovering, const std::optional<wide::design>& usual,
                                        const std::optional<pipelined_exit>& pipelined) {
  // The lock-up state is dereferenced below, so a design without one is refused here. The ratios
  // must not be empty either, since the smallest is read through min_element.
  if (!recovering.lockup_state) throw std::invalid_argument("not a recovering design");
  const unsigned n = recovering.config.flip_flops;
  const std::string lockup = field(*recovering.lockup_state, n);
  const std::string exit =
      pipelined ? "so " + decimal(pipelined->lock_clocks) +
                      " enabled clocks after it shows it the divider feeds a 0 into bit 0 instead of the feedback, "
                      "which puts the state on the cycle."
                : std::string("so the divider leaves it for the start state on the next enabled clock.");
  const std::string upset = pipelined ? "the register and every pipeline register are" : "the register is";
  const std::uint64_t shortest = *std::min_element(recovering.ratios.begin(), recovering.ratios.end());
  std::string bound = "2^" + decimal(n) + " + 2N clocks";
  if (pipelined) {
    bound = "2^" + decimal(n) + " + " + decimal(pipelined->settling) + " clocks";
    // The shortest ratio decides, because the sentence has to hold for each N that sel can select.
    // With settling 12 and a shortest ratio of 6 the 2N bound is added, as 12 <= 12; with a
    // shortest ratio of 5 it is left out.
    if (pipelined->settling <= 2 * shortest) bound += ", so within 2^" + decimal(n) + " + 2N,";
  }
  return {comparison(recovering, usual),
          "Every state but " + lockup + " is on this configuration's cycle from zero; the step would keep " +
              lockup + " for good, " + exit,
          "Whatever value " + upset + " upset to, with ce high the divider ticks within " + bound +
              " and exactly every N clocks after that (" +
              (recovering.ratios.size() == 1 ? "N = " + decimal(recovering.ratios[0]) : "N the ratio sel selects") +
              ")."};
}

// Fills each line with as many words as fit. Runs of spaces shrink to one, and text that is empty
// or all spaces gives no lines.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The 1 counts the joining space: at width 10, a line of 4 characters still takes a word of 5
    // but not one of 6. The test for an empty line keeps a word longer than width from pushing a
    // blank line ahead of it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace tapdiv::hdl
