// The summary at the top of the page: the flip flops (from the module's own
// header), each fractional ratio's periods, spread, error and jitter, a
// run-time design's largest ratio, configuration, encoder and ports (as the
// program's JSON and header state them), the style's depth and speed on an iCE40 as
// measured for the design's width, and whether the divider recovers from
// any state; and the instantiation template in the chosen language. Pure
// functions, shared by the page and its Node test.
(function (root) {
  'use strict';

  // The iCE40 HX8K figures of bench/fpga_table.sh --recover (one ratio
  // 2^(n-1) + 1, medians of seeds 1 to 5), as the documentation's speed
  // tables give them; the Node test holds this copy to those tables.
  // [bits, LUT levels, fmax MHz with ce driven, fmax MHz with ce high]
  const speedTable = {
    'compact': [[16, 3, 222.6, 162.8], [32, 3, 234.2, 154.3], [48, 3, 233.8, 152.9], [64, 4, 173.2, 128.5]],
    'compact --recover': [[16, 3, 258.8, 161.3], [32, 4, 192.8, 133.9], [48, 4, 185.5, 134.2], [64, 4, 155.6, 124.0]],
    'fast': [[16, 1, 427.7, 428.4], [32, 1, 369.1, 422.6], [48, 1, 334.4, 401.9], [64, 1, 376.9, 401.9]],
    'fast --recover': [[16, 1, 373.7, 428.4], [32, 1, 400.2, 428.4], [48, 1, 369.1, 411.7], [64, 1, 341.2, 400.2]],
  };

  // The measured row for a register of n stages: the narrowest measured
  // width that holds it.
  function speedRow(style, recover, n) {
    const rows = speedTable[style + (recover ? ' --recover' : '')];
    const [bits, levels, driven, high] = rows.find(([width]) => width >= n) || rows[rows.length - 1];
    return { bits, levels, driven, high };
  }

  // The speed class: the slower of the two measured fmax, in steps of 25 MHz.
  function speedClass(row) {
    return Math.floor(Math.min(row.driven, row.high) / 25) * 25;
  }

  // The flip flops the module's header counts: "(N in all)" with period_sel
  // or a fraction, "at most N" for the fast style. The Cost paragraph runs
  // on over the comment lines up to the next "Word:" that starts one.
  function flipFlopsOf(header) {
    const cost = /^(\/\/|--) Cost: (.*(?:\n\1 (?![A-Z][a-z]*:).*)*)/m.exec(header);
    if (!cost) return null;
    const paragraph = cost[2].replace(/\n(?:\/\/|--) /g, ' ');
    const all = /\((\d+) in all\)/.exec(paragraph);
    const first = /^(at most )?(\d+) flip flops/.exec(paragraph);
    return all ? { count: Number(all[1]), bound: false } : first ? { count: Number(first[2]), bound: Boolean(first[1]) } : null;
  }

  function hex(value, digits) {
    return '0x' + value.toString(16).padStart(digits, '0');
  }

  // Fractional ratios listed one by one up to this many.
  const listedFractions = 8;

  // A fractional ratio as the program's report states it: 217/4 = 54 + 1/4:
  // periods of 54 and 55 enabled clocks, 1 long period in every 4, error
  // 0.000 ppm, jitter 1 clock peak to peak.
  function fractionText(r) {
    const { value, periods } = r;
    const jitter = periods.jitterClocks;
    return `${r.ratio} = ${value.whole} + ${value.remainder}/${value.denominator}: periods of ${periods.short} and ` +
      `${periods.long} enabled clocks, ${periods.spread}, error ${periods.errorPpm.toFixed(3)} ppm, ` +
      `jitter ${jitter} clock${jitter === 1 ? '' : 's'} peak to peak`;
  }

  // The lines of the fractional ratios, as [term, text] pairs.
  function fractionLines(design) {
    const fractional = design.ratios.filter((r) => tapdivDesign.isFractional(r.value));
    const several = design.ratios.length > 1;
    const lines = fractional.slice(0, listedFractions)
      .map((r) => [several ? `Ratio (sel ${r.sel})` : 'Ratio', fractionText(r)]);
    if (fractional.length > listedFractions)
      lines.push(['More ratios', `${fractional.length - listedFractions} more fractional ratios: the text report lists every one`]);
    return lines;
  }

  // The ports of the module's header, in its order: each one's name,
  // direction, width (the "N bits:" its line starts with, else 1) and what
  // follows the width.
  function portsOf(header) {
    const block = /^(\/\/|--) Ports:\n((?:\1 {3}.*\n)*)/m.exec(header);
    if (!block) return [];
    return [...block[2].matchAll(/^(?:\/\/|--) {3}([a-z_]\w*) +(in|out) +(?:(\d+) bits?: )?(.*)$/gm)]
      .map(([, name, dir, bits, text]) => ({ name, dir, bits: bits === undefined ? 1 : Number(bits), text }));
  }

  // A run-time design's lines, as the text report words them (its "run
  // time:" lines), and the ports it adds, as its header lists them.
  function runtimeLines(design, header) {
    const r = design.runtime;
    const added = portsOf(header).filter((port) => !['clk', 'rst', 'ce', 'tick'].includes(port.name));
    return [
      ['Run time', `a load takes any ratio from 2 to ${r.largest}; ratio ${r.resetRatio} after reset`],
      ['Configuration', `${r.configuration.replace(/_/g, ' ')}: the cycle from zero holds every state but ${r.lockupText}`],
      ['Encoder', `busy ${r.encodingClocks} clocks after a load (L), with ${r.encoderFlipFlops} flip flops and ` +
        `${r.encoderLogicCells} logic cells (Yosys synth_ice40)`],
      ['Ports', added.map((port) => `${port.name} (${port.dir}${port.bits > 1 ? `, ${port.bits} bits` : ''})`).join(', ') +
        '; besides clk, rst, ce and tick'],
    ];
  }

  // The summary's lines, as [term, text] pairs.
  function summaryLines(design, header, recover) {
    const n = design.flipFlops;
    const flops = flipFlopsOf(header);
    const row = speedRow(design.style, recover, n);
    const measured = `measured at ${row.bits} bits, one ${design.fraction ? 'whole ' : design.runtime ? 'fixed ' : ''}ratio`;
    const fast = design.style === 'fast';
    const fraction = design.fraction
      ? `; ${design.fraction.flipFlops} for the fraction, a phase of ${design.fraction.phaseBits} ` +
        `bit${design.fraction.phaseBits === 1 ? '' : 's'} among them` : '';
    return [
      ['Flip flops', (flops ? (flops.bound ? 'at most ' : '') + flops.count : String(n)) +
        ` (a register of ${n} stages${design.widenedFrom === null ? '' : `, widened from ${design.widenedFrom}`}${fraction})`],
    ].concat(design.runtime ? runtimeLines(design, header) : [], fractionLines(design), [
      ['Depth', `${fast ? 'fast' : 'compact'} style: ${row.levels} LUT4 level${row.levels === 1 ? '' : 's'} (${measured}` +
        (fast ? '; at most 2 by design' : '; the whole register compared with the pattern') + ')'],
      ['Recovers', design.lockupState === null ? 'no: it needs one reset before it counts'
        : `yes, from any state: the lock-up state ${hex(design.lockupState, Math.ceil(n / 4))} is left at once`],
      ['Speed class', `${speedClass(row)} MHz on an iCE40 HX8K (${measured}: fmax ${row.driven} MHz with ce driven, ` +
        `${row.high} MHz with ce high)`],
    ]);
  }

  // The ports to connect and the notes on the wide ones, as [port, width,
  // what it takes]: a run-time design's as its header lists them (ratio
  // with its width and range), any other's clk, rst, ce, sel and tick.
  function templatePorts(design, header) {
    if (design.runtime)
      return portsOf(header).map((port) => [port.name, port.bits, port.bits > 1 ? port.text : null]);
    const sel = tapdivDesign.selWidth(design.ratios.length);
    // The ratios sel picks, where they are few enough to list.
    const choices = design.ratios.length <= 8 ? design.ratios.map((r) => `${r.sel}: ${r.ratio}`).join(', ')
      : `one of ${design.ratios.length} ratios by its position`;
    return [['clk', 1, null], ['rst', 1, null], ['ce', 1, null]].concat(sel ? [['sel', sel, choices]] : [], [['tick', 1, null]]);
  }

  // What to paste where the divider is used, with every port connected to a
  // signal of its own name.
  function instanceTemplate(design, name, lang, header) {
    const ports = templatePorts(design, header);
    const width = Math.max(...ports.map(([port]) => port.length));
    const pad = (port) => port.padEnd(width);
    const last = ports.length - 1;
    if (lang === 'vhdl') {
      const notes = ports.filter(([, , note]) => note)
        .map(([port, bits, note]) => `-- ${port} : std_logic_vector(${bits - 1} downto 0); ${note}\n`).join('');
      return `${notes}u_${name} : entity work.${name}\n  port map (\n` +
        ports.map(([port], i) => `    ${pad(port)} => ${port}${i < last ? ',' : ''}`).join('\n') + '\n  );\n';
    }
    const notes = ports.filter(([, , note]) => note).map(([port, bits, note]) => `// ${port} is [${bits - 1}:0]; ${note}\n`).join('');
    return `${notes}${name} u_${name} (\n` +
      ports.map(([port], i) => `  .${pad(port)} (${port})${i < last ? ',' : ''}`).join('\n') + '\n);\n';
  }

  const api = { speedTable, speedRow, speedClass, flipFlopsOf, portsOf, fractionText, summaryLines, instanceTemplate };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivSummary = api;
})(typeof self !== 'undefined' ? self : this);
