// The 128-bit unsigned word shared by the GF(2) polynomials and the 64-bit
// modular products.
#pragma once

namespace tapdiv {

__extension__ typedef unsigned __int128 u128;

}  // namespace tapdiv
