// The lexer: one pass, each token kind skipped or kept by its first
// character.
#include "hdl_lexer.hpp"

namespace tapdiv::hdl {
namespace {

// Picks the identifiers and plain decimal numbers out of hardware code. tokens_in walks one index
// through the text, and each branch moves it past a whole token with the help of skip_to or
// word_end, so the loop always advances. Identifiers are folded to lower case and kept once each,
// while numbers keep their order and repeats.
constexpr bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives the index just past end, or the size of the text when end does not occur, so an unclosed
// string or a last line without a newline runs to the end.
std::size_t skip_to(std::string_view code, std::size_t at, char end) {
  const std::size_t found = code.find(end, at);
  return found == std::string_view::npos ? code.size() : found + 1;
}

std::size_t word_end(std::string_view code, std::size_t at) {
  while (at < code.size() && is_word(code[at])) ++at;
  return at;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

hdl_tokens tokens_in(std::string_view code, std::string_view comment_marker) {
  hdl_tokens tokens;
  std::size_t at = 0;
  while (at < code.size()) {
    const char c = code[at];
    if (code.substr(at, comment_marker.size()) == comment_marker || c == '`') {
      at = skip_to(code, at, '\n');
    } else if (c == '"') {
      at = skip_to(code, at + 1, '"');
    } else if (c == '\'' && at + 2 < code.size() && code[at + 2] == '\'') {
      at += 3;  // a VHDL character literal
    } else if (c == '$') {
      at = word_end(code, at + 1);
    } else if (is_digit(c)) {
      const std::size_t end = word_end(code, at);
      // For 8'h0f, end stops at the quote and word_end then goes on from the h, so neither 8 nor
      // h0f is recorded.
      const bool based = end < code.size() && code[end] == '\'';  // Verilog 4'hd: the digits are a width
      if (!based) tokens.numbers.emplace_back(code.substr(at, end - at));
      at = based ? word_end(code, end + 1) : end;
    } else if (is_word(c)) {
      const std::size_t end = word_end(code, at);
      const bool bit_string = end == at + 1 && end < code.size() && code[end] == '"';  // VHDL x"0f"
      if (!bit_string) tokens.identifiers.insert(lower(code.substr(at, end - at)));
      at = end;
    } else {
      ++at;
    }
  }
  return tokens;
}

}  // namespace tapdiv::hdl
