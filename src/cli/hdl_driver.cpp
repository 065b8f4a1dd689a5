// tapdiv-hdl's command line, run order and text report.
#include "hdl_driver.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "decode_filter.hpp"
#include "driver.hpp"
#include "fast_form.hpp"
#include "fast_header.hpp"
#include "fast_plan.hpp"
#include "formal_runtime_form.hpp"
#include "formal_writer.hpp"
#include "fraction_notes.hpp"
#include "fraction_phase.hpp"
#include "frequency.hpp"
#include "gtkwave_setup.hpp"
#include "hdl_design.hpp"
#include "hdl_names.hpp"
#include "hdl_recovery.hpp"
#include "recovery.hpp"
#include "shown_text.hpp"
#include "json_writer.hpp"
#include "printed_names.hpp"
#include "ratio_value.hpp"
#include "report_lines.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_header.hpp"
#include "runtime_testbench.hpp"
#include "hdl_modules.hpp"
#include "verilog_testbench.hpp"
#include "vhdl_testbench.hpp"

namespace tapdiv {
namespace hdl {
namespace {

// Opens each line made by failure(), the --version answer and the command line recorded in the
// design, so a change here shows up in all of them.
constexpr std::string_view program = "tapdiv-hdl";
constexpr std::string_view usage_line = "usage: tapdiv-hdl [options] U|D RATIO...";

// Kept by hand in step with read_options and with the checks in run and its helpers. Nothing is
// generated from this text or checked against it, so a new option, limit or exit status needs its
// entry here as well.
constexpr std::string_view help_text =
    "usage: tapdiv-hdl [options] U|D RATIO...\n"
    "Writes an LFSR clock divider for the given ratios (2 to 2^64 - 1, decimal or\n"
    "0x hexadecimal) as hardware: U counts up from zero to a pattern, D counts\n"
    "down from a pattern to zero. Several ratios give a sel input that picks one\n"
    "by its position, from 0. With --clock, a ratio may also be given as the\n"
    "frequency (Hz, kHz, MHz, GHz) or period (s, ms, us, ns) it is to reach:\n"
    "9600Hz, 12.288MHz, 1us; the nearest ratio is taken. A fractional ratio is\n"
    "written P/Q (each part decimal or 0x) or with a point (54.25); its periods\n"
    "are a clock longer or shorter so that the average is exact.\n"
    "\n"
    "  --lang verilog|vhdl|sv|text|json  output language (default verilog); sv\n"
    "                            is SystemVerilog with assertions of what the\n"
    "                            header promises, text tapdiv's design report,\n"
    "                            json the design as one object\n"
    "  --testbench               write the self-checking testbench instead of the\n"
    "                            module (Verilog or VHDL; with --lang sv, the\n"
    "                            Verilog one, which drives the SystemVerilog\n"
    "                            module as it does the Verilog one)\n"
    "  --name NAME               module or entity name (default lfsr_divider)\n"
    "  --recover                 a divider that recovers from any state of its\n"
    "                            register: a maximal-length configuration whose\n"
    "                            one lock-up state leaves at once (compact\n"
    "                            style: to the start state; fast: through a\n"
    "                            pipelined detector, onto the cycle)\n"
    "  --style compact|fast      compact (default): the register compared whole\n"
    "                            with the pattern; fast: the same behaviour, clock\n"
    "                            for clock, pipelined to a few LUT levels (its\n"
    "                            header says how many);\n"
    "                            with a fractional ratio every whole part must\n"
    "                            reach the phase unit's latency, 3 for a phase\n"
    "                            of up to 8 bits, 5, 9 or 17 up to 16, 32, 64\n"
    "                            (with --recover 4, 7, 13 or 25)\n"
    "  --formal                  write, in Verilog, the proof that both styles\n"
    "                            agree (module NAME_formal, for Yosys and Z3);\n"
    "                            not with --recover, --testbench or another\n"
    "                            --lang\n"
    "  --runtime MAX             a divider whose ratio is loaded while it runs\n"
    "                            (inputs ratio and load, outputs ready and\n"
    "                            refused): any whole ratio from 2 to MAX, the one\n"
    "                            RATIO given after reset (both styles, --recover\n"
    "                            too; --formal up to MAX 63, 6 stages)\n"
    "  --clock FREQ              the clock, for targets with a unit (100MHz)\n"
    "  --ppm LIMIT               refuse a target missed by more than LIMIT ppm\n"
    "  --fractional              take each target with a unit as the exact,\n"
    "                            fractional ratio clock/target (needs --clock)\n"
    "  --decode                  read register values (hex as GTKWave writes it,\n"
    "                            no 0x) from standard input and answer each with\n"
    "                            the clocks since zero (U) or until zero (D),\n"
    "                            off, the value back if it has an x or z digit,\n"
    "                            or ?; not with --lang, --testbench or --formal\n"
    "  --decode-setup SCRIPT     write SCRIPT, a shell script that runs this\n"
    "                            --decode filter for GTKWave, and print the\n"
    "                            .gtkw lines that show the testbench's state\n"
    "                            through it\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n"
    "  --                        end of the options: what follows is the\n"
    "                            direction and the ratios\n"
    "\n"
    "Options may stand anywhere before --, as --lang vhdl or --lang=vhdl.\n"
    "\n"
    "Where no candidate of up to 64 stages reaches the largest ratio (2^64 - 1\n"
    "alone), the register takes the maximal-length configuration and says so.\n"
    "\n"
    "Exit status: 0 written, 1 usage, bad ratio or target, a target beyond\n"
    "--ppm, or a --decode line that was no value; 5 output could not be written.\n";

// The first three name hardware languages. text and json are reports on the design: they take no
// testbench, and asked_output has no identifiers to check a name against for them.
enum class language { verilog, vhdl, sv, text, json };

// What read_options collects. The string_view members point into the argument array, so that array
// must outlive this object. Where a value is kept both parsed and as text, the parsed form is for
// computing and the text is for repeating the option exactly as it was typed.
struct options {
  language lang = language::verilog;
  // Tells a typed --lang verilog from the default, which lang alone cannot do. --decode and
  // --decode-setup refuse any --lang, even one that names the default, while --formal looks at
  // lang itself and so accepts --lang verilog.
  bool lang_given = false;
  hdl_style style = hdl_style::compact;
  bool testbench = false;
  bool recover = false;
  bool formal = false;
  bool decode = false;
  bool fractional = false;
  // Empty means that --runtime was not given. This is unambiguous because read_options refuses an
  // empty value, and run relies on it to choose run_runtime.
  std::string_view runtime_text;  // --runtime's largest ratio, as given
  std::string_view decode_setup;  // the wrapper script's path, when asked for
  std::string name{default_name};
  std::optional<freq::quantity> clock;
  // The clock as typed. command_line and decode_arguments repeat it, so the wrapper's filter
  // parses the same words and arrives at the same design.
  std::string_view clock_text;
  std::optional<freq::fraction> ppm_limit;
  std::string_view ppm_text;
  // The direction first, then the ratios, in the order typed. That order matters, since the sel
  // input picks a ratio by its position.
  std::vector<std::string_view> positional;
};

// A file to write before the output: the path as given, and its text.
struct script_file {
  std::string path;
  std::string shown_path;  // the path as an error message shows it
  std::string text;
};

// What a run produced: the bytes for standard output, or one error line;
// for --decode, the design whose values the filter is to read (and its
// fractional ratios, if any); for --decode-setup, the wrapper script.
struct outcome {
  // Exactly one ending applies. With to_decode set, text is ignored and the filter runs; with
  // script set, the file is written first and text follows; otherwise text goes to standard output
  // when status is status_ok and to standard error when it is not.
  int status = status_ok;
  std::string text;
  std::optional<wide::design> to_decode;
  std::optional<script_file> script = std::nullopt;
  std::vector<ratio::value> fractions_to_decode = {};
};

// The line break and the program name are added here, so messages are passed without either.
outcome failure(int status, std::string line) {
  return {status, std::string(program) + ": " + line + "\n", std::nullopt};
}

// A dash followed by a digit is not an option, so -5 is handed on as a ratio and gets a ratio's
// error message rather than "unknown option". A lone dash is positional as well, while "--" counts
// as an option and reaches its own branch in read_options.
bool is_option(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

std::optional<language> parse_language(std::string_view text) {
  if (text == "verilog") return language::verilog;
  if (text == "vhdl") return language::vhdl;
  if (text == "sv") return language::sv;
  if (text == "text") return language::text;
  if (text == "json") return language::json;
  return std::nullopt;
}

// Splits "--key=value" or takes the value from the next argument.
std::optional<std::string_view> option_value(std::string_view arg, std::string_view key,
                                             std::span<const char* const> args, std::size_t& at) {
  // Expects an argument that takes_value has matched with the same key. "--lang=" yields an empty
  // value, not nullopt; nullopt means that the key was the last argument. When the value is the
  // next argument, at moves onto it, so the caller's loop does not read it a second time.
  if (arg.size() > key.size() && arg[key.size()] == '=') return arg.substr(key.size() + 1);
  if (at + 1 >= args.size()) return std::nullopt;
  return std::string_view(args[++at]);
}

// Past the bare key an equals sign must follow at once, so --lang=vhdl matches --lang, but
// --language matches nothing here and ends as an unknown option.
bool takes_value(std::string_view arg, std::string_view key) {
  return arg == key || (arg.size() > key.size() && arg.substr(0, key.size()) == key && arg[key.size()] == '=');
}

// The output the options ask for, when it names identifiers.
std::optional<printed_output> asked_output(const options& opts) {
  // The proof comes first because it is written whatever the style. With --lang sv the testbench
  // is the Verilog one, so the name is checked against the Verilog testbench's identifiers and not
  // the SystemVerilog module's.
  if (opts.formal) return printed_output::proof;
  const bool fast = opts.style == hdl_style::fast;
  switch (opts.lang) {
    case language::verilog:
      if (opts.testbench) return printed_output::verilog_testbench;
      return fast ? printed_output::fast_verilog : printed_output::compact_verilog;
    case language::vhdl:
      if (opts.testbench) return printed_output::vhdl_testbench;
      return fast ? printed_output::fast_vhdl : printed_output::compact_vhdl;
    case language::sv:
      if (opts.testbench) return printed_output::verilog_testbench;
      return fast ? printed_output::fast_sv : printed_output::compact_sv;
    case language::text:
    case language::json:
      break;
  }
  // The two reports end here: with no kind of output named, name_problem is told that there is
  // none.
  return std::nullopt;
}

// Reads the options wherever they stand, up to a "--" after which every
// argument is positional; --help and --version answer at once.
std::optional<outcome> read_options(std::span<const char* const> args, options& opts) {
  // Returns nullopt when the run may go on, otherwise the outcome that ends it. Arguments are
  // handled left to right and the first one that ends the run wins: --help before an unknown
  // option prints the help, after it the error is reported. An option given twice keeps its last
  // value.
  bool options_ended = false;
  // Starts at 1 to skip the program name. option_value may advance at within a turn, when the
  // value is a separate argument.
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    if (options_ended || !is_option(arg)) {
      opts.positional.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return outcome{status_ok, std::string(help_text), std::nullopt};
    } else if (arg == "--version" || arg == "-V") {
      return outcome{status_ok, std::string(program) + " " + TAPDIV_VERSION + "\n", std::nullopt};
    } else if (arg == "--testbench") {
      opts.testbench = true;
    } else if (arg == "--recover") {
      opts.recover = true;
    } else if (arg == "--decode") {
      opts.decode = true;
    } else if (arg == "--formal") {
      opts.formal = true;
    } else if (arg == "--fractional") {
      opts.fractional = true;
    } else if (takes_value(arg, "--decode-setup")) {
      const auto value = option_value(arg, "--decode-setup", args, at);
      // An empty path is refused because an empty decode_setup stands for "not asked for" in all
      // later tests; accepting it would silently drop the option. The --runtime branch refuses an
      // empty MAX for the same reason.
      if (!value || value->empty())
        return failure(status_usage, "option '--decode-setup' needs the path of the script to write");
      opts.decode_setup = *value;
    } else if (takes_value(arg, "--runtime")) {
      const auto value = option_value(arg, "--runtime", args, at);
      if (!value || value->empty()) return failure(status_usage, "option '--runtime' needs the largest ratio, MAX");
      opts.runtime_text = *value;
    } else if (takes_value(arg, "--style")) {
      const auto value = option_value(arg, "--style", args, at);
      if (!value) return failure(status_usage, "option '--style' needs a value: compact or fast");
      if (*value != "compact" && *value != "fast")
        return failure(status_usage, "bad style " + shown(*value) + " for --style: use compact or fast");
      opts.style = *value == "fast" ? hdl_style::fast : hdl_style::compact;
    } else if (takes_value(arg, "--lang")) {
      const auto value = option_value(arg, "--lang", args, at);
      if (!value) return failure(status_usage, "option '--lang' needs a value: verilog, vhdl, sv, text or json");
      const auto lang = parse_language(*value);
      if (!lang)
        return failure(status_usage, "bad language " + shown(*value) + " for --lang: use verilog, vhdl, sv, text or json");
      opts.lang = *lang;
      opts.lang_given = true;
    } else if (takes_value(arg, "--clock")) {
      const auto value = option_value(arg, "--clock", args, at);
      if (!value) return failure(status_usage, "option '--clock' needs a frequency such as 100MHz");
      // Parsed at once so that a bad clock is reported by name here. Targets are converted only in
      // read_targets, after all options are known, so --clock may stand after the ratios that need
      // it.
      const freq::checked<freq::quantity> clock = freq::parse_clock(*value);
      if (!clock.value) return failure(status_usage, "bad clock " + shown(*value) + ": " + clock.problem);
      opts.clock = clock.value;
      opts.clock_text = *value;
    } else if (takes_value(arg, "--ppm")) {
      const auto value = option_value(arg, "--ppm", args, at);
      if (!value) return failure(status_usage, "option '--ppm' needs a limit in ppm");
      opts.ppm_limit = freq::parse_limit(*value);
      if (!opts.ppm_limit)
        return failure(status_usage, "bad limit " + shown(*value) + " for --ppm: use a plain decimal number");
      opts.ppm_text = *value;
    } else if (takes_value(arg, "--name")) {
      const auto value = option_value(arg, "--name", args, at);
      if (!value) return failure(status_usage, "option '--name' needs a module name");
      // Accepted unchecked for now: whether a name clashes depends on --lang, --style, --testbench
      // and --formal, which may still follow.
      opts.name = *value;
    } else {
      return failure(status_usage, "unknown option " + shown(arg) + " (try --help)");
    }
  }
  // Checked once every option is read, so that a clash names the output
  // asked for; the default name needs no check, and learning the printed
  // identifiers takes a few milliseconds.
  if (opts.name != default_name) {
    const std::string problem = name_problem(opts.name, asked_output(opts));
    if (!problem.empty()) return failure(status_usage, "bad name " + shown(opts.name) + ": " + problem);
  }
  // The checks from here on compare options with one another, so they run after the loop and do
  // not depend on the order typed. When several clashes apply, the first one in this sequence is
  // reported.
  if (opts.testbench && (opts.lang == language::text || opts.lang == language::json))
    return failure(status_usage, "option '--testbench' needs --lang verilog, vhdl or sv");
  // --decode together with --decode-setup is not refused. The callers test decode_setup before
  // decode, so the script is written and no filter runs.
  if (!opts.decode_setup.empty() && (opts.testbench || opts.lang_given || opts.formal))
    return failure(status_usage, "option '--decode-setup' writes no design: drop --testbench, --lang and --formal");
  if (opts.decode && (opts.testbench || opts.lang_given))
    return failure(status_usage, "option '--decode' writes no design: drop --testbench and --lang");
  // Refusing other languages here lets written() return the proof before it looks at lang.
  if (opts.formal && (opts.testbench || opts.lang != language::verilog))
    return failure(status_usage, "option '--formal' writes Verilog only, and no testbench");
  if (opts.fractional && !opts.clock)
    return failure(status_usage, "option '--fractional' reads targets with a unit: give the clock with --clock");
  if (opts.decode && opts.formal) return failure(status_usage, "option '--decode' writes no design: drop --formal");
  // An upset may leave the pipeline of a recovering fast design wrong for a
  // while, which its checks (the compact register's model) do not allow.
  if (opts.lang == language::sv && opts.style == hdl_style::fast && opts.recover && !opts.testbench)
    return failure(status_usage, "option '--lang sv' with --style fast takes no --recover: drop one");
  // The proof's invariants do not cover the lock-up detector.
  if (opts.recover && opts.formal) return failure(status_usage, "option '--recover' takes no --formal: drop one");
  return std::nullopt;
}

// The point is left out on purpose of the rule: in a ratio it divides the whole part from the
// fraction, so it cannot count as a digit separator.
bool is_group_separator(char32_t c) {
  return c == ',' || c == '_' || c == '\'' || c == ' ' || c == 0xa0 || c == 0x2009 || c == 0x202f;
}

// The plain decimal digits of a ratio written with digit group separators
// (commas, underscores, apostrophes, blanks, no-break and thin spaces)
// between its digits or with fullwidth digits, when they make a ratio;
// nullopt for anything else.
std::optional<std::string> ungrouped(std::string_view text) {
  // Used by bad_ratio for a hint, not to accept a ratio. "1,000" gives "1000"; "1," gives nothing
  // because it ends in a separator, and ",1" nothing because a separator needs a digit before it.
  // The size of the groups is not checked, so "1,2" gives "12".
  std::string digits;
  bool ends_in_digit = false;
  // Steps by whole UTF-8 characters, whose length in bytes varies; the step is at the top of the
  // body, not in the loop header. Text that cannot be read as a character ends the attempt.
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<utf8_character> c = first_character(text.substr(at));
    if (!c) return std::nullopt;
    at += c->length;
    const char32_t p = c->code_point;
    // Set before the kind of character is known; the separator branch takes it back. After the
    // loop it therefore describes the last character, and it stays false for empty text.
    ends_in_digit = true;
    if (p >= '0' && p <= '9') {
      digits += static_cast<char>(p);
    } else if (p >= 0xff10 && p <= 0xff19) {
      // Maps the fullwidth digits onto ASCII by their offset: 0xff15 is 5 past 0xff10 and becomes
      // '5'.
      digits += static_cast<char>('0' + (p - 0xff10));
    } else if (!digits.empty() && is_group_separator(p)) {
      ends_in_digit = false;
    } else {
      return std::nullopt;
    }
  }
  // The joined digits must pass the same test as a typed ratio, so the hint does not suggest a
  // number that would be refused in its turn, such as 1 or one above 2^64 - 1.
  const std::optional<std::uint64_t> value = parse_ratio_text(digits);
  if (!ends_in_digit || !value || *value < 2) return std::nullopt;
  return digits;
}

// For text that parse_ratio_text has refused. The result holds an outcome on both paths, and
// run_runtime relies on that when it dereferences it without a test. The suggestion comes first;
// after it, is_whole_text separates a number that is too large from text that is no number.
std::optional<outcome> bad_ratio(std::string_view text) {
  if (const std::optional<std::string> digits = ungrouped(text))
    return failure(status_usage, "bad ratio " + shown(text) +
                                     ": not a plain decimal or 0x hexadecimal number (write it as " + *digits +
                                     ": ASCII digits, no separators)");
  return failure(status_usage, "bad ratio " + shown(text) +
                                   (ratio::is_whole_text(text) ? ": above the largest ratio, 2^64 - 1"
                                                         : ": not a plain decimal or 0x hexadecimal number"));
}

// With --fractional, a target with a unit is the exact ratio clock/target.
std::optional<outcome> read_exact_target(const freq::quantity& clock, std::string_view text,
                                         const freq::quantity& target, std::vector<ratio::value>& ratios,
                                         std::vector<std::optional<target_note>>& notes) {
  // Takes the place of the nearest-ratio path in read_unit_target. It can still be refused, with
  // the reason from from_fraction. No --ppm test follows, because the ratio is exact.
  const freq::checked<ratio::value> exact = ratio::from_fraction(freq::exact_ratio(clock, target));
  if (!exact.value)
    return failure(status_usage,
                   "bad target " + shown(text) + ": from the " + clock.text + " clock it needs ratio " + exact.problem);
  ratios.push_back(*exact.value);
  // The reached value is the target itself and the error is written as zero. The note is added
  // together with the ratio, so that both vectors keep the same length.
  notes.emplace_back(target_note{target.text, freq::value_text(target), "0.000"});
  return std::nullopt;
}

// A ratio below 2 followed by groups of three digits, as 1 000 or 1,000
// split into words: the number they would make together, for a hint.
std::optional<std::string> split_number(std::span<const std::string_view> rest) {
  // rest starts at the refused ratio and must not be empty. For the words 1 000 000 5 the loop
  // joins "000" twice and stops at "5", which is not three characters long, so the hint reads "1
  // 000 000" as 1000000.
  std::string words(rest[0]);
  std::string digits(rest[0]);
  for (std::size_t i = 1; i < rest.size() && rest[i].size() == 3 && ratio::is_whole_text(rest[i]); ++i) {
    words.append(" ").append(rest[i]);
    digits.append(rest[i]);
  }
  const std::optional<std::uint64_t> value = parse_ratio_text(digits);
  // Digits as long as the first word mean that no group was joined, so there is nothing to
  // suggest. A joined number that is too large or still below 2, as 0 001, gives no hint either.
  if (digits.size() == rest[0].size() || !value || *value < 2) return std::nullopt;
  return "(if " + shown(words) + " is one number, write it as " + digits + ", without separators)";
}

// A target with a unit becomes the ratio nearest it from the clock, and its
// note for the reports.
std::optional<outcome> read_unit_target(const options& opts, std::string_view text, std::vector<ratio::value>& ratios,
                                        std::vector<std::optional<target_note>>& notes) {
  // The target is parsed before the clock is asked for, so a malformed target is reported as such
  // even when --clock is missing too.
  const freq::checked<freq::quantity> target = freq::parse_quantity(text);
  if (!target.value) return failure(status_usage, "bad target " + shown(text) + ": " + target.problem);
  if (!opts.clock) return failure(status_usage, "target " + shown(text) + " has a unit: give the clock with --clock");
  if (opts.fractional) return read_exact_target(*opts.clock, text, *target.value, ratios, notes);
  const freq::checked<freq::fit> fit = freq::nearest_ratio(*opts.clock, *target.value);
  if (!fit.value)
    return failure(status_usage,
                   "bad target " + shown(text) + ": from the " + opts.clock->text + " clock it " + fit.problem);
  // Built before the limit is tested because the refusal below quotes the reached value and the
  // error from it. The test itself works on the fit, not on these printed texts.
  const target_note note{target.value->text, freq::reached_text(*fit.value, *target.value), freq::ppm_text(*fit.value)};
  if (opts.ppm_limit && !freq::within_ppm(*fit.value, *opts.ppm_limit))
    return failure(status_usage, "target " + shown(text) + ": ratio " + decimal(fit.value->ratio) + " reaches " +
                                     note.reached + ", an error of " + note.error_ppm + " ppm, beyond --ppm " +
                                     std::string(opts.ppm_text));
  // The same form that read_targets gives a plain ratio, so from here on run does not distinguish
  // a rounded target from a typed number except by its note.
  ratios.push_back({fit.value->ratio, 0, 1});
  notes.emplace_back(note);
  return std::nullopt;
}

// Each target as a ratio; notes gets one entry per target, empty for plain ratios.
std::optional<outcome> read_targets(const options& opts, std::span<const std::string_view> texts,
                                    std::vector<ratio::value>& ratios,
                                    std::vector<std::optional<target_note>>& notes) {
  // Kinds are tried in turn, whole number, fraction, unit, and a later test sees only text the
  // earlier ones turned down. The first bad target ends the run. Every accepted one adds one entry
  // to ratios and one to notes, which lets the reports look both up by the same index.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    if (const auto value = parse_ratio_text(text)) {
      if (*value < 2) {
        // Passes this word and all that follow, since the hint has to look at the groups after it.
        const std::optional<std::string> hint = split_number(texts.subspan(i));
        return failure(status_usage, "bad ratio " + shown(text) + ": division ratios must be at least 2" +
                                         (hint ? " " + *hint : std::string()));
      }
      ratios.push_back({*value, 0, 1});
      // An empty note keeps the indices aligned: with targets 4 and 1us, the note of 1us must be
      // at index 1.
      notes.emplace_back();
    } else if (ratio::looks_fractional(text)) {
      const freq::checked<ratio::value> value = ratio::parse_fractional(text);
      if (!value.value) return failure(status_usage, "bad ratio " + shown(text) + ": " + value.problem);
      ratios.push_back(*value.value);
      notes.emplace_back();
    } else if (freq::has_unit(text)) {
      if (auto bad = read_unit_target(opts, text, ratios, notes)) return bad;
    } else {
      return bad_ratio(text);
    }
  }
  return std::nullopt;
}

