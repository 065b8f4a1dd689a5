// The design as a JSON object.
#include "json_writer.hpp"

#include <cstdio>

#include "fast_form.hpp"
#include "fast_header.hpp"
#include "fraction_form.hpp"
#include "fraction_notes.hpp"
#include "runtime_encoder.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_header.hpp"
#include "runtime_recovery.hpp"

namespace tapdiv::hdl {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string member(std::string_view key, const std::string& value) { return quoted(key) + ": " + value; }

std::string hex_string(const hdl_design& d, std::uint64_t value) {
  return quoted("0x" + hex(value, hex_digits(d.design.config.flip_flops)));
}

// A fractional design's ratio: its exact value, both periods and patterns
// (entries 2i and 2i + 1 of the design), the spread, error and jitter.
std::string fraction_members(const hdl_design& d, std::size_t i) {
  const ratio::value& q = d.fractions[i];
  const fraction_note note = fraction_notes(d)[i];
  return member("ratio", quoted(note.value)) + ", " + member("whole", quoted(decimal(q.whole))) + ", " +
         member("remainder", quoted(decimal(q.remainder))) + ", " +
         member("denominator", quoted(decimal(q.denominator))) + ", " +
         member("short_period", quoted(decimal(note.short_period))) + ", " +
         member("short_pattern", hex_string(d, d.design.patterns[2 * i])) + ", " +
         member("long_period", quoted(decimal(note.long_period))) + ", " +
         member("long_pattern", hex_string(d, d.design.patterns[2 * i + 1])) + ", " +
         member("spread", quoted(note.spread)) + ", " + member("jitter_clocks", decimal(note.jitter)) +
         (i < d.targets.size() && d.targets[i] ? "" : ", " + member("error_ppm", note.error_ppm));
}

std::string ratio_object(const hdl_design& d, std::size_t i) {
  std::string out = "{";
  out += member("sel", decimal(i)) + ", ";
  if (d.fractions.empty())
    out += member("ratio", quoted(decimal(d.design.ratios[i]))) + ", " +
           member("pattern", hex_string(d, d.design.patterns[i]));
  else
    out += fraction_members(d, i);
  if (i < d.targets.size() && d.targets[i]) {
    const target_note& note = *d.targets[i];
    out += ", " + member("target", quoted(note.target)) + ", " + member("reached", quoted(note.reached)) + ", " +
           member("error_ppm", note.error_ppm);
  }
  return out + "}";
}

// A divider whose ratio is loaded at run time: what a load takes, the ratio
// after reset (the one entry of ratios), the maximal-length register's
// lock-up state, the encoder's clocks (L) and cost.
std::string runtime_object(const hdl_design& d, std::string_view style) {
  const wide::runtime_design& rd = *d.runtime;
  const unsigned n = rd.after_reset.config.flip_flops;
  std::string out = "{";
  out += member("largest", quoted(decimal(rd.largest))) + ", ";
  out += member("reset_ratio", quoted(decimal(rd.after_reset.ratios[0]))) + ", ";
  out += member("configuration", quoted("maximal_length")) + ", ";
  out += member("lockup_state", hex_string(d, rd.lockup)) + ", ";
  out += member("encoding_clocks", decimal(wide::encoding_clocks(n))) + ", ";
  out += member("encoder_flip_flops", decimal(encoder_flip_flops(n))) + ", ";
  out += member("encoder_logic_cells", decimal(encoder_logic_cells(n))) + ", ";
  // The header's drawing of a load: rows of one column per rising edge.
  const load_timing load = load_drawing(wide::encoding_clocks(n));
  out += member("load_timing_hidden_edges", decimal(load.hidden)) + ", ";
  std::string rows;
  for (const std::string& row : load.rows) rows += (rows.empty() ? "" : ", ") + quoted(row);
  out += member("load_timing", "[" + rows + "]");
  // Recovering: clocks within which the encoder is idle after an upset, and
  // within which a tick starts a period of the encoder's pattern.
  if (rd.after_reset.lockup_state)
    out += ", " + member("upset_settling_clocks", decimal(encoder_settling_clocks(n))) + ", " +
           member("upset_tick_clocks",
                  quoted(upset_tick_clocks(rd, style == "fast" ? hdl_style::fast : hdl_style::compact)));
  // The fast style's compare tree and near flags.
  if (style == "fast") {
    const runtime_fast_plan p = runtime_fast_plan_for(rd);
    std::string levels = "[";
    for (std::size_t l = 0; l < p.levels.size(); ++l) levels.append(l > 0 ? ", " : "").append(decimal(p.levels[l]));
    levels.append("]");
    std::string fast = "{";
    fast.append(member("depth", decimal(p.depth))).append(", ").append(member("compare_bits", decimal(p.group_bits)));
    fast.append(", ").append(member("levels", levels)).append(", ").append(member("near_bits", decimal(p.span)));
    fast.append(", ").append(member("flip_flops", decimal(p.flip_flops))).append("}");
    out += ", " + member("fast", fast);
  }
  return out + "}";
}

}  // namespace

std::string json_design(const hdl_design& d, std::string_view style) {
  const wide::configuration& c = d.design.config;
  std::string out = "{\n";
  const auto line = [&out](const std::string& text) { out += "  " + text + ",\n"; };
  line(member("name", quoted(d.name)));
  line(member("flip_flops", decimal(c.flip_flops)));
  line(member("xors", hex_string(d, c.xors)));
  line(member("inverts", hex_string(d, c.inverts)));
  line(member("mask", hex_string(d, c.mask)));
  line(member("cycle", quoted(decimal(c.cycle_length))));
  line(member("direction", quoted(d.design.mode == counting_mode::up ? "up" : "down")));
  line(member("style", quoted(style)));
  if (is_widened(d.design)) line(member("widened_from", decimal(d.design.minimal_flip_flops)));
  if (d.maximal_length) line(member("maximal_length", "true"));
  // A recovering design: the state it leaves for the start on the next enabled clock.
  if (d.design.lockup_state) line(member("lockup_state", hex_string(d, *d.design.lockup_state)));
  if (!d.clock.empty()) line(member("clock", quoted(d.clock)));
  if (!d.fractions.empty()) {
    line(member("phase_bits", decimal(fraction_phase(d).width())));
    line(member("phase_unit", quoted(fraction_phase(d).serial ? "serial" : fraction_phase(d).pipelined() ? "pipelined" : "one_clock")));
    line(member("fraction_flip_flops", decimal(fraction_flip_flops(d))));
    // A recovering design: exact again within this many enabled clocks of an upset.
    const bool fast = d.style == hdl_style::fast;
    if (d.design.lockup_state)
      line(member("recovers_within",
                  quoted(fraction_recovery_bound(
                      d.design, fast ? std::optional(pipelined_exit_of(fast::plan_for(d.design), d.design.mode))
                                     : std::nullopt))));
    if (fast) {
      const fast::plan p = plan_of(d);
      line(member("prediction_depth", decimal(p.depth)));
      line(member("fast_flip_flops", decimal(fast_fraction_total(d, p))));
      line(member("compact_flip_flops", decimal(compact_fraction_total(d))));
    }
  }
  if (d.runtime) line(member("runtime", runtime_object(d, style)));
  const std::size_t k = d.fractions.empty() ? d.design.ratios.size() : d.fractions.size();
  out += "  \"ratios\": [\n";
  for (std::size_t i = 0; i < k; ++i) out += "    " + ratio_object(d, i) + (i + 1 < k ? ",\n" : "\n");
  out += "  ]\n}\n";
  return out;
}

}  // namespace tapdiv::hdl
