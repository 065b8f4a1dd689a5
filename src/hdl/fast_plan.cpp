// The pipelined divider's plan: compare groups, tree, near ends, reload.
#include "fast_plan.hpp"

#include <algorithm>
#include <bit>

#include "cycle.hpp"
#include "hdl_design.hpp"

namespace tapdiv::fast {
namespace {

// other_inputs: the LUT inputs each compare gives to something else.
std::vector<bit_group> compare_groups(unsigned flip_flops, unsigned other_inputs) {
  const unsigned bits = other_inputs + 1 >= lut_inputs ? 1 : lut_inputs - other_inputs;
  std::vector<bit_group> groups;
  for (unsigned low = 0; low < flip_flops; low += bits) groups.push_back({low, std::min(bits, flip_flops - low)});
  return groups;
}

// AND levels four at a time until hit's LUT can take the last one, with
// spare_inputs left over in it (for the near ends when some period is that
// short, for the clear). A clear of clears inputs gets a register of its
// own at the compares' stage, and room in the last LUT of every level.
std::vector<unsigned> tree_levels(const std::vector<bit_group>& groups, unsigned select_bits, unsigned spare_inputs,
                                  unsigned clears) {
  const unsigned last_fits = lut_inputs - spare_inputs;
  if (groups.size() == 1 && groups[0].bits + select_bits <= last_fits) return {};
  std::vector<unsigned> levels{static_cast<unsigned>(groups.size()) + (clears > 0 ? 1 : 0)};
  while (levels.back() > last_fits) levels.push_back((levels.back() + clears + lut_inputs - 1) / lut_inputs);
  return levels;
}

// Four bits a compare from bit 2 on, round past the top bit: see
// plan::lock_groups. A register of up to four bits is compared whole.
std::vector<bit_group> lock_groups(unsigned flip_flops) {
  if (flip_flops <= lut_inputs) return {{0, flip_flops}};
  constexpr unsigned offset = 2;
  std::vector<bit_group> groups;
  for (unsigned done = 0; done < flip_flops; done += lut_inputs)
    groups.push_back({(offset + done) % flip_flops, std::min(lut_inputs, flip_flops - done)});
  return groups;
}

// Counting down, the first enabled clock after a load still shows the
// stepped zero, so the compares miss one more end than counting up.
unsigned near_span(counting_mode mode, unsigned depth) { return mode == counting_mode::down ? depth : depth - 1; }

bool ends_within(const wide::design& design, unsigned span) {
  return std::any_of(design.ratios.begin(), design.ratios.end(), [span](std::uint64_t r) { return r <= span + 1; });
}

std::vector<std::uint64_t> period_ends(const wide::design& design) {
  if (design.mode == counting_mode::down) return {0};
  return design.patterns;
}

std::vector<std::uint64_t> reload_masks(const wide::design& design) {
  const feedback config = wide::step_of(design.config);
  if (design.mode == counting_mode::up) {
    std::uint64_t stepped = 0;
    for (const std::uint64_t pattern : design.patterns) stepped |= next_state(config, pattern);
    return {stepped};
  }
  const std::uint64_t loaded = next_state(config, next_state(config, 0));
  std::vector<std::uint64_t> masks;
  for (const std::uint64_t pattern : design.patterns) masks.push_back(next_state(config, pattern) ^ loaded);
  return masks;
}

bool bit_zero_varies(const std::vector<std::uint64_t>& masks) {
  return std::any_of(masks.begin(), masks.end(), [&masks](std::uint64_t m) { return (m ^ masks[0]) & 1u; });
}

// Runs of state bits, low bits first, with at most reload_fan_out bits of
// the masks each; the whole state where that is one run.
std::vector<bit_group> reload_groups(unsigned flip_flops, const std::vector<std::uint64_t>& masks) {
  std::uint64_t reloaded = 0;
  for (const std::uint64_t mask : masks) reloaded |= mask;
  if (std::popcount(reloaded) <= static_cast<int>(reload_fan_out)) return {{0, flip_flops}};
  std::vector<bit_group> groups{{0, 0}};
  unsigned taken = 0;
  for (unsigned bit = 0; bit < flip_flops; ++bit) {
    const bool in_mask = (reloaded >> bit) & 1u;
    if (in_mask && taken == reload_fan_out) {
      groups.push_back({bit, 0});
      taken = 0;
    }
    taken += in_mask ? 1 : 0;
    ++groups.back().bits;
  }
  return groups;
}

// The bits of an index among the ratios that pick one of the values
// (encodings past the last ratio pick ratio 0), as a mask.
std::uint64_t select_bits_read(const std::vector<std::uint64_t>& values) {
  const unsigned w = hdl::select_width(values.size());
  const auto picked = [&values](std::size_t encoding) { return values[encoding < values.size() ? encoding : 0]; };
  std::uint64_t read = 0;
  for (unsigned bit = 0; bit < w; ++bit)
    for (std::size_t encoding = 0; encoding < (std::size_t{1} << w); ++encoding)
      if (picked(encoding) != picked(encoding ^ (std::size_t{1} << bit))) read |= std::uint64_t{1} << bit;
  return read;
}

// Bits [run.low, run.low + run.bits) of each value.
std::vector<std::uint64_t> run_of(const std::vector<std::uint64_t>& values, bit_group run) {
  const std::uint64_t mask = run.bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << run.bits) - 1;
  std::vector<std::uint64_t> out;
  for (const std::uint64_t v : values) out.push_back((v >> run.low) & mask);
  return out;
}

// The state bits of runs of at most reload_fan_out compares each.
std::vector<bit_group> compare_runs(const std::vector<bit_group>& compares) {
  std::vector<bit_group> runs;
  for (std::size_t first = 0; first < compares.size(); first += reload_fan_out) {
    const bit_group& last = compares[std::min(compares.size(), first + reload_fan_out) - 1];
    runs.push_back({compares[first].low, last.low + last.bits - compares[first].low});
  }
  return runs;
}

// Whether some value's bits in the run are those of the given state.
bool run_matched(const std::vector<std::uint64_t>& values, bit_group run, std::uint64_t state) {
  const std::vector<std::uint64_t> bits = run_of(values, run);
  const std::uint64_t wanted = run_of({state}, run)[0];
  return std::find(bits.begin(), bits.end(), wanted) != bits.end();
}

// Runs of compares as compare_runs makes them, for a recovering design
// counting up: an upset copy of period_sel mixes the targets, each run's
// bits from its own copy's ratio, until the next hit, which only a state
// equal to the mixed target brings; the lock-up state never comes round on
// the cycle, so no mixture may be it. Some run must then hold bits that no
// target shares with the lock-up state: the runs of 8 where one does,
// else the first window of 8 compares that does, as a run of its own with
// runs of 8 on either side, else one run (no copies).
std::vector<bit_group> runs_off_lockup(const std::vector<bit_group>& compares, const std::vector<std::uint64_t>& targets,
                                       std::uint64_t lockup) {
  const auto safe = [&](const std::vector<bit_group>& runs) {
    return std::any_of(runs.begin(), runs.end(), [&](bit_group run) { return !run_matched(targets, run, lockup); });
  };
  std::vector<bit_group> runs = compare_runs(compares);
  if (runs.size() == 1 || safe(runs)) return runs;
  const auto span_of = [&compares](std::size_t first, std::size_t end) {
    return bit_group{compares[first].low, compares[end - 1].low + compares[end - 1].bits - compares[first].low};
  };
  for (std::size_t first = 1; first + reload_fan_out <= compares.size(); ++first) {
    const std::size_t end = first + reload_fan_out;
    if (run_matched(targets, span_of(first, end), lockup)) continue;
    runs = compare_runs({compares.begin(), compares.begin() + static_cast<std::ptrdiff_t>(first)});
    runs.push_back(span_of(first, end));
    if (end < compares.size())
      for (const bit_group run : compare_runs({compares.begin() + static_cast<std::ptrdiff_t>(end), compares.end()}))
        runs.push_back(run);
    return runs;
  }
  return {span_of(0, compares.size())};
}

}  // namespace

