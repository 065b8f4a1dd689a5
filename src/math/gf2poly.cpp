// GF(2)[x] arithmetic and factorisation on 128-bit words.
#include "gf2poly.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace tapdiv::gf2 {
namespace {

constexpr std::uint64_t low_word(poly p) { return static_cast<std::uint64_t>(p); }
constexpr std::uint64_t high_word(poly p) { return static_cast<std::uint64_t>(p >> 64); }

// Interleaves zeros between the bits of v: the square of a polynomial of
// degree below 32.
constexpr std::uint64_t spread(std::uint32_t v) {
  std::uint64_t s = v;
  s = (s | (s << 16)) & 0x0000ffff0000ffffULL;
  s = (s | (s << 8)) & 0x00ff00ff00ff00ffULL;
  s = (s | (s << 4)) & 0x0f0f0f0f0f0f0f0fULL;
  s = (s | (s << 2)) & 0x3333333333333333ULL;
  s = (s | (s << 1)) & 0x5555555555555555ULL;
  return s;
}

constexpr poly spread(std::uint64_t v) {
  return (poly{spread(static_cast<std::uint32_t>(v >> 32))} << 64) | spread(static_cast<std::uint32_t>(v));
}

// Gathers the even-indexed bits of v into its low half: undoes spread.
constexpr std::uint32_t gather(std::uint64_t v) {
  std::uint64_t s = v & 0x5555555555555555ULL;
  s = (s | (s >> 1)) & 0x3333333333333333ULL;
  s = (s | (s >> 2)) & 0x0f0f0f0f0f0f0f0fULL;
  s = (s | (s >> 4)) & 0x00ff00ff00ff00ffULL;
  s = (s | (s >> 8)) & 0x0000ffff0000ffffULL;
  s = (s | (s >> 16)) & 0x00000000ffffffffULL;
  return static_cast<std::uint32_t>(s);
}

// One round of the binary gcd on odd a and b: the larger loses the smaller,
// which clears its constant term, and the factors of x that leaves are
// dropped (they are not common, as b is odd). The swap is done with masks:
// which operand is larger is a coin toss that a branch would mispredict.
template <class Word>
Word binary_gcd_round(Word& a, Word& b) {
  const Word swap = (a ^ b) & (Word{0} - static_cast<Word>(a < b));
  a ^= swap;
  b ^= swap;
  a ^= b;
  return a;
}

int trailing_zeros(poly p) {
  return low_word(p) != 0 ? std::countr_zero(low_word(p)) : 64 + std::countr_zero(high_word(p));
}

constexpr poly low_bits(int count) { return count >= 128 ? ~poly{0} : (poly{1} << count) - 1; }

// A fixed-seed generator: the equal-degree split only needs varied trials,
// and a fixed seed keeps every run's factor order the same.
class splitmix {
 public:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 0x2545f4914f6cdd1dULL;
};

poly random_below_degree(splitmix& random, int bound) {
  const poly bits = (poly{random.next()} << 64) | random.next();
  return bits & low_bits(bound);
}

// Square-free factorisation in characteristic 2: the factors whose
// multiplicity is even survive as a square, whose root is factored again.
void append_square_free(poly p, unsigned scale, std::vector<square_free_part>& out) {
  const poly slope = derivative(p);
  if (slope == 0) {
    append_square_free(square_root(p), 2 * scale, out);
    return;
  }
  poly repeated = gcd(p, slope);
  poly pending = divide(p, repeated).quotient;
  for (unsigned multiplicity = 1; degree(pending) > 0; ++multiplicity) {
    const poly deeper = gcd(pending, repeated);
    const poly exact = divide(pending, deeper).quotient;
    if (degree(exact) > 0) out.push_back({exact, multiplicity * scale});
    pending = deeper;
    repeated = divide(repeated, deeper).quotient;
  }
  if (degree(repeated) > 0) append_square_free(square_root(repeated), 2 * scale, out);
}

// The trace a + a^2 + ... + a^(2^(d-1)) lies in GF(2) in every component
// field GF(2^d), so its gcd with the part splits off the components where
// it is 0: on average half of them.
poly trace_gcd(const modulus& mod, poly a, int d) {
  poly term = a;
  poly trace = a;
  for (int i = 1; i < d; ++i) {
    term = mod.square(term);
    trace ^= term;
  }
  return gcd(trace, mod.value());
}

void split_equal_degree(poly product, int d, unsigned multiplicity, splitmix& random, std::vector<factor>& out) {
  if (degree(product) == d) {
    out.push_back({product, multiplicity});
    return;
  }
  const modulus mod(product);
  // A true part splits in each trial with probability at least 1/2; one that
  // has not in this many is not a product of distinct irreducibles of degree d.
  constexpr int trials = 128;
  for (int trial = 0; trial < trials; ++trial) {
    const poly found = trace_gcd(mod, random_below_degree(random, mod.degree()), d);
    if (degree(found) > 0 && degree(found) < mod.degree()) {
      split_equal_degree(found, d, multiplicity, random, out);
      split_equal_degree(divide(product, found).quotient, d, multiplicity, random, out);
      return;
    }
  }
  throw std::invalid_argument("not a product of distinct irreducibles of one degree");
}

}  // namespace

