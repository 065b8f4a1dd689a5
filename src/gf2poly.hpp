// Polynomials over GF(2) held in one 128-bit word (bit k is the coefficient
// of x^k): the arithmetic and the factorisation that the cycle predictor
// needs, for moduli of degree up to 65.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "u128.hpp"

namespace tapdiv::gf2 {

using poly = u128;

inline constexpr int max_modulus_degree = 65;
inline constexpr poly one = 1;
inline constexpr poly x = 2;

// The degree of p; -1 for the zero polynomial.
int degree(poly p);

struct division {
  poly quotient;
  poly remainder;
};
division divide(poly dividend, poly divisor);  // divisor non-zero
poly gcd(poly a, poly b);
poly derivative(poly p);
// The square root of a polynomial with only even powers (a square in char 2).
poly square_root(poly p);

// Arithmetic modulo one fixed polynomial of degree 1 to 65. Squaring is the
// only product the factorisation and the orders need, so the modulus keeps a
// table that folds the upper half of a square back in nibbles.
class modulus {
 public:
  explicit modulus(poly m);

  poly value() const { return m_; }
  int degree() const { return degree_; }
  poly reduce(poly p) const;
  poly square(poly a) const;   // a reduced
  poly times_x(poly a) const;  // a reduced
  poly power_of_x(u128 exponent) const;

 private:
  poly fold(poly overflow) const;

  poly m_;
  int degree_;
  // fold_[j][v]: v * x^(degree + 4j) mod m, for the overflow of a square;
  // the nibbles beyond the largest overflow are never filled nor read.
  std::array<std::array<poly, 16>, 16> fold_;
};

struct factor {
  poly irreducible;
  unsigned multiplicity;
};

// A product of distinct irreducibles that all have one degree and all occur
// with one multiplicity: the stage between square-free / distinct-degree
// factorisation and the equal-degree split.
struct degree_part {
  poly product;
  int degree;
  unsigned multiplicity;
};

// Square-free and distinct-degree factorisation of a polynomial of degree
// 1 to 65 (the constant term need not be 1).
std::vector<degree_part> degree_parts(poly p);

// Equal-degree split of one part into its irreducibles, appended to out.
void split_part(const degree_part& part, std::vector<factor>& out);

// All irreducible factors with their multiplicities, in no set order.
std::vector<factor> factorize(poly p);

}  // namespace tapdiv::gf2