// Options come in a fixed order with defaults left out, so the order in which they were typed does
// not change the generated text. The clock, the limit, MAX and the positional words are repeated
// as typed, not in their parsed form.
std::string command_line(const options& opts) {
  std::string line(program);
  if (opts.lang == language::vhdl) line += " --lang vhdl";
  if (opts.lang == language::sv) line += " --lang sv";
  if (opts.style == hdl_style::fast) line += " --style fast";
  if (opts.testbench) line += " --testbench";
  if (opts.recover) line += " --recover";
  if (opts.formal) line += " --formal";
  if (opts.name != default_name) line += " --name " + opts.name;
  if (opts.clock) line.append(" --clock ").append(opts.clock_text);
  if (opts.ppm_limit) line.append(" --ppm ").append(opts.ppm_text);
  if (opts.fractional) line += " --fractional";
  if (!opts.runtime_text.empty()) line.append(" --runtime ").append(opts.runtime_text);
  for (const std::string_view arg : opts.positional) line.append(" ").append(arg);
  return line;
}

// A fractional design's report: tapdiv's lines for each period length
// there is, then what the header says of the fractions.
std::string fraction_report(const hdl_design& d) {
  // Starts from a copy so that the configuration and widths stay, then rebuilds the two lists
  // without repeats, since neighbouring ratios can share a period length. Lengths 2, 3, 3, 4 are
  // printed as 2, 3, 4. A length and its pattern are added together because text_report pairs them
  // by index.
  wide::design lengths = d.design;
  lengths.ratios.clear();
  lengths.patterns.clear();
  for (std::size_t i = 0; i < d.design.ratios.size(); ++i) {
    if (std::find(lengths.ratios.begin(), lengths.ratios.end(), d.design.ratios[i]) != lengths.ratios.end()) continue;
    lengths.ratios.push_back(d.design.ratios[i]);
    lengths.patterns.push_back(d.design.patterns[i]);
  }
  std::string out = text_report(lengths, d.recovery_notes, d.maximal_length);
  for (const std::string& line : fraction_lines(d)) out += line + "\n";
  if (d.style == hdl_style::fast)
    for (const std::string& line : fast_fraction_summary(d, plan_of(d))) out += line + "\n";
  return out;
}

