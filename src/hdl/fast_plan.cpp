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

}  // namespace

plan plan_for(const wide::design& design) {
  const wide::configuration& config = design.config;
  plan p;
  p.compare_select_bits = design.mode == counting_mode::up ? hdl::select_width(design.ratios.size()) : 0;
  p.clears_tree = design.lockup_state.has_value();
  const unsigned clears = clear_inputs(p);
  p.groups = compare_groups(config.flip_flops, p.compare_select_bits);
  p.levels = tree_levels(p.groups, p.compare_select_bits, clears, clears);
  p.depth = static_cast<unsigned>(p.levels.size()) + 1;
  p.has_near_ends = ends_within(design, near_span(design.mode, p.depth));
  if (p.has_near_ends) {
    p.levels = tree_levels(p.groups, p.compare_select_bits, clears + 1, clears);
    p.depth = static_cast<unsigned>(p.levels.size()) + 1;
  }
  p.ends = period_ends(design);
  for (const std::uint64_t end : p.ends) {
    std::uint64_t target = end;
    for (unsigned clock = 0; clock < p.depth; ++clock) target = previous_state(config, target);
    p.targets.push_back(target);
  }
  for (unsigned m = 1; m <= near_span(design.mode, p.depth); ++m) {
    std::vector<bool> ends;
    for (const std::uint64_t ratio : design.ratios) ends.push_back(ratio == m + 1);
    p.near_ends.push_back(ends);
  }
  p.reload_masks = reload_masks(design);
  p.bit_zero_fix = design.mode == counting_mode::down && bit_zero_varies(p.reload_masks);
  p.applied_masks = p.reload_masks;
  for (std::size_t r = 0; r < p.reload_masks.size(); ++r) {
    p.bit0_flips |= (p.reload_masks[r] & 1u) << r;
    if (p.bit_zero_fix) p.applied_masks[r] &= ~std::uint64_t{1};
  }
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
  p.deferred_reset = design.ratios.size() == 1;
  return p;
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
  const auto span = static_cast<unsigned>(p.near_ends.size());
  const unsigned lock = p.lock_depth();
  // The last clock in which an upset value can still start a period: a
  // wrong fb_ahead changes bit 0 in the first clock, a wrong ahead_flip in
  // the second, without a clear, and the tree may take depth clocks more.
  const unsigned ahead = p.ahead_taps == 0 ? 0 : p.ahead_fix ? p.depth + 1 : p.depth;
  const unsigned upset_starts = std::max({p.depth - 1, span, ahead});
  // The last change of the state: the lock-up state is all ones from the
  // upset on, or from the clock after a wrong fb_ahead (counting up), or
  // from the flip after the last upset start (counting down); it lasts lock
  // clocks, and locked as long again.
  const unsigned ones_from = mode == counting_mode::down ? upset_starts + 2 : p.ahead_taps != 0 ? 1 : 0;
  const unsigned last_change = std::max(upset_starts + (mode == counting_mode::up ? 0 : 1), ones_from + 2 * lock);
  return last_change + p.depth - 1;
}

unsigned shortest_recovering_ratio(const plan& p, counting_mode mode) {
  return std::max(static_cast<unsigned>(p.near_ends.size()) + 2, (settling_clocks(p, mode) + 1) / 2);
}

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
