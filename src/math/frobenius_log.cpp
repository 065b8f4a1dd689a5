// The normal basis, the table of classes and the search over it.
#include "frobenius_log.hpp"

#include <bit>
#include <random>
#include <stdexcept>

namespace tapdiv::decode {
namespace {

// An entry: check bits of the smallest rotation, the rotation (6 bits) and
// the baby step's index (22 bits).
constexpr unsigned index_bits = 22;
constexpr unsigned rotation_bits = 6;
constexpr unsigned check_shift = index_bits + rotation_bits;
constexpr std::uint64_t max_classes = std::uint64_t{1} << 21;

std::uint64_t low_bits(unsigned n) { return n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

std::uint64_t multiply_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(static_cast<u128>(a) * b % m);
}

std::uint64_t power_mod(std::uint64_t base, unsigned exponent, std::uint64_t m) {
  std::uint64_t result = 1 % m;
  for (unsigned i = 0; i < exponent; ++i) result = multiply_mod(result, base, m);
  return result;
}

frobenius_log::linear_map map_of(const std::vector<std::uint64_t>& images_of_bits) {
  frobenius_log::linear_map map;
  for (unsigned chunk = 0; chunk < 8; ++chunk)
    for (unsigned v = 1; v < 256; ++v) {
      const unsigned bit = 8 * chunk + static_cast<unsigned>(std::countr_zero(v));
      map.images[chunk][v] = map.images[chunk][v & (v - 1)] ^ (bit < images_of_bits.size() ? images_of_bits[bit] : 0);
    }
  return map;
}

// The rows t^0 .. t^(n-1) over n independent n-bit rows, by Gauss-Jordan
// elimination; nullopt when the rows are dependent.
std::optional<std::vector<std::uint64_t>> inverse(std::vector<std::uint64_t> rows) {
  const std::size_t n = rows.size();
  std::vector<std::uint64_t> combination(n);
  for (std::size_t i = 0; i < n; ++i) combination[i] = std::uint64_t{1} << i;
  for (std::size_t column = 0; column < n; ++column) {
    std::size_t pivot = column;
    while (pivot < n && ((rows[pivot] >> column) & 1) == 0) ++pivot;
    if (pivot == n) return std::nullopt;
    std::swap(rows[pivot], rows[column]);
    std::swap(combination[pivot], combination[column]);
    for (std::size_t r = 0; r < n; ++r)
      if (r != column && ((rows[r] >> column) & 1) != 0) {
        rows[r] ^= rows[column];
        combination[r] ^= combination[column];
      }
  }
  return combination;  // row j: the conjugates that sum to t^j
}

struct normal_basis {
  std::vector<std::uint64_t> conjugates;  // a, a^2, a^4, ... in the polynomial basis
  std::vector<std::uint64_t> of_powers;   // t^j in normal coordinates
};

// Some element whose conjugates are independent: every finite field has
// one, and for degrees up to 64 about a fifth of the elements or more are.
// Candidates are drawn at random from a fixed seed: the small polynomials
// can all have trace 0 (every power t^i below the second-highest term of
// the field polynomial has), and such an element is never normal.
normal_basis find_normal_basis(const gf2::modulus& mod, unsigned degree) {
  std::mt19937_64 random(degree);
  for (int tries = 0; tries < 10000; ++tries) {
    const gf2::poly candidate = mod.reduce(gf2::poly{random()} | (gf2::poly{random() & 1} << 64));
    std::vector<std::uint64_t> conjugates(degree);
    gf2::poly power = candidate;
    for (unsigned i = 0; i < degree; ++i, power = mod.square(power)) conjugates[i] = static_cast<std::uint64_t>(power);
    if (auto of_powers = inverse(conjugates)) return {conjugates, *of_powers};
  }
  throw std::logic_error("no normal basis");
}

// Multiplication by factor in normal coordinates, from the images of the
// basis elements.
frobenius_log::linear_map times_in_normal(const gf2::modulus& mod, const normal_basis& basis,
                                          const frobenius_log::linear_map& to_normal, gf2::poly factor) {
  const gf2::fixed_factor times(mod, factor);
  std::vector<std::uint64_t> images;
  for (const std::uint64_t conjugate : basis.conjugates)
    images.push_back(to_normal(static_cast<std::uint64_t>(times.times(conjugate))));
  return map_of(images);
}

}  // namespace

std::uint64_t frobenius_log::linear_map::operator()(std::uint64_t word) const {
  std::uint64_t out = 0;
  for (unsigned chunk = 0; chunk < 8; ++chunk) out ^= images[chunk][(word >> (8 * chunk)) & 0xff];
  return out;
}

frobenius_log::frobenius_log(gf2::poly field, std::uint64_t prime, std::uint64_t classes)
    : mod_(field),
      degree_(static_cast<unsigned>(mod_.degree())),
      mask_(low_bits(degree_)),
      prime_(prime),
      cofactor_(degree_ <= 64 && prime > 1 ? ((u128{1} << degree_) - 1) / prime : 0),
      base_(mod_.power(mod_.reduce(gf2::x), cofactor_)),
      giant_step_(static_cast<std::uint64_t>(static_cast<long double>(prime) * 0.6180339887498948482L)) {
  if (degree_ < 2 || degree_ > 64 || prime < 2 || ((u128{1} << degree_) - 1) % prime != 0 || classes < 2 ||
      classes > max_classes)
    throw std::invalid_argument("frobenius_log: field, prime or table size out of range");
  if (base_ == gf2::one) throw std::invalid_argument("frobenius_log: the prime does not divide the order of t");
  const normal_basis basis = find_normal_basis(mod_, degree_);
  to_normal_ = map_of(basis.of_powers);
  times_giant_ = times_in_normal(mod_, basis, to_normal_, mod_.power(base_, prime - giant_step_ % prime));
  const linear_map times_base_squared = times_in_normal(mod_, basis, to_normal_, mod_.square(base_));
  slot_bits_ = static_cast<unsigned>(std::bit_width(2 * classes - 1));
  slots_.assign(std::size_t{1} << slot_bits_, 0);
  // Baby steps b^0, then b^1, b^3, b^5, ...: an even exponent's class is
  // that of half of it, so only odd ones add new classes.
  std::uint64_t word = to_normal_(1);
  for (std::uint64_t index = 1; index <= classes; ++index) {
    const std::uint64_t smallest = smallest_rotation(word);
    const std::uint64_t entry =
        (smallest << check_shift) | (std::uint64_t{rotation_to(word, smallest)} << index_bits) | index;
    std::uint64_t at = slot_of(smallest);
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = entry;
    word = index == 1 ? to_normal_(static_cast<std::uint64_t>(base_)) : times_base_squared(word);
  }
}

std::uint64_t frobenius_log::rotate_left(std::uint64_t word, unsigned by) const {
  return by == 0 ? word : ((word << by) | (word >> (degree_ - by))) & mask_;
}

std::uint64_t frobenius_log::smallest_rotation(std::uint64_t word) const {
  // The smallest rotation has the longest run of zeros on top, so only the
  // rotations that bring a longest run there are compared. Bit q of runs
  // says the bits q, q - 1, ..., q - length + 1 (cyclically) are all zero.
  const std::uint64_t zeros = ~word & mask_;
  if (zeros == 0) return word;
  std::uint64_t runs = zeros;
  for (unsigned length = 1; length < degree_; ++length) {
    const std::uint64_t longer = runs & rotate_left(zeros, length);
    if (longer == 0) break;
    runs = longer;
  }
  std::uint64_t best = word;
  for (; runs != 0; runs &= runs - 1) {
    const auto top = static_cast<unsigned>(std::countr_zero(runs));
    const std::uint64_t rotated = rotate_left(word, degree_ - 1 - top);
    best = rotated < best ? rotated : best;
  }
  return best;
}

unsigned frobenius_log::rotation_to(std::uint64_t word, std::uint64_t smallest) const {
  unsigned by = 0;
  for (; word != smallest; ++by) word = rotate_left(word, 1);
  return by;
}

std::uint64_t frobenius_log::slot_of(std::uint64_t smallest) const {
  return (smallest * 0x9e3779b97f4a7c15ULL) >> (64 - slot_bits_);
}

std::optional<std::uint64_t> frobenius_log::at_hit(std::uint64_t entry, std::uint64_t word, std::uint64_t smallest,
                                                   std::uint64_t giant, gf2::poly target) const {
  // The word is the baby step's word rotated by s: b^(k - giant * step) = b^(j 2^s).
  const unsigned baby_rotation = static_cast<unsigned>((entry >> index_bits) & low_bits(rotation_bits));
  const std::uint64_t index = entry & low_bits(index_bits);
  const std::uint64_t j = index == 1 ? 0 : (2 * index - 3) % prime_;
  const unsigned s = (baby_rotation + degree_ - rotation_to(word, smallest)) % degree_;
  const std::uint64_t k =
      (multiply_mod(giant % prime_, giant_step_, prime_) + multiply_mod(j, power_mod(2, s, prime_), prime_)) % prime_;
  // The entry keeps only some bits of its class: a match of those alone is
  // told apart here.
  if (mod_.power(base_, k) != target) return std::nullopt;
  return k;
}

std::optional<std::uint64_t> frobenius_log::exponent(gf2::poly g) const {
  gf2::poly target = mod_.reduce(g);
  if (target == 0) return std::nullopt;
  target = mod_.power(target, cofactor_);  // b^k, in the subgroup of order prime
  // A large table misses the cache on every lookup, so the slots of the
  // next few giant steps are fetched while this one is read.
  constexpr std::uint64_t ahead = 8;
  struct step {
    std::uint64_t word;
    std::uint64_t smallest;
  };
  std::array<step, ahead> upcoming{};
  std::uint64_t next = to_normal_(static_cast<std::uint64_t>(target));
  for (std::uint64_t i = 0;; ++i) {
    step& current = upcoming[i % ahead];
    if (i >= ahead) {
      for (std::uint64_t at = slot_of(current.smallest); slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
        if ((slots_[at] >> check_shift) == (current.smallest & low_bits(64 - check_shift)))
          if (const auto k = at_hit(slots_[at], current.word, current.smallest, i - ahead, target)) return k;
    }
    current = {next, smallest_rotation(next)};
    __builtin_prefetch(&slots_[slot_of(current.smallest)]);
    next = times_giant_(next);
  }
}

}  // namespace tapdiv::decode