// tapdiv's report, then a line for each target that had a unit.
std::string text_with_targets(const hdl_design& d) {
  // A run-time divider returns early: run_runtime refuses --clock and leaves the targets empty, so
  // no target lines could follow.
  if (d.runtime) {
    std::string out = text_report(d.design, {}, false);
    for (const std::string& line : runtime_report_lines(*d.runtime, d.style)) out += line + "\n";
    return out;
  }
  // Decides where the loop below finds a target's ratio. In a fractional design design.ratios
  // holds period lengths, not one entry per ratio given, so index i is valid for d.fractions
  // instead.
  const bool fractional = !d.fractions.empty();
  std::string out = fractional ? fraction_report(d) : text_report(d.design, d.recovery_notes, d.maximal_length);
  // targets is either empty, when no ratio had a unit, or holds one entry per ratio given, with
  // plain ratios left empty. The inner test skips those.
  for (std::size_t i = 0; i < d.targets.size(); ++i)
    if (d.targets[i])
      out += "clock " + d.clock + ", " +
             (fractional ? target_summary(*d.targets[i], ratio::fraction_text(d.fractions[i]))
                         : target_summary(*d.targets[i], d.design.ratios[i])) +
             "\n";
  return out;
}

// The fast run-time divider's structure and cost, after the report's run-time lines.
std::string runtime_fast_report(const wide::runtime_design& d) {
  std::string out;
  for (const std::string& line : runtime_fast_lines(d)) out += "run time: " + line + "\n";
  return out;
}

