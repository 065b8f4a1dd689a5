// The fixed order in which feedback configurations are tried, shared by every
// search so that all of them pick the same first sufficient candidate.
#pragma once

namespace tapdiv {

// Calls accept(xors, inverts) for each candidate of an n-stage register, in
// search order, until it returns true; returns whether one was accepted.
// Two-tap candidates come first. Three-tap candidates visit every pair of
// extra taps twice, once with each as the inverted tap: the repeat walks the
// same cycle, but it is kept so that "the last candidate tried" stays stable.
template <class Mask, class Accept>
constexpr bool search_candidates(unsigned n, Accept&& accept) {
  const Mask top = Mask{1} << (n - 1);
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Mask low = Mask{1} << i;
    if (accept(Mask(top | low), low)) return true;
  }
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Mask low = Mask{1} << i;
    for (unsigned j = 0; j + 1 < n; ++j) {
      if (j == i) continue;
      if (accept(Mask(top | (Mask{1} << j) | low), low)) return true;
    }
  }
  return false;
}

}  // namespace tapdiv
