// The design as the drawings need it, read from tapdiv-hdl --lang json:
// width, masks, direction, style and the ratios with their patterns and
// targets, as BigInt where 64 bits must survive.
(function (root) {
  'use strict';

  // Bits set in mask, from bit 0 up.
  function bitsOf(mask) {
    const bits = [];
    for (let bit = 0; mask >> BigInt(bit) !== 0n; ++bit) if ((mask >> BigInt(bit)) & 1n) bits.push(bit);
    return bits;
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
      ratios: json.ratios.map((r) => ({
        sel: r.sel,
        ratio: BigInt(r.ratio),
        pattern: BigInt(r.pattern),
        target: r.target === undefined ? null : r.target,
      })),
    };
  }

  // The ratio the timing diagram shows: the smallest, the first of equals.
  function smallestRatio(design) {
    return design.ratios.reduce((best, r) => (r.ratio < best.ratio ? r : best), design.ratios[0]);
  }

  // The width of sel for count ratios: ceil(log2 count), 0 for one ratio.
  function selWidth(count) {
    let width = 0;
    while ((1 << width) < count) ++width;
    return width;
  }

  const api = { bitsOf, fromJson, smallestRatio, selWidth };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivDesign = api;
})(typeof self !== 'undefined' ? self : this);
