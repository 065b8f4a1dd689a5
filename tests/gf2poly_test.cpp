// Tests of the GF(2)[x] arithmetic and factorisation.
#include "gf2poly.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "primes.hpp"

namespace tapdiv::gf2 {
namespace {

// The powers are XORed in, so a repeated exponent cancels itself, as coefficients in GF(2) do: {4,
// 1, 0} gives binary 10011, while {1, 1} would give 0. Each exponent has to lie between 0 and 127
// to fit the shift.
poly from_powers(std::initializer_list<int> powers) {
  poly p = 0;
  for (const int k : powers) p ^= poly{1} << k;
  return p;
}

// Shift-and-add product; the caller keeps the degree below 128.
poly product(poly a, poly b) {
  poly result = 0;
  // A zero b has degree -1, so the loop never runs and the product is 0. For (x + 1)(x + 1), k = 1
  // adds 110 and k = 0 adds 011, leaving 101, which is x^2 + 1: the middle terms cancel.
  for (int k = degree(b); k >= 0; --k)
    if ((b >> k) & 1) result ^= a << k;
  return result;
}

// a * b mod m by Horner's rule over the bits of b, using only times_x: a
// path independent of the squaring table.
poly product_mod(const modulus& mod, poly a, poly b) {
  // The factor a must already be reduced, since it is XORed in as it stands; b may have any
  // degree, as only its bits are read.
  poly result = 0;
  for (int k = degree(b); k >= 0; --k) {
    result = mod.times_x(result);
    if ((b >> k) & 1) result ^= a;
  }
  return result;
}

// Rabin's test: f of degree d is irreducible when x^(2^d) = x mod f and
// x^(2^(d/q)) - x is prime to f for every prime q of d.
bool is_irreducible(poly f) {
  const int d = degree(f);
  if (d < 1) return false;
  if (d == 1) return true;
  const modulus mod(f);
  const auto frobenius = [&mod](int times) {
    // Each squaring doubles the exponent, so the lambda returns x^(2^times) mod f.
    poly p = mod.reduce(x);
    for (int i = 0; i < times; ++i) p = mod.square(p);
    return p;
  };
  if (frobenius(d) != mod.reduce(x)) return false;
  // The check above also passes for a square-free product whose factor degrees all divide d; this
  // loop rejects those. For d = 6 the primes 2 and 3 test x^(2^3) - x, which catches factors of
  // degree 1 and 3, and x^(2^2) - x, which catches degrees 1 and 2. If the power equals x, the gcd
  // is gcd(0, f) = f, which is rejected too.
  for (const std::uint64_t q : prime_factors(static_cast<std::uint64_t>(d)))
    if (degree(gcd(frobenius(d / static_cast<int>(q)) ^ x, f)) > 0) return false;
  return true;
}

// Mirrors a factor with the comparisons the tests need: == for EXPECT_EQ on whole vectors, and <
// for sorting. Multiplicity breaks ties so that the two operators agree.
struct factor_entry {
  poly irreducible;
  unsigned multiplicity;
  bool operator==(const factor_entry&) const = default;
  bool operator<(const factor_entry& o) const {
    return irreducible != o.irreducible ? irreducible < o.irreducible : multiplicity < o.multiplicity;
  }
};

// Sorting frees the expectations from the order in which factorize gives its factors.
std::vector<factor_entry> sorted_factors(poly p) {
  std::vector<factor_entry> entries;
  for (const factor& f : factorize(p)) entries.push_back({f.irreducible, f.multiplicity});
  std::sort(entries.begin(), entries.end());
  return entries;
}

// An exponent of 0 gives one. The degree of p times e has to stay below 128, the limit of product;
// the largest use here is the square of a degree-63 polynomial, at 126.
poly power(poly p, unsigned e) {
  poly result = one;
  for (unsigned i = 0; i < e; ++i) result = product(result, p);
  return result;
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// and underscores. The factors may be listed in any order, as the test sorts them.
struct factorization_case {
  const char* name;
  poly p;
  std::vector<factor_entry> factors;
};

class FactorizeTest : public ::testing::TestWithParam<factorization_case> {};

TEST_P(FactorizeTest, GivesKnownFactors) {
  std::vector<factor_entry> expected = GetParam().factors;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_factors(GetParam().p), expected);
}

const poly x_plus_1 = from_powers({1, 0});
const poly x2_x_1 = from_powers({2, 1, 0});

// The cases mix odd and even multiplicities because the derivative of a square vanishes over
// GF(2): a 32nd power is a square five times over, while a 65th power has a nonzero derivative.
// Degrees 63, 64 and 65 lie around the boundary between the two 64-bit words.
INSTANTIATE_TEST_SUITE_P(
    Known, FactorizeTest,
    ::testing::Values(
        factorization_case{"x15_plus_1",
                           from_powers({15, 0}),
                           {{x_plus_1, 1},
                            {x2_x_1, 1},
                            {from_powers({4, 1, 0}), 1},
                            {from_powers({4, 3, 0}), 1},
                            {from_powers({4, 3, 2, 1, 0}), 1}}},
        factorization_case{"irreducible_64", from_powers({64, 4, 3, 1, 0}), {{from_powers({64, 4, 3, 1, 0}), 1}}},
        factorization_case{"irreducible_65", from_powers({65, 18, 0}), {{from_powers({65, 18, 0}), 1}}},
        factorization_case{"irreducible_63", from_powers({63, 1, 0}), {{from_powers({63, 1, 0}), 1}}},
        factorization_case{"mixed_powers",
                           product(product(power(x_plus_1, 4), power(x2_x_1, 3)), power(x, 2)),
                           {{x_plus_1, 4}, {x2_x_1, 3}, {x, 2}}},
        factorization_case{"square_of_square", power(x2_x_1, 32), {{x2_x_1, 32}}},
        factorization_case{"x_plus_1_to_65", power(x_plus_1, 65), {{x_plus_1, 65}}},
        factorization_case{"x_to_64", power(x, 64), {{x, 64}}},
        factorization_case{"odd_and_even_powers",
                           product(power(from_powers({3, 1, 0}), 3), power(from_powers({5, 2, 0}), 6)),
                           {{from_powers({3, 1, 0}), 3}, {from_powers({5, 2, 0}), 6}}},
        factorization_case{"two_of_each_degree",
                           product(product(from_powers({3, 1, 0}), from_powers({3, 2, 0})),
                                   product(from_powers({1, 0}), from_powers({1}))),
                           {{from_powers({3, 1, 0}), 1}, {from_powers({3, 2, 0}), 1}, {x_plus_1, 1}, {x, 1}}}),
    [](const auto& info) { return info.param.name; });

TEST(FactorizeTest, RandomPolynomialsAreProductsOfDistinctIrreducibles) {
  std::mt19937_64 random(20261231);
  for (int trial = 0; trial < 400; ++trial) {
    const int d = 1 + trial % max_modulus_degree;
    // Setting bit d and masking the random bits to those below it makes the degree exactly d.
    const poly p = (poly{1} << d) | (((poly{random()} << 64) | random()) & ((poly{1} << d) - 1));
    const std::vector<factor_entry> factors = sorted_factors(p);
    poly rebuilt = one;
    for (std::size_t i = 0; i < factors.size(); ++i) {
      EXPECT_TRUE(is_irreducible(factors[i].irreducible)) << trial;
      // The entries are sorted, so equal irreducibles would be neighbours and comparing adjacent
      // ones is enough.
      if (i > 0) {
        EXPECT_NE(factors[i].irreducible, factors[i - 1].irreducible) << trial;
      }
      rebuilt = product(rebuilt, power(factors[i].irreducible, factors[i].multiplicity));
    }
    EXPECT_EQ(rebuilt, p) << trial;
  }
}

TEST(DegreePartsTest, GroupsFactorsByDegreeAndMultiplicity) {
  // Both cubics have multiplicity 1, so they are expected as one part of degree 3 whose product
  // has degree 6; degree_parts does not separate them.
  const poly cubics = product(from_powers({3, 1, 0}), from_powers({3, 2, 0}));
  const poly p = product(product(cubics, power(from_powers({4, 1, 0}), 2)), x_plus_1);
  std::vector<std::tuple<poly, int, unsigned>> parts;
  for (const degree_part& part : degree_parts(p)) parts.emplace_back(part.product, part.degree, part.multiplicity);
  std::sort(parts.begin(), parts.end());
  // The tuples sort by product first, read as a number: 3, then 19, then 127 for the cubics.
  const std::vector<std::tuple<poly, int, unsigned>> expected{
      {x_plus_1, 1, 1}, {from_powers({4, 1, 0}), 4, 2}, {cubics, 3, 1}};
  EXPECT_EQ(parts, expected);
}

TEST(SquareFreePartsTest, OnePartPerMultiplicity) {
  // The cube of x^3 + x + 1 and x^3 share multiplicity 3, so they must come back as one part
  // although their degrees differ.
  const poly p = product(product(power(from_powers({3, 1, 0}), 3), power(product(x_plus_1, x2_x_1), 2)),
                         product(power(x, 3), from_powers({5, 2, 0})));
  std::vector<std::pair<unsigned, poly>> parts;
  for (const square_free_part& part : square_free_parts(p)) parts.emplace_back(part.multiplicity, part.product);
  std::sort(parts.begin(), parts.end());
  const std::vector<std::pair<unsigned, poly>> expected{
      {1, from_powers({5, 2, 0})}, {2, product(x_plus_1, x2_x_1)}, {3, product(from_powers({3, 1, 0}), x)}};
  EXPECT_EQ(parts, expected);
}

TEST(DistinctDegreeSplitTest, SplitsOffEachDegreeInTurnAndStopsAtTheLastIrreducible) {
  const poly cubics = product(from_powers({3, 1, 0}), from_powers({3, 2, 0}));
  const poly big = from_powers({25, 3, 0});
  distinct_degree_split split(product(product(x_plus_1, cubics), big));
  std::vector<std::pair<int, poly>> found;
  while (!split.done()) {
    const poly part = split.next();
    // A degree without factors, such as 2 here, gives a constant part, which is left out.
    if (degree(part) > 0) found.emplace_back(split.degree(), part);
  }
  EXPECT_EQ(found, (std::vector<std::pair<int, poly>>{{1, x_plus_1}, {3, cubics}}));
  EXPECT_EQ(split.rest(), big);
  EXPECT_EQ(split.degree(), 12);  // the degree 25 factor is known irreducible after degree 12
}

TEST(SplitPartTest, RefusesWhatIsNotAnEqualDegreePart) {
  std::vector<factor> out;
  // The polynomial is irreducible of degree 64 but is passed as a product of degree 8 factors.
  // Since 8 divides 64, the degrees alone do not reveal the mismatch.
  EXPECT_THROW(split_part({from_powers({64, 4, 3, 1, 0}), 8, 1}, out), std::invalid_argument);
}

TEST(DegreePartsTest, RefusesConstantsAndDegreesBeyond65) {
  EXPECT_THROW(degree_parts(one), std::invalid_argument);
  EXPECT_THROW(degree_parts(poly{1} << 66), std::invalid_argument);
  EXPECT_THROW(square_free_parts(poly{1} << 66), std::invalid_argument);
}

TEST(ArithmeticTest, DegreeSpansBothWords) {
  EXPECT_EQ(degree(0), -1);
  EXPECT_EQ(degree(one), 0);
  EXPECT_EQ(degree(poly{1} << 63), 63);
  EXPECT_EQ(degree(poly{1} << 64), 64);
  EXPECT_EQ(degree((poly{1} << 127) | 1), 127);
}

TEST(ArithmeticTest, DivisionRebuildsTheDividend) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    // The shift clears bit 127, so the dividend has degree at most 126 and the rebuilt product
    // stays within the limit of product.
    const poly dividend = (poly{random() >> 1} << 64) | random();
    // The low bit keeps the divisor from being zero, which divide refuses; its degree is at most
    // 63.
    const poly divisor = (poly{random() & 0xff} << 56 | random() >> 8) | 1;
    const division result = divide(dividend, divisor);
    EXPECT_LT(degree(result.remainder), degree(divisor));
    EXPECT_EQ(product(result.quotient, divisor) ^ result.remainder, dividend);
  }
  EXPECT_THROW(divide(x, 0), std::domain_error);
}

