// Fuzzes tapdiv's command line in process, output to memory, and checks
// that every run ends in a documented way and writes only what that end
// allows.
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "driver.hpp"
#include "fuzz_args.hpp"
#include "oracle.hpp"

namespace {

using tapdiv::fuzz::complete_lines;
using tapdiv::fuzz::require;

// Several words sit on numeric edges: 16777215 is 2^24 - 1, the largest 24-bit value, and 16777216
// needs a 25th bit. Modulo 2^32, 4294967299 is 3 and -4294967290 is 6.
constexpr std::array<std::string_view, 14> dictionary{"-1",       "0x10",     "12abc",    " +5",      "4294967299",
                                                      "16777215", "16777216", "16777214", "255",      "254",
                                                      "2",        "3",        "10",       "\t\v-4294967290"};

const std::string usage_tail =
    "       U is for up counting to a value from zero.\n"
    "       D is for down counting to zero from a value.\n";

std::string flip_flop_line(std::uint32_t width) {
  char line[64];
  std::snprintf(line, sizeof line, "number of flip flops required will be %2u\n", width);
  return line;
}

std::string pattern_prefix(std::uint32_t ratio) {
  char text[64];
  std::snprintf(text, sizeof text, "the pattern for the %9u-1 code is ", ratio);
  return text;
}

// Rebuilds what a successful run must print from the arguments alone. The hexadecimal digits of
// the configuration and patterns are not checked, only the length and opening of their lines.
void check_design(const tapdiv::fuzz::argument_vector& args, const std::string& out) {
  const auto lines = complete_lines(out);
  // The direction is an argument but has no line of its own: U 10 3 is three arguments and four
  // lines. This check must stay ahead of the loop, which indexes lines by argument number.
  require(lines.size() == 2 + args.argument_count() - 1, "2 + (number of ratios) lines", out);
  std::uint32_t largest = 0;
  for (std::size_t k = 2; k <= args.argument_count(); ++k) {
    // The expected ratio comes from parse_ratio, not from the word's text, so words such as
    // "12abc" are compared by the number it reads from them.
    const std::uint32_t ratio = tapdiv::parse_ratio(args.word(k));
    largest = ratio > largest ? ratio : largest;
    const std::string_view line = lines[k];
    // The prefix takes 40 characters for a ratio of up to nine digits, which leaves eight for the
    // pattern and one for the newline.
    require(line.size() == 49 && line.starts_with(pattern_prefix(ratio)), "pattern line of each ratio in order", out);
  }
  require(lines[0] == flip_flop_line(tapdiv::register_width(largest)), "flip-flop line", out);
  require(lines[1].size() == 52 && lines[1].starts_with("xors = "), "configuration line", out);
}

void check_failure(const tapdiv::fuzz::argument_vector& args, int status, const std::string& out) {
  if (status == tapdiv::status_usage) {
    // With fewer than two arguments no ratio was given, and only the first usage text is accepted.
    // Otherwise the same status covers both a usage error and a ratio that is too small. Texts are
    // compared byte for byte, so a reworded message must be changed here as well.
    if (args.argument_count() < 2) {
      require(out == "usage: tapdiv [U|D] (list of space separated division ratios in decimal)\n" + usage_tail,
              "first usage form", out);
    } else {
      require(out == "usage: tapdiv [U|D] (list of space separated division ratiosin decimal)\n" + usage_tail ||
                  out == "divide ratios must be at least 2\n",
              "second usage form or small ratio", out);
    }
  } else if (status == tapdiv::status_ratio_two) {
    require(out == "division ration must be greater than 2\n", "ratio-two message", out);
  } else if (status == tapdiv::status_too_wide) {
    require(out == "can't handle more than 24 flip flops.\n", "too-wide message", out);
  } else {
    // This last branch also catches a status that none of the others name, and aborts on it.
    require(status == tapdiv::status_not_found, "documented exit status", out);
    const auto lines = complete_lines(out);
    require(lines.size() == 2 && lines[0].starts_with("number of flip flops required will be ") &&
                lines[1] == "not found\n",
            "not-found report", out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tapdiv::fuzz::argument_vector args("tapdiv", {data, size}, dictionary);
  std::ostringstream out, err;
  const int status = tapdiv::run_tapdiv(args.argv(), out, err);
  // Checked before the status is looked at, so it holds for failures too: their messages are
  // expected on standard output.
  require(err.str().empty(), "nothing on standard error while output can be written", err.str());
  if (status == tapdiv::status_ok)
    check_design(args, out.str());
  else
    check_failure(args, status, out.str());
  return 0;
}
