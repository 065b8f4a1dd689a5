// Tests of tapdiv-hdl's command line: parsing tables, every error path as a
// user sees it, the text report against tapdiv's own and the hardware text.
#include "hdl_driver.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "recovery.hpp"
#include "subprocess.hpp"

namespace tapdiv {
namespace {

using testing::process_result;
using testing::run_process;
using testing::stdout_target;

// Runs the built binary as a child process, so a test sees the exit status, standard output and
// standard error a user would get. args holds only what follows the program name, unlike the
// vectors handed to run_tapdiv_hdl further down, which start with it. The tests of failing output
// pass another target; the rest keep the default and compare r.out.
process_result run_hdl(const std::vector<std::string>& args, stdout_target target = stdout_target::capture) {
  return run_process(TAPDIV_HDL_BINARY, args, target);
}

// One text and what the parser must make of it. The parser only reads the number: whether a ratio
// is large enough is decided later, so "0" has the value 0 here although the command line refuses
// it as under 2.
struct parse_case {
  std::string text;
  // An empty value means the text must be refused, which is a different outcome from a parsed 0.
  std::optional<std::uint64_t> value;
};

class RatioParseTest : public ::testing::TestWithParam<parse_case> {};

// The comparison is between optionals, so a refusal matches only an empty value and can't pass for
// a zero. The text is streamed into the message because several cases differ by just a space or a
// sign.
TEST_P(RatioParseTest, TakesOnlyPlainNumbersThatFit) {
  EXPECT_EQ(hdl::parse_ratio_text(GetParam().text), GetParam().value) << GetParam().text;
}

// The cases sit on the edges of 64 bits: 18446744073709551615 is 2^64 - 1 and fits, while one more
// is refused, in decimal and in hexadecimal alike. The limit is on the value, not on the digit
// count: 0x000000000000000000a has more than sixteen digits and is still 10. Leading zeros don't
// switch to octal either, as "007" is 7, and a space on either side is enough for a refusal.
INSTANTIATE_TEST_SUITE_P(
    Texts, RatioParseTest,
    ::testing::Values(parse_case{"2", 2}, parse_case{"10", 10}, parse_case{"007", 7}, parse_case{"0", 0},
                      parse_case{"18446744073709551615", 0xffffffffffffffff},
                      parse_case{"18446744073709551616", std::nullopt},
                      parse_case{"99999999999999999999", std::nullopt}, parse_case{"0x10", 16},
                      parse_case{"0X1f", 31}, parse_case{"0xFfFfFfFfFfFfFfFf", 0xffffffffffffffff},
                      parse_case{"0x000000000000000000a", 10}, parse_case{"0x10000000000000000", std::nullopt},
                      parse_case{"0x", std::nullopt}, parse_case{"", std::nullopt}, parse_case{"+5", std::nullopt},
                      parse_case{"-5", std::nullopt}, parse_case{" 5", std::nullopt}, parse_case{"5 ", std::nullopt},
                      parse_case{"12abc", std::nullopt}, parse_case{"1e3", std::nullopt},
                      parse_case{"5.0", std::nullopt}, parse_case{"0b101", std::nullopt},
                      parse_case{"0xg", std::nullopt}, parse_case{"x10", std::nullopt}));

// The whole text has to match, so a good first letter isn't enough: "u2" and "upward" both begin
// with an accepted letter and are refused. The mixed-case "Up" shows that case doesn't matter for
// the word.
TEST(DirectionTest, TakesULetterDLetterAndTheWords) {
  for (const char* up : {"U", "u", "up", "UP", "Up"}) EXPECT_EQ(hdl::parse_direction(up), counting_mode::up) << up;
  for (const char* down : {"D", "d", "down", "DOWN"})
    EXPECT_EQ(hdl::parse_direction(down), counting_mode::down) << down;
  // A refused text gives a result that tests false, which keeps it apart from both directions. The
  // empty string is among them, so the parser must cope with having no first letter.
  for (const char* bad : {"", "x", "u2", "upward", "dn", "-u"}) EXPECT_FALSE(hdl::parse_direction(bad)) << bad;
}

// One command line and how it must fail. The same type serves four tables, Arguments, Clashes,
// Targets and Fractions, all run by the one test body of ErrorTest.
struct error_case {
  std::vector<std::string> args;
  // Status 1 stands for a command line that is refused and 5 for output that can't be written; the
  // only 5 in these tables is the script path in a directory that doesn't exist.
  int status;
  // The message without its "tapdiv-hdl: " prefix and closing newline, both of which the test
  // adds. Rows must leave them out, or they would be expected twice.
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// error_case; without it a failure would show the object's raw bytes. The brackets make empty and
// blank arguments visible: {"U", " 5"} prints as [U] [ 5].
void PrintTo(const error_case& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << '[' << arg << "] ";
}

// The tables also fix how dashes are read. "-5" and "-7/2" after the direction are bad ratios,
// while "-x" is an unknown option, and the value after --ppm is taken even when it is "-3". A new
// option or ratio form has to keep these apart.
class ErrorTest : public ::testing::TestWithParam<error_case> {};

// A refusal must be complete: exact status, exact text and no output. Anything already printed on
// standard output would end up in a design file when the user redirects it, so arguments have to
// be checked before the first byte is written.
TEST_P(ErrorTest, OneLineOnStandardErrorNothingOnStandardOutput) {
  const error_case& c = GetParam();
  const process_result r = run_hdl(c.args);
  EXPECT_EQ(r.status, c.status);
  // The whole of standard error is compared, not searched, so an extra line or a missing newline
  // fails too. This is also why a newline inside an argument has to come out as \x0a: "5\n7"
  // printed raw would break the message in two.
  EXPECT_EQ(r.err, "tapdiv-hdl: " + c.err + "\n");
  EXPECT_EQ(r.out, "");
}

// The ending shared by the messages for a missing direction or missing ratios. The help text must
// open with this same line, which InformationTest checks separately, so a change to the usage has
// to be made in both places.
const std::string usage = "usage: tapdiv-hdl [options] U|D RATIO...";

// prefix, then text times over, then suffix.
std::string repeated(std::string prefix, std::string_view text, int times, std::string_view suffix = "") {
  for (int i = 0; i < times; ++i) prefix.append(text);
  // prefix is the function's own copy, so appending to it leaves the caller's string alone. The
  // default empty suffix lets the same helper build both the bare argument and the message with
  // its closing text.
  return prefix.append(suffix);
}

// When several things are wrong, the first bad argument in order is the one named: "U 5 1 x"
// complains of '1', not 'x'. A number followed by letters, such as 12abc, is read as a target with
// an unknown unit, so its message differs from that of "+5". The literal "\xc2\x9b" "31m" is in
// two pieces because a hexadecimal escape swallows every hex digit after it, and the 3 and 1 would
// join it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ErrorTest,
    ::testing::Values(
        error_case{{}, 1, "missing direction and ratios; " + usage},
        error_case{{"--lang", "vhdl"}, 1, "missing direction and ratios; " + usage},
        error_case{{"U"}, 1, "missing ratios after 'U'; " + usage},
        error_case{{"X", "5"}, 1, "bad direction 'X': use U (up) or D (down)"},
        error_case{{"u2", "5"}, 1, "bad direction 'u2': use U (up) or D (down)"},
        error_case{{"x"}, 1, "bad direction 'x': use U (up) or D (down)"},
        error_case{{"U", "1"}, 1, "bad ratio '1': division ratios must be at least 2"},
        error_case{{"D", "9", "0"}, 1, "bad ratio '0': division ratios must be at least 2"},
        error_case{{"U", "5", "1", "x"}, 1, "bad ratio '1': division ratios must be at least 2"},
        error_case{{"U", "+5"}, 1, "bad ratio '+5': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "-5"}, 1, "bad ratio '-5': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "12abc"}, 1, "bad target '12abc': unknown unit 'abc': use Hz, kHz, MHz, GHz, s, ms, us or ns"},
        error_case{{"U", " 5"}, 1, "bad ratio ' 5': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", ""}, 1, "bad ratio '': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "0x"}, 1, "bad ratio '0x': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "5\n7"}, 1, "bad ratio '5\\x0a7': not a plain decimal or 0x hexadecimal number"},
        // Digit groups and fullwidth digits get the plain number as a hint,
        // as does a number split into words at its groups.
        error_case{{"U", "1,000", "77"}, 1,
                   "bad ratio '1,000': not a plain decimal or 0x hexadecimal number (write it as 1000: ASCII digits, "
                   "no separators)"},
        error_case{{"U", "1\u202f000\u00a0000"}, 1,
                   "bad ratio '1\u202f000\u00a0000': not a plain decimal or 0x hexadecimal number "
                   "(write it as 1000000: ASCII digits, no separators)"},
        error_case{{"U", "\uff11\uff10"}, 1,
                   "bad ratio '\uff11\uff10': not a plain decimal or 0x hexadecimal number "
                   "(write it as 10: ASCII digits, no separators)"},
        error_case{{"U", "1", "000", "77"}, 1,
                   "bad ratio '1': division ratios must be at least 2 (if '1 000' is one number, write it as 1000, "
                   "without separators)"},
        error_case{{"D", "1", "000", "000", "7"}, 1,
                   "bad ratio '1': division ratios must be at least 2 (if '1 000 000' is one number, write it as "
                   "1000000, without separators)"},
        // A point makes a decimal ratio, whose value must be at least 2.
        error_case{{"U", "1.000"}, 1, "bad ratio '1.000': its value, 1, is under 2: division ratios must be at least 2"},
        error_case{{"U", "0", "000"}, 1, "bad ratio '0': division ratios must be at least 2"},
        // Readable characters stand as they are; what could drive a terminal
        // or hide text is escaped byte by byte.
        error_case{{"U", "\u20ac5"}, 1, "bad ratio '\u20ac5': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "\xc2\x9b" "31m"}, 1,
                   "bad ratio '\\xc2\\x9b31m': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "1\u202e" "5"}, 1,
                   "bad ratio '1\\xe2\\x80\\xae5': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "\x1b[2J"}, 1, "bad ratio '\\x1b[2J': not a plain decimal or 0x hexadecimal number"},
        error_case{{"U", "\xc0\xaf\xed\xa0\x80\xe2\x82"}, 1,
                   "bad ratio '\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82': not a plain decimal or 0x hexadecimal number"},
        // The cut after 64 bytes never splits a character.
        error_case{{"U", repeated("a", "\u00e9", 33)}, 1,
                   repeated("bad ratio 'a", "\u00e9", 32, "...': not a plain decimal or 0x hexadecimal number")},
        error_case{{"U", "18446744073709551616"}, 1, "bad ratio '18446744073709551616': above the largest ratio, 2^64 - 1"},
        error_case{{"U", "0x10000000000000000"}, 1, "bad ratio '0x10000000000000000': above the largest ratio, 2^64 - 1"},
        error_case{{"--bogus", "U", "5"}, 1, "unknown option '--bogus' (try --help)"},
        error_case{{"U", "5", "-x"}, 1, "unknown option '-x' (try --help)"},
        error_case{{"--lang"}, 1, "option '--lang' needs a value: verilog, vhdl, sv, text or json"},
        error_case{{"--lang", "c", "U", "5"}, 1, "bad language 'c' for --lang: use verilog, vhdl, sv, text or json"},
        error_case{{"--lang=VHDL", "U", "5"}, 1, "bad language 'VHDL' for --lang: use verilog, vhdl, sv, text or json"},
        error_case{{"U", "5", "--name"}, 1, "option '--name' needs a module name"},
        error_case{{"--name", "2x", "U", "5"}, 1, "bad name '2x': it must start with a letter"},
        error_case{{"--name=Wire", "U", "5"}, 1,
                   "bad name 'Wire': it is a reserved word in Verilog, SystemVerilog, VHDL or PSL"},
        error_case{{"--name", "inherit", "U", "5"}, 1,
                   "bad name 'inherit': it is a reserved word in Verilog, SystemVerilog, VHDL or PSL"},
        error_case{{"--name", std::string(125, 'n'), "U", "5"}, 1,
                   "bad name '" + std::string(64, 'n') + "...': it is longer than 124 characters"},
        error_case{{"--", "--lang", "vhdl", "U", "5"}, 1, "bad direction '--lang': use U (up) or D (down)"},
        error_case{{"U", "--", "-h"}, 1, "bad ratio '-h': not a plain decimal or 0x hexadecimal number"},
        error_case{{"--name", "a__b", "U", "5"}, 1, "bad name 'a__b': it must not contain two underscores in a row"},
        error_case{{"--name", "tick", "U", "5"}, 1, "bad name 'tick': the compact Verilog module uses that identifier itself"},
        error_case{{"--name", std::string(70, 'a') + "-", "U", "5"}, 1,
                   "bad name '" + std::string(64, 'a') + "...': only letters, digits and underscores are allowed"},
        error_case{{"--testbench", "--lang", "text", "U", "5"}, 1, "option '--testbench' needs --lang verilog, vhdl or sv"},
        error_case{{"--testbench", "--lang=json", "U", "5"}, 1, "option '--testbench' needs --lang verilog, vhdl or sv"},
        error_case{{"U", "5", "--style"}, 1, "option '--style' needs a value: compact or fast"},
        error_case{{"--style=quick", "U", "5"}, 1, "bad style 'quick' for --style: use compact or fast"},
        error_case{{"--formal", "--lang", "vhdl", "U", "5"}, 1, "option '--formal' writes Verilog only, and no testbench"},
        error_case{{"--formal", "--testbench", "U", "5"}, 1, "option '--formal' writes Verilog only, and no testbench"},
        error_case{{"--formal", "--lang", "sv", "U", "5"}, 1, "option '--formal' writes Verilog only, and no testbench"},
        error_case{{"--lang", "sv", "--style", "fast", "--recover", "U", "5"}, 1,
                   "option '--lang sv' with --style fast takes no --recover: drop one"},
        error_case{{"--name", "near", "U", "5"}, 1, "bad name 'near': the fast Verilog module uses that identifier itself"}));

// A name the printers use is refused whatever is asked for, and the message
// names the output asked for where that is one of those that print it, or
// else the first that does.
INSTANTIATE_TEST_SUITE_P(
    Clashes, ErrorTest,
    ::testing::Values(
        error_case{{"--name", "starting", "--style", "fast", "--lang", "vhdl", "U", "1000"}, 1,
                   "bad name 'starting': the fast VHDL entity uses that identifier itself"},
        error_case{{"--name", "Starting", "U", "1000"}, 1,
                   "bad name 'Starting': the fast Verilog module uses that identifier itself"},
        error_case{{"--lang", "vhdl", "--name", "Sel_Index", "--testbench", "D", "7", "3"}, 1,
                   "bad name 'Sel_Index': the compact Verilog module uses that identifier itself"},
        error_case{{"--testbench", "--lang", "vhdl", "--name", "rng", "U", "5"}, 1,
                   "bad name 'rng': the VHDL testbench uses that identifier itself"},
        error_case{{"--name", "fast_due", "--formal", "U", "5"}, 1,
                   "bad name 'fast_due': the proof uses that identifier itself"},
        error_case{{"--name", "fb_ahead", "--lang", "json", "U", "5"}, 1,
                   "bad name 'fb_ahead': the fast Verilog module uses that identifier itself"},
        error_case{{"--name", "reset_seen", "--lang", "sv", "U", "5"}, 1,
                   "bad name 'reset_seen': the compact SystemVerilog module uses that identifier itself"},
        error_case{{"--name", "Model_State", "--lang", "sv", "--style", "fast", "U", "5"}, 1,
                   "bad name 'Model_State': the fast SystemVerilog module uses that identifier itself"},
        error_case{{"--name", "locked", "--style", "fast", "D", "100"}, 1,
                   "bad name 'locked': the fast Verilog module uses that identifier itself"}));

// Frequencies, periods, the clock and the ppm limit: every refusal is
// status 1 with nothing written.
INSTANTIATE_TEST_SUITE_P(
    Targets, ErrorTest,
    ::testing::Values(
        error_case{{"U", "9600Hz"}, 1, "target '9600Hz' has a unit: give the clock with --clock"},
        error_case{{"--clock", "100MHz", "U", "10xHz"}, 1,
                   "bad target '10xHz': unknown unit 'xHz': use Hz, kHz, MHz, GHz, s, ms, us or ns"},
        error_case{{"--clock", "100MHz", "U", "0Hz"}, 1, "bad target '0Hz': must not be zero"},
        error_case{{"--clock", "100MHz", "U", "1.5.2kHz"}, 1,
                   "bad ratio '1.5.2kHz': not a plain decimal or 0x hexadecimal number"},
        error_case{{"--clock", "100MHz", "U", "3.3ns"}, 1, "bad target '3.3ns': from the 100MHz clock it needs ratio 1, under 2"},
        error_case{{"--clock", "100MHz", "D", "10", "80MHz"}, 1,
                   "bad target '80MHz': from the 100MHz clock it needs ratio 1, under 2"},
        error_case{{"--clock", "1GHz", "U", "100000000000s"}, 1,
                   "bad target '100000000000s': from the 1GHz clock it needs ratio 100000000000000000000, above the "
                   "largest, 2^64 - 1"},
        error_case{{"--clock", "0MHz", "U", "5"}, 1, "bad clock '0MHz': must not be zero"},
        error_case{{"--clock", "10ns", "U", "5"}, 1, "bad clock '10ns': the clock must be a frequency (Hz, kHz, MHz or GHz)"},
        error_case{{"--clock=fast", "U", "5"}, 1,
                   "bad clock 'fast': not a number followed by a unit (Hz, kHz, MHz, GHz, s, ms, us or ns)"},
        error_case{{"U", "5", "--clock"}, 1, "option '--clock' needs a frequency such as 100MHz"},
        error_case{{"--ppm", "-3", "U", "5"}, 1, "bad limit '-3' for --ppm: use a plain decimal number"},
        error_case{{"--ppm=1e3", "U", "5"}, 1, "bad limit '1e3' for --ppm: use a plain decimal number"},
        error_case{{"--clock", "100MHz", "--ppm", "31.9", "U", "1kHz", "9600Hz"}, 1,
                   "target '9600Hz': ratio 10417 reaches 9599.69280983Hz, an error of -31.999 ppm, beyond --ppm 31.9"},
        error_case{{"--decode", "--lang", "verilog", "U", "5"}, 1,
                   "option '--decode' writes no design: drop --testbench and --lang"},
        error_case{{"--testbench", "--decode", "U", "5"}, 1,
                   "option '--decode' writes no design: drop --testbench and --lang"},
        error_case{{"--decode", "--formal", "U", "5"}, 1, "option '--decode' writes no design: drop --formal"},
        error_case{{"U", "5", "--decode-setup"}, 1, "option '--decode-setup' needs the path of the script to write"},
        error_case{{"--decode-setup=", "U", "5"}, 1, "option '--decode-setup' needs the path of the script to write"},
        error_case{{"--decode-setup", "s", "--lang", "vhdl", "U", "5"}, 1,
                   "option '--decode-setup' writes no design: drop --testbench, --lang and --formal"},
        error_case{{"--formal", "--decode-setup", "s", "U", "5"}, 1,
                   "option '--decode-setup' writes no design: drop --testbench, --lang and --formal"},
        error_case{{"--decode-setup", "/nonexistent/dir/s", "U", "5"}, 5, "cannot write '/nonexistent/dir/s'"},
        error_case{{"--formal", "U", "5", "--recover"}, 1, "option '--recover' takes no --formal: drop one"},
        error_case{{"--recover", "--style", "fast", "--formal", "U", "5"}, 1,
                   "option '--recover' takes no --formal: drop one"},
        error_case{{"--recover", "--style", "fast", "U", "1000", "3"}, 1,
                   "option '--recover' with --style fast needs every ratio above 4: shorter periods end by the "
                   "pipeline's count, which an upset can leave wrong"}));

// Fractions and decimals with a point: each refusal names the value.
INSTANTIATE_TEST_SUITE_P(
    Fractions, ErrorTest,
    ::testing::Values(
        error_case{{"U", "3/0"}, 1, "bad ratio '3/0': its denominator is 0: it must be at least 1"},
        error_case{{"U", "3/2"}, 1, "bad ratio '3/2': its value, 3/2, is under 2: division ratios must be at least 2"},
        error_case{{"D", "9", "1.5"}, 1,
                   "bad ratio '1.5': its value, 3/2, is under 2: division ratios must be at least 2"},
        error_case{{"U", "2.5.1"}, 1,
                   "bad ratio '2.5.1': not a decimal with digits either side of one point, such as 54.25"},
        error_case{{"U", "-7/2"}, 1,
                   "bad ratio '-7/2': not a fraction P/Q of two plain decimal or 0x hexadecimal numbers"},
        error_case{{"U", "7/"}, 1, "bad ratio '7/': not a fraction P/Q of two plain decimal or 0x hexadecimal numbers"},
        error_case{{"U", "/3"}, 1, "bad ratio '/3': not a fraction P/Q of two plain decimal or 0x hexadecimal numbers"},
        error_case{{"U", "10/3/2"}, 1,
                   "bad ratio '10/3/2': not a fraction P/Q of two plain decimal or 0x hexadecimal numbers"},
        error_case{{"U", "18446744073709551616/3"}, 1,
                   "bad ratio '18446744073709551616/3': its part '18446744073709551616' passes 2^64 - 1"},
        error_case{{"U", "5/0x10000000000000000"}, 1,
                   "bad ratio '5/0x10000000000000000': its part '0x10000000000000000' passes 2^64 - 1"},
        error_case{{"U", "2.12345678901234567890"}, 1,
                   "bad ratio '2.12345678901234567890': more than 19 digits after the point: the denominator would "
                   "pass 2^64 - 1"},
        error_case{{"U", "18446744073709551615.5"}, 1,
                   "bad ratio '18446744073709551615.5': its whole part passes 2^64 - 2, the largest a fractional "
                   "ratio may have"},
        error_case{{"--fractional", "U", "5"}, 1,
                   "option '--fractional' reads targets with a unit: give the clock with --clock"},
        error_case{{"--clock", "100MHz", "--fractional", "U", "80MHz"}, 1,
                   "bad target '80MHz': from the 100MHz clock it needs ratio 5/4, under 2"},
        error_case{{"--clock", "1GHz", "--fractional", "U", "100000000000s"}, 1,
                   "bad target '100000000000s': from the 1GHz clock it needs ratio 100000000000000000000, above the "
                   "largest, 2^64 - 1"}));

// Wraps the arguments in a type of its own so that the PrintTo below applies to it; a bare vector
// of strings would be printed in GoogleTest's container format. The arguments go to two programs,
// so they may hold only what tapdiv accepts too: a direction and ratios, no options of tapdiv-hdl.
struct report_case {
  std::vector<std::string> args;
};

// Prints the arguments as they would be typed, so a failing case can be pasted after either
// program's name.
void PrintTo(const report_case& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

// Once instantiated, this suite is named RatioSets/TextReportTest, so the plain
// TEST(TextReportTest, ...) cases further down form a separate suite and don't conflict with this
// fixture class.
class TextReportTest : public ::testing::TestWithParam<report_case> {};

// tapdiv itself supplies the expected text: both binaries get the same direction and ratios, and
// the bytes must agree. No expected report is stored here, so a deliberate change of tapdiv's
// format has to be followed in tapdiv-hdl or every row fails.
TEST_P(TextReportTest, IsTapdivsOutputByteForByte) {
  const std::vector<std::string>& args = GetParam().args;
  const process_result expected = run_process(TAPDIV_BINARY, args);
  std::vector<std::string> hdl_args = {"--lang", "text"};
  // The option goes in front and the arguments follow in their own order, because the report lists
  // the patterns by ratio and a changed order would give another text.
  hdl_args.insert(hdl_args.end(), args.begin(), args.end());
  const process_result got = run_hdl(hdl_args);
  // This stops the test if tapdiv itself refuses the ratios; comparing a refusal with a report
  // would only hide the cause. A ratio that only tapdiv-hdl designs, such as 255 or 2, therefore
  // has no place in the table and is tested on its own.
  ASSERT_EQ(expected.status, 0) << expected.out;
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, expected.out);
  // Standard error must stay empty on success, so a note or warning about the design belongs in
  // the report and not there.
  EXPECT_EQ(got.err, "");
}

// Beside single ratios the rows hold a repeated ratio (100000 7 100000), ratios in falling order
// and the lower-case directions u and d, so repeats and letter case have to be treated just as
// tapdiv treats them.
INSTANTIATE_TEST_SUITE_P(
    RatioSets, TextReportTest,
    ::testing::Values(report_case{{"U", "3"}}, report_case{{"D", "3", "2"}}, report_case{{"U", "10", "5"}},
                      report_case{{"D", "15", "10", "5", "2"}}, report_case{{"U", "21"}}, report_case{{"U", "22"}},
                      report_case{{"D", "200"}}, report_case{{"U", "254"}}, report_case{{"D", "1000", "999", "2"}},
                      report_case{{"U", "65534", "3"}}, report_case{{"D", "100000", "7", "100000"}},
                      report_case{{"u", "600000", "524288"}}, report_case{{"d", "4000000"}}));

// 255 has eight binary digits, so the search starts at 8 stages, and the report has to give the
// width it ended with, 9, followed by the reason for the extra flip flop.
TEST(TextReportTest, WidensWhenTheMinimalWidthFindsNothingAndSaysSo) {
  const process_result r = run_hdl({"--lang", "text", "U", "255"});
  EXPECT_EQ(r.status, 0);
  // Takes the first two lines, up to and including the second newline. With fewer than two
  // newlines the outer find gives npos, adding 1 wraps it to 0, and the empty string then fails
  // the comparison instead of throwing.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
            "number of flip flops required will be  9\n"
            "widened from  8 flip flops: no candidate of fewer than 9 stages reaches the largest ratio\n");
}

