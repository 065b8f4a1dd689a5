// The proof that the fast and compact run-time dividers agree, as an RTL
// form: NAME_formal drives NAME_compact and NAME_fast from the same free
// clk, rst, ce, ratio and load and asserts that tick, ready and refused
// are equal in every clock after the first reset.
//
// Each module shows every register on a probe port of its own name
// (probe_NAME), and the top compares the two by name: a register of one
// name and width in both is equal in both (the encoders are the same
// logic, and so are the registers the styles share). What only the fast
// module has is a function of the compact one's registers: hit is at_end,
// the compare tree's stages and near predict the ends the compact register
// reaches, the target (counting up) lies the tree's depth before the
// compact pattern, and near's flags are those of the pattern. Once the
// encoder is idle, its flags and target are those of its pattern: that is
// the encoder's own arithmetic, which only an induction as long as an
// encoding covers, so the proof's depth grows with the width.
#pragma once

#include <cstdint>

#include "hdl_design.hpp"
#include "rtl.hpp"

namespace tapdiv::hdl {

// An output port probe_NAME for each register NAME of m.
void add_register_probes(rtl::module& m);

// d.runtime must be set; the modules are runtime_compact_form and
// runtime_fast_form of d, named NAME_compact and NAME_fast, with their
// register probes.
rtl::module runtime_formal_top(const hdl_design& d);

// The clocks of the base case and of the induction: an encoding and a few
// more.
std::uint64_t runtime_formal_depth(const wide::runtime_design& d);

// The widest register the proof is written for: Yosys and Z3 take about
// a minute at 5 stages and at 6 (depth 20 and 23); the depth, an encoding
// and four clocks, grows as 3W + 5.
constexpr unsigned runtime_formal_widest = 6;

}  // namespace tapdiv::hdl
