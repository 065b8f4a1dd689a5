// Fuzzes tapdiv-hdl's command line in process, output to memory, and checks
// that every run ends in a documented way, that a failure writes only its
// one error line, and that the text report is tapdiv's own output wherever
// tapdiv can design the same ratios.
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "driver.hpp"
#include "fuzz_args.hpp"
#include "hdl_driver.hpp"
#include "oracle.hpp"

namespace {

using tapdiv::fuzz::argument_vector;
using tapdiv::fuzz::complete_lines;
using tapdiv::fuzz::require;

constexpr std::array<std::string_view, 38> dictionary{
    "--lang",     "verilog",  "vhdl",     "text",      "--testbench",          "--name",
    "--lang=vhdl", "--lang=text", "--name=divider", "--help", "--version",   "lfsr_divider",
    "--style",    "fast",     "--style=fast", "--formal",
    "module",     "entity",   "0x10",     "0XfF",      "18446744073709551615", "18446744073709551616",
    "255",        "16777215", "-1",       "2",         "100000000",           "4294967299",
    "json",       "--lang=json", "--decode", "--clock", "100MHz",             "9600Hz",
    "1us",        "--ppm",    "3.3ns",      "--recover"};

struct run_result {
  int status;
  std::string out;
  std::string err;
};

run_result run_hdl(std::span<const char* const> argv) {
  // What --decode reads: a value every design holds, and an unknown.
  std::istringstream in("0\nzz\n");
  std::ostringstream out, err;
  const int status = tapdiv::run_tapdiv_hdl(argv, in, out, err);
  return {status, out.str(), err.str()};
}

void check_outcome(const run_result& r) {
  // A maximal cycle reaches every ratio, so no ratio set is "not found".
  const bool documented = r.status == tapdiv::status_ok || r.status == tapdiv::status_usage ||
                          r.status == tapdiv::status_ratio_two;
  require(documented, "documented exit status", r.err);
  if (r.status == tapdiv::status_ok) {
    require(r.err.empty() && !r.out.empty(), "a success writes output and no error", r.err);
    complete_lines(r.out);
    return;
  }
  require(r.out.empty(), "a failure writes nothing on standard output", r.out);
  const auto lines = complete_lines(r.err);
  require(lines.size() == 1 && lines[0].starts_with("tapdiv-hdl: "), "a failure writes one error line", r.err);
}

bool is_plain_decimal_below_2_32(const std::string& word) {
  if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoull(word) <= 0xffffffffu;
}

// Whether tapdiv reads these words as the same direction and ratios.
bool tapdiv_reads_alike(const argument_vector& args) {
  if (args.argument_count() < 2) return false;
  const std::string& direction = args.word(1);
  if (direction != "U" && direction != "u" && direction != "D" && direction != "d") return false;
  for (std::size_t k = 2; k <= args.argument_count(); ++k)
    if (!is_plain_decimal_below_2_32(args.word(k))) return false;
  return true;
}

void check_against_tapdiv(const argument_vector& args) {
  if (!tapdiv_reads_alike(args)) return;
  std::vector<const char*> tapdiv_argv(args.argv().begin(), args.argv().end());
  std::ostringstream tapdiv_out, tapdiv_err;
  const int tapdiv_status = tapdiv::run_tapdiv(tapdiv_argv, tapdiv_out, tapdiv_err);

  std::vector<const char*> text_argv{"tapdiv-hdl", "--lang", "text"};
  text_argv.insert(text_argv.end(), args.argv().begin() + 1, args.argv().end());
  const run_result text = run_hdl(text_argv);
  check_outcome(text);
  if (tapdiv_status == tapdiv::status_ok) {
    require(text.status == tapdiv::status_ok && text.out == tapdiv_out.str(), "text report equals tapdiv's output",
            text.out + text.err + "\ntapdiv:\n" + tapdiv_out.str());
  } else if (tapdiv_status == tapdiv::status_usage) {
    require(text.status == tapdiv_status, "the same failure class as tapdiv", text.err);
  } else if (tapdiv_status == tapdiv::status_ratio_two) {
    require(text.status == tapdiv::status_ok, "a largest ratio of 2, which tapdiv refuses, is designed", text.err);
  }
}

// --decode-setup writes the file it names: a fuzzer must not scatter
// files about, so lines with it are left to the unit tests.
bool writes_a_file(const argument_vector& args) {
  for (std::size_t k = 1; k <= args.argument_count(); ++k)
    if (args.word(k).starts_with("--decode-setup")) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const argument_vector args("tapdiv-hdl", {data, size}, dictionary);
  if (writes_a_file(args)) return 0;
  const run_result r = run_hdl(args.argv());
  check_outcome(r);
  check_against_tapdiv(args);
  return 0;
}
