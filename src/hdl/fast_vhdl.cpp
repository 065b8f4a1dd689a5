// VHDL output of the pipelined divider: every register and constant comes
// from the plan; this file only spells them. Wide values are bit strings.
#include "fast_vhdl.hpp"

#include <bit>

#include "fast_header.hpp"
#include "fast_plan.hpp"
#include "vhdl_text.hpp"

namespace tapdiv::hdl {
namespace {

using vhdl_text::bits;

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string downto(unsigned high, unsigned low) {
  // Callers pass the highest index, not the width: downto(7, 0) yields "(7 downto 0)". The
  // arguments are unsigned, so a width of 0 less 1 would wrap to a huge bound; code that may have
  // nothing to declare tests for that before it calls.
  std::string out = "(";
  out.append(decimal(high)).append(" downto ").append(decimal(low)).append(")");
  return out;
}

// Level 0, the compares, is "part" and level 2 is "join2". Declarations, reset and the tree all
// take their names from here, so a changed spelling stays consistent, except for the places that
// write "part(" and "lock_part(" themselves.
std::string level_name(std::size_t level) {
  return level == 0 ? std::string("part") : "join" + decimal(static_cast<unsigned>(level));
}

std::string lock_level_name(std::size_t level) { return "lock_" + level_name(level); }

// The ratios chosen (what sel picks) and period_sel select, as table
// indices; 0 with one ratio.
std::string chosen_ratio(const fast_view& s) { return s.w > 0 ? "ratio_of(chosen)" : "0"; }
// The two indices differ in time. In the clock with hit set, period_sel still holds the old ratio,
// so whatever is loaded for the coming period must index with chosen. One clock later period_sel
// has taken chosen, and the delayed reload can index with it.
std::string period_ratio(const fast_view& s) { return s.w > 0 ? "ratio_of(period_sel)" : "0"; }

// The sel port exists only when there are ratios to choose from. It stands before tick because
// VHDL allows no semicolon after the last port, and tick is always present to be that last one.
std::string entity(const fast_view& s) {
  std::string out = "entity " + s.d.name + " is\n";
  out += "  generic (\n";
  out += comment_block(hook_comment(s.d.design, "start_override", "start_state"), "    --");
  out += "    start_override : boolean := false;\n";
  out += "    start_state    : std_logic_vector" + downto(s.n - 1, 0) + " := (others => '0')\n";
  out += "  );\n";
  out += "  port (\n";
  out += "    clk  : in  std_logic;\n";
  out += "    rst  : in  std_logic;\n";
  out += "    ce   : in  std_logic;\n";
  if (s.w > 0) out += "    sel  : in  std_logic_vector" + downto(s.w - 1, 0) + ";\n";
  out += "    tick : out std_logic\n";
  out += "  );\n";
  out += "end entity " + s.d.name + ";\n";
  return out;
}

// Needs at least one value, since the upper bound is size() - 1. Two values give "(0 to 1)" with
// entries "0 => ..." and "1 => ...". The explicit indices matter with a single ratio: VHDL does
// not accept a positional aggregate of one element.
std::string table(const std::string& name, const std::string& type, const std::vector<std::string>& values) {
  std::string out = "  constant " + name + " : " + type + "(0 to " + decimal(values.size() - 1) + ") := (\n";
  for (std::size_t i = 0; i < values.size(); ++i)
    out += "    " + decimal(i) + " => " + values[i] + (i + 1 < values.size() ? ",\n" : ");\n");
  return out;
}

std::vector<std::string> words(const std::vector<std::uint64_t>& values, unsigned width) {
  std::vector<std::string> out;
  for (const std::uint64_t v : values) out.push_back(bits(v, width));
  return out;
}

// Each literal has span characters and fills a vector numbered span downto 1, so its last
// character becomes near(1), an end one enabled clock after the start.
std::vector<std::string> near_words(const fast_view& s) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r) {
    out.push_back(bits(fast::near_bits(s.p, r), s.span));
  }
  return out;
}

