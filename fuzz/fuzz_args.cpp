// Builds argument vectors from fuzzer bytes.
#include "fuzz_args.hpp"

#include <array>
#include <cstdio>

namespace tapdiv::fuzz {
namespace {

constexpr std::array<std::string_view, 8> direction_words{"U", "D", "u", "d", "Up", "down", "x", ""};

// A number can be 65 bits wide and its ninth byte is shifted left by 64, so a 64-bit type would
// not do.
__extension__ typedef unsigned __int128 wide_value;

std::string decimal(wide_value value) {
  std::string digits;
  // The body runs before the test so that zero still yields the digit 0.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

std::string hexadecimal(wide_value value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdef"[static_cast<int>(value & 0xf)]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

std::string number_word(std::string_view rest) {
  if (rest.empty()) return "0";
  const auto control = static_cast<std::uint8_t>(rest[0]);
  // The width runs from 0 to 65 bits, so values just past 64 bits turn up too. Control 0x88 with
  // the byte 0xff gives "0xff"; control 0x04 with the same byte keeps four bits and gives "15".
  const unsigned bits = (control & 0x7fu) % 66u;
  wide_value value = 0;
  for (std::size_t k = 1; k < rest.size() && k <= 9; ++k)
    value |= static_cast<wide_value>(static_cast<std::uint8_t>(rest[k])) << (8 * (k - 1));
  value &= (wide_value{1} << bits) - 1;
  return (control & 0x80u) != 0 ? hexadecimal(value) : decimal(value);
}

std::string pick(std::span<const std::string_view> words, std::string_view rest) {
  if (words.empty()) return std::string(rest);
  // A missing selector picks word 0 and a large one wraps: 9 in a list of 8 gives index 1.
  const std::size_t k = rest.empty() ? 0 : static_cast<std::uint8_t>(rest[0]);
  return std::string(words[k % words.size()]);
}

std::string build_word(std::string_view raw, std::span<const std::string_view> dictionary) {
  if (raw.empty()) return {};
  switch (raw[0]) {
    case '\x01':
      return number_word(raw.substr(1));
    case '\x02':
      return pick(direction_words, raw.substr(1));
    case '\x03':
      return pick(dictionary, raw.substr(1));
    default:
      return std::string(raw);
  }
}

}  // namespace

argument_vector::argument_vector(std::string_view program, std::span<const std::uint8_t> bytes,
                                 std::span<const std::string_view> dictionary) {
  words_.emplace_back(program);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // argv words end at their first NUL, as the kernel would cut them.
    const std::string word = build_word(text.substr(start, end - start), dictionary);
    // The cut comes after building, since a number's own bytes may be zero. The cut word is what
    // is stored, so word() and argv() agree.
    words_.push_back(word.substr(0, word.find('\0')));
    // Two newlines in a row give an empty word; one at the very end adds none.
    start = end + 1;
  }
  // Pointers are taken once words_ is complete, because a later push_back could move the strings
  // and leave them dangling.
  for (const std::string& word : words_) pointers_.push_back(word.c_str());
}

}  // namespace tapdiv::fuzz