// Called once written() has dealt with the two reports and the testbenches. SystemVerilog is
// settled first; after that anything that is not Verilog is written as VHDL, so a new language
// must be handled above these tests.
std::string hardware_module(const options& opts, const hdl_design& d) {
  if (opts.lang == language::sv) return opts.style == hdl_style::fast ? sv_fast_module(d) : sv_module(d);
  if (opts.style == hdl_style::fast)
    return opts.lang == language::verilog ? verilog_fast_module(d) : vhdl_fast_module(d);
  return opts.lang == language::verilog ? verilog_module(d) : vhdl_module(d);
}

std::string written(const options& opts, const hdl_design& d) {
  // The order of the branches matters: the proof replaces the module whatever the style, then the
  // reports return, and what is left is a testbench or a module in a hardware language.
  // read_options has already refused the combinations that would make two branches compete, such
  // as a testbench with a report.
  if (opts.formal) return verilog_formal(d);
  switch (opts.lang) {
    case language::text:
      return text_with_targets(d) + (d.runtime && opts.style == hdl_style::fast ? runtime_fast_report(*d.runtime) : "");
    case language::json:
      return json_design(d, opts.style == hdl_style::fast ? "fast" : "compact");
    case language::verilog:
    case language::vhdl:
    case language::sv:
      break;
  }
  // Must come before the general testbench branch, which would otherwise take a run-time design
  // and not build its bench from runtime_bench_of.
  if (opts.testbench && d.runtime)
    return opts.lang == language::vhdl ? runtime_vhdl_testbench(runtime_bench_of(d))
                                       : runtime_verilog_testbench(runtime_bench_of(d));
  if (opts.testbench) return opts.lang == language::vhdl ? vhdl_testbench(d) : verilog_testbench(d);
  return hardware_module(opts, d);
}

