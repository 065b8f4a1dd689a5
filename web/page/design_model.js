// The design as the drawings need it: width, masks, direction and the
// ratios with their patterns, as BigInt where 64 bits must survive. Read
// from tapdiv-hdl's text report.
(function (root) {
  'use strict';

  // Bits set in mask, from bit 0 up.
  function bitsOf(mask) {
    const bits = [];
    for (let bit = 0; mask >> BigInt(bit) !== 0n; ++bit) if ((mask >> BigInt(bit)) & 1n) bits.push(bit);
    return bits;
  }

  // null when the report does not hold a design.
  function fromTextReport(report, direction) {
    const width = /^number of flip flops required will be\s+(\d+)$/m.exec(report);
    const masks = /^xors = ([0-9a-f]+)\s+inverts = ([0-9a-f]+) mask = ([0-9a-f]+)$/m.exec(report);
    if (!width || !masks) return null;
    const widened = /^widened from\s+(\d+) flip flops/m.exec(report);
    const ratios = [];
    for (const line of report.matchAll(/^the pattern for the\s+(\d+)-1 code is ([0-9a-f]+)$/gm))
      ratios.push({ sel: ratios.length, ratio: BigInt(line[1]), pattern: BigInt('0x' + line[2]) });
    return {
      flipFlops: Number(width[1]),
      widenedFrom: widened ? Number(widened[1]) : null,
      xors: BigInt('0x' + masks[1]),
      inverts: BigInt('0x' + masks[2]),
      mask: BigInt('0x' + masks[3]),
      direction: direction === 'D' ? 'down' : 'up',
      ratios,
    };
  }

  // The ratio the timing diagram shows: the smallest, the first of equals.
  function smallestRatio(design) {
    return design.ratios.reduce((best, r) => (r.ratio < best.ratio ? r : best), design.ratios[0]);
  }

  const api = { bitsOf, fromTextReport, smallestRatio };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivDesign = api;
})(typeof self !== 'undefined' ? self : this);
