// Miller-Rabin, Pollard's rho and the cache of factors of 2^k - 1.
#include "primes.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "u128.hpp"

namespace tapdiv {
namespace {

std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t n) {
  // The product is formed in 128 bits, since two 64-bit factors can overflow 64; the remainder is
  // below n and fits again.
  return static_cast<std::uint64_t>(u128{a} * b % n);
}

std::uint64_t pow_mod(std::uint64_t base, std::uint64_t exponent, std::uint64_t n) {
  // The remainder makes the result 0 rather than 1 for n = 1.
  std::uint64_t result = 1 % n;
  for (base %= n; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = mul_mod(result, base, n);
    base = mul_mod(base, base, n);
  }
  return result;
}

// The first twelve primes as bases decide every n below 3.3e24.
constexpr std::array<std::uint64_t, 12> witness_bases{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

// With n - 1 = odd * 2^twos, a prime n gives base^odd = 1 or reaches n - 1 among the squarings.
// True therefore proves n composite: for n = 9 and base 2, y runs 2, 4, 7 and misses 8.
bool is_witness(std::uint64_t base, std::uint64_t n, std::uint64_t odd, int twos) {
  std::uint64_t y = pow_mod(base, odd, n);
  if (y == 1 || y == n - 1) return false;
  for (int i = 1; i < twos; ++i) {
    y = mul_mod(y, y, n);
    if (y == n - 1) return false;
  }
  return true;
}

// Brent's variant of Pollard's rho on y -> y^2 + c, with the gcds batched.
// Returns a proper divisor of the odd composite n, or n when this c fails.
std::uint64_t rho_divisor(std::uint64_t n, std::uint64_t c) {
  constexpr std::uint64_t batch = 128;
  const auto next = [n, c](std::uint64_t y) { return (mul_mod(y, y, n) + c) % n; };
  std::uint64_t y = 2, x = 2, saved = 2, product = 1, divisor = 1;
  for (std::uint64_t run = 1; divisor == 1; run *= 2) {
    x = y;
    // Moves y a full run ahead of x before any comparison; shorter distances are not tested in
    // this run.
    for (std::uint64_t i = 0; i < run; ++i) y = next(y);
    for (std::uint64_t done = 0; done < run && divisor == 1; done += batch) {
      saved = y;
      for (std::uint64_t i = 0; i < std::min(batch, run - done); ++i) {
        y = next(y);
        // A difference sharing a factor with n leaves that factor in the product, so one gcd
        // serves up to 128 steps. If the product reaches 0, the gcd is n.
        product = mul_mod(product, x > y ? x - y : y - x, n);
      }
      divisor = std::gcd(product, n);
    }
  }
  if (divisor != n) return divisor;
  // The batch overshot: step again one at a time from its start.
  do {
    // x and saved still belong to the failing batch, so the replay must meet a difference that
    // shares a factor. It returns n if all factors of n meet in the same step.
    saved = next(saved);
    divisor = std::gcd(x > saved ? x - saved : saved - x, n);
  } while (divisor == 1);
  return divisor;
}

// Repeated primes are pushed repeatedly; prime_factors removes the duplicates.
void collect_prime_factors(std::uint64_t n, std::vector<std::uint64_t>& out) {
  if (n == 1) return;
  if (is_prime(n)) {
    out.push_back(n);
    return;
  }
  std::uint64_t divisor = n;
  for (std::uint64_t c = 1; divisor == n; ++c) divisor = rho_divisor(n, c);
  collect_prime_factors(divisor, out);
  collect_prime_factors(n / divisor, out);
}

std::uint64_t strip_small_primes(std::uint64_t n, std::vector<std::uint64_t>& out) {
  // The bound shrinks with n: 360 loses 2 and 3, and the loop stops at p = 5 with 5 returned as
  // the cofactor.
  for (std::uint64_t p = 2; p < 1024 && p * p <= n; p += p == 2 ? 1 : 2) {
    if (n % p != 0) continue;
    out.push_back(p);
    while (n % p == 0) n /= p;
  }
  return n;
}

std::vector<std::uint64_t> factor_mersenne(unsigned k) {
  if (k < 64) return prime_factors((std::uint64_t{1} << k) - 1);
  // Shifting a 64-bit word by 64 is undefined, so all ones is written directly.
  if (k == 64) return prime_factors(~std::uint64_t{0});
  // 2^k - 1 no longer fits 64 bits; for composite k = a * b it is
  // (2^a - 1) times a cofactor below 2^(k - a).
  unsigned a = 0;
  // Takes the largest proper divisor above 1, which keeps the cofactor small: k = 65 gives a = 13
  // and a cofactor below 2^52.
  for (unsigned d = k / 2; d > 1 && a == 0; --d)
    if (k % d == 0) a = d;
  if (a == 0 || k - a > 64) throw std::invalid_argument("2^k - 1 is out of reach for this k");
  const u128 whole = (u128{1} << k) - 1;
  const u128 part = (u128{1} << a) - 1;
  // Since a < k, this waits on a different once_flag from the one the caller may hold.
  std::vector<std::uint64_t> primes = mersenne_prime_factors(a);
  const std::vector<std::uint64_t> rest = prime_factors(static_cast<std::uint64_t>(whole / part));
  primes.insert(primes.end(), rest.begin(), rest.end());
  std::sort(primes.begin(), primes.end());
  primes.erase(std::unique(primes.begin(), primes.end()), primes.end());
  return primes;
}

}  // namespace

bool is_prime(std::uint64_t n) {
  if (n < 2) return false;
  // Settles small and even n, so the rounds below see an odd n that exceeds every base.
  for (const std::uint64_t p : witness_bases)
    if (n % p == 0) return n == p;
  std::uint64_t odd = n - 1;
  int twos = 0;
  for (; (odd & 1) == 0; odd >>= 1) ++twos;
  return std::none_of(witness_bases.begin(), witness_bases.end(),
                      [&](std::uint64_t base) { return is_witness(base, n, odd, twos); });
}

std::vector<std::uint64_t> prime_factors(std::uint64_t n) {
  std::vector<std::uint64_t> primes;
  if (n < 2) return primes;
  collect_prime_factors(strip_small_primes(n, primes), primes);
  std::sort(primes.begin(), primes.end());
  primes.erase(std::unique(primes.begin(), primes.end()), primes.end());
  return primes;
}

const std::vector<std::uint64_t>& mersenne_prime_factors(unsigned k) {
  if (k < 1 || k > max_mersenne_exponent) throw std::invalid_argument("exponent out of range");
  struct entry {
    std::once_flag once;
    std::vector<std::uint64_t> primes;
  };
  static std::array<entry, max_mersenne_exponent + 1> cache;
  entry& e = cache[k];
  // Concurrent callers for one k wait for a single computation, and an exception leaves the flag
  // unset for a later try. The static array never moves its entries, so the returned reference
  // stays valid.
  std::call_once(e.once, [&e, k] { e.primes = factor_mersenne(k); });
  return e.primes;
}

}  // namespace tapdiv