// A module name in lower case, as the name checks compare it.
std::string folded_name(std::string_view name) {
  // Folds A to Z only, without regard to the locale, so "My_Div" becomes "my_div" and all other
  // bytes stay as they are. The clash checks get this form, while the design keeps the name as
  // typed.
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// Below, beside the --decode command line its script runs; with
// fast_fraction the script passes --style fast on, whose fractional
// register the filter reads otherwise than the compact one.
outcome decode_setup(const options& opts, std::string_view argv0, const wide::design& design,
                     bool fast_fraction = false);

// A recovering fast design's way out of its lock-up state and the clocks
// its pipeline may take to settle after an upset; or, in refusal, the
// message for a period too short for it.
std::optional<outcome> fast_recovery(const wide::design& design, pipelined_exit& exit) {
  // exit is written only when the design is accepted, so a caller must look at the returned
  // outcome first. For a fractional design the ratios tested here are its period lengths.
  const fast::plan p = fast::plan_for(design);
  // The message names the limit less one: if the shortest usable ratio were 5, then 4 is refused,
  // 5 passes, and the text says "above 4".
  const unsigned shortest = fast::shortest_recovering_ratio(p);
  if (std::any_of(design.ratios.begin(), design.ratios.end(), [shortest](std::uint64_t r) { return r < shortest; }))
    return failure(status_usage, "option '--recover' with --style fast needs every ratio above " +
                                     decimal(shortest - 1) +
                                     ": shorter periods end by the pipeline's count, which an upset can leave"
                                     " wrong");
  exit = pipelined_exit_of(p, design.mode);
  return std::nullopt;
}

// A design in which at least one ratio is fractional, in either style,
// with patterns for each ratio's short and long period.
outcome run_fractional(const options& opts, std::string_view argv0, counting_mode mode,
                       const std::vector<ratio::value>& values, const std::vector<std::optional<target_note>>& notes) {
  // Takes all the ratios given as soon as one of them is fractional, whole ones included. The
  // order is: refuse whole parts that are too short, design for the period lengths, then set up or
  // run the filter, or write the output.
  const bool fast = opts.style == hdl_style::fast;
  // The proof compares both styles, so --formal is held to the fast style's limit even when the
  // style is compact. By the help text a phase of up to 8 bits needs 3: there a ratio of 5/2, with
  // whole part 2, is refused, and 7/2, with 3, passes.
  if (fast || opts.formal) {
    // The fast style needs the pipelined phase unit: a period must outlast
    // its work, which a recovering unit's range check makes longer.
    const phase_shape unit = phase_shape_for(values, opts.recover, true);
    // Finds the first offending ratio in command-line order, so that the message can quote it with
    // its whole part.
    const auto short_one = std::find_if(values.begin(), values.end(),
                                        [&unit](const ratio::value& q) { return q.whole < unit.shortest_whole(); });
    if (short_one != values.end())
      return failure(status_usage, std::string(opts.formal  ? "option '--formal'"
                                               : opts.recover ? "option '--recover' with --style fast"
                                                              : "option '--style fast'") +
                                       " needs every whole part of the ratios to be at least " +
                                       decimal(unit.shortest_whole()) + ", the latency of the " +
                                       (opts.recover ? "recovering " : "") + "phase unit for " +
                                       a_bits(unit.phase_bits) + " phase: ratio " +
                                       ratio::fraction_text(*short_one) + "'s is " + decimal(short_one->whole));
  }
  const std::vector<std::uint64_t> lengths = ratio::period_lengths(values);
  // Worked out even with --recover, where the design below does not use it: the recovery notes are
  // given it beside the recovering design. The last argument permits a register wider than the
  // minimum.
  const std::optional<wide::design> usual = wide::design_divider(mode, lengths, true);
  const wide::design design = opts.recover ? wide::design_recovering_divider(mode, lengths)
                              : usual      ? *usual
                                           : wide::design_on_maximal_cycle(mode, lengths);
  // Stays empty in the compact style, and the notes receive it that way. It is emplaced before
  // fast_recovery because that function fills an existing object.
  std::optional<pipelined_exit> pipelined;
  if (opts.recover && fast) {
    pipelined.emplace();
    if (auto refused = fast_recovery(design, *pipelined)) return *refused;
  }
  // Designing comes before this because the trace's range depends on the register's width. It
  // returns before the name is checked against the fractional design.
  if (!opts.decode_setup.empty()) return decode_setup(opts, argv0, design, fast);
  // The fast register starts every period at zero counting up, a long one
  // too, and ends it at the short or the long pattern: the filter of the
  // period lengths reads it, as it reads a whole ratio's.
  if (opts.decode) return {status_ok, std::string(), design, std::nullopt, fast ? std::vector<ratio::value>{} : values};
  const bool any_target = std::any_of(notes.begin(), notes.end(), [](const auto& n) { return n.has_value(); });
  // Starts under the default name and takes the asked one after the clash check. The last field
  // marks a register on the maximal cycle because the usual search found nothing; a recovering
  // design leaves it false, since its own notes explain the configuration.
  hdl_design d{design, std::string(default_name), command_line(opts), TAPDIV_VERSION,
               opts.clock ? opts.clock->text : std::string(), any_target ? notes : std::vector<std::optional<target_note>>{},
               opts.recover ? fraction_recovery_notes(design, usual, pipelined) : std::vector<std::string>{},
               !usual && !opts.recover};
  d.fractions = values;
  d.style = opts.style;
  // fractions and style are set first because the check is given the whole design. Unlike the
  // run-time path, this one also checks the default name.
  if (const std::string clash = fraction_clash(folded_name(opts.name), d, asked_output(opts)); !clash.empty())
    return failure(status_usage, "bad name " + shown(opts.name) + ": " + clash);
  d.name = opts.name;
  return {status_ok, written(opts, d), std::nullopt};
}

// Why a run-time divider takes no --clock or --ppm, or an empty string:
// what they give, a whole ratio worked out from a target with a unit, is
// what software loads on the ratio port while it runs.
std::string runtime_refusal(const options& opts) {
  // Shared by both messages, which differ only in the option they name first; with both options
  // given, --clock is the one named. --fractional needs no line here, as read_options already
  // demands --clock with it.
  const std::string why =
      " reach a target with a unit by a ratio worked out when the module is written, and a run-time divider's ratio "
      "is the binary number loaded on its ratio port while it runs: give MAX and RATIO as ratios, and work out the "
      "ratio to load from the clock in the software that loads it";
  if (opts.clock) return "option '--runtime' does not take --clock: --clock and --ppm" + why;
  if (opts.ppm_limit) return "option '--runtime' does not take --ppm: --clock and --ppm" + why;
  return {};
}

// --runtime MAX U|D RATIO: the compact divider on the maximal-length
// register of MAX's width, ratio RATIO after reset.
outcome run_runtime(const options& opts, std::string_view argv0, counting_mode mode,
                    std::span<const std::string_view> ratio_texts) {
  // The checks run from MAX to the options, the number of ratios and the ratio itself, and all of
  // them come before the design, so design_runtime sees a ratio from 2 to MAX.
  const std::optional<std::uint64_t> largest = parse_ratio_text(opts.runtime_text);
  if (!largest)
    return failure(status_usage, "bad largest ratio " + shown(opts.runtime_text) + " for --runtime: " +
                                     (ratio::is_whole_text(opts.runtime_text)
                                          ? "above 2^64 - 1"
                                          : "not a plain decimal or 0x hexadecimal number"));
  if (*largest < 2)
    return failure(status_usage, "bad largest ratio " + shown(opts.runtime_text) +
                                     " for --runtime: division ratios must be at least 2");
  if (const std::string refusal = runtime_refusal(opts); !refusal.empty()) return failure(status_usage, refusal);
  if (ratio_texts.size() != 1)
    return failure(status_usage, "option '--runtime' takes one ratio, the one after reset; " +
                                     decimal(ratio_texts.size()) + " were given");
  const std::string_view text = ratio_texts[0];
  const std::optional<std::uint64_t> ratio = parse_ratio_text(text);
  if (!ratio) return *bad_ratio(text);
  if (*ratio < 2) return failure(status_usage, "bad ratio " + shown(text) + ": division ratios must be at least 2");
  if (*ratio > *largest)
    return failure(status_usage, "bad ratio " + shown(text) + ": above the largest ratio of --runtime, " +
                                     decimal(*largest));
  wide::runtime_design rd = wide::design_runtime(mode, *largest, *ratio);
  // The limit is on stages, and the message turns it into a largest ratio: 6 stages reach 2^6 - 1
  // = 63, so MAX 64 needs a seventh and is refused.
  if (opts.formal && rd.after_reset.config.flip_flops > runtime_formal_widest)
    return failure(status_usage,
                   "option '--formal' with --runtime proves registers of up to " + decimal(runtime_formal_widest) +
                       " stages (MAX up to " + decimal((std::uint64_t{1} << runtime_formal_widest) - 1) +
                       "): its induction is as long as an encoding, " +
                       decimal(runtime_formal_depth(rd)) + " clocks for MAX " + decimal(*largest) +
                       "'s " + decimal(rd.after_reset.config.flip_flops) +
                       " stages; the --lang sv checks and the testbench check both styles at any width");
  // Without --recover the lock-up state is not put into the design. This has to precede the lines
  // below, which copy rd.after_reset and then rd itself into the output design and into the
  // filter's.
  if (opts.recover) rd.after_reset.lockup_state = rd.lockup;
  if (!opts.decode_setup.empty()) return decode_setup(opts, argv0, decode::runtime_reading(rd));
  if (opts.decode) return {status_ok, std::string(), decode::runtime_reading(rd)};
  // The final false keeps text_report from saying that no candidate reached the largest ratio:
  // here the maximal cycle is the rule, not the fallback.
  hdl_design d{rd.after_reset, std::string(default_name), command_line(opts), TAPDIV_VERSION, std::string(), {}, {},
               false};
  d.runtime = rd;
  d.style = opts.style;
  // The default name skips this check. The design holds that name until the asked one has passed.
  if (opts.name != default_name) {
    const std::string clash = runtime_clash(folded_name(opts.name), d);
    if (!clash.empty()) return failure(status_usage, "bad name " + shown(opts.name) + ": " + clash);
    d.name = opts.name;
  }
  return {status_ok, written(opts, d), std::nullopt};
}

// The --decode command line for the same design, as the wrapper runs it.
std::vector<std::string> decode_arguments(const options& opts, bool fast_fraction) {
  // Repeats each option that decides which register and cycle the filter must assume. A new option
  // that changes the configuration belongs here too, or the script would decode the values with a
  // different design. The name is left out, as the answers do not depend on it.
  std::vector<std::string> out{"--decode"};
  if (!opts.runtime_text.empty()) out.insert(out.end(), {"--runtime", std::string(opts.runtime_text)});
  if (fast_fraction) out.insert(out.end(), {"--style", "fast"});
  if (opts.recover) out.emplace_back("--recover");
  if (opts.clock) out.insert(out.end(), {"--clock", std::string(opts.clock_text)});
  if (opts.ppm_limit) out.insert(out.end(), {"--ppm", std::string(opts.ppm_text)});
  if (opts.fractional) out.emplace_back("--fractional");
  // Ends the options, so that no positional word, even one starting with a dash that was typed
  // after "--", is taken for an option when the script runs.
  out.emplace_back("--");
  out.insert(out.end(), opts.positional.begin(), opts.positional.end());
  return out;
}

// The wrapper runs this program by its absolute path when it was started by
// a path, else by the name found on PATH.
outcome decode_setup(const options& opts, std::string_view argv0, const wide::design& design, bool fast_fraction) {
  // A bare name such as tapdiv-hdl is left for the shell to look up when the script runs. A path
  // such as ./tapdiv-hdl is made absolute, since GTKWave may start the script from another
  // directory.
  const std::string program_path =
      argv0.find('/') == std::string_view::npos ? std::string(argv0) : std::filesystem::absolute(argv0).string();
  // gtkw_lines needs an absolute path, whereas the script_file below keeps the path as typed for
  // writing and for error messages. Both mean the same file as long as the working directory does
  // not change in between.
  const std::string script = std::filesystem::absolute(opts.decode_setup).string();
  const std::string lines = gtkw_lines(script, testbench_state_trace(opts.name, design.config.flip_flops));
  // Nothing is written here: the script travels in the outcome, and run_tapdiv_hdl writes it
  // before it prints these lines.
  return {status_ok, lines, std::nullopt,
          script_file{std::string(opts.decode_setup), shown(opts.decode_setup),
                      wrapper_script(program_path, decode_arguments(opts, fast_fraction))}};
}

// Turns the arguments into an outcome without reading or writing a stream, which is left to
// run_tapdiv_hdl. Options are settled first, then the direction, then the ratios, and the first
// problem ends the run.
outcome run(std::span<const char* const> args) {
  options opts;
  if (auto early = read_options(args, opts)) return *early;
  if (opts.positional.empty()) return failure(status_usage, "missing direction and ratios; " + std::string(usage_line));
  const auto mode = parse_direction(opts.positional[0]);
  if (!mode) return failure(status_usage, "bad direction " + shown(opts.positional[0]) + ": use U (up) or D (down)");
  if (opts.positional.size() < 2)
    return failure(status_usage, "missing ratios after " + shown(opts.positional[0]) + "; " + std::string(usage_line));
  // A view into opts.positional, which must not grow while it is in use.
  const std::span<const std::string_view> ratio_texts = std::span(opts.positional).subspan(1);
  // Branches off before read_targets because this mode takes a single plain ratio and has its own
  // messages for anything else.
  if (!opts.runtime_text.empty()) return run_runtime(opts, args[0], *mode, ratio_texts);
  std::vector<ratio::value> values;
  std::vector<std::optional<target_note>> notes;
  if (auto bad = read_targets(opts, ratio_texts, values, notes)) return *bad;
  // A single fractional ratio sends the whole list to run_fractional. Past this point all are
  // whole, which is why the loop below can take the whole part alone without losing anything.
  if (std::any_of(values.begin(), values.end(), [](const auto& v) { return v.fractional(); }))
    return run_fractional(opts, args[0], *mode, values, notes);
  std::vector<std::uint64_t> ratios;
  for (const ratio::value& v : values) ratios.push_back(v.whole);
  // The last argument lets the register grow beyond the minimal width when no candidate of that
  // width reaches the largest ratio; tapdiv's own driver passes false.
  const std::optional<wide::design> usual = wide::design_divider(*mode, ratios, true);
  // Where the fixed list reaches nothing within 64 stages, a maximal cycle
  // still does (tapdiv itself keeps refusing these).
  std::optional<wide::design> design = usual ? usual : wide::design_on_maximal_cycle(*mode, ratios);
  std::vector<std::string> recovery;
  if (opts.recover) {
    // Replaces the design chosen above. usual is kept because the notes are worked out from it as
    // well as from the recovering design.
    design = wide::design_recovering_divider(*mode, ratios);
    std::optional<pipelined_exit> pipelined;
    if (opts.style == hdl_style::fast) {
      pipelined.emplace();
      if (auto refused = fast_recovery(*design, *pipelined)) return *refused;
    }
    recovery = recovery_notes(*design, usual, pipelined);
  }
  // Tested before --decode, so the script wins when both are given. No style is passed on for
  // whole ratios: both styles hold the same register values, and the filter reads them alike.
  if (!opts.decode_setup.empty()) return decode_setup(opts, args[0], *design);
  if (opts.decode) return {status_ok, std::string(), design};
  const bool any_target = std::any_of(notes.begin(), notes.end(), [](const auto& n) { return n.has_value(); });
  // The name goes in directly, since read_options has checked it against the output asked for.
  // Notes are handed over only if some target had a unit; otherwise the list is empty and the
  // reports add no target lines.
  const hdl_design d{*design, opts.name, command_line(opts), TAPDIV_VERSION,
                     opts.clock ? opts.clock->text : std::string(), any_target ? notes : decltype(notes){},
                     recovery, !usual && !opts.recover};
  return {status_ok, written(opts, d), std::nullopt};
}

}  // namespace