// The functions after parity.
constexpr std::string_view functions = R"vhdl(
  function all_ones(v : std_logic_vector) return std_logic is
  begin
    for i in v'range loop
      if v(i) /= '1' then
        return '0';
      end if;
    end loop;
    return '1';
  end function all_ones;

  function flag(b : boolean) return std_logic is
  begin
    if b then
      return '1';
    end if;
    return '0';
  end function flag;

  -- The value of a vector of bits, most significant first.
  function index(v : std_logic_vector) return natural is
    variable n : natural := 0;
  begin
    for i in v'range loop
      n := n * 2;
      if v(i) = '1' then
        n := n + 1;
      end if;
    end loop;
    return n;
  end function index;

  -- One enabled clock of the register, and any number of them: the history
  -- that reset loads for start_state is worked out from these.
  function step(s : word) return word is
  begin
    return s(s'high - 1 downto 0) & (parity(s and xors) xor parity(inverts));
  end function step;

  function ahead(s : word; clocks : natural) return word is
    variable v : word := s;
  begin
    for c in 1 to clocks loop
      v := step(v);
    end loop;
    return v;
  end function ahead;
)vhdl";

// VHDL wants names declared before use, which fixes the order here: word before its tables, parity
// before step, and step and flag before near_of. Signals are declared under the same plan
// conditions (span, recovers, ahead_taps and so on) under which concurrent and the register
// writers assign them; a condition changed here must change there too.
std::string declarations(const fast_view& s) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  const auto& config = s.d.design.config;
  std::string out = "  subtype word is std_logic_vector" + downto(n - 1, 0) + ";\n";
  out += "  type word_table is array (natural range <>) of word;\n";
  out += "  constant xors    : word := " + bits(config.xors, n) + ";\n";
  out += "  constant inverts : word := " + bits(config.inverts, n) + ";\n";
  out += "  constant zero    : word := (others => '0');\n";
  out += "  -- The states " + decimal(p.depth) + " enabled clocks before the end of a period.\n";
  out += table("targets", "word_table", words(p.targets, n));
  out += table("ends", "word_table", words(p.ends, n));
  if (!s.up) {
    out += "  -- Each ratio's pattern, which reset with start_override XORs with start_state.\n";
    out += table("patterns", "word_table", words(s.d.design.patterns, n));
  }
  // This is a copy because bit 0 may be taken out of the table and carried by the register flip0
  // instead. A mask of 1011 is then written as 1010, with '1' as its entry in bit0_flips.
  std::vector<std::uint64_t> masks = p.reload_masks;
  if (p.bit_zero_fix)
    for (std::uint64_t& mask : masks) mask &= ~std::uint64_t{1};
  out += table("reload_masks", "word_table", words(masks, n));
  // The flips are read from the plan's own masks, as the local copy has already lost its bit 0.
  if (p.bit_zero_fix) {
    std::vector<std::string> flips;
    for (const std::uint64_t mask : p.reload_masks) flips.push_back((mask & 1u) ? "'1'" : "'0'");
    out += table("bit0_flips", "std_logic_vector", flips);
  }
  if (p.ahead_taps != 0)
    out += "  constant ahead_taps : word := " + bits(p.ahead_taps, n) + ";  -- the taps fb_ahead holds\n";
  // Needed when the reload's effect on the parity depends on the ratio. Otherwise ahead_value
  // settles the flip while writing, from ratio 0 alone.
  if (p.ahead_fix) {
    std::vector<std::string> flips;
    for (std::size_t r = 0; r < s.k; ++r) flips.push_back(fast::flips_ahead(p, r) ? "'1'" : "'0'");
    out += table("ahead_flips", "std_logic_vector", flips);
  }
  // With a span of 0 the range would be empty, so the type, its table and later every signal and
  // assignment of near are left out together.
  if (s.span > 0) {
    out += "  subtype near_bits is std_logic_vector" + downto(s.span, 1) + ";\n";
    out += "  type near_table is array (natural range <>) of near_bits;\n";
    out += "  -- Bit m: the period of that ratio ends m enabled clocks after its start.\n";
    out += table("near_ends", "near_table", near_words(s));
  }
  out += "\n";
  out += vhdl_text::parity_function;
  out += functions;
  out += vhdl_text::unknown_functions;
  if (s.w > 0) {
    out += "\n  -- The ratio a value of sel or period_sel selects; values past the last\n";
    out += "  -- ratio (an upset may leave one in period_sel) select ratio 0.\n";
    out += "  function ratio_of(v : std_logic_vector) return natural is\n";
    out += "  begin\n";
    // With three ratios and a two-bit select, the value 3 fails this test and yields 0, which
    // keeps each table index inside 0 to 2.
    out += "    if index(v) < " + decimal(s.k) + " then\n";
    out += "      return index(v);\n";
    out += "    end if;\n";
    out += "    return 0;\n";
    out += "  end function ratio_of;\n";
  }
  if (s.span > 0) {
    out += "\n  -- Bit m: from s, the end e comes m enabled clocks later.\n";
    out += "  function near_of(s : word; e : word) return near_bits is\n";
    out += "    variable v : near_bits;\n";
    out += "  begin\n";
    out += "    for m in v'range loop\n";
    out += "      v(m) := flag(ahead(s, m) = e);\n";
    out += "    end loop;\n";
    out += "    return v;\n";
    out += "  end function near_of;\n";
  }
  out += "\n  signal state      : word;\n";
  if (s.w > 0)
    out += "  signal period_sel : std_logic_vector" + downto(s.w - 1, 0) + ";  -- the ratio of the period under way\n";
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    const std::string name = level_name(level);
    out += "  signal " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + ": std_logic_vector" +
           downto(p.levels[level] - 1, 0) + ";\n";
  }
  if (s.span > 0) out += "  signal near       : near_bits;  -- bit m: the period ends m enabled clocks from now\n";
  out += "  signal hit        : std_logic;  -- the state is the end of the period\n";
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level) {
    const std::string name = lock_level_name(level);
    out += "  signal " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + ": std_logic_vector" +
           downto(p.lock_levels[level] - 1, 0) + ";\n";
  }
  if (p.recovers)
    out += "  signal locked     : std_logic;  -- the state was all ones, the lock-up state, " +
           decimal(p.lock_depth()) + " enabled clocks ago\n";
  if (!s.up) {
    out += "  signal loaded     : std_logic;  -- the state is the stepped zero that starts a period\n";
    if (p.bit_zero_fix) out += "  signal flip0      : std_logic;  -- bit 0 of the period's first flip\n";
  }
  if (p.ahead_taps != 0)
    out += "  signal fb_ahead   : std_logic;  -- parity(state and ahead_taps), worked out a clock ahead\n";
  if (p.ahead_fix) out += "  signal ahead_flip : std_logic;  -- the period's first flip of that parity\n";
  if (p.ahead_taps != 0) out += "  signal stepped    : word;\n";
  if (s.w > 0) out += "  signal chosen     : std_logic_vector" + downto(s.w - 1, 0) + ";\n";
  out += "  signal target     : word;\n";
  if (s.span > 0) out += "  signal near_start : near_bits;\n";
  out += "  signal start_hit  : std_logic;\n";
  out += "  signal start      : word;\n";
  if (p.deferred_reset) {
    out += "  signal starting   : std_logic;  -- rst came; the next enabled clock loads the start, stepped\n";
    out += "  signal first_state : word;\n";
  }
  out += "  signal every_bit  : word;\n";
  out += "  signal reloaded   : word;\n";
  return out;
}