int degree(poly p) {
  if (high_word(p) != 0) return 127 - std::countl_zero(high_word(p));
  return 63 - std::countl_zero(low_word(p));
}

division divide(poly dividend, poly divisor) {
  if (divisor == 0) throw std::domain_error("polynomial division by zero");
  // Square-free input makes the square-free factorisation divide by 1 often.
  if (divisor == one) return {dividend, 0};
  const int divisor_degree = degree(divisor);
  poly quotient = 0;
  poly remainder = dividend;
  for (int d = degree(remainder); d >= divisor_degree; d = degree(remainder)) {
    quotient |= poly{1} << (d - divisor_degree);
    remainder ^= divisor << (d - divisor_degree);
  }
  return {quotient, remainder};
}

poly gcd(poly a, poly b) {
  if (a == 0 || b == 0) return a | b;
  const int common_x = std::min(trailing_zeros(a), trailing_zeros(b));
  a >>= trailing_zeros(a);
  b >>= trailing_zeros(b);
  // Every round lowers the degree of one operand, so the wide words are
  // needed only for the first few.
  while ((high_word(a) | high_word(b)) != 0) {
    if (binary_gcd_round(a, b) == 0) return b << common_x;
    a >>= trailing_zeros(a);
  }
  std::uint64_t narrow_a = low_word(a), narrow_b = low_word(b);
  while (binary_gcd_round(narrow_a, narrow_b) != 0) narrow_a >>= std::countr_zero(narrow_a);
  return poly{narrow_b} << common_x;
}

poly derivative(poly p) {
  // d/dx x^k = k x^(k-1): only odd powers survive, each moved down one place.
  constexpr poly odd_powers = (poly{0xaaaaaaaaaaaaaaaaULL} << 64) | 0xaaaaaaaaaaaaaaaaULL;
  return (p & odd_powers) >> 1;
}

poly square_root(poly p) {
  return (poly{gather(high_word(p))} << 32) | gather(low_word(p));
}

modulus::modulus(poly m) : m_(m), degree_(gf2::degree(m)) {
  if (degree_ < 1 || degree_ > max_modulus_degree) throw std::invalid_argument("modulus degree out of range");
  // A reduced square has degree at most 2(degree - 1), so its overflow above
  // x^degree has at most degree - 1 bits: only that many nibbles are filled.
  poly power = m_ ^ (poly{1} << degree_);  // x^degree mod m
  // The first nibble is always filled: multiply folds one nibble at a time.
  for (int first_bit = 0; first_bit == 0 || first_bit + 1 < degree_; first_bit += 4) {
    const poly p0 = power;
    const poly p1 = times_x(p0);
    const poly p2 = times_x(p1);
    const poly p3 = times_x(p2);
    power = times_x(p3);
    // Entry v sums the powers of the bits set in v.
    const poly p01 = p0 ^ p1;
    const poly p23 = p2 ^ p3;
    fold_[static_cast<std::size_t>(first_bit / 4)] = {
        0,        p0,       p1,       p01,      p2,       p2 ^ p0,  p2 ^ p1,  p2 ^ p01,
        p3,       p3 ^ p0,  p3 ^ p1,  p3 ^ p01, p23,      p23 ^ p0, p23 ^ p1, p23 ^ p01};
  }
}

poly modulus::reduce(poly p) const { return divide(p, m_).remainder; }