// Unlike tapdiv's parse_ratio, which wraps and stops at the first strange character, this one
// fails. nullopt covers both text that is no number and a number above 2^64 - 1; bad_ratio tells
// the two apart for the message.
std::optional<std::uint64_t> parse_ratio_text(std::string_view text) { return ratio::parse_whole(text); }

// The whole word has to match, in either case: "Up" and "U" are accepted, "upward" is not.
// tapdiv's own reader looks at the first letter only.
std::optional<counting_mode> parse_direction(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (folded == "u" || folded == "up") return counting_mode::up;
  if (folded == "d" || folded == "down") return counting_mode::down;
  return std::nullopt;
}

std::string text_report(const wide::design& design, const std::vector<std::string>& recovery_notes,
                        bool maximal_length) {
  const wide::configuration& c = design.config;
  // Registers here can have up to 64 stages, so the number of digits follows the width instead of
  // tapdiv's fixed eight.
  const unsigned digits = hex_digits(c.flip_flops);
  std::ostringstream out;
  write_flip_flop_line(out, c.flip_flops);
  // The field width of 2 applies to the next number alone and pads a one-digit width with a blank.
  if (is_widened(design))
    out << "widened from " << std::setw(2) << design.minimal_flip_flops << " flip flops: no candidate of fewer than "
        << c.flip_flops << " stages reaches the largest ratio\n";
  for (const std::string& note : recovery_notes) out << "recovering: " << note << '\n';
  if (maximal_length)
    out << "maximal length: no candidate of up to 64 stages reaches the largest ratio; the first maximal-length "
           "configuration is taken\n";
  write_configuration_line(out, c.xors, c.inverts, c.mask, digits);
  for (std::size_t i = 0; i < design.ratios.size(); ++i)
    write_pattern_line(out, design.ratios[i], design.patterns[i], digits);
  return out.str();
}

}  // namespace hdl