// Writes the logic between the registers: what reset starts from, and reloaded, the next state.
// The register writers use these signals by name, so their meaning has to hold for both the direct
// and the deferred reset.
std::string concurrent(const fast_view& s) {
  const std::string chosen = chosen_ratio(s);
  const std::string period = period_ratio(s);
  // Counting up, a period runs from zero to an end that depends on the ratio. Counting down, all
  // ratios end at zero and differ in where they start, which is also why one target, targets(0),
  // is enough in that direction.
  const std::string end = s.up ? "ends(" + chosen + ")" : "zero";
  // What reset loads with start_override: the normal start (zero counting
  // up, the pattern of sel counting down) XOR start_state.
  const std::string hooked = s.up ? std::string("start_state") : "(patterns(" + chosen + ") xor start_state)";
  std::string out;
  // True when sel has spare values: with k = 3 and w = 2, 4 > 3. With k = 4 no value is spare and
  // sel is passed straight on. With one ratio and w = 0 neither branch applies and chosen does not
  // exist.
  if ((std::size_t{1} << s.w) > s.k)
    out += "  chosen <= sel when index(sel) < " + decimal(s.k) + " else unless_unknown(" + bits(0, s.w) +
           ", sel);  -- the ratio sel picks; spare values pick ratio 0\n";
  else if (s.w > 0)
    out += "  chosen <= sel;  -- the ratio sel picks\n";
  out += "  target <= targets(" + std::string(s.up ? period : "0") + ");\n";
  // The table covers only normal starts. An overridden start can lie anywhere in the sequence, so
  // near_of steps forward from it and marks each distance at which the end is met.
  if (s.span > 0)
    out += "  near_start <= near_of(" + hooked + ", " + end + ") when start_override else near_ends(" + chosen + ");\n";
  // Set when the overridden start is itself the end of a period, for example counting down with
  // start_state equal to the pattern, whose XOR is zero. Without the override it is '0'.
  out += "  start_hit <= flag(start_override and " + hooked + " = " + end + ");\n";
  // Counting down, the normal start is the stepped zero, the same state that follows an end in
  // running operation; the ratio's mask is XORed in one enabled clock later. An overridden start
  // already contains the pattern, so loaded must then be '0' or the mask would be applied on top
  // of it.
  out += "  start <= " + hooked + " when start_override else " + (s.up ? std::string("zero") : "step(zero)") + ";\n";
  std::string reload;
  std::string stepped = "step(state)";
  // The feedback is split: fb_ahead holds the parity of the taps in ahead_taps and the lowest tap
  // is read directly. With xors = 10100000 the direct bit is state(5), which leaves bit 7 for
  // fb_ahead. The result equals step(state) only while ahead_taps is xors without that lowest bit.
  if (s.p.ahead_taps != 0) {
    out += "  stepped <= state" + downto(s.n - 2, 0) + " & (fb_ahead xor state(" +
           decimal(static_cast<unsigned>(std::countr_zero(s.d.design.config.xors))) +
           ") xor parity(inverts));  -- step(state)\n";
    stepped = "stepped";
  }
  if (s.up) {
    // Counting up, the reload happens in the clock of the end itself: hit clears the masked bits
    // of the stepped state. Mask 0 is used whatever the ratio, so no select lies in this path.
    out += "  every_bit <= (others => hit);\n";
    reload = stepped + " and not (reload_masks(0) and every_bit)";
  } else {
    // Counting down, the reload is a clock late. With hit in clock t, the state in t + 1 is the
    // stepped zero and loaded is set; the XOR with the mask then shapes the state of t + 2. By t +
    // 1 period_sel already names the new ratio, so it is the right index.
    out += "  every_bit <= (others => loaded);\n";
    reload = stepped + " xor (reload_masks(" + period + ") and every_bit)";
    // flip0 is registered together with loaded and already includes the ratio's choice, so it
    // needs no AND with every_bit. The zeros in front confine it to bit 0.
    if (s.p.bit_zero_fix) reload += " xor (zero(" + decimal(s.n - 1) + " downto 1) & flip0)";
  }
  // The way out of the lock-up state: a 0 into bit 0 instead of the feedback.
  if (s.p.recovers) reload = "(" + reload + ") and not (zero(" + decimal(s.n - 1) + " downto 1) & locked)";
  out += "  reloaded <= " + reload + ";\n";
  if (s.p.deferred_reset) {
    // One ratio, and locked is 0 at the start: the reload is a constant's.
    const std::string stepped_start = "step(start)";
    // This is reloaded with start in place of state, start_hit in place of hit, and "not
    // start_override" in place of loaded. It calls step(start) directly because fb_ahead has not
    // yet been loaded for the start when this value is used.
    out += "  first_state <= " + stepped_start +
           (s.up ? " and not reload_masks(0) when start_hit = '1'" : " xor reload_masks(0) when not start_override") +
           " else " + stepped_start + ";  -- start, stepped\n";
  }
  return out + "\n";
}

