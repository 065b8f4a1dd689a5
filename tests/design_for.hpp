// A design from the wide engine for a test's ratios, widened as tapdiv-hdl does.
#pragma once

#include <stdexcept>
#include <vector>

#include "wide.hpp"

namespace tapdiv::testing {

inline wide::design design_for(counting_mode mode, std::vector<std::uint64_t> ratios) {
  auto design = wide::design_divider(mode, ratios, true);
  if (!design) throw std::logic_error("no design for these ratios");
  return *design;
}

}  // namespace tapdiv::testing
