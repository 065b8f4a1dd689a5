// tapdiv-hdl's command line: reads the options, the direction and the
// ratios, designs the divider through the wide engine and writes the
// Verilog, VHDL or text report, or one error line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wide.hpp"

namespace tapdiv {

namespace hdl {

// A plain decimal number, or 0x followed by hex digits, that fits in 64
// bits; nullopt for anything else (signs, blanks, trailing text, overflow).
std::optional<std::uint64_t> parse_ratio_text(std::string_view text);

// U, u, D, d, up or down in any case.
std::optional<counting_mode> parse_direction(std::string_view text);

// tapdiv's report lines for a design of any width; byte for byte tapdiv's
// own output for every design tapdiv can make. A recovering design's notes
// stand after the flip-flop line, one line each, then the maximal-length
// note when the design has that configuration because no candidate reached.
std::string text_report(const wide::design& design, const std::vector<std::string>& recovery_notes = {},
                        bool maximal_length = false);

}  // namespace hdl

// The whole run over argv (program name first). The output is built
// completely and then written to out; errors are one line on err. With
// --decode, each line of in is answered on out as soon as it is read.
// Returns the exit status.
int run_tapdiv_hdl(std::span<const char* const> args, std::istream& in, std::ostream& out, std::ostream& err);

// The same with no standard input.
int run_tapdiv_hdl(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace tapdiv