// A recovering design clears the tree in the clock that starts a period
// and in each clock in which locked feeds bit 0: the flip flops that mark
// those clocks, ORed.
std::string cleared(const fast_view& s) { return std::string(s.up ? "(hit" : "(loaded") + " or locked)"; }

// The same condition as cleared, negated and spread out so that it can be appended to an AND. It
// is empty when the plan does not clear the tree, so callers can append it without a test.
std::string tree_clear(const fast_view& s) {
  return s.p.clears_tree ? " and not " + std::string(s.up ? "hit" : "loaded") + " and not locked" : std::string();
}

// An AND of registers [in.first, in.first + in.count) of `from`, with the
// clear when the register takes it.
std::string and_of(const fast_view& s, const std::string& from, const fast::fan_in& in) {
  // A register with no inputs from the level below carries the clear alone, and so passes it up
  // the tree in step with the compares. Otherwise first = 4 and count = 3 read bits (6 downto 4).
  if (in.count == 0) return "not " + cleared(s);
  return "all_ones(" + from + downto(in.first + in.count - 1, in.first) + ")" +
         (in.clear ? tree_clear(s) : std::string());
}

// The partial compares of `from` (the state, or the start) with target.
std::string compare_assignments(const fast_view& s, const std::string& from, const std::string& indent) {
  const fast::plan& p = s.p;
  std::string out;
  // With no tree levels there is no part register, and hit compares the whole state with target
  // instead. A group with low = 8 and 4 bits compares state(11 downto 8) with the same slice of
  // target.
  for (std::size_t j = 0; j < p.groups.size() && !p.levels.empty(); ++j) {
    const fast::bit_group& g = p.groups[j];
    const std::string r = downto(g.low + g.bits - 1, g.low);
    out += indent + "part(" + decimal(static_cast<unsigned>(j)) + ") <= flag(" + from + r + " = target" + r + ");\n";
  }
  return out;
}

