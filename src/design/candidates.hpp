// The fixed orders in which feedback configurations are tried, shared by every
// search so that all of them pick the same first sufficient candidate.
#pragma once

namespace tapdiv {

// Each search calls accept(xors, inverts) for the candidates of an n-stage
// register, in order, until it returns true, and returns whether one was
// accepted. Every candidate taps the top stage, so that the step is
// invertible, and inverts its lowest tap.

// Taps n - 1 and i, for i = 0, 1, ..., n - 2.
template <class Mask, class Accept>
constexpr bool search_two_tap_candidates(unsigned n, Accept&& accept) {
  const Mask top = Mask{1} << (n - 1);
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Mask low = Mask{1} << i;
    if (accept(Mask(top | low), low)) return true;
  }
  return false;
}

// Taps n - 1, j and i, for each i and then each j != i, both ascending; the
// inverted tap is i. This visits every pair of extra taps twice, once with
// each as the inverted tap: the repeat walks the same cycle, but it is kept
// so that "the last candidate tried" stays stable.
template <class Mask, class Accept>
constexpr bool search_three_tap_candidates(unsigned n, Accept&& accept) {
  const Mask top = Mask{1} << (n - 1);
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Mask low = Mask{1} << i;
    for (unsigned j = 0; j + 1 < n; ++j) {
      if (j == i) continue;
      if (accept(Mask(top | (Mask{1} << j) | low), low)) return true;
    }
  }
  return false;
}

// Taps n - 1, k, j and i with i < j < k < n - 1, in ascending (i, j, k)
// order; the inverted tap is i. Each set of taps comes once.
template <class Mask, class Accept>
constexpr bool search_four_tap_candidates(unsigned n, Accept&& accept) {
  const Mask top = Mask{1} << (n - 1);
  for (unsigned i = 0; i + 3 < n; ++i) {
    const Mask low = Mask{1} << i;
    for (unsigned j = i + 1; j + 2 < n; ++j)
      for (unsigned k = j + 1; k + 1 < n; ++k)
        if (accept(Mask(top | (Mask{1} << k) | (Mask{1} << j) | low), low)) return true;
  }
  return false;
}

// The divider's search: two-tap candidates first, then three-tap ones.
template <class Mask, class Accept>
constexpr bool search_candidates(unsigned n, Accept&& accept) {
  return search_two_tap_candidates<Mask>(n, accept) || search_three_tap_candidates<Mask>(n, accept);
}

}  // namespace tapdiv
