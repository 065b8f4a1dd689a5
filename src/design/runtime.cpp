// The run-time divider's register and the constants of its encoder.
#include "runtime.hpp"

#include <bit>
#include <stdexcept>

#include "gf2poly.hpp"
#include "recovery.hpp"

namespace tapdiv::wide {
namespace {

// The reciprocal polynomial f* of the step's linear part, y^n included
// (bit n, so in a wider word).
u128 reciprocal_polynomial(const configuration& config) {
  // f has x^n and x^(n-1-i) for each tap i; f* = y^n f(1/y) has y^(1+i) and 1.
  u128 f = 1;
  for (unsigned tap = 0; tap < config.flip_flops; ++tap)
    if ((config.xors >> tap) & 1u) f |= u128{1} << (tap + 1);
  return f;
}

}  // namespace

runtime_design design_runtime(counting_mode mode, std::uint64_t largest, std::uint64_t ratio) {
  if (ratio < 2 || ratio > largest) throw std::invalid_argument("the reset ratio must be within 2 to the largest");
  const auto n = static_cast<unsigned>(std::bit_width(largest));
  const configuration config = recovering_configuration(n);
  runtime_design d;
  const std::uint64_t ratios[] = {ratio};
  d.after_reset = design_on(config, mode, ratios);
  d.after_reset.minimal_flip_flops = n;
  d.largest = largest;
  d.lockup = lockup_state(config);
  const u128 f = reciprocal_polynomial(config);
  const gf2::modulus field(f);
  d.squares.assign(n, 0);
  for (unsigned j = 0; j < n; ++j) {
    const auto square = static_cast<std::uint64_t>(field.square(gf2::poly{1} << j));
    for (unsigned i = 0; i < n; ++i)
      if ((square >> i) & 1u) d.squares[i] |= std::uint64_t{1} << j;
  }
  // y (f* - 1) / y = f* - 1 = 1 modulo f*.
  d.inverse_y = static_cast<std::uint64_t>(f >> 1);
  return d;
}

std::uint64_t encoding_start(const runtime_design& d) {
  const unsigned n = d.after_reset.config.flip_flops;
  const gf2::modulus field(reciprocal_polynomial(d.after_reset.config));
  return static_cast<std::uint64_t>(field.power_of_x(d.after_reset.mode == counting_mode::up ? n : n - 2));
}

}  // namespace tapdiv::wide