// These are clocked signal assignments, so each level reads what the level below held before the
// clock edge. Every level therefore adds one enabled clock of delay, which is why the compares
// look for a state that comes before the end and not for the end itself.
std::string tree(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  std::string out = compare_assignments(s, "state", indent);
  if (p.clears_tree && !p.levels.empty())
    out += indent + "part(" + decimal(static_cast<unsigned>(p.groups.size())) + ") <= not " + cleared(s) +
           ";  -- 0: the compares beside it are stale\n";
  for (unsigned level = 1; level < p.levels.size(); ++level) {
    const std::string from = level_name(level - 1);
    for (unsigned j = 0; j < p.levels[level]; ++j)
      out += indent + level_name(level) + "(" + decimal(j) + ") <= " + and_of(s, from, fast::and_inputs(p, level, j)) +
             ";\n";
  }
  return out;
}

// State bits [g.low, g.low + g.bits) modulo the width, as one vector.
std::string wrapped_bits(const std::string& name, const fast::bit_group& g, unsigned n) {
  // A group may run past the top bit. With n = 8, low = 6 and 4 bits the result is name(1 downto
  // 0) & name(7 downto 6). The order of the two slices does not matter to all_ones, the function
  // that receives them.
  if (g.low + g.bits <= n) return name + downto(g.low + g.bits - 1, g.low);
  return name + downto(g.low + g.bits - n - 1, 0) + " & " + name + downto(n - 1, g.low);
}

// The lock-up tree's compares of `from` (the state, or the start) with all
// ones.
std::string lock_compare_assignments(const fast_view& s, const std::string& from, const std::string& indent) {
  std::string out;
  for (std::size_t j = 0; j < s.p.lock_groups.size() && !s.p.lock_levels.empty(); ++j)
    out += indent + "lock_part(" + decimal(static_cast<unsigned>(j)) + ") <= all_ones(" +
           wrapped_bits(from, s.p.lock_groups[j], s.n) + ");\n";
  return out;
}