plan plan_for(const wide::design& design) { return plan_for(design, design.ratios.size()); }

plan plan_for(const wide::design& design, std::size_t selectable) {
  const wide::configuration& config = design.config;
  plan p;
  p.compare_select_bits = design.mode == counting_mode::up ? hdl::select_width(design.ratios.size()) : 0;
  p.clears_tree = design.lockup_state.has_value();
  p.reload_masks = reload_masks(design);
  p.bit_zero_fix = design.mode == counting_mode::down && bit_zero_varies(p.reload_masks);
  p.applied_masks = p.reload_masks;
  for (std::size_t r = 0; r < p.reload_masks.size(); ++r) {
    p.bit0_flips |= (p.reload_masks[r] & 1u) << r;
    if (p.bit_zero_fix) p.applied_masks[r] &= ~std::uint64_t{1};
  }
  p.reload_groups = reload_groups(config.flip_flops, p.applied_masks);
  // Counting up each copy of hit takes NOT itself in the tree's last LUT;
  // a recovering design's in place of NOT hit.
  const unsigned copy_input = design.mode == counting_mode::up && p.flag_copies() > 0 && !p.clears_tree ? 1 : 0;
  const unsigned clears = clear_inputs(p);
  p.groups = compare_groups(config.flip_flops, p.compare_select_bits);
  p.levels = tree_levels(p.groups, p.compare_select_bits, clears + copy_input, clears);
  p.depth = static_cast<unsigned>(p.levels.size()) + 1;
  p.has_near_ends = ends_within(design, near_span(design.mode, p.depth));
  if (p.has_near_ends) {
    p.levels = tree_levels(p.groups, p.compare_select_bits, clears + copy_input + 1, clears);
    p.depth = static_cast<unsigned>(p.levels.size()) + 1;
  }
  p.ends = period_ends(design);
  for (const std::uint64_t end : p.ends) {
    std::uint64_t target = end;
    for (unsigned clock = 0; clock < p.depth; ++clock) target = previous_state(config, target);
    p.targets.push_back(target);
  }
  p.select_groups = {{0, config.flip_flops}};
  if (design.ratios.size() > 1) {
    if (design.mode == counting_mode::down) p.select_groups = p.reload_groups;
    else if (design.lockup_state) {
      p.select_groups = runs_off_lockup(p.groups, p.targets, *design.lockup_state);
      p.select_unsplit = p.select_groups.size() == 1 && compare_runs(p.groups).size() > 1;
    }
    else p.select_groups = compare_runs(p.groups);
  }
  for (unsigned m = 1; m <= near_span(design.mode, p.depth); ++m) {
    std::vector<bool> ends;
    for (const std::uint64_t ratio : design.ratios) ends.push_back(ratio == m + 1);
    p.near_ends.push_back(ends);
  }
  p.near_from_period_sel =
      design.ratios.size() > 1 && std::any_of(p.near_ends.begin() + std::min<std::size_t>(1, p.near_ends.size()),
                                              p.near_ends.end(), [](const std::vector<bool>& ends) {
                                                return std::find(ends.begin(), ends.end(), true) != ends.end();
                                              });
  p.stepped_zero = state_ahead(config, 0, 1);
  if (design.lockup_state) {
    p.recovers = true;
    // Bit 0 reads the taps, the reload and locked: with more than two taps
    // all but the lowest come through fb_ahead.
    if (std::popcount(config.xors) > 2) {
      p.ahead_taps = config.xors & (config.xors - 1);
      p.lowest_tap = static_cast<unsigned>(std::countr_zero(config.xors));
      bool varies = false;
      for (std::size_t r = 0; r < p.reload_masks.size(); ++r) {
        p.ahead_flips |= std::uint64_t{flips_ahead(p, r)} << r;
        varies = varies || flips_ahead(p, r) != flips_ahead(p, 0);
      }
      p.ahead_fix = design.mode == counting_mode::down && varies;
    }
    p.lock_groups = lock_groups(config.flip_flops);
    p.lock_levels = tree_levels(p.lock_groups, 0, 0, 0);
  }
  p.deferred_reset = design.ratios.size() == 1 ||
                     (selectable == 1 && !p.recovers && !p.near_from_period_sel && !p.bit_zero_fix && !p.ahead_fix);
  if (p.deferred_reset) {
    unsigned split = config.flip_flops + p.flag_copies();
    for (const unsigned size : p.levels) split += size;
    for (const unsigned size : p.lock_levels) split += size;
    if (split > place_route_reset_limit) p.starting_copies = (config.flip_flops + reset_fan_out - 1) / reset_fan_out;
  }
  std::vector<std::uint64_t> picked = design.mode == counting_mode::up ? p.targets : p.reload_masks;
  if (p.bit_zero_fix)
    for (std::uint64_t& mask : picked) mask &= ~std::uint64_t{1};  // flip0 holds bit 0
  p.period_sel_kept = hdl::select_bits_kept(picked);
  if (p.select_copies() > 0) {
    // A run whose words are all alike reads no copy: it joins the run
    // before it, so that each copy is read (synthesis keeps a copy that only
    // holds itself).
    std::vector<bit_group> runs{p.select_groups[0]};
    for (std::size_t g = 1; g < p.select_groups.size(); ++g) {
      if (select_bits_read(run_of(picked, p.select_groups[g])) != 0) runs.push_back(p.select_groups[g]);
      else runs.back().bits += p.select_groups[g].bits;
    }
    p.select_groups = runs;
    // period_sel itself reads the first run and near's ends.
    std::vector<std::uint64_t> near;
    for (std::size_t r = 0; r < design.ratios.size(); ++r) near.push_back(near_bits(p, r));
    p.period_sel_kept = static_cast<unsigned>(std::popcount(
        select_bits_read(run_of(picked, p.select_groups[0])) | (p.near_from_period_sel ? select_bits_read(near) : 0)));
  }
  return p;
}

