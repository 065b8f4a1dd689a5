// The run-time divider's register and the constants of its encoder.
#include "runtime.hpp"

#include <bit>
#include <stdexcept>

#include "recovery.hpp"

namespace tapdiv::wide {

std::uint64_t characteristic_low(const configuration& config) {
  std::uint64_t low = 0;
  for (unsigned tap = 0; tap < config.flip_flops; ++tap)
    if ((config.xors >> tap) & 1u) low |= std::uint64_t{1} << (config.flip_flops - 1 - tap);
  return low;
}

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
  const std::uint64_t top = std::uint64_t{1} << (n - 1);
  d.x_to_n = characteristic_low(config);
  d.x_to_n_plus_1 = ((d.x_to_n << 1) & config.mask) ^ ((d.x_to_n & top) ? d.x_to_n : 0);
  // x * (f - 1) / x = f - 1 = 1 modulo f.
  d.x_inverse = (d.x_to_n >> 1) | top;
  return d;
}

std::uint64_t encoding_start(const runtime_design& d) {
  return d.after_reset.mode == counting_mode::up ? d.x_inverse : 2;
}

}  // namespace tapdiv::wide