poly modulus::fold(poly overflow) const {
  poly folded = 0;
  for (std::size_t j = 0; overflow != 0; ++j, overflow >>= 4) folded ^= fold_[j][static_cast<unsigned>(overflow & 15)];
  return folded;
}

poly modulus::square(poly a) const {
  // a has at most 65 bits, so its square spills at most one bit past 128.
  const poly low = spread(low_word(a));
  const poly spill = poly{high_word(a) & 1};
  const poly overflow = (low >> degree_) | (spill << (128 - degree_));
  return (low & low_bits(degree_)) ^ fold(overflow);
}

poly modulus::times_x(poly a) const {
  const poly shifted = a << 1;
  return shifted ^ (m_ & (poly{0} - ((shifted >> degree_) & 1)));
}

poly modulus::multiply(poly a, poly b) const { return fixed_factor(*this, b).times(a); }

poly modulus::times_x4(poly a) const {
  const poly shifted = a << 4;
  return (shifted & low_bits(degree_)) ^ fold_[0][static_cast<unsigned>(shifted >> degree_)];
}

fixed_factor::fixed_factor(const modulus& mod, poly factor) : mod_(&mod) {
  multiples_[1] = factor;
  for (std::size_t bit = 2; bit < 16; bit <<= 1) multiples_[bit] = mod.times_x(multiples_[bit >> 1]);
  for (std::size_t v = 3; v < 16; ++v)
    if ((v & (v - 1)) != 0) multiples_[v] = multiples_[v & (v - 1)] ^ multiples_[v & (0 - v)];
}

poly fixed_factor::times(poly a) const {
  // Horner's rule over the nibbles of a, folding each shift back at once, so
  // that nothing outgrows 128 bits even for a modulus of degree 65.
  poly product = 0;
  for (int shift = (degree(a) / 4) * 4; shift >= 0; shift -= 4)
    product = mod_->times_x4(product) ^ multiples_[static_cast<unsigned>((a >> shift) & 15)];
  return product;
}

poly modulus::power_of_x(u128 exponent) const {
  poly result = reduce(one);
  for (int bit = gf2::degree(exponent); bit >= 0; --bit) {
    result = square(result);
    if ((exponent >> bit) & 1) result = times_x(result);
  }
  return result;
}

poly modulus::power(poly a, u128 exponent) const {
  poly result = reduce(one);
  for (int bit = gf2::degree(exponent); bit >= 0; --bit) {
    result = square(result);
    if ((exponent >> bit) & 1) result = multiply(result, a);
  }
  return result;
}

std::vector<square_free_part> square_free_parts(poly p) {
  if (degree(p) < 1 || degree(p) > max_modulus_degree) throw std::invalid_argument("degree out of range");
  std::vector<square_free_part> parts;
  append_square_free(p, 1, parts);
  return parts;
}

distinct_degree_split::distinct_degree_split(poly square_free) : rest_(square_free) {}

poly distinct_degree_split::next() {
  ++degree_;
  if (mod_) {
    power_ = mod_->square(power_);
  } else if (2 * gf2::degree(power_) < gf2::degree(rest_)) {
    power_ = spread(low_word(power_));
  } else {
    mod_.emplace(rest_);
    power_ = mod_->square(mod_->reduce(power_));
  }
  const poly found = gcd(power_ ^ x, rest_);
  if (gf2::degree(found) > 0) rest_ = divide(rest_, found).quotient;
  return found;
}

std::vector<degree_part> degree_parts(poly p) {
  std::vector<degree_part> parts;
  for (const square_free_part& part : square_free_parts(p)) {
    distinct_degree_split split(part.product);
    while (!split.done()) {
      const poly found = split.next();
      if (degree(found) > 0) parts.push_back({found, split.degree(), part.multiplicity});
    }
    if (degree(split.rest()) > 0) parts.push_back({split.rest(), degree(split.rest()), part.multiplicity});
  }
  return parts;
}

void split_part(const degree_part& part, std::vector<factor>& out) {
  splitmix random;
  split_equal_degree(part.product, part.degree, part.multiplicity, random, out);
}

std::vector<factor> factorize(poly p) {
  std::vector<factor> factors;
  for (const degree_part& part : degree_parts(p)) split_part(part, factors);
  return factors;
}

}  // namespace tapdiv::gf2
