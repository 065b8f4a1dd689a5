// The RTL form: a description of one hardware module that says what the
// hardware is and nothing of how a language spells it. The design's
// builders (compact_form.hpp, fast_form.hpp, formal_form.hpp) make one;
// the printers (print/verilog_printer.hpp, print/vhdl_printer.hpp) write
// it out, and a clock-by-clock interpreter can run it.
//
// A module has ports, parameters, constants and constant tables, wires
// (combinational, each one expression, or the output of an instance) and
// registers (each with its value under reset, in the first enabled clock
// of a deferred reset, and at each enabled clock), elaboration-time
// functions, instances of other modules and assertions. Values are expressions over a small tree (expr). Names
// are written as the form gives them (lower case); a printer may spell
// parameters and constants in its own case, and does so in comments too
// (see comment text below).
//
// What each part means, clock by clock (what an interpreter does):
//   - Inputs and parameters hold their values. A wire is its expression of
//     the current values. Every assertion holds in every clock in which its
//     guard (if any) is 1.
//   - A register starts at its initial value where it has one, and holds
//     anything (an unknown) until it is first loaded where it has none.
//   - At each rising edge of `clock`, every register takes, from the values
//     before the edge:
//       reg::timing::enabled:  reset if `reset` is 1, else step if `enable`
//                              is 1, else it holds;
//       reg::timing::deferred: if `enable` is 1, first when the register
//                              named `deferred` is 1 and step otherwise;
//                              else it holds;
//       reg::timing::held:     step if `enable` is 1, else it holds (rst
//                              does not reach it);
//       reg::timing::every:    step.
//   - An output port is its expression (module::outputs); a wire without a
//     value is the output of the instance port it is connected to.
//   - Checks (assertions, covers and the watches they read) see the values
//     of the clock before a rising edge, and of the clock before that one
//     through op::past; a watch takes its step at every rising edge, like
//     a register of timing::every, and holds its initial value before the
//     first one. They add nothing to the hardware.
// Everything else here (comments, blank lines, `gap`, `own_line`, and the
// nodes branch, group, noted and unknown_if, which mean their first
// argument) only guides how a printer lays the module out, so that output
// stays as a person would write it.
//
// Comment text may name a parameter or constant as @name@; a printer puts
// its own spelling of the name there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tapdiv::rtl {

// ---------------------------------------------------------------------------
// Expressions

enum class op : std::uint8_t {
  literal,   // value, width bits (radix: how a printer spells it)
  ref,       // a port, parameter, constant, wire or register, by name
  slice,     // args[0] bits high down to low, numbered as args[0]'s type
             // numbers them (from its low)
  concat,    // args, most significant first
  replicate, // args[0] (one bit) repeated width times
  bit_not,   // args[0], every bit inverted
  bit_and,   // args, bit by bit (two or more, all of one width)
  bit_or,
  bit_xor,
  equal,     // 1 when args[0] == args[1]
  less,      // 1 when args[0] < args[1], unsigned
  choose,    // args[1] when args[0] (one bit) is 1, else args[2]
  branch,    // as choose; a register's next value that a printer writes as
             // an if (registers whose values branch on the same condition
             // share it)
  parity,    // XOR of all bits of args[0]: one bit
  all_ones,  // AND of all bits of args[0]: one bit
  past,      // args[0] as it was in the clock before this one (at the last
             // rising edge); only in checks (assertions, covers, watches),
             // where a guard says that there was a clock before
  table_at,  // entry args[0] of the table `name`; an index past the last
             // entry gives entry 0 (an unknown one, in a simulator that
             // has unknowns, unknown)
  below,     // args[0] when it is less than `value`, else 0: an index that
             // stays within a table of `value` entries (unknown when args[0]
             // is)
  call,      // the elaboration-time function `name` on args
  group,     // args[0]; printers put parentheses round it for the reader
  pick,      // args[1 + args[0]]: one of several expressions by the index
             // args[0]; an index past the last gives args[1]
  number,    // value as a plain integer (a function's count of clocks)
  bit_at,    // bit args[1] (a variable index) of the vector args[0]
  per_bit,   // a vector whose bit i is args[i]; a printer assigns it bit
             // by bit
  noted,     // args[0]; a printer writes `name` as a comment after the
             // statement that assigns it
  unknown_if,  // args[0]; in a simulator that has unknowns, unknown where
               // any bit of args[1] is (Verilog's operators do so alone)
  plus,      // args[0] + args[1] modulo 2^width, of two vectors of one
             // width (a fractional ratio's phase)
};

