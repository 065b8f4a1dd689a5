// The recovering run-time divider's guarantee. Every state but the lock-up
// state is on the cycle from zero and is the pattern of some ratio from 1
// to 2^n - 1, so once the encoder is idle and neither the register nor the
// period's pattern is locked up, the register meets its period's end
// within 2^n - 1 enabled clocks, and the tick there starts a period of the
// encoder's pattern.
#include "runtime_recovery.hpp"

#include "hdl_design.hpp"
#include "runtime_encoder.hpp"

namespace tapdiv::hdl {

namespace {

// Past the encoder's settling: two clocks for encoded to leave a value
// that is no pattern and two for the lock-up exit, each seen from a flip
// flop.
constexpr unsigned exit_clocks = 4;

}  // namespace

std::string upset_tick_clocks(unsigned flip_flops) {
  const std::uint64_t added = encoder_settling_clocks(flip_flops) + exit_clocks;
  if (flip_flops < 64) return decimal((std::uint64_t{1} << flip_flops) + added);
  // 2^64 + added, digit by digit from the right.
  std::string digits = "18446744073709551616";
  std::uint64_t carry = added;
  for (std::size_t i = digits.size(); i-- > 0 && carry > 0;) {
    const std::uint64_t sum = static_cast<std::uint64_t>(digits[i] - '0') + carry % 10;
    digits[i] = static_cast<char>('0' + sum % 10);
    carry = carry / 10 + sum / 10;
  }
  return digits;
}

std::vector<std::string> runtime_recovery_notes(const wide::runtime_design& d) {
  const unsigned n = d.after_reset.config.flip_flops;
  const std::string lockup = "0x" + hex(d.lockup, hex_digits(n));
  const std::string settling = decimal(encoder_settling_clocks(n));
  return {
      "The register and the period's pattern leave the lock-up state " + lockup +
          " within two enabled clocks (locked sees it from a flip flop), as at the end of a period but without a "
          "tick; that and the encoder's check below cost two flip flops and about one logic cell a stage.",
      "The encoder leaves any values of its counters that no encoding reaches and is idle (ready high) within " +
          settling + " clocks of an upset; an upset while it is idle leaves it idle, and encoded upset to " + lockup +
          " or zero, the pattern of no ratio a load takes, returns to the reset ratio's pattern within two clocks "
          "(unfit sees it from a flip flop).",
      "Whatever values the registers are upset to, with ce high and rst and load low, within 2^" + decimal(n) + " + " +
          decimal(encoder_settling_clocks(n) + exit_clocks) + " = " + upset_tick_clocks(n) +
          " clocks a tick starts a period of the encoder's pattern, ready high before it, and from there tick "
          "comes exactly every N clocks, N the ratio whose pattern encoded holds: the last ratio taken, unless the "
          "upset hit encoded, unfit or the encoding under way, which the next load or rst puts right.",
  };
}

}  // namespace tapdiv::hdl