// The lock-up detector's tree: the same shape as the prediction's, against
// all ones.
std::string lock_tree(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  if (!p.recovers) return "";
  // Without levels the whole state is tested in one clock. With them the answer comes later, which
  // is harmless in the lock-up state because that state repeats itself until locked feeds a 0 into
  // bit 0.
  if (p.lock_levels.empty()) return indent + "locked <= all_ones(state);\n";
  std::string out = lock_compare_assignments(s, "state", indent);
  for (unsigned level = 1; level < p.lock_levels.size(); ++level) {
    for (unsigned j = 0; j < p.lock_levels[level]; ++j) {
      const fast::fan_in in = fast::lock_and_inputs(p, level, j);
      out += indent + lock_level_name(level) + "(" + decimal(j) + ") <= all_ones(" + lock_level_name(level - 1) +
             downto(in.first + in.count - 1, in.first) + ");\n";
    }
  }
  return out + indent + "locked <= all_ones(" + lock_level_name(p.lock_levels.size() - 1) + ");\n";
}

// fb_ahead's next value: the parity of the next state's bits in
// ahead_taps, from the bits below them and the reload (see the Verilog
// writer), given the names of the next state, the state and loaded.
std::string ahead_value(const fast_view& s, const std::string& next_state, const std::string& state,
                        const std::string& loaded) {
  const fast::plan& p = s.p;
  // Counting up, the reload clears bits, and what that does to the parity depends on the state. So
  // the parity is taken from the finished next state, which puts it behind the reload logic.
  if (s.up) return "parity(" + next_state + " and ahead_taps)";
  std::string flip;
  if (p.ahead_fix)
    flip = " xor ahead_flip";
  else if (fast::flips_ahead(p, 0))
    flip = " xor " + loaded;
  // Counting down, the reload is an XOR, so its effect on the parity is fixed by the mask:
  // flipping three of the taps inverts it, flipping two leaves it alone. The '0' stands in for the
  // new bit 0, which is right only because ahead_taps never includes bit 0; for the same reason
  // locked need not appear here.
  return "parity((" + state + downto(s.n - 2, 0) + " & '0') and ahead_taps)" + flip;
}

std::string next_ahead(const fast_view& s, const std::string& indent) {
  if (s.p.ahead_taps == 0) return "";
  std::string out = indent + "fb_ahead <= " + ahead_value(s, "reloaded", "state", "loaded") + ";\n";
  // Registered in the same clock as loaded, so both are set during the stepped zero, when the flip
  // is due. It indexes with chosen since period_sel is only now being updated.
  if (s.p.ahead_fix) out += indent + "ahead_flip <= hit and ahead_flips(" + chosen_ratio(s) + ");\n";
  return out;
}

// Moves each bit one place down per enabled clock. With span = 3 and only bit 3 set at the start,
// the bit is at 2 after one clock and at 1 after two, and hit is set by the third. A span of 1 has
// nothing to shift, and the slice (1 downto 2) would be empty, so zeros are written.
std::string near_shift(const fast_view& s, const std::string& near) {
  return s.span > 1 ? "'0' & " + near + downto(s.span, 2) : std::string("(others => '0')");
}

// near's next value, after a state in which the flag (hit) says whether a
// period ends.
std::string near_assignment(const fast_view& s, const std::string& flag, const std::string& near,
                            const std::string& indent) {
  // Here flag is the name of a VHDL signal, hit or start_hit, not the VHDL function flag. On an
  // end the coming period's pattern replaces the old one; otherwise the old one moves on.
  if (s.span == 0) return "";
  std::string out = indent + "if " + flag + " = '1' then\n";
  out += indent + "  near <= near_ends(" + chosen_ratio(s) + ");\n";
  out += indent + "else\n";
  out += indent + "  near <= " + near_shift(s, near) + ";\n";
  return out + indent + "end if;\n";
}

