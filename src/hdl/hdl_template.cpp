// Template expansion: markers first, line by line, then placeholders.
#include "hdl_template.hpp"

#include <algorithm>
#include <stdexcept>

namespace tapdiv::hdl {
namespace {

// Expands a template file into output text. expand_template cuts out the part between the begin
// and end markers with section, lets apply_markers keep or drop each line by its flags, and runs
// replace_placeholders over what was kept. A placeholder on a dropped line is therefore never
// looked up. Missing markers and unknown flags or placeholders throw std::logic_error.
constexpr bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A marker line, appended piece by piece: GCC 12 warns falsely on a literal
// plus a temporary.
std::string marker_line(std::string_view comment, std::string_view word) {
  std::string out = "\n";
  out.append(comment).append("@").append(word).append("\n");
  return out;
}

std::string_view section(std::string_view file, std::string_view comment) {
  const std::string begin = marker_line(comment, "begin");
  const std::string end = marker_line(comment, "end");
  // The begin line may be the file's first: search from a newline before it.
  std::string whole = "\n";
  whole.append(file);
  const std::size_t from = whole.find(begin);
  // The search starts at the begin marker rather than after it, because in an empty section the
  // two markers share one newline.
  const std::size_t to = from == std::string::npos ? from : whole.find(end, from);
  if (to == std::string::npos) throw std::logic_error("template without its @begin and @end lines");
  // Positions in whole are one higher than in file, hence the - 1. The length takes in the newline
  // before the end marker, so a section that is not empty ends in a newline. The view points into
  // file, not into the local copy, and is valid only as long as the caller's text.
  return file.substr(from + begin.size() - 1, to + 1 - from - begin.size());
}

// Whether every flag named in words (separated by spaces) holds.
bool all_hold(std::string_view words, const std::vector<template_flag>& flags) {
  // An empty list holds. The loop goes on after a flag that is false, so that an unknown name
  // later in the list still throws.
  bool holds = true;
  while (!words.empty()) {
    const std::size_t space = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, space);
    // The last word has no space after it, and min keeps remove_prefix from going past the end.
    words.remove_prefix(std::min(space + 1, words.size()));
    if (word.empty()) continue;
    // The page's older standard library has no std::ranges algorithms.
    const auto flag = std::find_if(flags.begin(), flags.end(), [word](const template_flag& f) { return f.name == word; });
    if (flag == flags.end()) throw std::logic_error("template flag '" + std::string(word) + "' is unknown");
    holds = holds && flag->holds;
  }
  return holds;
}

// One line, its newline excluded, as it stands in the output; false when
// the line is left out.
bool apply_markers(std::string_view line, std::string_view comment, const std::vector<template_flag>& flags,
                   std::string& out) {
  const std::size_t at = line.find(std::string(comment) + "@");
  if (at == std::string_view::npos) {
    out.append(line);
    return true;
  }
  std::string_view code = line.substr(0, at);
  std::string_view words = line.substr(at + comment.size() + 1);
  const bool alone = code.find_first_not_of(' ') == std::string_view::npos;
  const std::size_t colon = words.find(": ");
  // A marker with only spaces before it and a colon after its flags carries the code itself: with
  // // as comment, "  //@fast: x = 1;" becomes "  x = 1;" if fast holds.
  if (alone && colon != std::string_view::npos) {
    out.append(code).append(words.substr(colon + 2));
    words = words.substr(0, colon);
  } else if (alone) {
    if (!code.empty()) throw std::logic_error("template marker line is indented without code");
  } else {
    // A marker after code applies to that code, and the spaces between the two are dropped.
    out.append(code.substr(0, code.find_last_not_of(' ') + 1));
  }
  // out is already filled when this gives false, so the caller must discard it then.
  return all_hold(words, flags);
}

// Works on whole words, so a prefix in the middle of a longer word is left alone. Inserted text is
// not scanned again, so a value may itself contain the prefix.
std::string replace_placeholders(std::string_view text, std::string_view prefix,
                                 const std::vector<template_value>& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!is_word_char(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_word_char(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (!word.starts_with(prefix)) {
      out.append(word);
      continue;
    }
    const std::string_view name = word.substr(prefix.size());
    const auto value =
        std::find_if(values.begin(), values.end(), [name](const template_value& v) { return v.name == name; });
    if (value == values.end()) throw std::logic_error("template placeholder '" + std::string(word) + "' is unknown");
    out.append(value->text);
  }
  return out;
}

}  // namespace

std::string expand_template(std::string_view file, const template_syntax& syntax,
                            const std::vector<template_flag>& flags, const std::vector<template_value>& values) {
  std::string_view text = section(file, syntax.comment);
  std::string kept;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string line;
    if (apply_markers(text.substr(0, newline), syntax.comment, flags, line)) kept.append(line).append("\n");
    // newline is always found here, because section returns text that is empty or ends in a
    // newline.
    text.remove_prefix(newline + 1);
  }
  return replace_placeholders(kept, syntax.placeholder, values);
}

}  // namespace tapdiv::hdl
