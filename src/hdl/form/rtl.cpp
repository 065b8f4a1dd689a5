// The RTL form's expression builders: each works out its result's width.
#include "rtl.hpp"

#include <stdexcept>
#include <utility>

namespace tapdiv::rtl {
namespace {

// Once built, a node is const and shared, so several expressions can hold the same subtree and no
// builder can alter it under them.
expr make(node n) { return std::make_shared<const node>(std::move(n)); }

expr unary(op kind, expr a, unsigned width, bool vector) {
  node n;
  n.kind = kind;
  n.width = width;
  n.vector = vector;
  n.args = {std::move(a)};
  return make(std::move(n));
}

// a op b, flattened when a is the same operator already: a & b & c.
expr bitwise(op kind, expr a, expr b) {
  // The result takes its width from a alone, so a mismatch has to stop here.
  if (a->width != b->width) throw std::logic_error("rtl: operands of different widths");
  node n;
  n.kind = kind;
  n.width = a->width;
  n.vector = a->vector || b->vector;
  // Only the left side is flattened: (a & b) & c becomes one node with three args, while a & (b &
  // c) keeps its inner node. The args are copied, not moved, because other expressions may share
  // a.
  if (a->kind == kind) n.args = a->args;
  else n.args.push_back(std::move(a));
  n.args.push_back(std::move(b));
  return make(std::move(n));
}

// Width and vector stay at the node's defaults, so the result is a plain single bit however wide
// the operands are.
expr compare(op kind, expr a, expr b) {
  node n;
  n.kind = kind;
  n.args = {std::move(a), std::move(b)};
  return make(std::move(n));
}

expr mux(op kind, expr condition, expr then, expr otherwise) {
  if (condition->width != 1) throw std::logic_error("rtl: a condition is one bit");
  node n;
  n.kind = kind;
  // The result's type comes from then, and must be read before then is moved into args.
  n.width = then->width;
  n.vector = then->vector;
  n.args = {std::move(condition), std::move(then), std::move(otherwise)};
  return make(std::move(n));
}

}  // namespace

expr lit(std::uint64_t value, unsigned width, radix base) {
  node n;
  n.kind = op::literal;
  n.width = width;
  n.vector = true;
  n.value = value;
  n.base = base;
  return make(std::move(n));
}

// Unlike lit(1, 1), this is no vector, so same() tells the two apart.
expr bit_lit(bool value) {
  node n;
  n.kind = op::literal;
  n.value = value ? 1 : 0;
  n.base = radix::binary;
  return make(std::move(n));
}

expr index_lit(std::uint64_t value, unsigned width) { return lit(value, width, radix::decimal); }

expr ref(std::string name, unsigned width, bool vector) {
  node n;
  n.kind = op::ref;
  n.width = width;
  // The caller's flag matters only at one bit; anything wider is a vector regardless.
  n.vector = vector || width > 1;
  n.name = std::move(name);
  return make(std::move(n));
}

expr slice(expr of, unsigned high, unsigned low) {
  node n;
  n.kind = op::slice;
  // Both ends count: high 7 and low 4 give 4 bits. high must not be below low, or the unsigned
  // subtraction wraps.
  n.width = high - low + 1;
  n.vector = true;
  n.high = high;
  n.low = low;
  n.args = {std::move(of)};
  return make(std::move(n));
}

expr bit_of(expr of, unsigned index) {
  node n;
  n.kind = op::slice;
  // One index for both ends, with vector left false: bit_of(x, 3) is a single bit where slice(x,
  // 3, 3) is a one-bit vector.
  n.high = n.low = index;
  n.args = {std::move(of)};
  return make(std::move(n));
}

expr concat(std::vector<expr> parts) {
  node n;
  n.kind = op::concat;
  // A node starts at width 1, which would make the sum one too large; parts of 8 and 1 bits must
  // give 9.
  n.width = 0;
  for (const expr& part : parts) n.width += part->width;
  n.vector = true;
  n.args = std::move(parts);
  return make(std::move(n));
}

expr replicate(expr bit, unsigned width) { return unary(op::replicate, std::move(bit), width, true); }

expr operator~(expr a) {
  // Read before the call, because arguments are evaluated in no fixed order and the move could
  // empty a first.
  const unsigned width = a->width;
  const bool vector = a->vector;
  return unary(op::bit_not, std::move(a), width, vector);
}

expr operator&(expr a, expr b) { return bitwise(op::bit_and, std::move(a), std::move(b)); }
expr operator|(expr a, expr b) { return bitwise(op::bit_or, std::move(a), std::move(b)); }
expr operator^(expr a, expr b) { return bitwise(op::bit_xor, std::move(a), std::move(b)); }

expr equal(expr a, expr b) { return compare(op::equal, std::move(a), std::move(b)); }
expr less(expr a, expr b) { return compare(op::less, std::move(a), std::move(b)); }

expr choose(expr condition, expr then, expr otherwise) {
  return mux(op::choose, std::move(condition), std::move(then), std::move(otherwise));
}

expr branch(expr condition, expr then, expr otherwise) {
  return mux(op::branch, std::move(condition), std::move(then), std::move(otherwise));
}

expr parity(expr of) { return unary(op::parity, std::move(of), 1, false); }
expr all_ones(expr of) { return unary(op::all_ones, std::move(of), 1, false); }

// The node holds just the table's name, so the caller has to supply the entry's type.
expr table_at(std::string table, expr index, unsigned width, bool vector) {
  node n;
  n.kind = op::table_at;
  n.width = width;
  n.vector = vector;
  n.name = std::move(table);
  n.args = {std::move(index)};
  return make(std::move(n));
}

expr below(expr index, std::uint64_t limit) {
  node n;
  n.kind = op::below;
  n.width = index->width;
  n.vector = index->vector;
  n.value = limit;
  n.args = {std::move(index)};
  return make(std::move(n));
}

expr call(std::string function, std::vector<expr> args, unsigned width, bool vector) {
  node n;
  n.kind = op::call;
  n.width = width;
  n.vector = vector;
  n.name = std::move(function);
  n.args = std::move(args);
  return make(std::move(n));
}

// The extra node also stops flattening: group(a & b) & c keeps two args.
expr group(expr of) {
  const unsigned width = of->width;
  const bool vector = of->vector;
  return unary(op::group, std::move(of), width, vector);
}

expr past(expr of) {
  const unsigned width = of->width;
  const bool vector = of->vector;
  return unary(op::past, std::move(of), width, vector);
}

bool same(const expr& a, const expr& b) {
  // Covers a shared subtree without walking it, and two null expressions.
  if (a == b) return true;
  if (!a || !b) return false;
  // The radix is not compared, so 10 in hex and 10 in decimal count as the same.
  if (a->kind != b->kind || a->width != b->width || a->vector != b->vector || a->value != b->value ||
      a->high != b->high || a->low != b->low || a->name != b->name || a->args.size() != b->args.size())
    return false;
  // Arguments are compared in order, so a & b and b & a differ.
  for (std::size_t i = 0; i < a->args.size(); ++i)
    if (!same(a->args[i], b->args[i])) return false;
  return true;
}

expr pick(expr index, std::vector<expr> choices) {
  node n;
  n.kind = op::pick;
  // at() throws when there are no choices, which lets the next line index without a check.
  n.width = choices.at(0)->width;
  n.vector = choices[0]->vector;
  n.args.push_back(std::move(index));
  for (expr& choice : choices) n.args.push_back(std::move(choice));
  return make(std::move(n));
}

expr number(std::uint64_t value) {
  node n;
  n.kind = op::number;
  n.width = 0;
  n.value = value;
  return make(std::move(n));
}

expr bit_at(expr of, expr index) {
  node n;
  n.kind = op::bit_at;
  n.args = {std::move(of), std::move(index)};
  return make(std::move(n));
}

expr per_bit(std::vector<expr> bits) {
  node n;
  n.kind = op::per_bit;
  // bits[0] is the lowest bit, the reverse of concat's order.
  n.width = static_cast<unsigned>(bits.size());
  n.vector = true;
  n.args = std::move(bits);
  return make(std::move(n));
}

expr noted(expr of, std::string comment) {
  // The copy brings over the type of the expression; kind, name and args are then replaced so that
  // it wraps the original.
  node n = *of;
  n.kind = op::noted;
  n.name = std::move(comment);
  n.args = {std::move(of)};
  return make(std::move(n));
}

expr unknown_if(expr value, expr inputs) {
  node n;
  n.kind = op::unknown_if;
  n.width = value->width;
  n.vector = value->vector;
  n.args = {std::move(value), std::move(inputs)};
  return make(std::move(n));
}

expr plus(expr a, expr b) {
  if (a->width != b->width) throw std::logic_error("rtl: operands of different widths");
  node n;
  n.kind = op::plus;
  // No carry bit is added: at 4 bits, 9 + 9 gives 2.
  n.width = a->width;
  n.vector = true;
  n.args = {std::move(a), std::move(b)};
  return make(std::move(n));
}

type bits(unsigned width) { return {width, true, 0}; }

// The low end comes first here, unlike in slice: bits_from(3, 10) is 8 bits wide with lowest index
// 3.
type bits_from(unsigned low, unsigned high) { return {high - low + 1, true, low}; }

}  // namespace tapdiv::rtl
