// Module name rules shared by both hardware languages.
#include "hdl_names.hpp"

#include <algorithm>
#include <string>

namespace tapdiv::hdl {
namespace {

// Decides whether a name can serve as a module name in both languages. name_problem applies its
// tests in a fixed order and returns the message of the first that fails, or an empty string when
// none does. A name of valid shape is folded to lower case, looked up in reserved_words and last
// passed to printed_clash, which compares it with what the printers write.
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only, whatever the locale. That is enough here, because name_problem has
// refused other characters before it calls this.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A linear search, since the list is grouped by language and not sorted as a whole. The comparison
// is exact, so word must already be in lower case.
bool contains(const std::vector<std::string_view>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid, and its views point at string literals. A new entry must be in lower case, or the folded
// name will never match it; its place in the list does not matter. Single letters such as a, e and
// x are among the entries, so a module cannot be named X either.
const std::vector<std::string_view>& reserved_words() {
  static const std::vector<std::string_view> words = {
      // Verilog-2005 and SystemVerilog-2017
      "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
      "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0",
      "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos",
      "config", "const", "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross",
      "deassign", "default", "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase",
      "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
      "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endspecify",
      "endsequence", "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends",
      "extern", "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
      "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins", "illegal_bins",
      "implements", "implies", "import", "incdir", "include", "initial", "inout", "input", "inside", "instance",
      "int", "integer", "interconnect", "interface", "intersect", "join", "join_any", "join_none", "large",
      "let", "liblist", "library", "local", "localparam", "logic", "longint", "macromodule", "matches",
      "medium", "modport", "module", "nand", "negedge", "nettype", "new", "nexttime", "nmos", "nor",
      "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package", "packed", "parameter",
      "pmos", "posedge", "primitive", "priority", "program", "property", "protected", "pull0", "pull1",
      "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
      "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat", "restrict",
      "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime",
      "s_until", "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed",
      "small", "soft", "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1",
      "struct", "super", "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task",
      "this", "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0",
      "tri1", "triand", "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
      "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order",
      "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
      // VHDL-2008 words not above
      "abs", "access", "after", "all", "architecture", "array", "assume_guarantee", "attribute", "block",
      "body", "buffer", "bus", "component", "configuration", "constant", "disconnect", "downto", "elsif",
      "entity", "exit", "fairness", "file", "generic", "group", "guarded", "impure", "in", "inertial", "is", "label",
      "linkage", "literal", "loop", "map", "mod", "next", "of", "on", "open", "others", "out", "port",
      "postponed", "procedure", "process", "range", "record", "register", "reject", "rem", "report",
      "restrict_guarantee", "rol", "ror", "select", "severity", "shared", "signal", "sla", "sll", "sra", "srl",
      "subtype", "then", "to", "transport", "unaffected", "units", "variable", "vmode", "vprop", "vunit",
      "when",
      // PSL keywords, reserved in VHDL-2008 and not above
      "a", "abort", "af", "ag", "async_abort", "ax", "bitvector", "clock", "countones", "e", "ef", "eg", "ended",
      "ex", "f", "fell", "forall", "g", "hdltype", "inf", "inherit", "isunknown", "mutable", "never", "next_a",
      "next_e", "next_event", "next_event_a", "next_event_e", "next_f", "nondet", "nondet_vector", "numeric",
      "onehot", "onehot0", "override", "prev", "rose", "stable", "sync_abort", "u", "w", "x"};
  return words;
}

// The order of the tests matters: the empty name must be refused first, because front and back may
// not be called on an empty view.
std::string name_problem(std::string_view name, std::optional<printed_output> asked) {
  if (name.empty()) return "it is empty";
  static_assert(max_name_length == 124, "the message below names the limit");
  // A name of exactly 124 characters passes and one of 125 is refused.
  if (name.size() > max_name_length) return "it is longer than 124 characters";
  if (!is_letter(name.front())) return "it must start with a letter";
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    // The test goes byte by byte, so an accented letter in UTF-8 is refused too: its bytes lie
    // outside the ASCII ranges.
    if (!is_letter(c) && !is_digit(c) && c != '_') return "only letters, digits and underscores are allowed";
    // The bound on at + 1 keeps the last character from looking past the end. In a__b the pair is
    // found at index 1. A single underscore at the end passes here and is caught after the loop,
    // while a__ gets the message about the pair.
    if (c == '_' && at + 1 < name.size() && name[at + 1] == '_') return "it must not contain two underscores in a row";
  }
  if (name.back() == '_') return "it must not end in an underscore";
  // VHDL ignores case, so Wire is refused just as wire is, although Verilog alone would tell the
  // two apart.
  const std::string folded = lower(name);
  if (contains(reserved_words(), folded)) return "it is a reserved word in Verilog, SystemVerilog, VHDL or PSL";
  // The result is returned as it stands, so printed_clash has to give an empty string for a name
  // without a clash, or the name would count as refused.
  return printed_clash(folded, printed_names(), asked);
}

}  // namespace tapdiv::hdl