TEST(ArithmeticTest, GcdOfProductsIsTheCommonFactor) {
  const poly common = from_powers({5, 2, 0});
  EXPECT_EQ(gcd(product(common, from_powers({4, 1, 0})), product(common, product(x_plus_1, x2_x_1))), common);
  EXPECT_EQ(gcd(from_powers({64, 4, 3, 1, 0}), from_powers({15, 0})), one);
  EXPECT_EQ(gcd(0, common), common);
}

TEST(ArithmeticTest, DerivativeAndSquareRoot) {
  // Only odd powers survive: x^65 gives x^64 and x^3 gives x^2, while x^18, x^2 and 1 vanish.
  EXPECT_EQ(derivative(from_powers({65, 18, 3, 2, 0})), from_powers({64, 2}));
  EXPECT_EQ(derivative(power(x2_x_1, 2)), 0);
  EXPECT_EQ(square_root(power(from_powers({63, 1, 0}), 2)), from_powers({63, 1, 0}));
}

class ModulusTest : public ::testing::TestWithParam<poly> {};

TEST_P(ModulusTest, SquareAndProductAgreeWithShiftAndAdd) {
  const modulus mod(GetParam());
  std::mt19937_64 random(11);
  const auto reduced = [&] { return mod.reduce(((poly{random()} << 64) | random()) & ((poly{1} << mod.degree()) - 1)); };
  for (int trial = 0; trial < 200; ++trial) {
    const poly a = reduced();
    const poly b = reduced();
    EXPECT_EQ(mod.square(a), product_mod(mod, a, a)) << trial;
    EXPECT_EQ(mod.multiply(a, b), product_mod(mod, a, b)) << trial;
  }
  // The top coefficient of a degree-65 modulus' residues takes the last nibble.
  const poly top = (poly{1} << (mod.degree() - 1)) | 1;
  EXPECT_EQ(mod.multiply(top, top), product_mod(mod, top, top));
}

