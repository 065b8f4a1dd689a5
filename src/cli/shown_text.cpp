// UTF-8 decoding by RFC 3629 and the characters kept out of messages.
#include "shown_text.hpp"

#include <cstdio>

namespace tapdiv::hdl {
namespace {

constexpr std::size_t longest = 64;

// Characters that are well-formed but must not reach a terminal as they
// are: they control it, reorder or hide the text around them, break the
// line, or show nothing readable.
bool is_hidden(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;  // C0, DEL, C1
  if (c == 0xad || c == 0x34f || c == 0x61c || c == 0x180e) return true;
  if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)) return true;
  if (c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb)) return true;
  if (c >= 0xfdd0 && c <= 0xfdef) return true;                 // noncharacters
  if ((c & 0xfffe) == 0xfffe) return true;                     // U+xFFFE, U+xFFFF
  if ((c >= 0xe000 && c <= 0xf8ff) || c >= 0xf0000) return true;  // private use
  return c >= 0xe0000 && c <= 0xe0fff;                         // tags and variation selectors
}

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

}  // namespace

std::optional<utf8_character> first_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return utf8_character{lead, 1};
  // The length from the lead byte, and the smallest code point of that
  // length, below which the form is overlong.
  std::size_t length = 0;
  char32_t smallest = 0;
  char32_t c = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, smallest = 0x80, c = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, smallest = 0x800, c = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, smallest = 0x10000, c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!is_continuation(byte)) return std::nullopt;
    c = (c << 6) | (byte & 0x3f);
  }
  if (c < smallest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
  return utf8_character{c, length};
}

std::string shown(std::string_view text) {
  std::string out = "'";
  std::size_t at = 0;
  while (at < text.size() && at < longest) {
    const std::optional<utf8_character> c = first_character(text.substr(at));
    if (c && !is_hidden(c->code_point)) {
      out.append(text.substr(at, c->length));
      at += c->length;
      continue;
    }
    // One byte as an escape; a hidden character's every byte in turn.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
    out += escape;
    ++at;
  }
  if (at < text.size()) out += "...";
  return out + "'";
}

}  // namespace tapdiv::hdl