// What reset loads: the start and the history of a period that starts there.
std::string reset_assignments(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  // The tree registers are cleared because they describe states from before the reset; zeros there
  // cannot complete an AND. An end too close to the start for the tree to see comes from
  // near_start, and a start that is itself an end from start_hit.
  std::string out = indent + "state <= start;\n";
  if (s.w > 0) out += indent + "period_sel <= chosen;\n";
  for (std::size_t level = 0; level < p.levels.size(); ++level)
    out += indent + level_name(level) + " <= (others => '0');\n";
  if (s.span > 0) out += indent + "near <= near_start;\n";
  out += indent + "hit <= start_hit;\n";
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level)
    out += indent + lock_level_name(level) + " <= (others => '0');\n";
  if (p.recovers) out += indent + "locked <= '0';\n";
  if (!s.up) {
    out += indent + "loaded <= flag(not start_override);\n";
    if (p.bit_zero_fix) out += indent + "flip0 <= flag(not start_override) and bit0_flips(" + chosen_ratio(s) + ");\n";
  }
  // Must match the state loaded beside it, since the very next step already uses fb_ahead for its
  // feedback.
  if (p.ahead_taps != 0) out += indent + "fb_ahead <= parity(start and ahead_taps);\n";
  if (p.ahead_fix) out += indent + "ahead_flip <= flag(not start_override) and ahead_flips(" + chosen_ratio(s) + ");\n";
  return out;
}

// The same values one enabled clock later, for a design that defers its
// reset (see the Verilog writer).
std::string first_assignments(const fast_view& s, const std::string& indent) {
  // Each line is the matching line of step_assignments with the registers replaced by what
  // reset_assignments would have put in them. A change to either of those writers needs the same
  // change here, or a design with a deferred reset runs differently after reset.
  const fast::plan& p = s.p;
  // The start's value of the clear term. Counting up, the clear is hit, which is start_hit at the
  // start. Counting down it is loaded, which is "not start_override", so its negation is
  // start_override. The locked term drops out because it is '0' there.
  const std::string not_cleared = s.up ? "not start_hit" : "flag(start_override)";
  std::string out = indent + "state <= first_state;\n";
  out += compare_assignments(s, "start", indent);
  if (p.clears_tree && !p.levels.empty())
    out += indent + "part(" + decimal(static_cast<unsigned>(p.groups.size())) + ") <= " + not_cleared +
           ";  -- not the start's clear\n";
  // The level below would have held zeros after reset, so these ANDs give '0'. The exception is a
  // register without inputs, which takes the clear term alone.
  for (unsigned level = 1; level < p.levels.size(); ++level)
    for (unsigned j = 0; j < p.levels[level]; ++j)
      out += indent + level_name(level) + "(" + decimal(j) + ") <= " +
             (fast::and_inputs(p, level, j).count == 0 ? not_cleared : std::string("'0'")) + ";\n";
  // With tree levels the top one would still be zero, so only near_start(1) can predict an end.
  // Without levels the compare of start with target counts as well, held back by the clear when
  // the plan has one.
  std::string first_hit = "'0'";
  if (p.levels.empty())
    first_hit = p.clears_tree ? "(flag(start = target) and " + not_cleared + ")" : std::string("flag(start = target)");
  if (s.span > 0) first_hit = p.levels.empty() ? first_hit + " or near_start(1)" : std::string("near_start(1)");
  out += indent + "hit <= " + first_hit + ";\n";
  if (p.recovers) {
    out += lock_compare_assignments(s, "start", indent);
    for (unsigned level = 1; level < p.lock_levels.size(); ++level)
      out += indent + lock_level_name(level) + " <= (others => '0');\n";
    out += indent + "locked <= " + (p.lock_levels.empty() ? std::string("all_ones(start)") : std::string("'0'")) + ";\n";
  }
  out += near_assignment(s, "start_hit", "near_start", indent);
  if (!s.up) out += indent + "loaded <= start_hit;\n";
  if (p.ahead_taps != 0)
    out += indent + "fb_ahead <= " + ahead_value(s, "first_state", "start", "flag(not start_override)") + ";\n";
  return out;
}

