// Polynomials over GF(2) held in one 128-bit word (bit k is the coefficient
// of x^k): the arithmetic and the factorisation that the cycle predictor
// needs, for moduli of degree up to 65.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
  poly multiply(poly a, poly b) const;  // a and b reduced
  poly times_x4(poly a) const;          // a reduced
  poly power_of_x(u128 exponent) const;
  poly power(poly a, u128 exponent) const;  // a reduced

 private:
  poly fold(poly overflow) const;

  poly m_;
  int degree_;
  // fold_[j][v]: v * x^(degree + 4j) mod m, for the overflow of a square or
  // of a product shifted by one nibble; the nibbles beyond the largest
  // overflow are never filled nor read.
  std::array<std::array<poly, 16>, 16> fold_;
};

// Products with one fixed reduced factor modulo one modulus, whose
// multiples by the 16 polynomials of degree below 4 are computed once: a
// product then costs one table lookup per nibble of the other operand.
class fixed_factor {
 public:
  fixed_factor(const modulus& mod, poly factor);
  poly times(poly a) const;  // a reduced

 private:
  const modulus* mod_;
  std::array<poly, 16> multiples_{};
};

struct factor {
  poly irreducible;
  unsigned multiplicity;
};

// A square-free product of the irreducibles that occur with one
// multiplicity.
struct square_free_part {
  poly product;
  unsigned multiplicity;
};

// Square-free factorisation of a polynomial of degree 1 to 65 (the constant
// term need not be 1): one part per multiplicity that occurs.
std::vector<square_free_part> square_free_parts(poly p);

// The distinct-degree stage of one square-free polynomial, one degree at a
// time, so that a caller can stop as soon as what is split off settles its
// question: gcd(x^(2^d) - x, rest) collects the factors of degree d once all
// smaller degrees are gone.
class distinct_degree_split {
 public:
  explicit distinct_degree_split(poly square_free);

  // True once what remains is 1 or a single irreducible.
  bool done() const { return 2 * (degree_ + 1) > gf2::degree(rest_); }
  // Splits off the product of the factors of the next degree (1 when there
  // are none). Only while not done.
  poly next();
  // The degree that next() last split off.
  int degree() const { return degree_; }
  // The product not yet split off.
  poly rest() const { return rest_; }

 private:
  poly rest_;
  int degree_ = 0;
  poly power_ = x;  // x^(2^degree), reduced modulo the rest once it must be
  // Built only once the squares of x reach the degree of the rest, when the
  // small factors are usually divided out already; kept from then on, as
  // its polynomial is a multiple of every later rest.
  std::optional<modulus> mod_;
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
// 1 to 65.
std::vector<degree_part> degree_parts(poly p);

// Equal-degree split of one part into its irreducibles, appended to out.
void split_part(const degree_part& part, std::vector<factor>& out);

// All irreducible factors with their multiplicities, in no set order.
std::vector<factor> factorize(poly p);

}  // namespace tapdiv::gf2
