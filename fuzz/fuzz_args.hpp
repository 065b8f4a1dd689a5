// Turns fuzzer bytes into an argument vector that a command line can run.
//
// The bytes are split into words at each newline. A word that starts with a
// control byte is built rather than taken as it stands, so that well-formed
// directions, options and ratios turn up often enough to reach the search
// and the report, not only the usage checks:
//   0x01 w b0 b1 ...  a number: the little-endian bytes b0... cut to w % 66
//                     bits, in decimal, or in 0x hexadecimal when w has its
//                     top bit set;
//   0x02 k            the k-th direction word of a fixed list;
//   0x03 k            the k-th word of the target's own dictionary.
// Every other word is passed verbatim, so plain text seeds read as they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tapdiv::fuzz {

class argument_vector {
 public:
  argument_vector(std::string_view program, std::span<const std::uint8_t> bytes,
                  std::span<const std::string_view> dictionary);

  std::span<const char* const> argv() const { return pointers_; }
  std::size_t argument_count() const { return words_.size() - 1; }
  const std::string& word(std::size_t k) const { return words_[k]; }

 private:
  std::vector<std::string> words_;  // program name first
  std::vector<const char*> pointers_;
};

}  // namespace tapdiv::fuzz
