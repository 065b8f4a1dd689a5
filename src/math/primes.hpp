// Primality and factorisation of 64-bit numbers, and the cached prime
// factors of 2^k - 1 that every multiplicative order over GF(2^k) needs.
#pragma once

#include <cstdint>
#include <vector>

namespace tapdiv {

// Deterministic Miller-Rabin: exact for every 64-bit number.
bool is_prime(std::uint64_t n);

// The distinct prime factors of n, ascending; none for 0 and 1.
std::vector<std::uint64_t> prime_factors(std::uint64_t n);

inline constexpr unsigned max_mersenne_exponent = 65;

// The distinct prime factors of 2^k - 1, ascending, for 1 <= k <= 65.
// Computed once per k and kept for the life of the process.
const std::vector<std::uint64_t>& mersenne_prime_factors(unsigned k);

}  // namespace tapdiv
