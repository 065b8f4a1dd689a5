// A small lexer for the hardware code the printers write: the identifiers it
// names and the plain decimal numbers it writes, with comments, strings,
// directives, system tasks and based or bit-string literals taken out. The
// name check learns from it what the printers use; tests use it to see that
// VHDL never needs a wide integer.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tapdiv::hdl {

struct hdl_tokens {
  std::set<std::string> identifiers;  // in lower case
  std::vector<std::string> numbers;   // plain decimal literals
};

// comment_marker is "//" for Verilog and "--" for VHDL.
hdl_tokens tokens_in(std::string_view code, std::string_view comment_marker);

}  // namespace tapdiv::hdl