unsigned lut_levels(std::size_t ratio_count) {
  constexpr std::size_t one_lut = std::size_t{1} << lut_inputs;  // sel of up to four bits
  if (ratio_count <= one_lut) return 2;
  return static_cast<unsigned>((ratio_count + 2) / 3) + 2;
}

bool near_three_deep(const plan& p, std::size_t ratio_count) {
  const bool ratio_two = !p.near_ends.empty() && std::find(p.near_ends[0].begin(), p.near_ends[0].end(), true) !=
                                                     p.near_ends[0].end();
  return p.near_from_period_sel && ratio_two && hdl::select_width(ratio_count) >= 3;
}

std::uint64_t near_bits(const plan& p, std::size_t r) {
  std::uint64_t bits = 0;
  for (std::size_t m = 1; m <= p.near_ends.size(); ++m)
    if (p.near_ends[m - 1][r]) bits |= std::uint64_t{1} << (m - 1);
  return bits;
}

namespace {
fan_in inputs_of(const std::vector<unsigned>& levels, unsigned level, unsigned j, bool clears) {
  const unsigned first = j * lut_inputs;
  const unsigned before = levels.at(level - 1);
  return {first, first < before ? std::min(lut_inputs, before - first) : 0, clears && j + 1 == levels.at(level)};
}
}  // namespace

