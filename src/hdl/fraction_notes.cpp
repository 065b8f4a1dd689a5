// The fractional ratios' facts, in words.
#include "fraction_notes.hpp"

#include "fraction_form.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

std::string spread_text(const ratio::value& q) {
  if (!q.fractional()) return "no long periods";
  return decimal(q.remainder) + (q.remainder == 1 ? " long period" : " long periods") + " in every " +
         decimal(q.denominator);
}

}  // namespace

std::vector<fraction_note> fraction_notes(const hdl_design& d) {
  std::vector<fraction_note> out;
  for (std::size_t i = 0; i < d.fractions.size(); ++i) {
    const ratio::value& q = d.fractions[i];
    const bool target = i < d.targets.size() && d.targets[i];
    out.push_back({ratio::fraction_text(q),
                   q.fractional() ? decimal(q.whole) + " + " + decimal(q.remainder) + "/" + decimal(q.denominator)
                                  : decimal(q.whole),
                   q.short_period(), q.long_period(), spread_text(q), target ? d.targets[i]->error_ppm : "0.000",
                   q.fractional() ? 1u : 0u});
  }
  return out;
}

unsigned fraction_flip_flops(const hdl_design& d) {
  const bool up = d.design.mode == counting_mode::up;
  const std::size_t k = d.fractions.size();
  const unsigned p = phase_width(d.fractions);
  if (d.style == hdl_style::fast) return 2 * p + 2;
  return p + (up ? 1 : 0) + (!up && k > 1 ? select_width(k) : 0);
}

unsigned compact_fraction_total(const hdl_design& d) {
  const std::size_t k = d.fractions.size();
  const unsigned own_sel = d.design.mode == counting_mode::up && k > 1 ? select_width(k) : 0;
  hdl_design compact = d;
  compact.style = hdl_style::compact;
  return d.design.config.flip_flops + own_sel + fraction_flip_flops(compact);
}

std::vector<std::string> fraction_lines(const hdl_design& d) {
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
  const std::string p = decimal(phase_width(d.fractions));
  const std::string extra =
      d.style == hdl_style::fast
          ? "The fraction adds " + decimal(fraction_flip_flops(d)) + " flip flops: phase (" + p +
                " bits), (j * R + Q - 1) mod Q after a run's j-th period of q = I + R/Q; phase_next (" + p +
                " bits) and long_next, the phase after the run's next period and whether that period is long,"
                " worked out a clock ahead; and period_sel's low bit, whether the period under way is the long one."
          : "The fraction adds " + decimal(fraction_flip_flops(d)) + " flip flops: phase (" +
                            decimal(phase_width(d.fractions)) +
                            " bits), (j * R + Q - 1) mod Q after a run's j-th period of q = I + R/Q" +
                            (up ? "; long_period, whether the period under way is the long one" : "") +
                            (!up && several ? "; period_sel, the ratio of the period under way" : "") + ".";
  for (const std::string& line : wrapped(extra, 71)) lines.push_back("  " + line);
  return lines;
}

}  // namespace tapdiv::hdl
