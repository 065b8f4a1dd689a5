// Reads register values as text, answers each from a short walk or from the
// decoder.
#include "decode_filter.hpp"

#include <algorithm>
#include <istream>
#include <ostream>

namespace tapdiv::decode {
namespace {

// How far a walk from a known state looks ahead: a few dozen steps cost
// less than a microsecond, and a viewer's consecutive values are closer.
constexpr std::uint64_t walk_steps = 64;

std::string_view trimmed(std::string_view line) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// GTKWave writes a nibble that is partly x (or z) as X (Z) and a wholly
// unknown one as x (z), anywhere in the value: 0X5 and 0x5 are both
// values with an unknown digit, never the number 5 behind a prefix.
bool has_unknown_digit(std::string_view text) { return text.find_first_of("xXzZ") != std::string_view::npos; }

bool is_value_text(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEFxXzZ") == std::string_view::npos;
}

// Hexadecimal digits in either case, up to 64 bits after leading zeros.
std::optional<std::uint64_t> hex_value(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  text.remove_prefix(first);
  if (text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    value = (value << 4) | digit;
  }
  return value;
}

}  // namespace

line_filter::line_filter(const wide::design& design, std::optional<std::uint64_t> before_zero)
    : design_(design),
      largest_(*std::max_element(design.ratios.begin(), design.ratios.end())),
      feedback_(wide::step_of(design.config)),
      decoder_(design),
      before_zero_(before_zero) {}

line_filter fraction_filter(const wide::design& design, const std::vector<ratio::value>& fractions) {
  if (design.mode == counting_mode::down) return line_filter(design);
  // Counting up every period ends at its whole part's pattern: the counts
  // from zero run to the largest whole part less one.
  wide::design ends = design;
  ends.ratios.clear();
  for (const ratio::value& q : fractions) ends.ratios.push_back(q.whole);
  return line_filter(ends, wide::state_after(design.config, design.config.cycle_length - 1));
}

wide::design runtime_reading(const wide::runtime_design& d) {
  wide::design reads = d.after_reset;
  if (d.largest != reads.ratios[0]) {
    reads.ratios.push_back(d.largest);
    reads.patterns.push_back(wide::pattern_for(reads.config, reads.mode, d.largest));
  }
  return reads;
}

std::optional<std::uint64_t> line_filter::walk_from(position start, std::uint64_t value) const {
  // Up, each clock adds one to the count; down, each takes one away.
  const bool up = design_.mode == counting_mode::up;
  position at = start;
  for (std::uint64_t step = 0; step < walk_steps; ++step) {
    if (up ? at.count + 1 >= largest_ : at.count == 0) return std::nullopt;
    at = {next_state(feedback_, at.state), up ? at.count + 1 : at.count - 1};
    if (at.state == value) return at.count;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> line_filter::clocks(std::uint64_t value) {
  std::optional<std::uint64_t> found;
  if (last_) found = last_->state == value ? std::optional(last_->count) : walk_from(*last_, value);
  // Where a period starts: zero counting up, each pattern counting down.
  if (!found && design_.mode == counting_mode::up) found = value == 0 ? 0 : walk_from({0, 0}, value);
  for (std::size_t i = 0; !found && design_.mode == counting_mode::down && i < design_.ratios.size(); ++i) {
    const position start{design_.patterns[i], design_.ratios[i] - 1};
    found = value == start.state ? std::optional(start.count) : walk_from(start, value);
  }
  if (!found) found = decoder_.clocks(value);
  if (found) last_ = position{value, *found};
  return found;
}

answer line_filter::respond(std::string_view line) {
  const std::string_view text = trimmed(line);
  // GTKWave sends a blank line when it starts the filter.
  if (text.empty()) return {"", true};
  // GTKWave's show_base_symbols puts $ before a hexadecimal value.
  const std::string_view digits = text.starts_with('$') ? text.substr(1) : text;
  if (!is_value_text(digits)) return {"?", false};
  if (has_unknown_digit(digits)) return {std::string(text), true};
  const std::optional<std::uint64_t> value = hex_value(digits);
  if (!value) return {"?", false};
  if (before_zero_ && *value == *before_zero_) {
    last_ = position{0, 0};  // the walk goes on from zero, the next clock's state
    return {"-1", true};
  }
  const std::optional<std::uint64_t> count = clocks(*value);
  return {count ? std::to_string(*count) : "off", true};
}

bool run_filter(line_filter& filter, std::istream& in, std::ostream& out) {
  bool all_understood = true;
  for (std::string line; std::getline(in, line);) {
    const answer a = filter.respond(line);
    all_understood = all_understood && a.understood;
    out << a.text << '\n';
    out.flush();
    if (!out) return false;
  }
  return all_understood;
}

}  // namespace tapdiv::decode