fan_in and_inputs(const plan& p, unsigned level, unsigned j) { return inputs_of(p.levels, level, j, p.clears_tree); }

fan_in lock_and_inputs(const plan& p, unsigned level, unsigned j) { return inputs_of(p.lock_levels, level, j, false); }

unsigned clear_inputs(const plan& p) { return p.clears_tree ? 2 : 0; }

bool flips_ahead(const plan& p, std::size_t r) { return std::popcount(p.reload_masks.at(r) & p.ahead_taps) % 2 == 1; }

unsigned settling_clocks(const plan& p, counting_mode mode) {
  // Clocks are counted from 1, the clock that shows the upset values; a
  // change "at clock t" is made by the edge that ends it.
  const auto span = static_cast<unsigned>(p.near_ends.size());
  const unsigned lock = p.lock_depth();
  // The last clock in which hit can be high from an upset value: hit
  // itself, the tree (depth), near (span + 1), or a stale tree value after
  // a change of bit 0 that takes no clear: a wrong fb_ahead or flip0 in
  // clock 1, a wrong ahead_flip, through fb_ahead, in clock 2.
  unsigned upset_hits = std::max(p.depth, span + 1);
  if (p.ahead_taps != 0 || p.bit_zero_fix) upset_hits = std::max(upset_hits, p.depth + 1);
  // A copy of the flag that differs from it reloads its run of bits
  // without the clear, or fails to where the flag clears: up to clock
  // copies_differ (see plan::flag_copies), a change of the state like a
  // wrong ahead_flip's, which is made at clock 2.
  // Counting up fb_ahead reads the taps' reload under hit, not the copies,
  // so a copy that differs in clock copies_differ makes fb_ahead wrong in
  // the clock after, and bit 0 changes from it at that clock.
  const unsigned copies_differ = p.flag_copies() == 0 ? 0 : mode == counting_mode::up ? 3 : 2;
  const unsigned copies_change = copies_differ + (copies_differ > 0 && mode == counting_mode::up && p.ahead_taps != 0 ? 1 : 0);
  if (p.ahead_fix) upset_hits = std::max(upset_hits, p.depth + 2);
  upset_hits = std::max(upset_hits, p.depth + copies_change);
  // The last change of the state other than a step. Counting up a hit
  // clears the tree in its own clock, and its reload only clears bits, so
  // the lock-up state comes only from the upset (or, after a wrong
  // fb_ahead, in clock 2; after a copy's wrong reload, in the clock after
  // the last). Counting down the clear comes with loaded, a
  // clock after hit, so the tree may give one more hit before it; the flip
  // of that period starts in the clock after, and can make the lock-up
  // state in the next. That state stays until locked sees it, lock clocks
  // later, and locked stays high as long again, changing bit 0 each clock.
  const unsigned ones_from = mode == counting_mode::down ? upset_hits + 3
                             : p.flag_copies() > 0       ? copies_change + 1
                             : p.ahead_taps != 0         ? 2
                                                         : 1;
  const unsigned last_change = std::max(upset_hits, ones_from + 2 * lock);
  // From the clock after it the state steps along its cycle and the tree
  // sees every end from depth clocks on; one just before that is missed,
  // and the next comes a cycle of 2^n - 1 clocks later.
  const unsigned settled = last_change + p.depth - 1;
  // Copies of starting that an upset sets apart from it load their flip
  // flops' first values in clocks 1 and 2 (a copy that is 0 with starting
  // high is set by it); from clock 3 on every copy equals starting, which
  // is 0, so clock 3 shows one of the values an upset could leave, and the
  // figure counts from there.
  const unsigned bound = p.starting_copies > 0 ? settled + 2 : settled;
  // Counting up, an upset copy of period_sel holds a mixture of the
  // targets until the next hit, which comes where the state meets that
  // mixture, not the lock-up state (see runs_off_lockup): by the argument
  // above, before clock 2^n + bound. That hit, with its clear, is the last
  // change; the tick that follows comes as above, 2^n + depth - 1 clocks
  // after it at the latest: 2^(n + 1) + bound + depth - 2 in all (see
  // settling_cycles). Counting down the copies are read only with loaded
  // or its copies, which are high after clock 1 only in the clock after a
  // hit, which loaded the copies with chosen: the upset's clock 1, whose
  // reload the figure already counts, is all they change.
  return settling_cycles(p, mode) == 2 ? bound + p.depth - 2 : bound;
}

unsigned settling_cycles(const plan& p, counting_mode mode) {
  return p.recovers && mode == counting_mode::up && p.select_copies() > 0 ? 2 : 1;
}

unsigned shortest_recovering_ratio(const plan& p) { return static_cast<unsigned>(p.near_ends.size()) + 2; }

std::uint64_t previous_state(const wide::configuration& config, std::uint64_t state) {
  const unsigned top = config.flip_flops - 1;
  const std::uint64_t shifted = state >> 1;
  const auto parity = [](std::uint64_t bits) { return static_cast<std::uint64_t>(std::popcount(bits) & 1); };
  const std::uint64_t top_bit = (state & 1u) ^ parity(config.inverts) ^ parity(shifted & config.xors);
  return shifted | (top_bit << top);
}

std::uint64_t state_ahead(const wide::configuration& config, std::uint64_t state, unsigned clocks) {
  for (unsigned clock = 0; clock < clocks; ++clock) state = next_state(wide::step_of(config), state);
  return state;
}

}  // namespace tapdiv::fast
