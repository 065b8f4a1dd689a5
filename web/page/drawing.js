// The page's two pictures, drawn as SVG from the design: the register (its
// stages, the taps, the inverted inputs, the compare and the reload) and a
// timing diagram of clk, rst, ce, sel and tick for the smallest ratio.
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

  // ---- the register -------------------------------------------------------

  // Stage i sits at column i: bit 0 takes the feedback on the left and every
  // enabled clock moves each bit one place to the right.
  function drawRegister(svg, design) {
    const n = design.flipFlops;
    const cell = n <= 12 ? 44 : n <= 24 ? 28 : n <= 40 ? 18 : 13;
    const left = 70;
    const top = 112;
    const box = 30;
    const busY = top + box + 46;
    const taps = tapdivDesign.bitsOf(design.xors);
    const inverted = new Set(tapdivDesign.bitsOf(design.inverts));
    const digits = Math.ceil(n / 4);
    const up = design.direction === 'up';
    const x = (stage) => left + stage * cell;
    // With several ratios each period keeps the ratio sel chose at its start:
    // up counting holds it in period_sel, down counting loads its pattern.
    const several = design.ratios.length > 1;
    const pattern = several ? (up ? 'pattern[period_sel]' : 'pattern[sel]') : 'pattern';
    const fast = design.style === 'fast';
    const compareText = (fast ? 'hit <= ' : 'at_end = ') + (up ? `(state == ${pattern})` : '(state == 0)') +
      (fast ? ', predicted in registered stages' : '');
    const blockWidth = Math.max(n * cell, textWidth(compareText, 13) + 24);
    const tapText = `taps on bits ${taps.slice().reverse().join(', ')}` +
      (inverted.size ? `; inverted input: bit ${[...inverted].reverse().join(', ')}` : '');
    const maskText = `xors = ${hex(design.xors, digits)}, inverts = ${hex(design.inverts, digits)}`;
    const recoverText = design.lockupState === null ? null
      : `recovers: lock-up state ${hex(design.lockupState, digits)} -> ` +
        (fast ? 'a 0 into bit 0, once the registered compare sees it' : 'start state on the next enabled clock');
    const width = Math.max(left + blockWidth + 170, left + textWidth(maskText, 11) + 10, x(n) + 140,
      left + textWidth(recoverText || '', 11) + 10);
    const height = busY + (recoverText ? 74 : 58);
    clear(svg, width, height);
    svg.appendChild(element('defs', {})).appendChild(arrowHead('arrow'));

    // Compare and reload above the register.
    svg.appendChild(element('rect', { class: 'block', x: x(0), y: 10, width: blockWidth, height: 30, rx: 4 }));
    svg.appendChild(element('text', { class: 'label', x: x(0) + blockWidth / 2, y: 30, 'text-anchor': 'middle' },
      compareText));
    const out = x(0) + blockWidth;
    svg.appendChild(element('path', { class: 'wire', d: path([[out, 25], [out + 36, 25]]), 'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label', x: out + 42, y: 22 }, 'tick ='));
    svg.appendChild(element('text', { class: 'label small', x: out + 42, y: 37 }, `ce & ~rst & ${fast ? 'hit' : 'at_end'}`));
    svg.appendChild(element('path', { class: 'wire reload', d: path([[x(0) + 20, 40], [x(0) + 20, top]]),
      'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label small reload-label', x: x(0) + 28, y: 62 },
      `ce & ${fast ? 'hit' : 'at_end'}: load ${up ? '0' : pattern}` + (up && several ? ', period_sel <= sel' : '')));
    svg.appendChild(element('text', { class: 'label small', x: x(0) + 28, y: 78 },
      `rst: load ${up ? '0' : pattern}` + (up && several ? ', period_sel <= sel' : '')));

    // The stages.
    for (let stage = 0; stage < n; ++stage) {
      const tapped = taps.includes(stage);
      svg.appendChild(element('rect', { class: tapped ? 'stage tapped' : 'stage', x: x(stage), y: top,
        width: cell, height: box }));
      if (cell >= 28 || stage === 0 || stage === n - 1 || (tapped && cell >= 18))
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
    const last = x(taps[taps.length - 1]) + cell / 2;
    svg.appendChild(element('path', { class: 'wire', d: path([[last, busY], [48, busY]]) }));

    // The parity gate and the feedback into bit 0.
    svg.appendChild(element('path', { class: 'gate',
      d: `M14,${busY - 14} q10,14 0,28 q24,0 34,-14 q-10,-14 -34,-14 z` }));
    svg.appendChild(element('path', { class: 'gate', d: `M9,${busY - 14} q10,14 0,28` }));
    svg.appendChild(element('text', { class: 'label small', x: 12, y: busY + 30 }, 'XOR'));
    svg.appendChild(element('path', { class: 'wire',
      d: path([[31, busY - 9], [31, top + box / 2], [x(0), top + box / 2]]), 'marker-end': 'url(#arrow)' }));
    svg.appendChild(element('text', { class: 'label small', x: left, y: busY + 30 }, tapText));
    svg.appendChild(element('text', { class: 'label small', x: left, y: busY + 46 }, maskText));
    if (recoverText)
      svg.appendChild(element('text', { class: 'label small recover', x: left, y: busY + 62 }, recoverText));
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

  // The columns, one per rising edge of clk: reset, then enabled clocks with
  // one ce gap; a long period is cut to its start and its end.
  function timingColumns(ratio) {
    const columns = [{ rst: 1, ce: 1 }];
    const n = ratio;
    const small = n <= 10n;
    const shown = (count) => columns.push({ rst: 0, ce: 1, count, tick: count % n === 0n });
    const gap = () => columns.push({ rst: 0, ce: 0 });
    const cut = (from, to) => columns.push({ cut: true, from, to });
    shown(1n);
    gap();
    if (small) {
      for (let count = 2n; count <= 2n * n + 1n; ++count) shown(count);
    } else {
      shown(2n);
      shown(3n);
      cut(4n, n - 2n);
      for (let count = n - 1n; count <= n + 2n; ++count) shown(count);
      cut(n + 3n, 2n * n - 2n);
      for (let count = 2n * n - 1n; count <= 2n * n + 1n; ++count) shown(count);
    }
    return columns;
  }

  function drawTiming(svg, design) {
    const chosen = tapdivDesign.smallestRatio(design);
    const columns = timingColumns(chosen.ratio);
    const withSel = design.ratios.length > 1;
    const rows = ['clk', 'rst', 'ce'].concat(withSel ? ['sel'] : [], ['tick', 'count']);
    const left = 54;
    const step = 30;
    const cutWidth = 34;
    const rowHeight = 30;
    const high = 8;
    const low = 22;
    const starts = [];
    let at = left;
    for (const column of columns) {
      starts.push(at);
      at += column.cut ? cutWidth : step;
    }
    const width = at + 10;
    const height = rows.length * rowHeight + 10;
    clear(svg, width, height);
    const y = (row) => rows.indexOf(row) * rowHeight;

    rows.forEach((row) => svg.appendChild(element('text', { class: 'label', x: 4, y: y(row) + 20 }, row)));
    columns.forEach((column, i) => {
      const x0 = starts[i];
      if (column.cut) {
        svg.appendChild(element('text', { class: 'label small cut', x: x0 + cutWidth / 2, y: height / 2,
          'text-anchor': 'middle' }, '…'));
        return;
      }
      // The rising edge that ends this column.
      svg.appendChild(element('path', { class: 'edge', d: path([[x0 + step, 0], [x0 + step, height - 10]]) }));
      const level = (row, value) => svg.appendChild(element('path', { class: `wave ${row}${value ? ' high' : ''}`,
        d: path([[x0, y(row) + (value ? high : low)], [x0 + step, y(row) + (value ? high : low)]]) }));
      const clkY = y('clk');
      svg.appendChild(element('path', { class: 'wave clk', d: path([[x0, clkY + low], [x0 + step / 2, clkY + low],
        [x0 + step / 2, clkY + high], [x0 + step, clkY + high], [x0 + step, clkY + low]]) }));
      level('rst', column.rst);
      level('ce', column.ce);
      level('tick', column.tick && column.ce && !column.rst);
      if (column.count !== undefined && (column.count < 1000n))
        svg.appendChild(element('text', { class: 'label small', x: x0 + step / 2, y: y('count') + 20,
          'text-anchor': 'middle' }, String(column.count)));
      else if (column.count !== undefined)
        svg.appendChild(element('text', { class: 'label tiny', x: x0 + step / 2, y: y('count') + 20,
          'text-anchor': 'middle' }, column.count === chosen.ratio ? 'N' : column.count === 2n * chosen.ratio ? '2N' : '·'));
    });
    if (withSel) {
      const selY = y('sel');
      svg.appendChild(element('path', { class: 'wave sel', d: path([[left, selY + high], [at, selY + high]]) }));
      svg.appendChild(element('path', { class: 'wave sel', d: path([[left, selY + low], [at, selY + low]]) }));
      svg.appendChild(element('text', { class: 'label small', x: left + 6, y: selY + 19 }, `sel = ${chosen.sel}`));
    }
  }

  function timingCaption(design) {
    const chosen = tapdivDesign.smallestRatio(design);
    const notes = (design.ratios.length > 1 ? [`sel = ${chosen.sel}`] : [])
      .concat(chosen.target ? [`target ${chosen.target}`] : []);
    return `Timing for ratio ${chosen.ratio}` + (notes.length ? ` (${notes.join(', ')})` : '') +
      `: tick in enabled clock ${chosen.ratio} after reset, then once every ${chosen.ratio} enabled clocks`;
  }

  const api = { drawRegister, drawTiming, timingCaption, timingColumns };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivDrawing = api;
})(typeof self !== 'undefined' ? self : this);
