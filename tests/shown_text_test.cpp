#include "shown_text.hpp"

#include <gtest/gtest.h>

namespace tapdiv::hdl {
namespace {

struct character_case {
  const char* bytes;
  std::optional<char32_t> code_point;
  std::size_t length;
};

// Well-formed characters of each length at their edges, and the forms
// RFC 3629 rules out.
TEST(FirstCharacter, DecodesWellFormedUtf8Only) {
  const character_case cases[] = {
      {"A", U'A', 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7ff, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xef\xbc\x91", 0xff11, 3},
      {"\xf0\x9f\x98\x80", 0x1f600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
      {"\xc0\xaf", std::nullopt, 0},          // overlong '/'
      {"\xe0\x9f\xbf", std::nullopt, 0},      // overlong U+07FF
      {"\xed\xa0\x80", std::nullopt, 0},      // a surrogate
      {"\xf4\x90\x80\x80", std::nullopt, 0},  // beyond U+10FFFF
      {"\xe2\x82", std::nullopt, 0},          // cut short
      {"\xe2\x28\xa1", std::nullopt, 0},      // a lead byte, then no continuation
      {"\x80", std::nullopt, 0},              // a continuation alone
      {"", std::nullopt, 0},
  };
  for (const character_case& c : cases) {
    const std::optional<utf8_character> got = first_character(c.bytes);
    ASSERT_EQ(got.has_value(), c.code_point.has_value()) << c.bytes;
    if (got) {
      EXPECT_EQ(got->code_point, *c.code_point) << c.bytes;
      EXPECT_EQ(got->length, c.length) << c.bytes;
    }
  }
}

// What is kept and what is escaped; each line of the table differs from a
// kept neighbour in one character.
TEST(Shown, KeepsReadableCharactersAndEscapesTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"5\xe2\x82\xac", "'5\xe2\x82\xac'"},             // the euro sign
      {"1\xc2\xa0" "000", "'1\xc2\xa0" "000'"},         // a no-break space
      {"\xc2\x9b" "2J", "'\\xc2\\x9b2J'"},                // CSI, C1
      {"\x1b[2J", "'\\x1b[2J'"},                       // ESC
      {"a\x7f", "'a\\x7f'"},                           // DEL
      {"1\xe2\x80\xae" "5", "'1\\xe2\\x80\\xae5'"},    // right-to-left override
      {"1\xe2\x81\xa6" "5", "'1\\xe2\\x81\\xa65'"},    // left-to-right isolate
      {"\xe2\x80\x8b", "'\\xe2\\x80\\x8b'"},           // zero-width space
      {"\xe2\x80\xa8", "'\\xe2\\x80\\xa8'"},           // line separator
      {"\xef\xbb\xbf" "5", "'\\xef\\xbb\\xbf5'"},      // byte order mark
      {"\xef\xbf\xbe", "'\\xef\\xbf\\xbe'"},           // noncharacter U+FFFE
      {"\xee\x80\x80", "'\\xee\\x80\\x80'"},           // private use
      {"\xc0\xaf", "'\\xc0\\xaf'"},                    // overlong
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(shown(text), expected) << text;
}

}  // namespace
}  // namespace tapdiv::hdl