// 0x100000000 is 2^32, which needs 33 binary digits. Eight hex digits hold only 32 bits, so all
// the fields grow to nine together; the mask 1ffffffff is 33 ones. The ratio was given in
// hexadecimal but the pattern line names it in decimal, 4294967296-1.
TEST(TextReportTest, HexFieldsGrowWithTheRegister) {
  const process_result r = run_hdl({"--lang", "text", "U", "0x100000000", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "number of flip flops required will be 33\n"
            "xors = 100001000  inverts = 000001000 mask = 1ffffffff\n"
            "the pattern for the 4294967296-1 code is 1fc00ffff\n"
            "the pattern for the         2-1 code is 000000001\n");
}

// The echoed line is rebuilt from the parsed options, not copied: options come first in a fixed
// order, "--lang=vhdl" becomes two words, and the late "3" rejoins the ratios. Direction and
// ratios keep their spelling, u and 0x10. It starts with the VHDL comment marker, so it must be
// written after the language is known.
TEST(HardwareTest, HeaderEchoesTheValidatedCommandLine) {
  const process_result r = run_hdl({"--name", "my_div", "u", "0x10", "--lang=vhdl", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--   tapdiv-hdl --lang vhdl --name my_div u 0x10 3\n"), std::string::npos);
  EXPECT_NE(r.out.find("entity my_div is"), std::string::npos);
}

// Without --name the design is lfsr_divider and its testbench adds _tb. Each search is for a line
// only that language or kind of output has, so a mix-up between module and testbench or between
// Verilog and VHDL fails.
TEST(HardwareTest, LanguageAndTestbenchChooseTheText) {
  EXPECT_NE(run_hdl({"U", "10", "5"}).out.find("module lfsr_divider #("), std::string::npos);
  EXPECT_NE(run_hdl({"--testbench", "U", "10", "5"}).out.find("module lfsr_divider_tb;"), std::string::npos);
  EXPECT_NE(run_hdl({"--lang", "vhdl", "D", "7"}).out.find("architecture rtl of lfsr_divider is"), std::string::npos);
  EXPECT_NE(run_hdl({"D", "7", "--lang", "vhdl", "--testbench"}).out.find("architecture bench of lfsr_divider_tb"),
            std::string::npos);
}

// The style chooses the module and shows in the echoed command line; the
// testbench serves both styles; the proof holds all three modules.
TEST(HardwareTest, StyleAndFormalChooseTheText) {
  // The newline at the end of the echo searched below shows that nothing follows the ratios, and
  // "reg  hit;" is a declaration looked for in the fast module itself, so the style has to reach
  // the code and not just the header.
  const process_result fast = run_hdl({"--style", "fast", "U", "10", "5"});
  EXPECT_EQ(fast.status, 0) << fast.err;
  EXPECT_NE(fast.out.find("//   tapdiv-hdl --style fast U 10 5\n"), std::string::npos);
  EXPECT_NE(fast.out.find("// Style: fast."), std::string::npos);
  EXPECT_NE(fast.out.find("  reg  hit;"), std::string::npos);
  // Compact is the default, and a default given explicitly isn't echoed: if the header repeated
  // --style compact, these two texts would differ in that line.
  EXPECT_EQ(run_hdl({"--style=compact", "U", "10", "5"}).out, run_hdl({"U", "10", "5"}).out);
  EXPECT_NE(run_hdl({"--lang", "vhdl", "--style", "fast", "D", "7"}).out.find("signal near"), std::string::npos);
  // Leaving the lock-up state reloads period_sel in the compact style only.
  for (const char* lang : {"verilog", "vhdl"}) {
    // Three ratios are used so that there is a period_sel to speak of. The fast module must not
    // claim the reload, and the compact one, checked last in the loop, must.
    const std::string recovering = run_hdl({"--lang", lang, "--style", "fast", "--recover", "U", "200", "30", "20"}).out;
    EXPECT_EQ(recovering.find("also loads period_sel"), std::string::npos) << lang;
    // The phrase ends in a newline because the header wraps there. Rewording the paragraph so that
    // the line breaks elsewhere fails this check even if the sense is the same.
    EXPECT_NE(recovering.find("period_sel is loaded only by rst and by the edge that takes a\n"), std::string::npos)
        << lang;
    EXPECT_NE(run_hdl({"--lang", lang, "--recover", "U", "200", "30", "20"}).out.find("also loads period_sel"),
              std::string::npos)
        << lang;
  }
  // One proof file holds three modules, all named from --name with a suffix: div_formal,
  // div_compact and div_fast. The opening parenthesis or "#(" in each search makes sure that the
  // definition is found, not an instance or a comment.
  const std::string proof = run_hdl({"--formal", "--name", "div", "D", "7", "3"}).out;
  for (const char* module : {"module div_formal (", "module div_compact #(", "module div_fast #("})
    EXPECT_NE(proof.find(module), std::string::npos) << module;
}

// --lang sv writes the module with its checks in either style, and echoes
// the option; its testbench is the Verilog one, which drives the
// SystemVerilog module alike.
TEST(HardwareTest, SvWritesTheCheckedModuleAndTheVerilogTestbench) {
  // The parts run from the echoed option to an always_ff block, an assertion and a cover, so the
  // checks must be in the module that --lang sv writes without any further option.
  const process_result sv = run_hdl({"--lang", "sv", "U", "10", "5"});
  EXPECT_EQ(sv.status, 0) << sv.err;
  for (const char* part : {"//   tapdiv-hdl --lang sv U 10 5\n", "  always_ff @(posedge clk) begin\n",
                           "      tick_at_end: assert (", "      sel_takes_effect: cover ("})
    EXPECT_NE(sv.out.find(part), std::string::npos) << part;
  // The Verilog testbench becomes the expected SystemVerilog one by changing only the echoed
  // command. Everything else must be equal byte for byte, so any difference between the two
  // testbenches fails here. If the echo is missing, find gives npos and replace throws, which
  // GoogleTest reports as a failure.
  std::string bench = run_hdl({"--testbench", "U", "10", "5"}).out;
  const std::string echo = "tapdiv-hdl --testbench U 10 5";
  bench.replace(bench.find(echo), echo.size(), "tapdiv-hdl --lang sv --testbench U 10 5");
  EXPECT_EQ(run_hdl({"--lang", "sv", "--testbench", "U", "10", "5"}).out, bench);
  // The fast module has assertions under names of its own, follows_model and predicts_0, so the
  // style must choose the checks as well as the logic.
  const process_result fast = run_hdl({"--lang", "sv", "--style", "fast", "D", "10", "5"});
  EXPECT_EQ(fast.status, 0) << fast.err;
  for (const char* part : {"//   tapdiv-hdl --lang sv --style fast D 10 5\n", "  logic hit;",
                           "      follows_model: assert (", "      predicts_0: assert ("})
    EXPECT_NE(fast.out.find(part), std::string::npos) << part;
}

// The comment block a module starts with from its Register line on (the
// command line above names the language), without comment markers, its
// words separated by single spaces.
std::string header_words(const std::string& module, const std::string& marker) {
  // Collects the words with one space after each, so headers that wrap at different columns or
  // indent differently still compare equal. A module without a Register line gives an empty
  // string, which is why the caller also looks for a sentence in the result.
  std::string out;
  std::size_t at = module.find(marker + " Register:");
  // at is the start of a line on each pass, and the first line that doesn't begin with the marker
  // ends the block. The step to end + 1 counts on each comment line closing with a newline.
  while (at != std::string::npos && module.compare(at, marker.size(), marker) == 0) {
    const std::size_t end = module.find('\n', at);
    std::istringstream words(module.substr(at + marker.size(), end - at - marker.size()));
    for (std::string word; words >> word;) out += word + " ";
    at = end + 1;
  }
  return out;
}

// A recovering design's header is the same in both languages, and gives
// the report's bound.
TEST(HardwareTest, RecoveringHeadersAgreeInBothLanguages) {
  // The designs cover the compact style with two ratios, the fast style with a single small ratio,
  // and the fast style with several. Each is run three times, as Verilog, VHDL and text, with
  // --lang put in front because the rows leave it out.
  for (const std::vector<std::string>& design : std::vector<std::vector<std::string>>{
           {"--recover", "U", "200", "3"}, {"--recover", "--style", "fast", "D", "4"},
           {"--recover", "--style", "fast", "U", "1000", "30", "20", "7"}}) {
    std::vector<std::string> vhdl = design;
    vhdl.insert(vhdl.begin(), {"--lang", "vhdl"});
    std::vector<std::string> text = design;
    text.insert(text.begin(), {"--lang", "text"});
    const std::string header = header_words(run_hdl(design).out, "//");
    // Guards the comparison that follows: two headers that were both empty would be equal, but
    // neither would hold this sentence.
    EXPECT_NE(header.find("Reset: none is needed"), std::string::npos) << header;
    EXPECT_EQ(header, header_words(run_hdl(vhdl).out, "--")) << design.back();
    const std::string report = run_hdl(text).out;
    const std::size_t from = report.find("ticks within ");
    ASSERT_NE(from, std::string::npos) << report;
    // Cuts the bound out of the report from "ticks within " through the next " clocks"; the 7 is
    // the length of " clocks" with its leading space. The figure is taken from the report instead
    // of being written here, so the test holds for any bound as long as report and header state
    // the same one.
    const std::string bound = report.substr(from, report.find(" clocks", from) + 7 - from);
    EXPECT_NE(header.find(bound), std::string::npos) << bound;
  }
}

// 0x8000000000000000 is 2^63, the smallest ratio with 64 binary digits, so the register fills a
// 64-bit word. Shifts and masks at that width are easy to get wrong, and the declared range [63:0]
// shows that the width came through.
TEST(HardwareTest, SixtyFourStageRatioIsDesigned) {
  const process_result r = run_hdl({"U", "0x8000000000000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("localparam [63:0] XORS    = 64'h"), std::string::npos);
}

// "--" ends the options, so what follows is read as the direction and the
// ratios even where it would look like an option.
TEST(ConventionTest, DoubleDashEndsTheOptions) {
  // The two outputs must be equal including the header, so the "--" may end the options but must
  // not appear in the echoed command.
  const process_result plain = run_hdl({"U", "10"});
  const process_result dashed = run_hdl({"--", "U", "10"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(dashed.out, plain.out);
  // The marker is also accepted between the direction and the ratios. The first line gives 4 flip
  // flops, as 10 is 1010 in binary, which shows that 10 was read as a ratio after it.
  const process_result late = run_hdl({"--lang", "text", "U", "--", "10", "5"});
  EXPECT_EQ(late.status, 0) << late.err;
  EXPECT_EQ(late.out.substr(0, late.out.find('\n')), "number of flip flops required will be  4");
}

// -V given after a complete direction and ratio still ends with status 0, so the information
// options count wherever they stand before a "--".
TEST(ConventionTest, ShortHelpAndVersionAreTheLongOnes) {
  EXPECT_EQ(run_hdl({"-h"}).out, run_hdl({"--help"}).out);
  EXPECT_EQ(run_hdl({"-V"}).out, "tapdiv-hdl 1.0.0\n");
  EXPECT_EQ(run_hdl({"U", "5", "-V"}).status, 0);
}

// A largest ratio of 2 is designed like any other: two binary digits, so
// a two-stage register; tapdiv keeps refusing it with status 2.
TEST(ConventionTest, LargestRatioTwoIsDesigned) {
  const process_result text = run_hdl({"--lang", "text", "U", "2"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "number of flip flops required will be  2\n"
            "xors = 00000003  inverts = 00000001 mask = 00000003\n"
            "the pattern for the         2-1 code is 00000001\n");
  // The same ratio twice, once in decimal and once in hexadecimal: repeats are legal and each
  // keeps its own place in the selection.
  const process_result module = run_hdl({"D", "2", "0x2"});
  EXPECT_EQ(module.status, 0) << module.err;
  EXPECT_NE(module.out.find("module lfsr_divider #("), std::string::npos);
  EXPECT_EQ(run_process(TAPDIV_BINARY, {"U", "2"}).status, 2);
}

// --recover: the configuration, the notes and the lock-up exit; U 200 3's
// default at 8 stages leaves 39 states off its cycle.
TEST(RecoverTest, TextReportGivesTheRecoveringConfigurationAndWhy) {
  // The default's cycle holds 217 of the 256 states, which is where the 39 come from. With
  // --recover the report must give another configuration, xors c3 instead of 84, and explain the
  // change before showing it.
  const process_result r = run_hdl({"--recover", "--lang", "text", "U", "200", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t config = r.out.find("xors = 000000c3  inverts = 00000001 mask = 000000ff\n");
  ASSERT_NE(config, std::string::npos) << r.out;
  // rfind with position 0 can match only at the very start, so this is a starts-with check: the
  // width comes first and the reason directly after it.
  EXPECT_EQ(r.out.rfind("number of flip flops required will be  8\nrecovering: The default configuration, "
                        "xors = 0x00000084, inverts = 0x00000004 at 8 stages, has 217 of its 2^8 states",
                        0),
            0u)
      << r.out;
  // Only the text ahead of the configuration is counted, so the notes must all come before the
  // line they explain.
  const std::string before_config = r.out.substr(0, config);
  std::size_t notes = 0;
  // The newline in the search anchors each hit to the start of a line, so the word inside a
  // sentence isn't counted. Going on from at + 1 moves past the hit just found and lets the loop
  // end.
  for (std::size_t at = before_config.find("\nrecovering: "); at != std::string::npos;
       at = before_config.find("\nrecovering: ", at + 1))
    ++notes;
  EXPECT_EQ(notes, 3u);
  EXPECT_NE(r.out.find("\nthe pattern for the       200-1 code is "), std::string::npos);
  // The same ratios without the option must keep the default configuration and not mention
  // recovery, so --recover may not leak into ordinary reports.
  const process_result plain = run_hdl({"--lang", "text", "U", "200", "3"});
  EXPECT_EQ(plain.out.find("recovering"), std::string::npos);
  EXPECT_NE(plain.out.find("xors = 00000084  inverts = 00000004"), std::string::npos);
}

// For D 1000 7 the default configuration already serves for recovery, so unlike U 200 3 nothing is
// exchanged. The header says so, and what the option adds is the lock-up exit, found by the name
// "locked".
TEST(RecoverTest, ModuleEchoesTheOptionAndLeavesTheLockupState) {
  for (const char* lang : {"verilog", "vhdl"}) {
    const process_result r = run_hdl({"--lang", lang, "D", "1000", "7", "--recover"});
    EXPECT_EQ(r.status, 0) << r.err;
    // --recover is typed last but echoed ahead of the direction. Only VHDL shows its --lang,
    // because Verilog is the default and defaults aren't echoed.
    EXPECT_NE(r.out.find(std::string(lang) == "vhdl" ? "--   tapdiv-hdl --lang vhdl --recover D 1000 7\n"
                                                      : "//   tapdiv-hdl --recover D 1000 7\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("This is the default configuration too"), std::string::npos);
    EXPECT_NE(r.out.find("locked"), std::string::npos);
    // The search covers the whole text, so neither the logic nor a comment may use the word when
    // recovery wasn't asked for.
    EXPECT_EQ(run_hdl({"--lang", lang, "D", "1000", "7"}).out.find("locked"), std::string::npos);
  }
}

// No default candidate of up to 64 stages reaches 2^64 - 1; a maximal one
// always does, at the width the ratio needs. Without --recover the design
// takes that configuration and says so; the ratio just below it is reached
// by a candidate and says nothing. tapdiv keeps refusing it.
TEST(RecoverTest, DesignsRatiosNoDefaultReaches) {
  // With --recover the full-length configuration is explained by the recovering note, so the
  // separate "maximal length" note must stay away; one choice gets one explanation.
  const process_result r = run_hdl({"--recover", "--lang", "text", "U", "0xffffffffffffffff"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("number of flip flops required will be 64\nrecovering: No default configuration", 0), 0u)
      << r.out;
  EXPECT_EQ(r.out.find("maximal length"), std::string::npos);
  // The expected numbers come from the library function and not from constants here, so the report
  // is held to whatever recovering_configuration gives for 64 stages.
  const wide::configuration maximal = wide::recovering_configuration(64);
  char configuration[80];
  // Sixteen digits with leading zeros match the report's fields at 64 bits. The text has 51
  // characters, well within the 80, and the casts give %llx the exact type it needs where
  // std::uint64_t is another integer type.
  std::snprintf(configuration, sizeof configuration, "xors = %016llx  inverts = %016llx",
                static_cast<unsigned long long>(maximal.xors), static_cast<unsigned long long>(maximal.inverts));
  for (const char* direction : {"U", "D"}) {
    const process_result text = run_hdl({"--lang", "text", direction, "7", "0xffffffffffffffff"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nmaximal length: no candidate of up to 64 stages reaches the largest ratio"),
              std::string::npos);
    EXPECT_NE(text.out.find(configuration), std::string::npos) << text.out;
    // The hardware header has to carry the same notice in both languages, here in the fast style,
    // so someone who only sees the module still learns why this configuration was taken.
    for (const char* lang : {"verilog", "vhdl"}) {
      const std::string header = run_hdl({"--lang", lang, "--style", "fast", direction, "0xffffffffffffffff"}).out;
      EXPECT_NE(header.find("Maximal length: no candidate of up to 64 stages reaches the largest"), std::string::npos);
    }
    // 0xfffffffffffffffe is 2^64 - 2, one below the limit. It must show neither the notice nor the
    // maximal configuration, which fixes the fallback to the single ratio that needs it.
    const process_result below = run_hdl({"--lang", "text", direction, "7", "0xfffffffffffffffe"});
    EXPECT_EQ(below.status, 0);
    EXPECT_EQ(below.out.find("maximal length"), std::string::npos);
    EXPECT_EQ(below.out.find(configuration), std::string::npos);
  }
  EXPECT_EQ(run_process(TAPDIV_BINARY, {"U", "0xffffffffffffffff"}).status, 1);
}

// A target with a unit becomes its nearest ratio: the same design as the
// ratio itself, and the text report adds one line per such target.
TEST(TargetTest, TextReportIsTapdivsReportThenOneLinePerTarget) {
  // 100 MHz over 9600 Hz is 10416.67, so the nearest ratio is 10417, which reaches 9599.69 Hz,
  // 31.999 ppm low. A limit of 32 lets it pass, while the Targets table refuses the same target at
  // 31.9. 1us is 100 clocks of 10 ns and exact.
  const process_result r = run_hdl({"--clock", "100MHz", "--ppm", "32", "--lang", "text", "U", "9600Hz", "10", "1us"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected text is built from the report for the plain ratios 10417, 10 and 100. The 10 has
  // no unit, so no line is added for it, and the added lines keep the order of the arguments.
  EXPECT_EQ(r.out, run_hdl({"--lang", "text", "U", "10417", "10", "100"}).out +
                       "clock 100MHz, target 9600Hz, ratio 10417, reached 9599.69280983Hz, error -31.999 ppm\n"
                       "clock 100MHz, target 1us, ratio 100, reached 1us, error 0.000 ppm\n");
  // Exact decimal arithmetic: 12.288 MHz / 48 kHz is 256, not 255.
  EXPECT_EQ(run_hdl({"--clock=12.288mhz", "--lang", "text", "D", "48khz"}).out,
            run_hdl({"--lang", "text", "D", "256"}).out +
                "clock 12.288MHz, target 48kHz, ratio 256, reached 48kHz, error 0.000 ppm\n");
}

// The sel numbers are the places on the command line, not a count of targets: the plain 10 is sel
// 1 and gets no line, so 1us is listed as sel 2. Numbering only the targets would send a user to
// the wrong divider setting.
TEST(TargetTest, HardwareHeaderListsEachSelWithItsTarget) {
  for (const char* lang : {"verilog", "vhdl"}) {
    const process_result r = run_hdl({"--lang", lang, "--clock", "100MHz", "U", "9600Hz", "10", "1us"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string echoed = std::string("tapdiv-hdl") + (std::string_view(lang) == "vhdl" ? " --lang vhdl" : "") +
                               " --clock 100MHz U 9600Hz 10 1us\n";
    EXPECT_NE(r.out.find(echoed), std::string::npos) << lang;
    EXPECT_NE(r.out.find("Targets from the 100MHz clock:"), std::string::npos) << lang;
    EXPECT_NE(r.out.find("sel 0: target 9600Hz, ratio 10417, reached 9599.69280983Hz, error -31.999 ppm"),
              std::string::npos)
        << lang;
    EXPECT_NE(r.out.find("sel 2: target 1us, ratio 100, reached 1us, error 0.000 ppm"), std::string::npos) << lang;
    EXPECT_EQ(r.out.find("sel 1: target"), std::string::npos) << lang;
  }
  // 1 kHz from 100 MHz is exactly 100000 clocks, so its error is 0 and a limit of 0 accepts it.
  // The limit is echoed even though it is zero, so a zero must not be mistaken for an option that
  // wasn't given.
  EXPECT_NE(run_hdl({"--clock", "100MHz", "--ppm", "0", "U", "1kHz"}).out.find("--clock 100MHz --ppm 0 U 1kHz"),
            std::string::npos);
}

// A fraction or decimal of whole value, and an exact target that is a whole
// ratio, design just what the whole number does.
TEST(FractionTest, WholeValuesAreTheWholeRatiosDesign) {
  // 300/3 and 0x64/1 are both 100, and 3.000 and 0x6/0x2 are both 3, so fractions have to be
  // reduced before the choice between a whole and a fractional design is made. Otherwise these
  // would get a phase they have no use for.
  const std::string whole = run_hdl({"--lang", "text", "U", "100", "3"}).out;
  EXPECT_EQ(run_hdl({"--lang", "text", "U", "300/3", "3.000"}).out, whole);
  EXPECT_EQ(run_hdl({"--lang", "text", "U", "0x64/1", "0x6/0x2"}).out, whole);
  // --fractional only permits fractions. 100 MHz over 1 MHz is exactly 100, so the report is the
  // whole design's plus the target line.
  EXPECT_EQ(run_hdl({"--clock", "100MHz", "--fractional", "--lang", "text", "U", "1MHz", "3"}).out,
            whole + "clock 100MHz, target 1MHz, ratio 100, reached 1MHz, error 0.000 ppm\n");
  EXPECT_NE(run_hdl({"--clock", "100MHz", "--fractional", "U", "1MHz"}).out.find("--clock 100MHz --fractional U 1MHz"),
            std::string::npos);
}

// A fractional design's text report: tapdiv's lines for each period length,
// then each ratio's value, periods, spread, error and jitter, the flip flops
// the fraction adds, and the targets.
TEST(FractionTest, TextReportSaysEachRatiosPeriodsAndSpread) {
  // 100 MHz over 48 kHz is 6250/3: two periods of 2083 and one of 2084 add up to 6250 clocks for
  // three ticks, hence no error on average. 54.25 is 217/4, three periods of 54 and one of 55. The
  // plain 10 between them has to be reported as whole, without a second period length.
  const process_result r =
      run_hdl({"--clock", "100MHz", "--fractional", "--lang", "text", "U", "48kHz", "10", "54.25"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"the pattern for the      2083-1 code is ", "the pattern for the      2084-1 code is ",
                           "the pattern for the        10-1 code is ", "the pattern for the        55-1 code is ",
                           "  sel 0: ratio 6250/3 = 2083 + 1/3: periods of 2083 and 2084 enabled clocks,\n"
                           "    1 long period in every 3, error 0.000 ppm, jitter 1 clock peak to peak\n",
                           "  sel 1: ratio 10, whole: every period 10 clocks\n",
                           "  sel 2: ratio 217/4 = 54 + 1/4: periods of 54 and 55 enabled clocks,\n",
                           "The fraction adds 7 flip flops: phase (2 bits)",
                           "clock 100MHz, target 48kHz, ratio 6250/3, reached 48kHz, error 0.000 ppm\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The first and the last hit are at the same place unless the text occurs twice, so this catches
  // a pattern line printed again for a length already listed.
  EXPECT_EQ(r.out.find("54-1 code"), r.out.rfind("54-1 code")) << "each period length once";
}

TEST(FractionTest, JsonGivesTheExactValueBothPeriodsAndTheCost) {
  // 2083.3333 is 20833333/10000, that is 10000 periods of 2083 plus 3333 clocks, so 3333 of every
  // 10000 periods are one clock longer. The phase needs 14 bits because 10000 lies between 2^13
  // and 2^14. Ratios and periods are JSON strings, while the bit counts are numbers.
  const process_result r = run_hdl({"--lang", "json", "D", "2083.3333", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* text :
       {"\"phase_bits\": 14,", "\"fraction_flip_flops\": 22,", "\"phase_unit\": \"pipelined\",",
        "{\"sel\": 0, \"ratio\": \"20833333/10000\", \"whole\": \"2083\", \"remainder\": \"3333\", "
        "\"denominator\": \"10000\", \"short_period\": \"2083\", \"short_pattern\": ",
        "\"long_period\": \"2084\", \"long_pattern\": ",
        "\"spread\": \"3333 long periods in every 10000\", \"jitter_clocks\": 1, \"error_ppm\": 0.000}",
        "{\"sel\": 1, \"ratio\": \"7\", \"whole\": \"7\", \"remainder\": \"0\""})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

// What the fractional divider does not have yet is refused by name.
TEST(FractionTest, OptionsWithoutFractionsYetAreRefusedByName) {
  // Each row holds the options that rule fractions out and the words by which the message must
  // name them. The table keeps one row per such combination, so an option that learns to take
  // fractions loses its row here.
  struct refused {
    std::vector<std::string> args;
    std::string named;
  };
  for (const refused& c : {refused{{"--lang", "sv"}, "--lang sv"}}) {
    std::vector<std::string> line = c.args;
    // The whole 10 comes first and is acceptable, so the message has to pick out 7/3 as the ratio
    // that can't be done.
    line.insert(line.end(), {"U", "10", "7/3"});
    const process_result r = run_hdl(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tapdiv-hdl: ratio '7/3' is fractional: " + c.named +
                         " does not take fractional ratios yet (the compact and fast modules in Verilog or VHDL,"
                         " --lang text and --lang json do)\n");
  }
}

// A recovering fast design's phase unit also checks the phase's range,
// which lengthens its work: whole parts below its latency are refused.
TEST(FractionTest, FastRecoveringDesignRefusesAWholePartShorterThanItsPhaseUnit) {
  // The largest denominator is 4, which makes a 2-bit phase, and for that the recovering unit
  // needs whole parts of 4 or more. 54.25 passes with 54, and 3.5 fails with 3; the message names
  // it as 7/2, its reduced form.
  const process_result r = run_hdl({"--style", "fast", "--recover", "U", "54.25", "3.5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tapdiv-hdl: option '--recover' with --style fast needs every whole part of the ratios to be at "
                   "least 4, the latency of the recovering phase unit for a 2-bit phase: ratio 7/2's is 3\n");
  EXPECT_EQ(run_hdl({"--style", "fast", "U", "54.25", "3.5"}).status, 0) << "3 is enough where nothing recovers";
  // 4.5 has the whole part 4, exactly the limit, so the limit itself must be accepted.
  EXPECT_EQ(run_hdl({"--style", "fast", "--recover", "U", "54.25", "4.5"}).status, 0);
}

// The fast register counts up from zero in every period, a long one too:
// U 10/3 (periods 3 and 4) walks 0 1 2 5 from zero, 5 its long pattern,
// and never holds 4, where the compact one starts a long period.
TEST(FractionTest, FastDecodeAnswersTheClocksSinceThePeriodsStart) {
  // Runs the filter in this process because it reads its register values from an input stream, and
  // run_hdl offers no way to supply one. The first argument is the program name, as in main.
  const auto decoded = [](std::vector<const char*> args) {
    std::istringstream in("0\n1\n2\n5\n4\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_tapdiv_hdl(args, in, out, err), 0) << err.str();
    return out.str();
  };
  // The two calls get the same five values and differ in the last two answers. In the fast
  // register 5 is the fourth clock of a long period and 4 never occurs; in the compact one 5 never
  // occurs and 4 is the clock before zero.
  EXPECT_EQ(decoded({"tapdiv-hdl", "--decode", "--style", "fast", "U", "10/3"}), "0\n1\n2\n3\noff\n");
  EXPECT_EQ(decoded({"tapdiv-hdl", "--decode", "U", "10/3"}), "0\n1\n2\noff\n-1\n");
  // Its script hands --style fast on, which the compact filter would not read.
  const std::string script = ::testing::TempDir() + "decode_fast_fraction";
  // The script is written by the child process and read back here, so the path has to be the same
  // for both; the test's temporary directory provides that.
  const process_result r = run_hdl({"--decode-setup", script, "--style", "fast", "U", "10/3"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream file(script);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named text instead of a string read from the file.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("'--decode' '--style' 'fast' '--' 'U' '10/3'"), std::string::npos) << text;
  std::remove(script.c_str());
}

// --decode reads a fractional design's register alone. U 7/3 5 walks 0 1 2
// 5 3 from zero; 7/3's periods all end at 1 (its short pattern), and its
// long ones start a step before zero, at 4, which answers -1.
TEST(FractionTest, DecodeAnswersTheClocksOfThePeriod) {
  // 7/3 has periods of 2 and 3 clocks. A short one goes 0, 1 and a long one 4, 0, 1, answered -1,
  // 0, 1, so both end on the same state. The state 6 is on neither walk and gives off, "$2" is
  // read as 2, and x comes back unchanged without counting as an error.
  const std::vector<const char*> up = {"tapdiv-hdl", "--decode", "U", "7/3", "5"};
  std::istringstream in("0\n1\n2\n5\n3\n4\n6\n$2\nx\n");
  std::ostringstream out, err;
  EXPECT_EQ(run_tapdiv_hdl(up, in, out, err), 0);
  EXPECT_EQ(out.str(), "0\n1\n2\n3\n4\n-1\noff\n2\nx\n");
  EXPECT_EQ(err.str(), "");
  // Counting down the periods start from their patterns and end at zero:
  // 6 (3 clocks), 4 (2 clocks) and 5 (5 clocks) of D 7/3 5.
  const std::vector<const char*> down = {"tapdiv-hdl", "--decode", "D", "7/3", "5"};
  std::istringstream in2("6\n4\n5\n0\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(run_tapdiv_hdl(down, in2, out2, err2), 0);
  EXPECT_EQ(out2.str(), "2\n1\n4\n0\n");
}

// The script --decode-setup writes hands --fractional on: without it, 7Hz
// over 3Hz is the whole ratio 2, another design.
TEST(FractionTest, DecodeSetupScriptKeepsTheFraction) {
  // Periods of 2 and 3 clocks need a two-stage register, so the signal named on standard output is
  // state[1:0]. Each argument is quoted by itself in the script, and a "--" stands before the
  // direction so that nothing after it is read as an option.
  const std::string script = ::testing::TempDir() + "decode_fraction";
  const process_result r = run_hdl({"--decode-setup", script, "--clock", "7Hz", "--fractional", "U", "3Hz"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("lfsr_divider_tb.dut.state[1:0]"), std::string::npos) << r.out;
  std::ifstream file(script);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("'--decode' '--clock' '7Hz' '--fractional' '--' 'U' '3Hz'"), std::string::npos) << text;
  std::remove(script.c_str());
}

// The fast style's reports add the phase unit to what the compact style's
// say, and count the compact style's flip flops as its own report does.
TEST(FractionTest, FastReportsAddThePhaseUnitToTheCompactOnes) {
  // One ratio has a long fraction, one is whole and one has a whole part of only 8, so the reports
  // must deal with all three kinds in one design.
  const std::vector<std::string> design{"D", "2083.3333", "17", "17/2"};
  // Puts the options ahead of the common design and checks the status, so all the texts compared
  // below are sure to describe the same ratios.
  const auto with = [&design](std::vector<std::string> options) {
    options.insert(options.end(), design.begin(), design.end());
    const process_result r = run_hdl(options);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  // The header's words, its lines joined.
  const auto flat = [](const std::string& text) {
    std::string out;
    // Each newline becomes one space, and the slashes and spaces opening the next line are
    // dropped: "has\n//   12" turns into "has 12". Phrases can then be searched without regard to
    // where the header wraps. Spaces within a line are kept.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') {
        out += text[i];
        continue;
      }
      out += ' ';
      while (i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == ' ')) ++i;
    }
    return out;
  };
  const std::string compact = with({}), fast = flat(with({"--style", "fast"}));
  const std::size_t all = compact.find(" in all)");
  ASSERT_NE(all, std::string::npos) << compact;
  // Takes what stands between the last opening parenthesis before " in all)" and that phrase,
  // which is the compact design's flip-flop total. Using it as the expected figure ties the fast
  // reports to what the compact one says, with no number written here that would go stale.
  const std::string compact_total = compact.substr(compact.rfind('(', all) + 1, all - compact.rfind('(', all) - 1);
  // The 14-bit phase in two digits of 7 bits: phase, begun, run_fresh, the
  // 3-bit digit count, carry and long_after, and period_sel's long bit.
  for (const std::string& text :
       {std::string("(the compact style has ") + compact_total + ")",
        std::string("The fraction adds 22 flip flops: phase (14 bits)"), std::string("begun, run_fresh, digit_count"),
        std::string("and period_sel's low bit"), std::string("sel 0: ratio 20833333/10000, periods 2083 (pattern ")})
    EXPECT_NE(fast.find(text), std::string::npos) << text << "\n" << fast;
  const std::string text = with({"--style", "fast", "--lang", "text"});
  const std::string compact_text = with({"--lang", "text"});
  // Up to the sentence about the fraction's cost the two text reports must be identical, as
  // patterns, periods and spreads depend on the ratios and not on the style.
  EXPECT_EQ(text.substr(0, text.find("  The fraction adds")), compact_text.substr(0, compact_text.find("  The fraction adds")));
  EXPECT_NE(text.find("at most "), std::string::npos) << text;
  EXPECT_NE(text.find("(the compact style has " + compact_total + ")"), std::string::npos) << text;
  const std::string json = with({"--style", "fast", "--lang", "json"});
  // The 22 is the 14-bit phase plus eight more: begun, run_fresh, three for digit_count, carry,
  // long_after and the low bit of period_sel. In JSON the compact total stands as a bare number,
  // directly followed by a comma.
  for (const std::string& member : {std::string("\"style\": \"fast\""), std::string("\"fraction_flip_flops\": 22,"),
                                    "\"compact_flip_flops\": " + compact_total + ","})
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
}

// The fast style and the proof need every whole part to outlast the phase
// unit's work; a shorter one is refused, naming the limit and the ratio.
TEST(FractionTest, FastStyleRefusesAWholePartShorterThanThePhaseUnit) {
  // The first inner list is spelled out as a vector to give the braced list its element type; the
  // second can then be plain braces. In the --formal row the fraction has the whole part 17 and
  // passes, and it is the whole ratio 16 that falls short: whole ratios are held to the limit as
  // well.
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"--style", "fast", "U", "54.25", "2.5"}, {"--formal", "D", "17.0000000000000000001", "16"}}) {
    const process_result r = run_hdl(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // line[0] is the option that causes the refusal, so it selects which message to expect. Only
    // the start of the --formal message is compared, while the --style one is checked down to the
    // ratio it names.
    EXPECT_NE(r.err.find(line[0] == "--formal" ? "option '--formal' needs every whole part of the ratios to be at least 17"
                                               : "option '--style fast' needs every whole part of the ratios to be at "
                                                 "least 3, the latency of the phase unit for a 2-bit phase: ratio 5/2's is 2"),
              std::string::npos)
        << r.err;
  }
  // 3.5 has the whole part 3, equal to the latency of a 2-bit phase, so a ratio right at the limit
  // must still be designed.
  EXPECT_EQ(run_hdl({"--style", "fast", "U", "54.25", "3.5"}).status, 0);
}

// A recovering fractional design states its bound in the header, the text
// report and the JSON object, and counts the lock-up compare.
TEST(FractionTest, RecoveringDesignStatesItsBoundEverywhere) {
  // The fast style's bound adds the clocks its pipeline may take to settle
  // (7 for U 100.25, the figure the lock-step tests hold it to).
  struct style_bound {
    // The options that select the style, empty for compact, which is the default. They are put
    // ahead of --recover in each command line below.
    std::vector<std::string> style;
    // The same bound in two forms: bound as prose in the headers and the text report, json as the
    // bare formula in the recovers_within member. A change to the bound has to be made in both.
    std::string bound, json;
  };
  // The 2^7 goes with a longest period of 101 clocks for U 100.25, which takes seven binary
  // digits. The fast prose also gives the compact form, within 2^7 + 3N, as a looser limit for the
  // same design.
  for (const style_bound& s : {style_bound{{}, "exact again for that run within 2^7 + 3N clocks", "2^7 + 3N"},
                               style_bound{{"--style", "fast"}, "exact again for that run within 2^7 + 7 + N clocks (so within 2^7 + 3N;", "2^7 + 7 + N"}}) {
    for (const char* lang : {"verilog", "vhdl", "text"}) {
      std::vector<std::string> line = s.style;
      line.insert(line.end(), {"--recover", "--lang", lang, "U", "100.25"});
      const process_result r = run_hdl(line);
      ASSERT_EQ(r.status, 0) << r.err;
      // The words one space apart, without comment markers: a sentence reads
      // as one line however it is wrapped.
      std::istringstream in(r.out);
      // Dropping the markers "//", "--" and "recovering:" leaves the same sentence from a Verilog
      // header, a VHDL header and the text report, so one expected string serves all three.
      std::string joined;
      for (std::string word; in >> word;)
        if (word != "//" && word != "--" && word != "recovering:") joined += " " + word;
      EXPECT_NE(joined.find(s.bound), std::string::npos) << lang << "\n" << r.out;
      EXPECT_NE(joined.find("a phase of Q or more"), std::string::npos) << lang;
    }
    // JSON is checked apart from the loop above because it gives the formula as a member of its
    // own and not as a sentence.
    std::vector<std::string> line = s.style;
    line.insert(line.end(), {"--recover", "--lang", "json", "U", "100.25"});
    const process_result json = run_hdl(line);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"recovers_within\": \"" + s.json + "\","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"lockup_state\": "), std::string::npos) << json.out;
  }
  const process_result header = run_hdl({"--recover", "U", "100.25"});
  EXPECT_NE(header.out.find("one for the lock-up state"), std::string::npos) << header.out;
}

TEST(FractionTest, ModuleHeaderSaysTheValuesAndTheRuleForRuns) {
  // 54.25 is 217/4, that is 54 and 1/4, so one period in four is 55 clocks long. The header has to
  // give a pattern for each of the two lengths, while the 10 needs just one.
  for (const char* lang : {"verilog", "vhdl"}) {
    const process_result r = run_hdl({"--lang", lang, "U", "54.25", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* text : {"divides the enabled clocks of clk by 217/4 or 10, counting up.",
                             "sel 0: ratio 217/4, periods 54 (pattern 0x0000003d) and 55 (pattern 0x0000003b)",
                             "in the ceil(j * q)-th enabled clock after the run's start",
                             "1 long period in every 4, error 0.000 ppm, jitter 1 clock peak to peak",
                             "1 for period_sel, 7 for the"})
      EXPECT_NE(r.out.find(text), std::string::npos) << lang << ": " << text;
    // The timing paragraph gives the rule for runs, not a whole period.
    EXPECT_NE(r.out.find("ceil(q) enabled clocks long. For a whole ratio, N = 3"), std::string::npos) << lang;
    // This is the wording for a divider with whole ratios only. With a fraction the ticks aren't
    // evenly spaced, so the sentence would be wrong and has to be left out.
    EXPECT_EQ(r.out.find("tick is high in the N-th enabled clock, then in every"), std::string::npos) << lang;
  }
}

TEST(DecodeTest, AnswersEachLineAndEndsWithTheStatus) {
  const std::vector<const char*> args = {"tapdiv-hdl", "--decode", "U", "10", "5"};
  // The line formats a viewer may send: an empty line is answered by an empty line, leading zeros
  // and a "$" are accepted, and texts with an x come back as they were. For U 10 5 the pattern for
  // 10 is d, so $00D answers 9, and b is on no walk.
  std::istringstream in("0\n\n005\n$00D\nb\nxx\n0X5\n");
  std::ostringstream out, err;
  EXPECT_EQ(run_tapdiv_hdl(args, in, out, err), 0);
  EXPECT_EQ(out.str(), "0\n\n3\n9\noff\nxx\n0X5\n");
  EXPECT_EQ(err.str(), "");
  // A line that can't be read is answered "?" and the filter goes on, so 9 still gets its answer
  // and the output keeps one line per input line. The failure shows at the end, as status 1 and a
  // single message however many lines were bad.
  std::istringstream junk("5\nfive\n9\n");
  std::ostringstream out2, err2;
  EXPECT_EQ(run_tapdiv_hdl(args, junk, out2, err2), 1);
  EXPECT_EQ(out2.str(), "3\n?\n6\n");
  EXPECT_EQ(err2.str(), "tapdiv-hdl: some lines were not hexadecimal register values (answered ?)\n");
  // A unit target decodes its design like any other.
  const std::vector<const char*> timed = {"tapdiv-hdl", "--decode", "--clock", "1kHz", "D", "10ms", "5"};
  std::istringstream one("0\n");
  std::ostringstream out3, err3;
  EXPECT_EQ(run_tapdiv_hdl(timed, one, out3, err3), 0);
  EXPECT_EQ(out3.str(), "0\n");
}

TEST(DecodeTest, FailedOutputIsAWriteError) {
  const std::vector<const char*> args = {"tapdiv-hdl", "--decode", "D", "7"};
  std::istringstream in("0\n1\n");
  std::ostringstream out, err;
  // A stream with badbit set drops whatever is written to it, so the failure can only be noticed
  // by checking the stream's state. The answers themselves are fine here; status 5 comes from the
  // output alone.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(run_tapdiv_hdl(args, in, out, err), 5);
  EXPECT_EQ(err.str(), "tapdiv-hdl: cannot write standard output\n");
}

TEST(InformationTest, HelpAndVersionGoToStandardOutput) {
  // "x" would be refused as a ratio, yet --help after it still wins with status 0, so the
  // information options must be looked for before the ratios are judged.
  const process_result help = run_hdl({"U", "x", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tapdiv-hdl [options] U|D RATIO...\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const process_result version = run_hdl({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tapdiv-hdl 1.0.0\n");
}

TEST(WriteErrorTest, FullOrClosedOutputIsStatusFive) {
  // Both ways of losing the output have to end alike. On a full device a short text can sit in the
  // buffer and fail only when it is flushed, so the program has to check after flushing and not
  // just after printing.
  for (const stdout_target target : {stdout_target::dev_full, stdout_target::closed}) {
    const process_result r = run_hdl({"U", "10", "5"}, target);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "tapdiv-hdl: cannot write standard output\n");
  }
}

TEST(InProcessTest, WritesOnlyToTheGivenStreams) {
  // This overload takes no input stream, unlike the one used for --decode. The values can be
  // checked against DecodeTest: d is the pattern for 10 and answers 9 there.
  const std::vector<const char*> args = {"tapdiv-hdl", "--lang", "text", "U", "10", "5"};
  std::ostringstream out, err;
  EXPECT_EQ(run_tapdiv_hdl(args, out, err), 0);
  EXPECT_EQ(out.str(),
            "number of flip flops required will be  4\n"
            "xors = 00000009  inverts = 00000001 mask = 0000000f\n"
            "the pattern for the        10-1 code is 0000000d\n"
            "the pattern for the         5-1 code is 0000000a\n");
  EXPECT_EQ(err.str(), "");
}

// The stream is failed before the call, so status 5 must come from checking the stream that was
// passed in, and the message goes to err, which still works.
TEST(InProcessTest, FailedStreamIsAWriteErrorAndEmptyArgsAUsageError) {
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  const std::vector<const char*> args = {"tapdiv-hdl", "D", "7"};
  EXPECT_EQ(run_tapdiv_hdl(args, out, err), 5);
  EXPECT_EQ(err.str(), "tapdiv-hdl: cannot write standard output\n");
  std::ostringstream out2, err2;
  // An empty span has not even a program name, so the first argument can't be skipped blindly. It
  // has to end as a usage error with status 1, with nothing on the output stream.
  EXPECT_EQ(run_tapdiv_hdl(std::span<const char* const>(), out2, err2), 1);
  EXPECT_EQ(out2.str(), "");
}

}  // namespace
}  // namespace tapdiv
