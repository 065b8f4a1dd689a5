// What a divider with a ratio loaded at run time says about itself: the
// module header, the text report's lines and the timing of a load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hdl_design.hpp"

namespace tapdiv::hdl {

// d.runtime must be set. A style other than the compact one gives its own
// paragraphs on structure and cost, in place of the compact one's cost.
std::vector<std::string> runtime_module_header(const hdl_design& d, const std::vector<std::string>& style = {});

// The comment on the test hook, for the language's names of its parameters.
std::vector<std::string> runtime_hook_comment(const wide::design& after_reset, std::string_view override_name,
                                              std::string_view state_name);

// The lines the text report adds: the ratios a load takes, L and the
// encoder's cost.
std::vector<std::string> runtime_report_lines(const wide::runtime_design& d, hdl_style style = hdl_style::compact);

// Logic cells of the encoder in Yosys synth_ice40 (SB_LUT4 and SB_CARRY
// cells beside its flip flops), as measured at each width: 2 to 64.
unsigned encoder_logic_cells(unsigned width);

// A load's timing as one column per rising edge, rows named: for the
// ratio 3 after reset, 2 loaded at the third edge, an encoder busy for
// `busy` clocks and ce high throughout, worked out by counting. The edges
// from the seventh to two before ready rises are left out, one ~ for them.
struct load_timing {
  std::vector<std::string> rows;  // rst, load, ratio, ready, tick
  std::size_t hidden = 0;         // edges the ~ stands for
};
load_timing load_drawing(unsigned busy);

}  // namespace tapdiv::hdl
