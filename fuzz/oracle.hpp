// Checks shared by the fuzz targets: a broken expectation aborts the run so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tapdiv::fuzz {

// Aborts with the message and the output when the condition fails.
void require(bool condition, std::string_view what, std::string_view output);

// Splits text into its lines; requires that every line, the last included,
// ends in a newline.
std::vector<std::string_view> complete_lines(std::string_view text);

}  // namespace tapdiv::fuzz
