// Oracle helpers for the fuzz targets.
#include "oracle.hpp"

#include <cstdio>
#include <cstdlib>

namespace tapdiv::fuzz {

void require(bool condition, std::string_view what, std::string_view output) {
  if (condition) return;
  // The views need not end in a NUL, so each length is passed as the precision.
  std::fprintf(stderr, "oracle failed: %.*s\noutput:\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(output.size()), output.data());
  std::abort();
}

std::vector<std::string_view> complete_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    require(end != std::string_view::npos, "every line ends in a newline", text);
    // Each view keeps its newline, so callers compare whole lines, and points into text, which
    // must outlive the result. Empty text gives no lines.
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

}  // namespace tapdiv::fuzz
