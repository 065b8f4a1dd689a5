// Divider designs built by hand for the writer tests, with values that
// tapdiv itself prints for the same ratios.
#pragma once

#include <ostream>
#include <string>

#include "hdl_design.hpp"

namespace tapdiv::wide {

// Names a design in test output the way its command line would.
inline void PrintTo(const design& d, std::ostream* os) {
  *os << (d.mode == counting_mode::up ? "U" : "D");
  for (const std::uint64_t ratio : d.ratios) *os << ' ' << ratio;
  *os << " (" << d.config.flip_flops << " stages)";
}

}  // namespace tapdiv::wide

namespace tapdiv::hdl::testing {

// tapdiv U 10 5: 4 flip flops, xors 0x9, inverts 0x1, patterns 0xd and 0xa.
inline wide::design up_10_5() {
  return {counting_mode::up, 4, {4, 0x9, 0x1, 0xf, 15}, {10, 5}, {0xd, 0xa}};
}

// tapdiv D 15 10 5: three ratios, so sel has two bits and one spare value.
inline wide::design down_15_10_5() {
  return {counting_mode::down, 4, {4, 0x9, 0x1, 0xf, 15}, {15, 10, 5}, {0x1, 0x9, 0x7}};
}

// tapdiv U 12 11 10 9: four ratios fill the two bits of sel.
inline wide::design up_12_11_10_9() {
  return {counting_mode::up, 4, {4, 0x9, 0x1, 0xf, 15}, {12, 11, 10, 9}, {0x7, 0xb, 0xd, 0x6}};
}

// tapdiv D 3: the smallest register.
inline wide::design down_3() { return {counting_mode::down, 2, {2, 0x3, 0x1, 0x3, 3}, {3}, {0x1}}; }

// U 255 widened from 8 to 9 stages (8 find nothing for 255): the first
// nine-stage candidate whose cycle (465) reaches 255, xors 0x102.
inline wide::design up_255_widened() {
  return {counting_mode::up, 8, {9, 0x102, 0x2, 0x1ff, 465}, {255}, {0xe4}};
}

// A 64-stage register: the writers copy whatever masks the design holds, so
// these need not come from a search.
inline wide::design up_64_stages() {
  return {counting_mode::up,
          64,
          {64, 0x8000000000000003, 0x1, 0xffffffffffffffff, 0xfffffffffffffffe},
          {0xfffffffffffffff0, 3},
          {0xdeadbeefcafef00d, 0x3}};
}

// tapdiv-hdl --recover U 200 3: the first maximal candidate at 8 stages has
// four taps, and the lock-up state is all ones.
inline wide::design recovering_up_200_3() {
  return {counting_mode::up, 8, {8, 0xc3, 0x1, 0xff, 255}, {200, 3}, {0x67, 0x02}, 0xff};
}

// tapdiv-hdl --recover D 1000 7: the default configuration, already maximal.
inline wide::design recovering_down_1000_7() {
  return {counting_mode::down, 10, {10, 0x204, 0x4, 0x3ff, 1023}, {1000, 7}, {0x135, 0x3f0}, 0x3ff};
}

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

inline hdl_design named(wide::design design, std::string name = "lfsr_divider") {
  return {std::move(design), std::move(name), "tapdiv-hdl U 10 5", "1.0.0", {}, {}};
}

}  // namespace tapdiv::hdl::testing