namespace {

// The wrapper script, made executable by everyone who may read it.
bool write_script(const hdl::script_file& script) {
  {
    // The inner block closes the file before its permissions change. Binary mode keeps the line
    // ends as written, and an existing file is replaced.
    std::ofstream file(script.path, std::ios::binary | std::ios::trunc);
    file << script.text;
    // Flushing here brings out write errors while they can still be reported. A file that could
    // not be opened ends here too, since its stream has already failed.
    if (!file.flush()) return false;
  }
  using std::filesystem::perms;
  std::error_code error;
  // Adds the execute bits to the permissions the file already has, so 0644 becomes 0755. The
  // overload with an error code does not throw on a refusal by the system, which becomes a false
  // result like a failed write.
  std::filesystem::permissions(script.path, perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add, error);
  return !error;
}

// The --decode filter over in; its status once the input ends.
int decode_values(const wide::design& design, const std::vector<ratio::value>& fractions, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  // fractions is filled only for a compact fractional design, whose long periods start a step
  // before zero counting up. A fast one arrives with an empty list and is read like a divider with
  // whole ratios.
  decode::line_filter filter = fractions.empty() ? decode::line_filter(design) : decode::fraction_filter(design, fractions);
  const bool understood = decode::run_filter(filter, in, out);
  // Tested before understood, because run_filter returns false both for a failed output and for a
  // line it could not read. The other order would report a closed pipe as bad input.
  if (!out) {
    err << "tapdiv-hdl: cannot write standard output\n";
    err.flush();
    return status_write_error;
  }
  if (understood) return status_ok;
  err << "tapdiv-hdl: some lines were not hexadecimal register values (answered ?)\n";
  err.flush();
  return status_usage;
}

}  // namespace

