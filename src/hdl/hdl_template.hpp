// Expands the testbench templates (templates/testbench.v and .vhd, built
// into the program as text): the section between the begin and end marker
// lines, with the lines marked for flags that do not hold left out and the
// placeholder identifiers replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tapdiv::hdl {

struct template_flag {
  std::string_view name;
  bool holds;
};

struct template_value {
  std::string_view name;
  std::string text;
};

// The template's language: how its comments start ("//", "--"), and the
// prefix that makes an identifier a placeholder ("TPL_", "tpl_").
struct template_syntax {
  std::string_view comment;
  std::string_view placeholder;
};

// The lines between <comment>@begin and <comment>@end. A line
// "code <comment>@f g" is kept as "code" when flags f and g hold;
// "<comment>@f g: code" likewise, as "code" with its indentation; and a
// line of "<comment>@f g" alone is an empty line kept when they hold. A
// placeholder <prefix>NAME is replaced by the text of value NAME. A flag,
// placeholder or marker the caller does not know throws std::logic_error:
// the template and its writer disagree.
std::string expand_template(std::string_view file, const template_syntax& syntax,
                            const std::vector<template_flag>& flags, const std::vector<template_value>& values);

}  // namespace tapdiv::hdl
