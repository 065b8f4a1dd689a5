// Collects the identifiers a piece of generated hardware code names, with
// comments, strings and literals taken out, so tests can see that every one
// is a reserved word, a listed generated identifier or the module's name.
#pragma once

#include <regex>
#include <set>
#include <string>

namespace tapdiv::hdl::testing {

// comment_marker is "//" for Verilog and "--" for VHDL.
inline std::set<std::string> identifiers_in(std::string code, const std::string& comment_marker) {
  const std::regex comment(comment_marker + "[^\n]*");
  const std::regex directive("`[^\n]*");
  const std::regex literal("\\b\\d+'[hdb][0-9a-f]+|\\b[xX]\"[^\"]*\"|\"[^\"]*\"|'[01]'|\\$\\w+");
  code = std::regex_replace(code, comment, " ");
  code = std::regex_replace(code, directive, " ");
  code = std::regex_replace(code, literal, " ");
  std::set<std::string> names;
  const std::regex identifier("\\b[A-Za-z_]\\w*");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), identifier); it != std::sregex_iterator(); ++it) {
    std::string name = it->str();
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    names.insert(name);
  }
  return names;
}

}  // namespace tapdiv::hdl::testing
