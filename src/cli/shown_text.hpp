// Text from the command line as an error message shows it: in quotes, on
// one line, readable, and unable to drive the terminal it is printed on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tapdiv::hdl {

// The text in single quotes, cut after 64 bytes (never inside a character)
// with "..." after the cut. Printable ASCII and well-formed UTF-8 characters
// stand as they are; every other byte becomes \xNN: control characters (C0,
// DEL and C1, which can start terminal escape sequences), the format
// characters that reorder or hide text (bidirectional overrides, zero-width
// marks), line and paragraph separators, noncharacters, private use, and
// bytes that are not well-formed UTF-8 (overlong forms, surrogates, beyond
// U+10FFFF, cut sequences).
std::string shown(std::string_view text);

// A well-formed UTF-8 character at the start of text: its code point and
// length in bytes; nullopt when text does not start with one (or is empty).
struct utf8_character {
  char32_t code_point;
  std::size_t length;
};
std::optional<utf8_character> first_character(std::string_view text);

}  // namespace tapdiv::hdl