// How a printer spells a literal where the language lets it choose.
enum class radix : std::uint8_t { hex, decimal, binary };

struct node;
using expr = std::shared_ptr<const node>;

struct node {
  op kind = op::literal;
  unsigned width = 1;         // bits of the result
  bool vector = false;        // a vector even at one bit (VHDL std_logic_vector)
  std::uint64_t value = 0;    // literal; the limit of below
  unsigned high = 0;          // slice
  unsigned low = 0;
  radix base = radix::hex;    // literal
  std::string name;           // ref, table_at, call
  std::vector<expr> args;
};

// Builders of expressions; widths follow from the operands.
expr lit(std::uint64_t value, unsigned width, radix base = radix::hex);
expr bit_lit(bool value);                          // one bit, '0' or '1'
expr index_lit(std::uint64_t value, unsigned width);  // a vector index, decimal
expr ref(std::string name, unsigned width, bool vector = false);
expr slice(expr of, unsigned high, unsigned low);  // a vector
expr bit_of(expr of, unsigned index);                // one bit
expr concat(std::vector<expr> parts);
expr replicate(expr bit, unsigned width);
expr operator~(expr a);
expr operator&(expr a, expr b);
expr operator|(expr a, expr b);
expr operator^(expr a, expr b);
expr equal(expr a, expr b);
expr less(expr a, expr b);
expr choose(expr condition, expr then, expr otherwise);
expr branch(expr condition, expr then, expr otherwise);
expr parity(expr of);
expr all_ones(expr of);
expr table_at(std::string table, expr index, unsigned width, bool vector = true);
expr below(expr index, std::uint64_t limit);
expr call(std::string function, std::vector<expr> args, unsigned width, bool vector = true);
expr group(expr of);
expr pick(expr index, std::vector<expr> choices);
expr number(std::uint64_t value);
expr bit_at(expr of, expr index);
expr per_bit(std::vector<expr> bits);  // bit 0 first
expr noted(expr of, std::string comment);
expr unknown_if(expr value, expr inputs);
expr plus(expr a, expr b);
expr past(expr of);

// Whether two expressions are the same tree.
bool same(const expr& a, const expr& b);

// ---------------------------------------------------------------------------
// Declarations

// The type of a port, wire, register or constant: width bits, a vector
// even at one bit when vector is set (two-valued logic either way).
struct type {
  unsigned width = 1;
  bool vector = false;
  unsigned low = 0;  // the index of its lowest bit
};
type bits(unsigned width);                 // a vector of width bits
type bits_from(unsigned low, unsigned high);  // bits low to high
inline constexpr type one_bit{1, false, 0};

enum class direction : std::uint8_t { in, out };

struct port {
  std::string name = {};
  direction dir = direction::in;
  type of = {};
};

// A parameter set where the module is instantiated. A flag is a yes/no
// choice (one bit; VHDL boolean).
struct parameter {
  std::string name = {};
  type of = {};
  std::uint64_t initial = 0;  // where an instance does not set it
  bool flag = false;
};

// A named constant. An alias names a plain literal, which a printer may
// spell by value instead (Verilog) or needs a name for (VHDL, where an
// aggregate has no type of its own).
struct constant {
  std::string name = {};
  type of = {};
  std::uint64_t value = 0;
  std::string comment = {};  // after the declaration
  bool alias = false;
};

// A constant table: entry i for index i. type_name names the table's type
// where a language needs one; tables of one type_name share it.
struct table_entry {
  std::uint64_t value = 0;
  std::string comment = {};  // e.g. "ratio 10"
};
struct table {
  std::string name = {};
  std::string type_name = {};
  type of = {};                       // of each entry
  std::vector<table_entry> entries = {};
  std::vector<std::string> lead = {};  // comment lines above the declaration
};