// One enabled clock.
std::string step_assignments(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  // hit is registered, so this prediction is made one enabled clock before the end. The brackets
  // added with the clear are required: VHDL does not allow "and" and "or" to be mixed without them
  // when near(1) follows.
  std::string last = p.levels.empty() ? std::string("flag(state = target)")
                                      : "all_ones(" + level_name(p.levels.size() - 1) + ")";
  if (p.clears_tree) last = "(" + last + tree_clear(s) + ")";
  if (s.span > 0) last += " or near(1)";
  std::string out = indent + "state <= reloaded;\n";
  // sel is taken over only at the end of a period, so changing it midway does not disturb the
  // count under way. The tree's target follows period_sel and changes with it.
  if (s.w > 0) {
    out += indent + "if hit = '1' then\n";
    out += indent + "  period_sel <= chosen;\n";
    out += indent + "end if;\n";
  }
  out += tree(s, indent);
  out += indent + "hit <= " + last + ";\n";
  out += lock_tree(s, indent);
  out += near_assignment(s, "hit", "near", indent);
  if (!s.up) {
    out += indent + "loaded <= hit;\n";
    if (p.bit_zero_fix) out += indent + "flip0 <= hit and bit0_flips(" + chosen_ratio(s) + ");\n";
  }
  return out + next_ahead(s, indent);
}

// A process on the rising edge of clk around the given statements, which
// are indented for it.
std::string clocked_process(const std::string& body) {
  // Only clk is in the sensitivity list and everything sits inside rising_edge, so rst acts
  // synchronously wherever a body tests it.
  return "  process (clk)\n  begin\n    if rising_edge(clk) then\n" + body + "    end if;\n  end process;\n\n";
}

std::string deferred_registers(const fast_view& s) {
  std::string out = "  -- rst only sets starting, so that ce alone enables every other flip flop\n";
  out += "  -- (if both did, each enable would be ce or rst, a LUT before a global\n";
  out += "  -- buffer, and the slowest path here). The first enabled clock after reset\n";
  out += "  -- loads what reset and that clock would have made: the start, stepped.\n";
  // starting holds until an enabled clock arrives without rst. If ce runs during reset, the second
  // process may load the stepped start several times, but starting stays '1' while rst does, so
  // the load is repeated on the first enabled clock afterwards.
  out += clocked_process("      starting <= rst or (starting and not ce);\n");
  out += clocked_process("      if ce = '1' then\n        if starting = '1' then  -- the start, stepped once\n" +
                         first_assignments(s, "          ") + "        else\n" + step_assignments(s, "          ") +
                         "        end if;\n      end if;\n");
  // While starting is '1' the hit register is left over from before the reset, so tick uses
  // start_hit in its place. The aggregate (0 => starting) turns the single signal into a one-bit
  // vector for the function's argument.
  out += "  tick <= ce and not rst and\n";
  out += "          unless_unknown((starting and start_hit) or (not starting and unless_unknown(hit, state)), (0 => starting));\n";
  return out;
}

// In the direct form rst is tested before ce, so reset loads even while the divider is disabled.
// tick is gated with ce: if ce is low in the end state, hit simply waits, and tick appears in the
// clock that finally steps on.
std::string registers(const fast_view& s) {
  if (s.p.deferred_reset) return deferred_registers(s);
  return clocked_process("      if rst = '1' then\n" + reset_assignments(s, "        ") + "      elsif ce = '1' then\n" +
                         step_assignments(s, "        ") + "      end if;\n") +
         "  tick <= ce and not rst and unless_unknown(hit, " + std::string(s.w > 0 ? "state & period_sel" : "state") +
         ");\n";
}

}  // namespace

// One plan and one view feed every section, so the header, declarations and logic agree on which
// registers exist. The library clause has to come before the entity, and the declarations before
// "begin".
std::string vhdl_fast_module(const hdl_design& d) {
  const fast::plan p = fast::plan_for(d.design);
  const fast_view s{d, p};
  std::string out = comment_block(fast_module_header(d, p), "--");
  out += "\nlibrary ieee;\nuse ieee.std_logic_1164.all;\n\n";
  out += entity(s);
  out += "\narchitecture rtl of " + d.name + " is\n";
  out += declarations(s);
  out += "begin\n";
  out += concurrent(s);
  out += registers(s);
  out += "end architecture rtl;\n";
  return out;
}

}  // namespace tapdiv::hdl