TEST_P(ModulusTest, PowersOfXAddTheirExponents) {
  const modulus mod(GetParam());
  std::mt19937_64 random(13);
  poly stepped = mod.reduce(one);
  // Here stepped holds x^e, built by single steps; 200 exponents pass the largest modulus degree,
  // 65, so reduction takes part.
  for (u128 e = 0; e < 200; ++e, stepped = mod.times_x(stepped)) EXPECT_EQ(mod.power_of_x(e), stepped);
  for (int trial = 0; trial < 50; ++trial) {
    const std::uint64_t a = random(), b = random();
    // The sum is taken in 128 bits because a 64-bit sum could wrap and name a different power.
    EXPECT_EQ(mod.power_of_x(u128{a} + b), product_mod(mod, mod.power_of_x(a), mod.power_of_x(b)));
  }
}

// The moduli need not be irreducible: the 65th power of x + 1 and the product of degree 33 + 32
// check that the arithmetic does not rely on it. Modulo x + 1 the residues are single bits.
INSTANTIATE_TEST_SUITE_P(Moduli, ModulusTest,
                         ::testing::Values(from_powers({1, 0}), from_powers({4, 1, 0}), from_powers({25, 3, 0}),
                                           from_powers({63, 1, 0}), from_powers({64, 4, 3, 1, 0}),
                                           from_powers({65, 18, 0}), power(x_plus_1, 65),
                                           product(from_powers({33, 13, 0}), from_powers({32, 7, 5, 3, 2, 1, 0}))));

TEST(ModulusTest, FrobeniusFixesXModuloAnIrreducible) {
  for (const poly f : {from_powers({64, 4, 3, 1, 0}), from_powers({65, 18, 0})}) {
    const modulus mod(f);
    EXPECT_EQ(mod.power_of_x(u128{1} << mod.degree()), x);
    // Modulo an irreducible of degree d, x^(2^k) = x only when d divides k. Half the degree is 32
    // for both moduli, so neither may return to x there.
    EXPECT_NE(mod.power_of_x(u128{1} << (mod.degree() / 2)), x);
  }
}

TEST(ModulusTest, RefusesDegreesOutsideOneTo65) {
  // The braces matter: modulus(one) as a statement would declare a variable called one instead of
  // constructing a modulus from the constant.
  EXPECT_THROW(modulus{one}, std::invalid_argument);
  EXPECT_THROW(modulus{poly{1} << 66}, std::invalid_argument);
}

}  // namespace
}  // namespace tapdiv::gf2
