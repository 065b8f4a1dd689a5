// tapdiv's command line, run order and pattern report.
#include "driver.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "counting_mode.hpp"
#include "report_lines.hpp"
#include "wide.hpp"

namespace tapdiv {
namespace {

// The widest register tapdiv designs; its messages and scripts depend on it.
constexpr std::uint32_t max_flip_flops = 24;

constexpr std::string_view usage_first =
    "usage: tapdiv [U|D] (list of space separated division ratios in decimal)\n";
// The misspelt form is what scripts have always seen after a bad direction.
constexpr std::string_view usage_second =
    "usage: tapdiv [U|D] (list of space separated division ratiosin decimal)\n";
constexpr std::string_view usage_rest =
    "       U is for up counting to a value from zero.\n"
    "       D is for down counting to zero from a value.\n";

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int fail(std::ostream& out, std::string_view message, int status) {
  out << message;
  return status;
}

int usage(std::ostream& out, std::string_view first_line) {
  out << first_line << usage_rest;
  return status_usage;
}

bool read_direction(const char* word, counting_mode& mode) {
  switch (word[0]) {
    case 'U':
    case 'u':
      mode = counting_mode::up;
      return true;
    case 'D':
    case 'd':
      mode = counting_mode::down;
      return true;
    default:
      return false;
  }
}

// Reads and checks the ratios left to right; a bad one stops the run before
// any later argument is looked at.
bool read_ratios(std::span<const char* const> ratio_args, std::vector<std::uint64_t>& ratios) {
  ratios.reserve(ratio_args.size());
  for (const char* text : ratio_args) {
    const std::uint32_t value = parse_ratio(text);
    if (value < 2) return false;
    ratios.push_back(value);
  }
  return true;
}

// One line per ratio, in command-line order, in tapdiv's eight digits.
void report_patterns(const wide::design& design, std::ostream& out) {
  for (std::size_t i = 0; i < design.ratios.size(); ++i)
    write_pattern_line(out, design.ratios[i], design.patterns[i], report_hex_digits);
}

int finish(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return status;
  err << "tapdiv: cannot write standard output\n";
  err.flush();
  return status == status_ok || status == status_not_found ? status_write_error : status;
}

int run_checked(std::span<const char* const> args, std::ostream& out) {
  if (args.size() < 3) return usage(out, usage_first);
  counting_mode mode{};
  if (!read_direction(args[1], mode)) return usage(out, usage_second);
  std::vector<std::uint64_t> ratios;
  if (!read_ratios(args.subspan(2), ratios)) return fail(out, "divide ratios must be at least 2\n", status_usage);
  const auto largest = static_cast<std::uint32_t>(*std::max_element(ratios.begin(), ratios.end()));
  if (largest <= 2) return fail(out, "division ration must be greater than 2\n", status_ratio_two);
  const std::uint32_t flip_flops = register_width(largest);
  if (flip_flops > max_flip_flops) {
    out << "can't handle more than " << max_flip_flops << " flip flops.\n";
    return status_too_wide;
  }
  write_flip_flop_line(out, flip_flops);
  // The width stays the minimal one: tapdiv has never widened a register.
  const std::optional<wide::design> design = wide::design_divider(mode, ratios, false);
  if (!design) return fail(out, "not found\n", status_not_found);
  const wide::configuration& config = design->config;
  write_configuration_line(out, config.xors, config.inverts, config.mask, report_hex_digits);
  report_patterns(*design, out);
  return status_ok;
}

}  // namespace

std::uint32_t parse_ratio(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
  return negative ? 0u - value : value;
}

std::uint32_t register_width(std::uint32_t v) {
  std::uint32_t n = 1;
  for (std::uint32_t w = v >> 1; w != 0; w >>= 1) ++n;
  return n;
}

int run_tapdiv(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  return finish(run_checked(args, out), out, err);
}

}  // namespace tapdiv