// Carries out what run decided, and is the place where streams and the script file are touched.
// Standard input is read only when there is a design to decode.
int run_tapdiv_hdl(std::span<const char* const> args, std::istream& in, std::ostream& out, std::ostream& err) {
  const hdl::outcome result = hdl::run(args);
  if (result.to_decode) return decode_values(*result.to_decode, result.fractions_to_decode, in, out, err);
  // The script comes before the printed lines, so the .gtkw lines are not handed out for a script
  // that could not be written.
  if (result.script && !write_script(*result.script)) {
    err << "tapdiv-hdl: cannot write " << result.script->shown_path << "\n";
    err.flush();
    return status_write_error;
  }
  // One target serves both cases: output on success, the error line on failure. Errors therefore
  // do not mix with a design redirected to a file.
  std::ostream& target = result.status == status_ok ? out : err;
  target.write(result.text.data(), static_cast<std::streamsize>(result.text.size()));
  target.flush();
  if (target) return result.status;
  // If even the error line could not be written, the original status is kept. Only a failed write
  // of real output turns into status_write_error.
  if (result.status != status_ok) return result.status;
  err << "tapdiv-hdl: cannot write standard output\n";
  err.flush();
  return status_write_error;
}

int run_tapdiv_hdl(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  // An empty input for callers that have none: --decode then meets the end at once, answers
  // nothing and succeeds.
  std::istringstream no_input;
  return run_tapdiv_hdl(args, no_input, out, err);
}

}  // namespace tapdiv
