// The design as the drawings and the summary need it, read from
// tapdiv-hdl --lang json: width, masks, direction, style and the ratios with
// their values, patterns and targets (in a fractional design each ratio's
// two periods, in a run-time design its load, as the program states them),
// as BigInt where 64 bits must survive.
(function (root) {
  'use strict';

  // Bits set in mask, from bit 0 up.
  function bitsOf(mask) {
    const bits = [];
    for (let bit = 0; mask >> BigInt(bit) !== 0n; ++bit) if ((mask >> BigInt(bit)) & 1n) bits.push(bit);
    return bits;
  }

  // A whole ratio N as a value I + R/Q.
  function wholeValue(n) {
    return { whole: n, remainder: 0n, denominator: 1n };
  }

  // A fractional design states each ratio's value as I + R/Q, its two
  // periods and their patterns, and its spread, jitter and error; other
  // designs give one pattern for a whole ratio.
  function ratioOf(r) {
    const common = { sel: r.sel, ratio: r.ratio, target: r.target === undefined ? null : r.target };
    if (r.pattern !== undefined)
      return Object.assign(common, { value: wholeValue(BigInt(r.ratio)), pattern: BigInt(r.pattern), periods: null });
    return Object.assign(common, {
      value: { whole: BigInt(r.whole), remainder: BigInt(r.remainder), denominator: BigInt(r.denominator) },
      pattern: null,
      periods: {
        short: BigInt(r.short_period), long: BigInt(r.long_period),
        shortPattern: BigInt(r.short_pattern), longPattern: BigInt(r.long_pattern),
        spread: r.spread, jitterClocks: r.jitter_clocks, errorPpm: r.error_ppm,
      },
    });
  }

  // Hexadecimal fields come as "0x..." and 64-bit counts as decimal strings.
  function fromJson(text) {
    const json = JSON.parse(text);
    return {
      flipFlops: json.flip_flops,
      widenedFrom: json.widened_from === undefined ? null : json.widened_from,
      xors: BigInt(json.xors),
      inverts: BigInt(json.inverts),
      mask: BigInt(json.mask),
      cycle: BigInt(json.cycle),
      lockupState: json.lockup_state === undefined ? null : BigInt(json.lockup_state),
      direction: json.direction,
      style: json.style,
      fraction: json.phase_bits === undefined ? null
        : { phaseBits: json.phase_bits, flipFlops: json.fraction_flip_flops },
      runtime: json.runtime === undefined ? null : runtimeOf(json.runtime),
      ratios: json.ratios.map(ratioOf),
    };
  }

  // A run-time design: the largest ratio a load takes and the one after
  // reset, the configuration, the encoder's clocks (L) and cost, and the
  // program's drawing of a load, row by row with the edges its ~ stands for.
  function runtimeOf(r) {
    return {
      largest: BigInt(r.largest),
      resetRatio: BigInt(r.reset_ratio),
      configuration: r.configuration,
      lockupState: BigInt(r.lockup_state),
      lockupText: r.lockup_state,
      encodingClocks: r.encoding_clocks,
      encoderFlipFlops: r.encoder_flip_flops,
      encoderLogicCells: r.encoder_logic_cells,
      loadTiming: r.load_timing === undefined ? null : r.load_timing,
      hiddenEdges: r.load_timing_hidden_edges === undefined ? null : r.load_timing_hidden_edges,
    };
  }

  function isFractional(value) {
    return value.remainder !== 0n;
  }

  // a < b for two values I + R/Q.
  function lessThan(a, b) {
    if (a.whole !== b.whole) return a.whole < b.whole;
    return a.remainder * b.denominator < b.remainder * a.denominator;
  }

  // The ratio the timing diagram shows: the smallest, the first of equals;
  // in a design with fractional ratios the smallest of those, whose long
  // and short periods are what is worth drawing.
  function smallestRatio(design) {
    const fractional = design.ratios.filter((r) => isFractional(r.value));
    const among = fractional.length ? fractional : design.ratios;
    return among.reduce((best, r) => (lessThan(r.value, best.value) ? r : best), among[0]);
  }

  // The width of sel for count ratios: ceil(log2 count), 0 for one ratio.
  function selWidth(count) {
    let width = 0;
    while ((1 << width) < count) ++width;
    return width;
  }

  const api = { bitsOf, wholeValue, fromJson, isFractional, smallestRatio, selWidth };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivDesign = api;
})(typeof self !== 'undefined' ? self : this);