// A combinational signal: its expression of the current values, or (no
// value) the output of an instance it is connected to.
struct wire {
  std::string name = {};
  type of = {};
  expr value = {};
  std::vector<std::string> lead = {};  // comment lines above its definition
  std::string comment = {};            // after its definition
  bool gap = false;               // a blank line before it
  bool own_line = false;          // its value starts on a line of its own
  // The lead's short form, for a language that declares the wire apart
  // from its definition: it follows the declaration, and the lead is left
  // out.
  std::string note = {};
};

struct reg {
  enum class timing : std::uint8_t { enabled, deferred, held, every };
  std::string name = {};
  type of = {};
  timing when = timing::enabled;
  expr reset = {};  // enabled: the value under reset
  expr first = {};  // deferred: the value in the first enabled clock after reset
  expr step = {};   // enabled, deferred, held: at each enabled clock; every: each clock
  std::string comment = {};            // after its declaration
  std::vector<std::string> lead = {};  // comment lines above its own block
                                  // (timing::every)
  expr initial = {};  // its value when the simulation or proof starts, if
                      // it has one (a literal)
};

// An output port's value.
struct output {
  std::string port = {};
  expr value = {};
  bool gap = false;  // a blank line before it
};

// An elaboration-time function of its arguments. A function either is one
// expression of its arguments (body), or applies the function `repeats`
// to its first argument as many times as its second argument says.
struct function {
  struct argument {
    std::string name = {};
    type of = {};
    bool count = false;  // an integer (a number of times), not bits
  };
  std::string name = {};
  type result = {};
  std::vector<argument> args = {};
  expr body = {};            // in terms of ref(argument name)
  std::string repeats = {};  // or: the function applied args[1] times
  std::vector<std::string> lead = {};  // comment lines above it
};

// An instance of another module, with its parameters and ports connected.
struct instance {
  std::string module = {};
  std::string name = {};
  std::vector<std::pair<std::string, expr>> parameters = {};
  std::vector<std::pair<std::string, std::string>> ports = {};  // port, wire
};

// A property that must hold in every clock in which guard is 1 (no guard:
// in every clock). A guard that is an AND of conditions nests: printers
// share each condition among the assertions next to each other that have
// it, and write c and then ~c as an if and its else.
struct assertion {
  expr guard = {};
  expr holds = {};
  // The name that a failure report gives, and what it says (comment lines
  // above it), for a printer that writes them (SystemVerilog, which writes
  // every assertion as a clocked check beside the covers).
  std::string label = {};
  std::vector<std::string> lead = {};
};

// Checks only: a condition that must be possible, in some clock in which
// guard is 1 (a cover property).
struct cover {
  expr guard = {};
  expr happens = {};
  std::string label = {};
  std::vector<std::string> lead = {};
};

// Checks only: a register that exists for the checks and not in the
// hardware, as the assertions and covers see it. It holds initial before
// the first rising edge of `clock` (whatever rst does: it is no part of
// the design's reset) and takes step at every rising edge.
struct watch {
  std::string name = {};
  type of = {};
  std::uint64_t initial = 0;
  expr step = {};
  std::string comment = {};  // after its declaration
};

struct module {
  std::string name = {};
  std::vector<std::string> header = {};  // the comment at the top, no markers
  std::vector<std::string> parameter_lead = {};  // comment lines above them
  std::vector<parameter> parameters = {};
  std::vector<port> ports = {};
  std::vector<constant> constants = {};
  std::vector<table> tables = {};
  std::vector<function> functions = {};
  std::vector<reg> registers = {};
  std::vector<wire> wires = {};
  std::vector<instance> instances = {};
  std::vector<assertion> assertions = {};
  std::vector<output> outputs = {};
  // The clock, reset and clock enable inputs the registers use, and the
  // register that marks the first enabled clock of a deferred reset.
  std::string clock = "clk";
  std::string reset = "rst";
  std::string enable = "ce";
  std::string deferred = {};
  std::string first_comment = {};  // after the test of `deferred`
  // Checks of the module's behaviour, beside it (checks_form.hpp builds
  // them): the registers they need, what must hold and what must be
  // possible, and comment lines on the checks as a whole. Only a printer
  // that writes checks (print/sv_printer.hpp) reads them.
  std::vector<watch> watches = {};
  std::vector<cover> covers = {};
  std::vector<std::string> checks_lead = {};
};

}  // namespace tapdiv::rtl
