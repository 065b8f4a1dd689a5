// The page's two pictures, drawn as SVG from the design: the register (its
// stages, the taps, the inverted inputs, the compare and the reload) and a
// timing diagram of clk, rst, ce, sel and tick for the smallest ratio (the
// smallest fractional one where there are any, with its long and short
// periods); and for a run-time design the program's own drawing of a load.
// Colours come from the page's style sheet, so both schemes apply.
(function (root) {
  'use strict';

  const svgNS = 'http://www.w3.org/2000/svg';

  function element(tag, attributes, text) {
    const node = document.createElementNS(svgNS, tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, String(value));
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function clear(svg, width, height) {
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    svg.setAttribute('width', width);
    svg.setAttribute('height', height);
  }

  function path(points) {
    return points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${x},${y}`).join(' ');
  }

  function hex(value, digits) {
    return '0x' + value.toString(16).padStart(digits, '0');
  }

  // ---- the words of the chosen language --------------------------------

  function binary(value, bits) {
    return value.toString(2).padStart(bits, '0');
  }

  // How each language writes what the drawings name, as its writer does.
  const vocabularies = {
    verilog: {
      and: ' & ', not: '~', equals: ' == ', zero: '0', resetPattern: 'RESET_PATTERN',
      table: (index) => `pattern[${index}]`,
      literal: (value, bits) => `${bits}'h${value.toString(16).padStart(Math.ceil(bits / 4), '0')}`,
      sel: (value, bits) => `${bits}'d${value}`,
    },
    vhdl: {
      and: ' and ', not: 'not ', equals: ' = ', zero: 'zero', resetPattern: 'reset_pattern',
      table: (index) => `patterns(${index})`,
      literal: (value, bits) => bits % 4 === 0 ? `x"${value.toString(16).padStart(bits / 4, '0')}"`
        : `"${binary(value, bits)}"`,
      sel: (value, bits) => `"${binary(BigInt(value), bits)}"`,
    },
  };

  function vocabulary(lang) {
    return vocabularies[lang] || vocabularies.verilog;
  }

  // ---- the register -------------------------------------------------------

  // The labels of the register drawing for one design in one language.
  function registerWords(design, lang) {
    const words = vocabulary(lang);
    const n = design.flipFlops;
    const up = design.direction === 'up';
    // With several ratios each period keeps the ratio sel chose at its start:
    // up counting holds it in period_sel, down counting loads its pattern.
    // A fractional design picks each period's pattern, short or long, from
    // its phase: counting up it compares with that one, counting down it
    // loads the next period's.
    const several = design.ratios.length > 1;
    const fraction = design.fraction;
    const pattern = fraction ? 'pattern' : several ? words.table(up ? 'period_sel' : 'sel') : 'pattern';
    const fast = design.style === 'fast';
    const end = fast ? 'hit' : 'at_end';
    const compare = `(state${words.equals}${up ? pattern : words.zero})`;
    const selLoad = (up || fraction) && several ? ', period_sel <= sel' : '';
    const phaseStep = fraction ? ', the phase steps' : '';
    const taps = tapdivDesign.bitsOf(design.xors);
    const inverted = tapdivDesign.bitsOf(design.inverts);
    const shown = {
      taps, inverted, end, fast,
      compare: fast ? `hit <= ${compare}, predicted in registered stages`
        : (lang === 'vhdl' ? 'at_end <= ' : 'at_end = ') + compare,
      tick: `ce${words.and}${words.not}rst${words.and}${end}`,
      reload: `ce${words.and}${end}: load ${fraction ? 'start' : up ? words.zero : pattern}${selLoad}${phaseStep}`,
      reset: `rst: load ${fraction ? (up ? "the run's first start" : 'first_start') : up ? words.zero : pattern}${selLoad}` +
        (fraction ? ', the phase starts' : ''),
      taps_text: `taps on bits ${taps.slice().reverse().join(', ')}` +
        (inverted.length ? `; inverted input: bit ${inverted.slice().reverse().join(', ')}` : ''),
      masks: `xors = ${words.literal(design.xors, n)}, inverts = ${words.literal(design.inverts, n)}`,
      recover: design.lockupState === null ? null
        : `recovers: lock-up state ${words.literal(design.lockupState, n)} -> ` +
          (fast ? 'a 0 into bit 0, once the registered compare sees it' : 'start state on the next enabled clock'),
      fraction: fraction === null ? null
        : `fraction: a phase of ${fraction.phaseBits} bit${fraction.phaseBits === 1 ? '' : 's'} picks ` +
          (up ? 'where each period starts, zero or (long) a step before it' : 'the pattern each period starts from, short or long'),
    };
    return design.runtime ? Object.assign(shown, runtimeWords(words, up)) : shown;
  }

  // A run-time module works out at_end a clock ahead from the state the
  // step leads to, and counting down loads next_pattern: the encoder's
  // pattern once ready, else the period's own.
  function runtimeWords(words, up) {
    return {
      compare: `at_end <= (stepped${words.equals}${up ? 'pattern' : words.zero}), a clock ahead`,
      reload: `ce${words.and}at_end: load ${up ? words.zero : 'next_pattern'}`,
      reset: `rst: load ${up ? words.zero : words.resetPattern}`,
      runtime: 'run time: a period that starts with ready high takes the encoded pattern of the last load',
    };
  }

  // What the register drawing shows, for those who cannot see it.
  function registerDescription(design, lang) {
    const words = registerWords(design, lang);
    return `The register: ${design.flipFlops} stages, bit 0 to bit ${design.flipFlops - 1}, each enabled clock moving ` +
      `every bit one place up. ${words.taps_text[0].toUpperCase() + words.taps_text.slice(1)}; their XOR feeds bit 0. ` +
      `The compare ${words.compare} gives tick = ${words.tick} and reloads the register (${words.reload}; ` +
      `${words.reset}).` + (words.recover ? ` It ${words.recover.replace(/^recovers: /, 'leaves the ').replace(' -> ', ' for ')}.` : '') +
      (words.fraction ? ` Fraction: ${words.fraction.replace(/^fraction: /, '')}.` : '') +
      (words.runtime ? ` Run time: ${words.runtime.replace(/^run time: /, '')}.` : '');
  }

  // Stage i sits at column i: bit 0 takes the feedback on the left and every
  // enabled clock moves each bit one place to the right. The XOR gate stands
  // left of the stages, pointing left: the taps' bus enters its back on the
  // right, and its output tip feeds bit 0.
  function drawRegister(svg, design, lang) {
    const n = design.flipFlops;
    const cell = n <= 12 ? 44 : n <= 24 ? 28 : 20;
    const left = 70;
    const top = 112;
    const box = 30;
    const busY = top + box + 46;
    const words = registerWords(design, lang);
    const taps = words.taps;
    const inverted = new Set(words.inverted);
    const x = (stage) => left + stage * cell;
    const blockWidth = Math.max(n * cell, textWidth(words.compare, 13) + 24);
    const notes = [words.recover, words.fraction, words.runtime].filter((note) => note !== null && note !== undefined);
    // The tick's words right of the compare: VHDL's are the longest.
    const width = Math.max(left + blockWidth + 42 + textWidth(words.tick, 11) + 10, left + textWidth(words.masks, 11) + 10, x(n) + 140,
      ...notes.map((note) => left + textWidth(note, 11) + 10), left + textWidth(words.taps_text, 11) + 10,
      x(0) + 28 + textWidth(words.reload, 11) + 10, x(0) + 28 + textWidth(words.reset, 11) + 10);
    const height = busY + 58 + 16 * notes.length;
    clear(svg, width, height);
    describe(svg, registerDescription(design, lang));
    svg.appendChild(element('defs', {})).appendChild(arrowHead('arrow'));

    // Compare and reload above the register.
    svg.appendChild(element('rect', { class: 'block', x: x(0), y: 10, width: blockWidth, height: 30, rx: 4 }));
    // Left-aligned, so that a narrow screen shows it before any scrolling.
    svg.appendChild(element('text', { class: 'label compare', x: x(0) + 12, y: 30 }, words.compare));
    const out = x(0) + blockWidth;
    svg.appendChild(element('path', { class: 'wire', d: path([[out, 25], [out + 36, 25]]), 'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label', x: out + 42, y: 22 }, 'tick ='));
    svg.appendChild(element('text', { class: 'label small', x: out + 42, y: 37 }, words.tick));
    svg.appendChild(element('path', { class: 'wire reload', d: path([[x(0) + 20, 40], [x(0) + 20, top]]),
      'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label small reload-label', x: x(0) + 28, y: 62 }, words.reload));
    svg.appendChild(element('text', { class: 'label small', x: x(0) + 28, y: 78 }, words.reset));

    // The stages, every one numbered while the numbers fit.
    for (let stage = 0; stage < n; ++stage) {
      const tapped = taps.includes(stage);
      svg.appendChild(element('rect', { class: tapped ? 'stage tapped' : 'stage', x: x(stage), y: top,
        width: cell, height: box }));
      if (cell >= 28 || stage % 4 === 0 || stage === n - 1 || tapped)
        svg.appendChild(element('text', { class: 'label small', x: x(stage) + cell / 2, y: top + 20,
          'text-anchor': 'middle' }, String(stage)));
    }
    svg.appendChild(element('text', { class: 'label small', x: x(0) + 34, y: top - 5 }, 'bit 0'));
    svg.appendChild(element('text', { class: 'label small', x: x(n), y: top - 5, 'text-anchor': 'end' },
      `bit ${n - 1}`));
    svg.appendChild(element('text', { class: 'label small', x: x(n) + 8, y: top + 20 }, `state: ${n} flip flops`));

    // Taps down to the parity bus, inverted inputs marked with a bubble.
    for (const stage of taps) {
      const cx = x(stage) + cell / 2;
      svg.appendChild(element('path', { class: 'wire tap', d: path([[cx, top + box], [cx, busY]]) }));
      svg.appendChild(element('circle', { class: 'dot', cx, cy: busY, r: 2.5 }));
      if (inverted.has(stage))
        svg.appendChild(element('circle', { class: 'bubble', cx, cy: top + box + 12, r: 4 }));
    }
    const back = 56;
    const tip = 22;
    const last = x(taps[taps.length - 1]) + cell / 2;
    svg.appendChild(element('path', { class: 'wire bus', d: path([[last, busY], [back - 5, busY]]) }));

    // The parity gate, pointing left, and the feedback from its tip into bit 0.
    svg.appendChild(element('path', { class: 'gate',
      d: `M${back},${busY - 14} q-10,14 0,28 q-24,0 ${tip - back},-14 q10,-14 ${back - tip},-14 z` }));
    svg.appendChild(element('path', { class: 'gate', d: `M${back + 5},${busY - 14} q-10,14 0,28` }));
    svg.appendChild(element('text', { class: 'label small', x: tip + 2, y: busY + 30 }, 'XOR'));
    svg.appendChild(element('path', { class: 'wire feedback',
      d: path([[tip, busY], [10, busY], [10, top + box / 2], [x(0), top + box / 2]]), 'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label small', x: left, y: busY + 30 }, words.taps_text));
    svg.appendChild(element('text', { class: 'label small', x: left, y: busY + 46 }, words.masks));
    const noteClass = (note) => (note === words.recover ? 'recover' : note === words.fraction ? 'fraction' : 'runtime');
    notes.forEach((note, i) => svg.appendChild(element('text', { class: `label small ${noteClass(note)}`,
      x: left, y: busY + 62 + 16 * i }, note)));
  }

  // The drawing's text alternative, read out in place of the picture.
  function describe(svg, text) {
    svg.setAttribute('aria-label', text);
    svg.appendChild(element('title', {}, text));
  }

  // Width of monospace text at a font size, near enough for a layout.
  function textWidth(text, size) {
    return text.length * size * 0.62;
  }

  function arrowHead(id) {
    const marker = element('marker', { id, viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 7, markerHeight: 7,
      orient: 'auto-start-reverse' });
    marker.appendChild(element('path', { class: 'arrowhead', d: 'M0,0 L10,5 L0,10 z' }));
    return marker;
  }

  // ---- the timing diagram -------------------------------------------------

  // How many periods the diagram draws: two of a whole ratio; of a fraction
  // I + R/Q its Q periods and the next, the first again, up to five.
  function drawnPeriods(value) {
    if (!tapdivDesign.isFractional(value)) return 2;
    return value.denominator < 5n ? Number(value.denominator) + 1 : 5;
  }

  // The enabled clocks that take the diagram's ticks, counted from the
  // reset: the j-th tick of a run of q = I + R/Q comes in enabled clock
  // ceil(j * q), so periods of I and I + 1 (a whole ratio's every I).
  function tickCounts(value) {
    const { whole, remainder, denominator } = value;
    return Array.from({ length: drawnPeriods(value) }, (_, i) => {
      const j = BigInt(i + 1);
      return j * whole + (j * remainder + denominator - 1n) / denominator;
    });
  }

  // The lengths of the periods the ticks end, in enabled clocks.
  function periodLengths(ticks) {
    return ticks.map((tick, i) => tick - (i === 0 ? 0n : ticks[i - 1]));
  }

  // The columns, one per clock period between rising edges of clk, each
  // holding what the rising edge at its end sees: reset, then enabled
  // clocks with one ce gap; a long period is cut to its start and its end.
  // count is the enabled clock that edge makes, edge the rising edge at the
  // column's start (the first drawn is 0); a cut stands for the enabled
  // clocks from to to.
  function timingColumns(value) {
    const ticks = tickCounts(value);
    const taken = new Set(ticks.map(String));
    const columns = [];
    let edge = 0;
    const push = (column) => { columns.push(Object.assign({ edge }, column)); edge += 1; };
    const shown = (count) => push({ rst: 0, ce: 1, count, tick: taken.has(String(count)) });
    const gap = () => push({ rst: 0, ce: 0 });
    const cut = (from, to) => {
      columns.push({ edge, cut: true, from, to, rst: 0, ce: 1, tick: false });
      edge += Number(to - from + 1n);
    };
    push({ rst: 1, ce: 1 });
    shown(1n);
    gap();
    const longest = value.whole + (tapdivDesign.isFractional(value) ? 1n : 0n);
    if (longest <= 10n) {
      for (let count = 2n; count <= ticks[ticks.length - 1] + 1n; ++count) shown(count);
      return columns;
    }
    // Each tick with the clock before it and two after (one after the last).
    shown(2n);
    shown(3n);
    let next = 4n;
    ticks.forEach((tick, i) => {
      const end = tick + (i + 1 < ticks.length ? 2n : 1n);
      cut(next, tick - 2n);
      for (let count = tick - 1n; count <= end; ++count) shown(count);
      next = end + 1n;
    });
    return columns;
  }

  // A count as the diagram labels it: near a multiple of N (the whole part
  // of the ratio) from N = 1000 on, as N - 1, 2N, 3N + 2 and so on, so that
  // the label fits its column.
  function countLabel(count, n) {
    if (n < 1000n) return String(count);
    for (let times = 1n; times <= 6n; ++times) {
      const off = count - times * n;
      if (off >= -5n && off <= 9n)
        return `${times === 1n ? '' : times}N` + (off === 0n ? '' : `${off > 0n ? '+' : '−'}${off < 0n ? -off : off}`);
    }
    return String(count);
  }

  // "a, b and c".
  function listed(items) {
    return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
  }

  // The ratio's value as the program writes it: 217/4 = 54 + 1/4, or 10.
  function valueText(chosen) {
    const { whole, remainder, denominator } = chosen.value;
    return chosen.ratio + (tapdivDesign.isFractional(chosen.value) ? ` = ${whole} + ${remainder}/${denominator}` : '');
  }

  function periodText(length, value) {
    return `${length} ${length > value.whole ? 'long' : 'short'}`;
  }

  // What the timing diagram shows, for those who cannot see it.
  function timingDescription(design) {
    const chosen = tapdivDesign.smallestRatio(design);
    const { value } = chosen;
    const ticks = tickCounts(value);
    const cuts = timingColumns(value).filter((column) => column.cut).map((column) => `${column.from} to ${column.to}`);
    return `Timing diagram for ratio ${valueText(chosen)}${design.ratios.length > 1 ? ` (sel = ${chosen.sel})` : ''}: ` +
      `rst is high in the first clock period, so the rising edge that ends it resets the divider; then ce is high ` +
      `but for one clock period; tick goes high just after ` +
      `the rising edge before ${listed(ticks.map((tick) => `enabled clock ${tick}`))}, and the rising edges of those ` +
      `enabled clocks take it` +
      (tapdivDesign.isFractional(value)
        ? `: periods of ${listed(periodLengths(ticks).map((length) => periodText(length, value)))} enabled clocks.` : '.') +
      (cuts.length ? ` Enabled clocks ${listed(cuts)} are cut out.` : '');
  }

  // Drawn as a waveform viewer shows a simulation: the rising edges of clk
  // on the column boundaries and every other signal changing just after one.
  // A fractional ratio adds a row that spans each period with its length.
  function drawTiming(svg, design, lang) {
    const words = vocabulary(lang);
    const chosen = tapdivDesign.smallestRatio(design);
    const { value } = chosen;
    const n = value.whole;
    const columns = timingColumns(value);
    const withSel = design.ratios.length > 1;
    const withPeriods = tapdivDesign.isFractional(value);
    const rows = ['clk', 'rst', 'ce'].concat(withSel ? ['sel'] : [], ['tick', 'count'], withPeriods ? ['period'] : []);
    const left = 54;
    const step = n >= 1000n ? 36 : 30;
    const rowHeight = 30;
    const high = 8;
    const low = 22;
    const delay = 3;
    const starts = [];
    let at = left;
    const widths = columns.map((column) => (column.cut ? cutWidth(column, n) : step));
    for (const w of widths) {
      starts.push(at);
      at += w;
    }
    const width = at + 20;
    const height = rows.length * rowHeight + 10;
    clear(svg, width, height);
    describe(svg, timingDescription(design));
    const y = (row) => rows.indexOf(row) * rowHeight;

    rows.forEach((row) => svg.appendChild(element('text', { class: 'label', x: 4, y: y(row) + 20 }, row)));
    // The rising edges that start each drawn column, numbered from the first.
    columns.forEach((column, i) => {
      if (column.cut) return;
      svg.appendChild(element('path', { class: 'edge', 'data-edge': column.edge,
        d: path([[starts[i], 0], [starts[i], height - 10]]) }));
    });
    svg.appendChild(element('path', { class: 'edge', 'data-edge': columns[columns.length - 1].edge + 1,
      d: path([[at, 0], [at, height - 10]]) }));

    drawClock(svg, columns, starts, { step, widths, top: y('clk') + high, bottom: y('clk') + low, end: at });
    for (const row of ['rst', 'ce', 'tick']) {
      drawSignal(svg, row, columns.map((column) => Boolean(column[row])), starts, at, delay,
        { top: y(row) + high, bottom: y(row) + low });
    }
    columns.forEach((column, i) => {
      if (column.cut) return drawCut(svg, starts[i], widths[i], y('count'), y('count') + 20, column, n);
      if (column.count !== undefined)
        svg.appendChild(element('text', { class: 'label small count', x: starts[i] + step, y: y('count') + 20,
          'text-anchor': 'middle' }, countLabel(column.count, n)));
    });
    if (withSel) {
      const selY = y('sel');
      const bits = tapdivDesign.selWidth(design.ratios.length);
      svg.appendChild(element('path', { class: 'wave sel', d: path([[left, selY + high], [at, selY + high]]) }));
      svg.appendChild(element('path', { class: 'wave sel', d: path([[left, selY + low], [at, selY + low]]) }));
      svg.appendChild(element('text', { class: 'label small', x: left + 6, y: selY + 19 },
        `sel = ${words.sel(chosen.sel, bits)}`));
    }
    if (withPeriods) drawPeriods(svg, columns, starts, step, y('period'), value);
  }

  // Each period from the rising edge that starts it (the reset's, or the
  // one that takes the tick before) to the one that takes its tick, with
  // its length in enabled clocks and whether it is the long or the short one.
  function drawPeriods(svg, columns, starts, step, rowY, value) {
    const ticks = tickCounts(value);
    const lengths = periodLengths(ticks);
    const takes = ticks.map((tick) => {
      const i = columns.findIndex((column) => column.count === tick);
      return starts[i] + step;
    });
    const lineY = rowY + 24;
    takes.forEach((end, j) => {
      const begin = j === 0 ? starts[1] : takes[j - 1];
      const long = lengths[j] > value.whole;
      svg.appendChild(element('path', { class: `period${long ? ' long' : ''}`,
        d: `${path([[begin + 2, lineY], [end - 2, lineY]])} ${path([[begin + 2, lineY - 4], [begin + 2, lineY + 4]])} ` +
          path([[end - 2, lineY - 4], [end - 2, lineY + 4]]) }));
      svg.appendChild(element('text', { class: 'label small period-length', x: (begin + end) / 2, y: lineY - 5,
        'text-anchor': 'middle', 'data-length': lengths[j], 'data-long': long }, periodText(lengths[j], value)));
    });
  }

  // clk: high for the first half of each period, rising on every boundary;
  // a cut leaves a gap in it.
  function drawClock(svg, columns, starts, size) {
    const points = [[starts[0], size.bottom]];
    columns.forEach((column, i) => {
      const x0 = starts[i];
      if (column.cut) {
        points.push([x0, size.bottom]);
        svg.appendChild(element('path', { class: 'wave clk', d: path(points.splice(0)) }));
        points.push([x0 + size.widths[i], size.bottom]);
        return;
      }
      points.push([x0, size.top], [x0 + size.step / 2, size.top], [x0 + size.step / 2, size.bottom], [x0 + size.step, size.bottom]);
    });
    points.push([size.end, size.top]);
    svg.appendChild(element('path', { class: 'wave clk', d: path(points) }));
  }

  // One signal as one path: its level in each column, changing a little
  // after the rising edge that starts the column, with vertical edges.
  function drawSignal(svg, row, levels, starts, end, delay, size) {
    const yOf = (value) => (value ? size.top : size.bottom);
    const points = [[starts[0], yOf(levels[0])]];
    levels.forEach((value, i) => {
      if (i > 0 && value !== levels[i - 1]) {
        points.push([starts[i] + delay, yOf(levels[i - 1])], [starts[i] + delay, yOf(value)]);
      }
    });
    points.push([end, yOf(levels[levels.length - 1])]);
    svg.appendChild(element('path', { class: `wave ${row}${levels.some(Boolean) ? ' high' : ''}`, d: path(points) }));
  }

  function cutLabel(column, n) {
    return `${countLabel(column.from, n)}..${countLabel(column.to, n)}`;
  }

  function cutWidth(column, n) {
    return Math.max(60, textWidth(cutLabel(column, n), 11) + 40);
  }

  // A cut: a gap with two slanted strokes across every signal, and below
  // them, in the count row, the enabled clocks it leaves out.
  function drawCut(svg, x0, width, height, labelY, column, n) {
    const middle = x0 + width / 2;
    svg.appendChild(element('rect', { class: 'cut-gap', x: middle - 7, y: 0, width: 14, height }));
    for (const dx of [-5, 5])
      svg.appendChild(element('path', { class: 'cut-mark', d: path([[middle + dx - 4, height], [middle + dx + 4, 0]]) }));
    svg.appendChild(element('text', { class: 'label small cut', x: middle, y: labelY, 'text-anchor': 'middle',
      'data-from': column.from, 'data-to': column.to }, cutLabel(column, n)));
  }

  function timingCaption(design) {
    const chosen = tapdivDesign.smallestRatio(design);
    const notes = (design.ratios.length > 1 ? [`sel = ${chosen.sel}`] : [])
      .concat(chosen.target ? [`target ${chosen.target}`] : []);
    const title = `Timing for ratio ${valueText(chosen)}` + (notes.length ? ` (${notes.join(', ')})` : '');
    if (!tapdivDesign.isFractional(chosen.value))
      return `${title}: tick in enabled clock ${chosen.ratio} after reset, then once every ${chosen.ratio} enabled clocks`;
    const ticks = tickCounts(chosen.value);
    return `${title}: ticks in enabled clocks ${listed(ticks.map(String))} after reset, the j-th in enabled clock ` +
      `ceil(j × ${chosen.ratio}); ${chosen.periods.spread}` +
      (chosen.value.whole >= 1000n ? `; counts written from N = ${chosen.value.whole}` : '');
  }

  // ---- the drawing of a load ----------------------------------------------

  // The program's drawing of a load, read as it writes it: one row per
  // signal, its name then one entry per rising edge (0, 1, a value or - for
  // none), and ~ where it leaves out the edges of the encoding.
  function loadRows(design) {
    const r = design.runtime;
    if (r === null || r.loadTiming === null) return null;
    return r.loadTiming.map((line) => {
      const [name, ...values] = line.trim().split(/ +/);
      return { name, values };
    });
  }

  // What the drawing of a load shows, for those who cannot see it: its rows
  // as the program writes them.
  function loadDescription(design) {
    const rows = loadRows(design);
    return `Drawing of a load, one column per rising edge of clk, ~ standing for ${design.runtime.hiddenEdges} edges: ` +
      rows.map((row) => `${row.name} ${row.values.join(' ')}`).join('; ') + '.';
  }

  // The rows as a waveform viewer shows them, drawn as the timing diagram
  // is: each column holds what the rising edge at its end sees, 0 and 1 as
  // levels, a value as a bus with the value in it and - as none; ~ is a cut
  // labelled with the edges it stands for. Nothing is added to the rows but
  // clk.
  function drawLoad(svg, design) {
    const rows = loadRows(design);
    svg.hidden = rows === null;
    if (rows === null) return clear(svg, 0, 0);
    const names = ['clk'].concat(rows.map((row) => row.name));
    const count = rows[0].values.length;
    const cutAt = rows[0].values.indexOf('~');
    const cutLabelText = `${design.runtime.hiddenEdges} edges`;
    const step = 26;
    const cut = Math.max(60, textWidth(cutLabelText, 11) + 24);
    const left = 64;
    const rowHeight = 30;
    const high = 8;
    const low = 22;
    const widths = Array.from({ length: count }, (_, i) => (i === cutAt ? cut : step));
    const starts = [];
    let at = left;
    for (const w of widths) {
      starts.push(at);
      at += w;
    }
    // The rows, and under them a line for the cut's label.
    const height = names.length * rowHeight + 10;
    clear(svg, at + 20, height + 16);
    describe(svg, loadDescription(design));
    const y = (name) => names.indexOf(name) * rowHeight;
    names.forEach((name) => svg.appendChild(element('text', { class: 'label', x: 4, y: y(name) + 20 }, name)));
    starts.concat([at]).forEach((x, i) => {
      if (i === cutAt) return;
      svg.appendChild(element('path', { class: 'edge', 'data-edge': i, d: path([[x, 0], [x, height - 10]]) }));
    });
    const columns = widths.map((_, i) => (i === cutAt ? { cut: true } : {}));
    drawClock(svg, columns, starts, { step, widths, top: y('clk') + high, bottom: y('clk') + low, end: at });
    for (const row of rows) {
      const size = { top: y(row.name) + high, bottom: y(row.name) + low };
      if (row.values.every((value) => ['0', '1', '~'].includes(value))) {
        // Under the cut a level goes on as it was.
        const levels = [];
        row.values.forEach((value, i) => levels.push(value === '~' ? levels[i - 1] || false : value === '1'));
        drawSignal(svg, row.name, levels, starts, at, 3, size);
      } else drawBus(svg, row, starts, widths, size);
    }
    if (cutAt >= 0) {
      const middle = starts[cutAt] + cut / 2;
      svg.appendChild(element('rect', { class: 'cut-gap', x: middle - 7, y: 0, width: 14, height: height - 10 }));
      for (const dx of [-5, 5])
        svg.appendChild(element('path', { class: 'cut-mark', d: path([[middle + dx - 4, height - 10], [middle + dx + 4, 0]]) }));
      svg.appendChild(element('text', { class: 'label small cut', x: middle, y: height + 10, 'text-anchor': 'middle',
        'data-edges': design.runtime.hiddenEdges }, cutLabelText));
    }
  }

  // A bus row: a value drawn as a box holding it, - as a line between.
  function drawBus(svg, row, starts, widths, size) {
    const middle = (size.top + size.bottom) / 2;
    row.values.forEach((value, i) => {
      const x0 = starts[i] + 3;
      const x1 = starts[i] + widths[i] + 3;
      if (value === '-' || value === '~')
        return svg.appendChild(element('path', { class: 'wave none', d: path([[x0, middle], [x1, middle]]) }));
      svg.appendChild(element('path', { class: `wave bus ${row.name}`, d: `${path([[x0, middle], [x0 + 3, size.top],
        [x1 - 3, size.top], [x1, middle], [x1 - 3, size.bottom], [x0 + 3, size.bottom], [x0, middle]])}` }));
      svg.appendChild(element('text', { class: 'label small bus-value', x: (x0 + x1) / 2, y: size.bottom - 3,
        'text-anchor': 'middle', 'data-column': i }, value));
    });
  }

  // The drawing's title: the header's own words before its rows ("Loading,
  // as it would go for ... (ready low, tick every third)"), over its lines.
  function loadCaption(header) {
    const paragraph = /^(\/\/|--) (Loading, (?:.|\n\1 (?! ))*?):$/m.exec(header);
    return paragraph === null ? null : paragraph[2].replace(/\n(?:\/\/|--) /g, ' ');
  }

  const api = {
    drawRegister, drawTiming, timingCaption, timingColumns, tickCounts, countLabel, registerWords, registerDescription,
    timingDescription, drawLoad, loadRows, loadCaption, loadDescription,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivDrawing = api;
})(typeof self !== 'undefined' ? self : this);
