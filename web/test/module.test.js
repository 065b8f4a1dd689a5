// The page's WebAssembly module, run in Node without a browser: for every
// command line of the table it must give the program's exit status and
// bytes, and the page's pure functions (its state, argument vectors, file names
// and the design read from the JSON) must agree with the program.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { spawnSync } = require('node:child_process');

const { runProgram, loadRunner, siteDir } = require('./programs');
const { designs, failures, wide, downloadNames } = require('./cases');
const options = require(path.join(siteDir, 'options.js'));
const designModel = require(path.join(siteDir, 'design_model.js'));
global.tapdivDesign = designModel;
const drawing = require(path.join(siteDir, 'drawing.js'));
const summary = require(path.join(siteDir, 'summary.js'));

let run;
test.before(async () => {
  run = await loadRunner();
});

test('the module writes what the program writes, for designs and failures', () => {
  for (const args of designs.concat(failures)) {
    const expected = runProgram(args);
    assert.deepEqual(run(args), expected, args.join(' '));
  }
});

test('the designs succeed and the failures fail, with one message line', () => {
  for (const args of designs) assert.equal(run(args).status, 0, args.join(' '));
  for (const args of failures) {
    const result = run(args);
    assert.notEqual(result.status, 0, args.join(' '));
    assert.equal(result.stdout, '');
    assert.match(result.stderr, /^tapdiv-hdl: [^\n]+\n$/);
  }
});

test('a run leaves nothing behind for the next one', () => {
  const first = run(['U', '10', '5']);
  run(['--lang', 'vhdl', 'D'].concat(wide));
  run(['U', '1x']);
  assert.deepEqual(run(['U', '10', '5']), first);
});

test('the URL query gives back the state it was made from', () => {
  const states = [
    options.defaults,
    { dir: 'D', ratios: '1000, 7 3', runtime: '', clock: '', ppm: '', name: 'baud_tick', style: 'fast', lang: 'vhdl',
      output: 'testbench', recover: false, fractional: false },
    { dir: 'U', ratios: '9600Hz & more\n12', runtime: '', clock: '12.288MHz', ppm: '50', name: 'a b', style: 'compact',
      lang: 'verilog', output: 'proof', recover: true, fractional: true },
    { dir: 'U', ratios: '6250/3, 54.25 0x7/0x2', runtime: '', clock: '', ppm: '', name: '', style: 'compact', lang: 'verilog',
      output: 'module', recover: false, fractional: true },
    { dir: 'D', ratios: '0xfffffffffffffffe', runtime: '0xffffffffffffffff', clock: '', ppm: '', name: 'baud', style: 'compact',
      lang: 'vhdl', output: 'report', recover: false, fractional: false },
  ];
  for (const output of options.outputs) states.push(Object.assign({}, options.defaults, { output }));
  for (const state of states)
    assert.deepEqual(options.stateFromQuery('?' + options.queryFromState(state)), state);
  assert.deepEqual(options.stateFromQuery('?dir=d&lang=klingon&style=turbo&output=poem&recover=0&fractional=0'),
    Object.assign({}, options.defaults, { dir: 'D', recover: false, fractional: false }));
});

// The page's checkboxes wrote lang=text|json, testbench=1 and formal=1: such
// links open the same design with the output they asked for.
test('links made before the Output choice open the same design', () => {
  const table = [
    ['dir=D&ratios=1000,7&lang=vhdl&testbench=1', { dir: 'D', ratios: '1000,7', lang: 'vhdl', output: 'testbench' },
      ['--lang', 'vhdl', '--testbench', 'D', '1000', '7']],
    ['dir=U&ratios=10+5&lang=text', { output: 'report' }, ['--lang', 'text', 'U', '10', '5']],
    ['dir=U&ratios=10+5&lang=json&recover=1', { output: 'json', recover: true }, ['--recover', '--lang', 'json', 'U', '10', '5']],
    ['dir=U&ratios=1000+3&style=fast&formal=1&name=pair', { output: 'proof', style: 'fast', ratios: '1000 3', name: 'pair' },
      ['--formal', '--style', 'fast', '--name', 'pair', 'U', '1000', '3']],
    ['dir=U&ratios=9600Hz&clock=100MHz&ppm=50&testbench=1', { ratios: '9600Hz', clock: '100MHz', ppm: '50', output: 'testbench' },
      ['--testbench', '--clock', '100MHz', '--ppm', '50', 'U', '9600Hz']],
    ['dir=U&ratios=48kHz+7&clock=100MHz&lang=json', { ratios: '48kHz 7', clock: '100MHz', output: 'json' },
      ['--clock', '100MHz', '--lang', 'json', 'U', '48kHz', '7']],
  ];
  for (const [query, change, args] of table) {
    const state = options.stateFromQuery('?' + query);
    assert.deepEqual(state, Object.assign({}, options.defaults, change), query);
    assert.deepEqual(run(options.outputArgs(state)), runProgram(args), query);
  }
});

// --fractional goes with the clock: a state that keeps the choice without a
// clock asks for nothing the program would refuse.
test('the fractional choice is passed with a clock, and kept without one', () => {
  const table = [
    [{ ratios: '48kHz 7', clock: '100MHz', fractional: true }, ['--clock', '100MHz', '--fractional', '--', 'U', '48kHz', '7']],
    [{ ratios: '48kHz', clock: '100MHz', ppm: '1', name: 'baud', fractional: true, style: 'compact', output: 'report' },
      ['--clock', '100MHz', '--ppm', '1', '--name', 'baud', '--fractional', '--lang', 'text', '--', 'U', '48kHz']],
    [{ ratios: '54.25 7', fractional: true }, ['--', 'U', '54.25', '7']],
  ];
  for (const [change, args] of table) {
    const state = Object.assign({}, options.defaults, change);
    assert.deepEqual(options.outputArgs(state), args, JSON.stringify(change));
    assert.equal(run(args).status, 0, args.join(' '));
    assert.deepEqual(options.stateFromQuery('?' + options.queryFromState(state)), state);
  }
  // With the choice 48kHz is 6250/3 at 0 ppm, without it 2083 at 160 ppm.
  const exact = Object.assign({}, options.defaults, { ratios: '48kHz', clock: '100MHz', fractional: true, output: 'report' });
  assert.match(run(options.outputArgs(exact)).stdout, /target 48kHz, ratio 6250\/3, reached 48kHz, error 0\.000 ppm/);
  assert.match(run(options.outputArgs(Object.assign({}, exact, { fractional: false }))).stdout, /ratio 2083, .* error 160\.026 ppm/);
});

test('the page asks the program for the output, its JSON and the module', () => {
  const state = { dir: 'D', ratios: ' 9600Hz,7  3,', runtime: '', clock: '100MHz', ppm: '40', name: 'baud_tick', style: 'fast',
    lang: 'vhdl', output: 'testbench', recover: true };
  const design = ['--clock', '100MHz', '--ppm', '40', '--name', 'baud_tick', '--style', 'fast', '--recover'];
  const positionals = ['--', 'D', '9600Hz', '7', '3'];
  assert.deepEqual(options.outputArgs(state), design.concat(['--lang', 'vhdl', '--testbench'], positionals));
  assert.deepEqual(options.jsonArgs(state), design.concat(['--lang', 'json'], positionals));
  assert.deepEqual(options.moduleArgs(state), design.concat(['--lang', 'vhdl'], positionals));
  const table = [
    ['module', 'verilog', []], ['module', 'vhdl', ['--lang', 'vhdl']], ['testbench', 'verilog', ['--testbench']],
    ['proof', 'vhdl', ['--formal']], ['report', 'vhdl', ['--lang', 'text']], ['json', 'verilog', ['--lang', 'json']],
  ];
  for (const [output, lang, added] of table) {
    const chosen = Object.assign({}, options.defaults, { output, lang });
    assert.deepEqual(options.outputArgs(chosen), added.concat(['--', 'U', '10', '5']), output);
    // No choice of output and language conflicts with another.
    assert.equal(run(options.outputArgs(chosen)).status, 0, `${output} ${lang}`);
  }
  assert.equal(options.commandLine(['--name', "it's", 'U', '10']), "tapdiv-hdl --name 'it'\\''s' U 10");
});

test('each output is saved under the name a designer would give it', () => {
  for (const [change, fileName] of downloadNames)
    assert.equal(options.outputFileName(Object.assign({}, options.defaults, change)), fileName, JSON.stringify(change));
});

// What was typed where decides the field, whatever words the message echoes.
test('a failure is put beside the field that was given what the program refused', () => {
  const table = [
    [{ ratios: 'style' }, 'ratios'],
    [{ ratios: '10 --name' }, 'ratios'],
    [{ ratios: '10 --recover --clock' }, 'ratios'],
    [{ ratios: 'fast', style: 'fast' }, 'ratios'],
    [{ ratios: '10 5 1' }, 'ratios'],
    [{ ratios: '' }, 'ratios'],
    [{ ratios: '9600Hz' }, 'ratios'],
    [{ name: 'x--ppm' }, 'name'],
    [{ name: 'x--clock', clock: '100MHz' }, 'name'],
    [{ name: 'entity', ratios: '1x' }, 'name'],
    [{ clock: '0Hz' }, 'clock'],
    [{ clock: '100 MHz', ratios: '9600Hz' }, 'clock'],
    [{ clock: 'ppm' }, 'clock'],
    [{ ppm: 'lots', clock: '100MHz', ratios: '9600Hz' }, 'ppm'],
    [{ ppm: '1', clock: '100MHz', ratios: '9601Hz' }, 'ppm'],
    [{ clock: '100MHz', ratios: '9600parsecs' }, 'ratios'],
    [{ clock: '100MHz', ratios: '80MHz' }, 'ratios'],
    [{ style: 'fast', recover: true, ratios: '3 2' }, 'recover'],
    [{ output: 'proof', recover: true }, 'recover'],
    [{ ratios: '3/2' }, 'ratios'],
    [{ ratios: '10/3/2 7' }, 'ratios'],
    [{ ratios: '54.25 style' }, 'ratios'],
    [{ ratios: '3.0000000000000000001MHz', clock: '100MHz', fractional: true }, 'fractional'],
    [{ ratios: '48kHz', fractional: true }, 'ratios'],
  ];
  for (const [change, field] of table) {
    const state = Object.assign({}, options.defaults, change);
    assert.notEqual(run(options.outputArgs(state)).status, 0, JSON.stringify(change));
    assert.equal(options.failingField(state, run), field, JSON.stringify(change));
  }
});

// Choices that do not take fractional ratios yet are blamed for the refusal;
// once one does, the page shows its design.
test('a choice that refuses a fractional ratio is the field its message belongs to', () => {
  const table = [
    [{ ratios: '7/2', style: 'fast' }, 'style'],
    [{ ratios: '54.25', output: 'testbench' }, 'output'],
    [{ ratios: '54.25', output: 'proof' }, 'output'],
    [{ ratios: '7/2 10', recover: true }, 'recover'],
    [{ ratios: '48kHz', clock: '100MHz', fractional: true, style: 'fast' }, 'style'],
  ];
  for (const [change, field] of table) {
    const state = Object.assign({}, options.defaults, change);
    const expected = runProgram(options.outputArgs(state));
    const shown = options.designRuns(state, run);
    if (expected.status === 0) assert.equal(shown.output, expected.stdout, JSON.stringify(change));
    else assert.deepEqual(shown.error, { field, message: expected.stderr.replace(/\n$/, '') }, JSON.stringify(change));
  }
});

// The module's header lists the masks and every pattern in hexadecimal: the
// design the drawings read from the JSON must be the same one.
test('the design read from the JSON is the one the header describes', () => {
  for (const args of [['U', '10', '5'], ['D', '1000', '7', '3'], ['U', '255'], ['U'].concat(wide)]) {
    const header = run(args).stdout;
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const flipFlops = Number(/Register: (\d+) flip flops/.exec(header)[1]);
    assert.equal(design.flipFlops, flipFlops);
    assert.equal(design.xors, BigInt(/xors\s+= (0x[0-9a-f]+)/.exec(header)[1]));
    assert.equal(design.inverts, BigInt(/inverts = (0x[0-9a-f]+)/.exec(header)[1]));
    assert.equal(design.mask, (1n << BigInt(flipFlops)) - 1n);
    assert.equal(design.cycle, BigInt(/cycle from zero back to zero: (\d+) clocks/.exec(header)[1]));
    assert.equal(design.direction, args[0] === 'D' ? 'down' : 'up');
    const patterns = [...header.matchAll(/^\/\/ +(?:sel \d+: )?ratio (\d+), pattern (0x[0-9a-f]+)$/gm)]
      .map((m, sel) => ({ sel, ratio: m[1], value: designModel.wholeValue(BigInt(m[1])), pattern: BigInt(m[2]), target: null,
        periods: null }));
    assert.equal(patterns.length, args.length - 1);
    assert.deepEqual(design.ratios, patterns);
    assert.equal(design.widenedFrom, args[1] === '255' ? 8 : null);
    assert.equal(design.lockupState, null);
    assert.equal(design.fraction, null);
  }
  // A recovering design names the state it leaves at once, as its header does.
  const header = run(['--recover', 'U', '255']).stdout;
  const lockup = /Every state but (0x[0-9a-f]+) is on/.exec(header)[1];
  assert.equal(designModel.fromJson(run(['--recover', '--lang', 'json', 'U', '255']).stdout).lockupState, BigInt(lockup));
});

test('the design keeps the targets it was given', () => {
  const design = designModel.fromJson(run(['--clock', '100MHz', '--lang', 'json', 'U', '9600Hz', '1000', '1us']).stdout);
  assert.deepEqual(design.ratios.map((r) => [r.ratio, r.value.whole, r.target]),
    [['10417', 10417n, '9600Hz'], ['1000', 1000n, null], ['100', 100n, '1us']]);
  assert.deepEqual(designModel.smallestRatio(design), design.ratios[2]);
});

// A fractional design's header gives each ratio's value, its two periods
// with their patterns, and the line of its schedule: the design the page
// reads from the JSON must say the same, in both directions.
test('a fractional design read from the JSON is the one the header describes', () => {
  for (const args of [['U', '54.25'], ['D', '6250/3', '7', '0x7/0x2'], ['--clock', '100MHz', '--fractional', 'U', '9600Hz', '48kHz', '1us'],
    ['U', '18446744073709551614/3', '1000']]) {
    const header = run(args).stdout;
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const adds = /The fraction adds (\d+) flip flops?: phase \((\d+) bits?\)/.exec(header);
    assert.deepEqual([design.fraction.flipFlops, design.fraction.phaseBits], [Number(adds[1]), Number(adds[2])], args.join(' '));
    const lines = [...header.matchAll(/^\/\/ +(?:sel (\d+): )?ratio ([\d/]+)(?:, periods (\d+) \(pattern (0x[0-9a-f]+)\) and (\d+) \(pattern (0x[0-9a-f]+)\)|, pattern (0x[0-9a-f]+))$/gm)];
    assert.equal(lines.length, design.ratios.length, args.join(' '));
    lines.forEach((m, i) => {
      const r = design.ratios[i];
      assert.equal(r.sel, m[1] === undefined ? 0 : Number(m[1]));
      assert.equal(r.ratio, m[2]);
      const [shortLength, shortPattern, longLength, longPattern] = m[3] ? m.slice(3, 7) : [m[2], m[7], m[2], m[7]];
      assert.deepEqual([r.periods.short, r.periods.shortPattern, r.periods.long, r.periods.longPattern],
        [shortLength, shortPattern, longLength, longPattern].map(BigInt), `${args.join(' ')}: ${m[0]}`);
      assert.equal(r.pattern, null);
    });
    // The schedule's lines: every fractional ratio's, from I + R/Q to its jitter.
    const stated = header.replace(/\n\/\/ {5}/g, ' ');
    for (const r of design.ratios.filter((x) => designModel.isFractional(x.value)))
      assert.ok(stated.includes(`ratio ${summary.fractionText(r)}\n`), `${args.join(' ')}: ${summary.fractionText(r)}`);
  }
});

test('the timing diagram draws the smallest fractional ratio, where there is one', () => {
  const table = [
    [['U', '10', '5'], '5'], [['U', '54.25', '7'], '217/4'], [['D', '7', '6250/3', '54.25', '61/4', '3'], '61/4'],
    [['U', '7/2', '3.5'], '7/2'], [['U', '5', '6/3'], '2'],
  ];
  for (const [args, ratio] of table)
    assert.equal(designModel.smallestRatio(designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout)).ratio, ratio,
      args.join(' '));
});

// The j-th tick of a run of q comes in enabled clock ceil(j q): twice for a
// whole ratio, and for a fraction its Q periods and the next, up to five.
const schedules = [
  [2n, [2n, 4n]], [3n, [3n, 6n]], [10n, [10n, 20n]], [11n, [11n, 22n]], [77n, [77n, 154n]],
  [18446744073709551614n, [18446744073709551614n, 36893488147419103228n]],
  [{ whole: 3n, remainder: 1n, denominator: 2n }, [4n, 7n, 11n]],
  [{ whole: 2n, remainder: 2n, denominator: 3n }, [3n, 6n, 8n, 11n]],
  [{ whole: 54n, remainder: 1n, denominator: 4n }, [55n, 109n, 163n, 217n, 272n]],
  [{ whole: 10n, remainder: 1n, denominator: 2n }, [11n, 21n, 32n]],
  [{ whole: 2083n, remainder: 1n, denominator: 3n }, [2084n, 4167n, 6250n, 8334n]],
  [{ whole: 2083n, remainder: 3333n, denominator: 10000n }, [2084n, 4167n, 6250n, 8334n, 10417n]],
  [{ whole: 18446744073709551614n, remainder: 1n, denominator: 3n },
    [18446744073709551615n, 36893488147419103229n, 55340232221128654843n, 73786976294838206458n]],
];
const valueOf = (ratio) => (typeof ratio === 'bigint' ? designModel.wholeValue(ratio) : ratio);

test('the timing diagram ticks exactly in the enabled clocks ceil(j q) after reset', () => {
  for (const [ratio, expected] of schedules) {
    const columns = drawing.timingColumns(valueOf(ratio));
    const name = JSON.stringify(valueOf(ratio), (key, v) => (typeof v === 'bigint' ? String(v) : v));
    assert.equal(columns[0].rst, 1);
    let enabled = 0n;
    const ticks = [];
    for (const column of columns.slice(1)) {
      if (column.cut) {
        assert.equal(column.from, enabled + 1n);
        enabled = column.to;
        continue;
      }
      if (column.ce) ++enabled;
      if (column.ce) assert.equal(column.count, enabled);
      assert.equal(Boolean(column.tick && column.ce), column.ce === 1 && expected.includes(enabled), name);
      if (column.tick && column.ce) ticks.push(enabled);
    }
    assert.deepEqual(ticks, expected, name);
    assert.deepEqual(drawing.tickCounts(valueOf(ratio)), expected, name);
  }
});

test('the timing diagram numbers its rising edges without a gap, cuts included', () => {
  for (const [ratio] of schedules) {
    let next = 0;
    for (const column of drawing.timingColumns(valueOf(ratio))) {
      assert.equal(column.edge, next, `N=${ratio}`);
      next += column.cut ? Number(column.to - column.from + 1n) : 1;
    }
  }
});

test('counts of 1000 and more are labelled from N, short enough for their column', () => {
  const table = [
    [999n, 998n, '998'], [1000n, 999n, 'N−1'], [1000n, 1000n, 'N'], [1000n, 1002n, 'N+2'], [1000n, 1998n, '2N−2'],
    [1000n, 2001n, '2N+1'], [18446744073709551614n, 36893488147419103228n, '2N'], [1000n, 3n, '3'],
    [2083n, 8334n, '4N+2'], [2083n, 10419n, '5N+4'], [2083n, 6248n, '3N−1'],
  ];
  for (const [ratio, count, label] of table) assert.equal(drawing.countLabel(count, ratio), label);
  for (const ratio of [1000n, 12345678901n, 18446744073709551614n, { whole: 2083n, remainder: 3333n, denominator: 10000n },
    { whole: 1000n, remainder: 4n, denominator: 5n }, { whole: 18446744073709551614n, remainder: 1n, denominator: 3n }]) {
    const { whole } = valueOf(ratio);
    for (const column of drawing.timingColumns(valueOf(ratio))) {
      const labels = column.cut ? [column.from, column.to] : column.count === undefined ? [] : [column.count];
      for (const count of labels) assert.ok(drawing.countLabel(count, whole).length <= 4, `${whole}: ${count}`);
    }
  }
});

// The register drawing of a fractional design names the signals its module
// compares, loads and holds, in each direction and language.
test('the register drawing of a fractional design names what its module has', () => {
  const table = [
    [['U', '54.25'], 'verilog', 'at_end = (state == pattern)', 'ce & at_end: load start, the phase steps',
      'where each period starts, zero or (long) a step before it'],
    [['U', '54.25', '7'], 'vhdl', 'at_end <= (state = pattern)', 'ce and at_end: load start, period_sel <= sel, the phase steps',
      'where each period starts, zero or (long) a step before it'],
    [['D', '6250/3'], 'verilog', 'at_end = (state == 0)', 'ce & at_end: load start, the phase steps',
      'the pattern each period starts from, short or long'],
    [['D', '54.25', '7'], 'vhdl', 'at_end <= (state = zero)', 'ce and at_end: load start, period_sel <= sel, the phase steps',
      'the pattern each period starts from, short or long'],
  ];
  for (const [args, lang, compare, reload, end] of table) {
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const words = drawing.registerWords(design, lang);
    assert.deepEqual([words.compare, words.reload], [compare, reload], args.join(' '));
    assert.equal(words.fraction, `fraction: a phase of 2 bits picks ${end}`);
    const moduleText = run((lang === 'vhdl' ? ['--lang', 'vhdl'] : []).concat(args)).stdout;
    for (const name of (compare + reload + words.reset).match(/[a-z_]+(?=[ ),]|$)/g).filter((word) => word.includes('_') || word === 'pattern'))
      assert.match(moduleText, new RegExp(`\\b${name}\\b`), `${args.join(' ')}: ${name}`);
  }
});

// The documentation's speed tables, from each file that holds them.
function documentedSpeeds() {
  const checkout = path.join(__dirname, '..', '..');
  const docs = fs.existsSync(path.join(checkout, 'docs'))
    ? fs.readdirSync(path.join(checkout, 'docs'), { recursive: true }).filter((f) => f.endsWith('.md')).map((f) => path.join('docs', f))
    : [];
  const tables = {};
  for (const file of ['README.md'].concat(docs)) {
    const textOf = fs.existsSync(path.join(checkout, file)) ? fs.readFileSync(path.join(checkout, file), 'utf8') : '';
    // | 16 | compact --recover | 3 | 31 / 28 | 258.8 | 161.3 |, and the fast
    // style's rows with their flip flops before the LUT levels.
    const rows = {};
    for (const m of textOf.matchAll(/^\| (\d+) \| ((?:compact|fast)(?: --recover)?) \|(?: \d+ \|)? (\d+) \| \d+ \/ \d+ \| ([\d.]+) \| ([\d.]+) \|$/gm))
      (rows[m[2]] = rows[m[2]] || []).push([Number(m[1]), Number(m[3]), Number(m[4]), Number(m[5])]);
    if (Object.keys(rows).length) tables[file] = rows;
  }
  return tables;
}

test('the summary quotes the measured speed tables', () => {
  const tables = documentedSpeeds();
  assert.ok(Object.keys(tables).length > 0, 'no speed table found in README.md or docs/');
  for (const [file, rows] of Object.entries(tables)) assert.deepEqual(rows, summary.speedTable, file);
  assert.deepEqual(summary.speedRow('compact', false, 17), { bits: 32, levels: 3, driven: 234.2, high: 154.3 });
  assert.deepEqual(summary.speedRow('fast', true, 4), { bits: 16, levels: 1, driven: 373.7, high: 428.4 });
  assert.equal(summary.speedClass(summary.speedRow('compact', false, 64)), 125);
});

test('the summary counts the flip flops the module header counts, in both languages', () => {
  const table = [
    [['U', '10', '5', '3'], 6, false], [['D', '10', '5', '3'], 4, false], [['--style', 'fast', 'U', '10', '5', '3'], 9, true],
    [['--style', 'fast', '--recover', 'D', '1000', '7'], 23, true], [['U'].concat(wide), 66, false],
    [['U', '54.25'], 13, false], [['D', '6250/3', '7', '0x7/0x2'], 21, false], [['U', '54.25', '7'], 14, false],
    [['U', '18446744073709551614/3', '1000'], 71, false],
  ];
  for (const [args, count, bound] of table) {
    for (const lang of [[], ['--lang', 'vhdl']]) {
      const header = run(lang.concat(args)).stdout;
      assert.deepEqual(summary.flipFlopsOf(header), { count, bound }, args.join(' '));
    }
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const lines = summary.summaryLines(design, run(args).stdout, args.includes('--recover'));
    assert.match(lines[0][1], new RegExp(`^${bound ? 'at most ' : ''}${count} \\(a register of ${design.flipFlops} stages`));
    assert.match(lines.find(([term]) => term === 'Recovers')[1], args.includes('--recover') ? /^yes/ : /^no/);
  }
});

// The template must compile against the module it is for.
const simulators = { iverilog: spawnSync('iverilog', ['-V']).status === 0, ghdl: spawnSync('ghdl', ['--version']).status === 0 };

test('the instantiation template compiles with its module, in Verilog and VHDL', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tapdiv-instance-'));
  for (const args of [['U', '10'], ['--name', 'baud', 'D', '1000', '7', '3'], ['--style', 'fast', 'U', '10', '5', '3', '2', '9']]) {
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const name = args[0] === '--name' ? args[1] : 'lfsr_divider';
    const sel = designModel.selWidth(design.ratios.length);
    if (!simulators.iverilog) t.diagnostic('iverilog is missing: the Verilog template is not compiled');
    else {
      fs.writeFileSync(path.join(dir, 'm.v'), run(args).stdout);
      fs.writeFileSync(path.join(dir, 'top.v'), '`timescale 1ns / 1ps\n' + `module top;\n  reg clk, rst, ce;\n` +
        (sel ? `  reg [${sel - 1}:0] sel;\n` : '') + '  wire tick;\n' + summary.instanceTemplate(design, name, 'verilog') + 'endmodule\n');
      const result = spawnSync('iverilog', ['-g2005', '-Wall', '-o', path.join(dir, 'a.out'), '-s', 'top',
        path.join(dir, 'm.v'), path.join(dir, 'top.v')], { encoding: 'utf8' });
      assert.equal(result.status, 0, result.stderr);
      assert.equal(result.stderr.trim(), '', result.stderr);
    }
    if (!simulators.ghdl) t.diagnostic('ghdl is missing: the VHDL template is not compiled');
    else {
      fs.writeFileSync(path.join(dir, 'm.vhd'), run(['--lang', 'vhdl'].concat(args)).stdout);
      fs.writeFileSync(path.join(dir, 'top.vhd'), 'library ieee;\nuse ieee.std_logic_1164.all;\nentity top is\nend entity;\n' +
        'architecture a of top is\n  signal clk, rst, ce, tick : std_logic;\n' +
        (sel ? `  signal sel : std_logic_vector(${sel - 1} downto 0);\n` : '') + 'begin\n' +
        summary.instanceTemplate(design, name, 'vhdl') + 'end architecture;\n');
      const result = spawnSync('sh', ['-c', 'ghdl -a --std=08 m.vhd top.vhd && ghdl -e --std=08 top'], { cwd: dir, encoding: 'utf8' });
      assert.equal(result.status, 0, result.stderr);
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('one state gives the page the program\'s output, JSON and module header, or its failure by field', () => {
  const state = Object.assign({}, options.defaults, { dir: 'D', ratios: '1000 7', output: 'report', lang: 'vhdl' });
  assert.deepEqual(options.designRuns(state, run), {
    command: 'tapdiv-hdl --lang text -- D 1000 7',
    output: runProgram(['--lang', 'text', 'D', '1000', '7']).stdout,
    json: runProgram(['--lang', 'json', 'D', '1000', '7']).stdout,
    header: runProgram(['--lang', 'vhdl', 'D', '1000', '7']).stdout,
  });
  const bad = Object.assign({}, state, { name: 'x--ppm' });
  assert.deepEqual(options.designRuns(bad, run), {
    command: 'tapdiv-hdl --name x--ppm --lang text -- D 1000 7',
    error: { field: 'name', message: runProgram(['--name', 'x--ppm', 'D', '1000', '7']).stderr.replace(/\n$/, '') },
  });
  assert.deepEqual(options.pairFiles(Object.assign({}, state, { name: 'baud' }), run), { files: [
    ['baud.vhd', runProgram(['--lang', 'vhdl', '--name', 'baud', 'D', '1000', '7']).stdout],
    ['baud_tb.vhd', runProgram(['--lang', 'vhdl', '--testbench', '--name', 'baud', 'D', '1000', '7']).stdout],
  ] });
  // Where the program writes no testbench for the design, the pair is its message, not an empty file.
  const testbench = runProgram(['--testbench', 'U', '54.25']);
  const pair = options.pairFiles(Object.assign({}, options.defaults, { ratios: '54.25' }), run);
  if (testbench.status === 0) assert.deepEqual(pair.files[1], ['lfsr_divider_tb.v', testbench.stdout]);
  else assert.deepEqual(pair, { error: testbench.stderr.replace(/\n$/, '') });
});

// The summary of a fractional design: each fractional ratio's line as the
// text report gives it, and the fraction's flip flops; whole ratios have none.
test('the summary gives each fractional ratio as the program states it', () => {
  const table = [
    [['U', '54.25'], [['Ratio', '217/4 = 54 + 1/4: periods of 54 and 55 enabled clocks, 1 long period in every 4, ' +
      'error 0.000 ppm, jitter 1 clock peak to peak']], '; 7 for the fraction, a phase of 2 bits among them)'],
    [['--clock', '100MHz', '--fractional', 'D', '9600Hz', '7', '48kHz'], [
      ['Ratio (sel 0)', '31250/3 = 10416 + 2/3: periods of 10416 and 10417 enabled clocks, 2 long periods in every 3, ' +
        'error 0.000 ppm, jitter 1 clock peak to peak'],
      ['Ratio (sel 2)', '6250/3 = 2083 + 1/3: periods of 2083 and 2084 enabled clocks, 1 long period in every 3, ' +
        'error 0.000 ppm, jitter 1 clock peak to peak']], '; 9 for the fraction, a phase of 2 bits among them)'],
    [['U', '10', '5'], [], ' stages)'],
  ];
  for (const [args, ratios, fraction] of table) {
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const lines = summary.summaryLines(design, run(args).stdout, false);
    assert.deepEqual(lines.slice(1, 1 + ratios.length), ratios, args.join(' '));
    assert.ok(lines[0][1].endsWith(fraction), lines[0][1]);
    assert.deepEqual(lines.slice(1 + ratios.length).map(([term]) => term), ['Depth', 'Recovers', 'Speed class']);
    const report = run(['--lang', 'text'].concat(args)).stdout.replace(/,\n {4}/g, ', ');
    for (const [, text] of ratios) assert.ok(report.includes(`ratio ${text}\n`), `${args.join(' ')}: ${text}`);
  }
  // A ratio that came from a target keeps the target's error.
  const mixed = designModel.fromJson(run(['--clock', '100MHz', '--lang', 'json', 'U', '54.25', '9600Hz']).stdout);
  assert.equal(mixed.ratios[1].periods.errorPpm.toFixed(3), '-31.999');
  assert.equal(summary.summaryLines(mixed, '', false).filter(([term]) => term.startsWith('Ratio')).length, 1);
});

// The run-time field is --runtime MAX: passed when not empty, held in the
// link, and absent from older links, which open the same design.
test('the run-time field is --runtime and the link holds it', () => {
  const state = Object.assign({}, options.defaults, { ratios: '10', runtime: '0x3e8', lang: 'vhdl' });
  assert.deepEqual(options.outputArgs(state), ['--runtime', '0x3e8', '--lang', 'vhdl', '--', 'U', '10']);
  assert.deepEqual(options.jsonArgs(state), ['--runtime', '0x3e8', '--lang', 'json', '--', 'U', '10']);
  assert.equal(new URLSearchParams(options.queryFromState(state)).get('runtime'), '0x3e8');
  assert.deepEqual(options.stateFromQuery('?' + options.queryFromState(state)), state);
  assert.deepEqual(run(options.outputArgs(state)), runProgram(['--runtime', '0x3e8', '--lang', 'vhdl', '--', 'U', '10']));
  assert.match(run(options.outputArgs(state)).stdout, /ratio +in +10 bits: an unsigned binary ratio, 2 to 1000,/);
  const old = options.stateFromQuery('?dir=U&ratios=10&lang=vhdl');
  assert.equal(old.runtime, '');
  assert.deepEqual(run(options.outputArgs(old)), runProgram(['--lang', 'vhdl', 'U', '10']));
  assert.equal(options.queryFromState(old).includes('runtime'), false);
});

// The refusals of a run-time design, each beside the field that was given
// what the program refused: the run-time field for what it does not take
// (more ratios, a ratio above it, a fraction), a text field for what the
// run-time module refuses in it.
test('a run-time design\'s refusal stands beside the field it belongs to', () => {
  const table = [
    [{ runtime: '1x', ratios: '10' }, 'runtime'],
    [{ runtime: '1', ratios: '10' }, 'runtime'],
    [{ runtime: '18446744073709551616', ratios: '10' }, 'runtime'],
    [{ runtime: '1000' }, 'runtime'],
    [{ runtime: '5', ratios: '10' }, 'runtime'],
    [{ runtime: '1000', ratios: '54.25' }, 'runtime'],
    [{ runtime: '1000', ratios: '1x' }, 'ratios'],
    [{ runtime: '1000', ratios: '1' }, 'ratios'],
    [{ runtime: '1000', ratios: '10', clock: '100MHz' }, 'clock'],
    [{ runtime: '1000', ratios: '10', name: 'idle' }, 'name'],
    [{ runtime: '1000', ratios: '10', name: 'x--ppm' }, 'name'],
  ];
  for (const [change, field] of table) {
    const state = Object.assign({}, options.defaults, change);
    const expected = runProgram(options.outputArgs(state));
    assert.notEqual(expected.status, 0, JSON.stringify(change));
    assert.deepEqual(options.designRuns(state, run).error, { field, message: expected.stderr.replace(/\n$/, '') },
      JSON.stringify(change));
  }
  // Two ratios: the program's own words, under the run-time field.
  const two = options.designRuns(Object.assign({}, options.defaults, { runtime: '1000', ratios: '10 5' }), run);
  assert.equal(two.error.message, 'tapdiv-hdl: option \'--runtime\' takes one ratio, the one after reset; 2 were given');
});

// Choices that others are teaching the run-time design: whatever the
// program says is what the page shows, its design or its message beside
// the choice.
test('a choice the run-time design may not take yet shows what the program says', () => {
  const table = [
    [{ style: 'fast' }, 'style'], [{ recover: true }, 'recover'], [{ output: 'proof' }, 'output'],
    [{ output: 'testbench', lang: 'vhdl' }, 'output'], [{ style: 'fast', output: 'testbench' }, 'style'],
  ];
  for (const [change, field] of table) {
    const state = Object.assign({}, options.defaults, { runtime: '1000', ratios: '10' }, change);
    const expected = runProgram(options.outputArgs(state));
    const shown = options.designRuns(state, run);
    if (expected.status === 0) assert.equal(shown.output, expected.stdout, JSON.stringify(change));
    else assert.deepEqual(shown.error, { field, message: expected.stderr.replace(/\n$/, '') }, JSON.stringify(change));
  }
});

const runtimeDesigns = [['1000', 'U', '10'], ['2', 'D', '2'], ['0xffffffffffffffff', 'D', '0xfffffffffffffffe'],
  ['0x8000000000000005', 'U', '0x8000000000000001'], ['100', 'D', '7']];

// The summary of a run-time design says what the text report says, line for
// line, and what the header says of its cost and ports.
test('the summary of a run-time design is the program\'s own words', () => {
  for (const [max, dir, ratio] of runtimeDesigns) {
    const args = ['--runtime', max, dir, ratio];
    const name = args.join(' ');
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const report = run(['--lang', 'text'].concat(args)).stdout;
    for (const lang of [[], ['--lang', 'vhdl']]) {
      const header = run(lang.concat(args)).stdout;
      const lines = Object.fromEntries(summary.summaryLines(design, header, false));
      assert.deepEqual(summary.summaryLines(design, header, false).map(([term]) => term),
        ['Flip flops', 'Run time', 'Configuration', 'Encoder', 'Ports', 'Depth', 'Recovers', 'Speed class'], name);
      assert.ok(report.includes(`\nrun time: ${lines['Run time']}\n`), `${name}: ${lines['Run time']}`);
      assert.ok(report.includes(`\nrun time: ${lines.Configuration}\n`), `${name}: ${lines.Configuration}`);
      assert.ok(report.includes(`\nrun time: the encoder is ${lines.Encoder}\n`), `${name}: ${lines.Encoder}`);
      const stated = header.replace(/\n(?:\/\/|--) /g, ' ');
      const cost = /Cost: (\d+) flip flops for the register, one for at_end .*?, (\d+) for the pattern .*? and (\d+) for the encoder \((\d+) in all\).*?the encoder's logic, (\d+) logic cells/.exec(stated);
      assert.ok(cost, name);
      assert.equal(lines['Flip flops'], `${cost[4]} (a register of ${cost[1]} stages)`, name);
      assert.deepEqual([design.runtime.encoderFlipFlops, design.runtime.encoderLogicCells], [Number(cost[3]), Number(cost[5])], name);
      assert.match(stated, new RegExp(`L = ${design.runtime.encodingClocks} = 3 \\* ${cost[1]} \\+ 1 clocks`), name);
      assert.match(stated, new RegExp(`ratio +in +${cost[1]} bits: an unsigned binary ratio, 2 to ${design.runtime.largest}, read at a load`),
        name);
      assert.equal(lines.Ports, `ratio (in, ${cost[1]} bits), load (in), ready (out), refused (out); besides clk, rst, ce and tick`);
      assert.match(lines.Recovers, /^no/);
      assert.match(lines['Speed class'], /one fixed ratio/);
    }
    assert.equal(design.runtime.resetRatio, BigInt(ratio), name);
    assert.equal(design.runtime.largest, BigInt(max), name);
  }
});

// The drawing of a load is the program's: its rows those of the header and
// of the text report, byte for byte, its title the header's own words.
test('the drawing of a load is the one the header and the report give', () => {
  for (const [max, dir, ratio] of runtimeDesigns) {
    const args = ['--runtime', max, dir, ratio];
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const report = run(['--lang', 'text'].concat(args)).stdout;
    for (const [lang, comment] of [[[], '//'], [['--lang', 'vhdl'], '--']]) {
      const header = run(lang.concat(args)).stdout;
      const caption = drawing.loadCaption(header);
      assert.match(caption, new RegExp(`^Loading, as it would go for .*, ~ standing for ${design.runtime.hiddenEdges} edges of the encoding`));
      assert.ok(header.replace(new RegExp(`\\n${comment} `, 'g'), ' ').includes(`${caption}:`), args.join(' '));
      const rows = design.runtime.loadTiming.map((row) => `${comment}   ${row}\n`).join('');
      assert.ok(header.includes(`${caption.split(' ').pop()}:\n${rows}`), args.join(' '));
    }
    assert.ok(report.includes(`~ for ${design.runtime.hiddenEdges} edges:\n` + design.runtime.loadTiming.map((row) => `  ${row}\n`).join('')));
    const drawn = drawing.loadRows(design);
    assert.deepEqual(drawn.map((row) => row.name), ['rst', 'load', 'ratio', 'ready', 'tick']);
    for (const row of drawn) assert.equal(row.values.length, drawn[0].values.length);
    assert.equal(drawn.every((row) => row.values.indexOf('~') === drawn[0].values.indexOf('~')), true);
  }
  // A design with a fixed ratio has none.
  const fixed = designModel.fromJson(run(['--lang', 'json', 'U', '10']).stdout);
  assert.equal(fixed.runtime, null);
  assert.equal(drawing.loadRows(fixed), null);
  assert.equal(drawing.loadCaption(run(['U', '10']).stdout), null);
});

test('the run-time instantiation template compiles with its module, in Verilog and VHDL', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tapdiv-instance-'));
  const args = ['--runtime', '1000', '--name', 'baud', 'D', '10'];
  const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
  for (const [lang, note] of [['verilog', '// ratio is [9:0]; an unsigned binary ratio, 2 to 1000, read at a load\n'],
    ['vhdl', '-- ratio : std_logic_vector(9 downto 0); an unsigned binary ratio, 2 to 1000, read at a load\n']]) {
    const moduleText = run((lang === 'vhdl' ? ['--lang', 'vhdl'] : []).concat(args)).stdout;
    const template = summary.instanceTemplate(design, 'baud', lang, moduleText);
    assert.ok(template.startsWith(note), template);
    for (const port of ['clk', 'rst', 'ce', 'ratio', 'load', 'tick', 'ready', 'refused'])
      assert.match(template, new RegExp(lang === 'vhdl' ? `\\b${port} +=> ${port}\\b` : `\\.${port} +\\(${port}\\)`), port);
    if (lang === 'verilog' && simulators.iverilog) {
      fs.writeFileSync(path.join(dir, 'm.v'), moduleText);
      fs.writeFileSync(path.join(dir, 'top.v'), '`timescale 1ns / 1ps\n`default_nettype none\nmodule top;\n' +
        '  reg clk, rst, ce, load;\n  reg [9:0] ratio;\n  wire tick, ready, refused;\n' + template + 'endmodule\n');
      const result = spawnSync('iverilog', ['-g2005', '-Wall', '-o', path.join(dir, 'a.out'), '-s', 'top',
        path.join(dir, 'm.v'), path.join(dir, 'top.v')], { encoding: 'utf8' });
      assert.equal(result.status, 0, result.stderr);
      assert.equal(result.stderr.trim(), '', result.stderr);
    } else if (lang === 'vhdl' && simulators.ghdl) {
      fs.writeFileSync(path.join(dir, 'm.vhd'), moduleText);
      fs.writeFileSync(path.join(dir, 'top.vhd'), 'library ieee;\nuse ieee.std_logic_1164.all;\nentity top is\nend entity;\n' +
        'architecture a of top is\n  signal clk, rst, ce, load, tick, ready, refused : std_logic;\n' +
        '  signal ratio : std_logic_vector(9 downto 0);\nbegin\n' + template + 'end architecture;\n');
      const result = spawnSync('sh', ['-c', 'ghdl -a --std=08 m.vhd top.vhd && ghdl -e --std=08 top'], { cwd: dir, encoding: 'utf8' });
      assert.equal(result.status, 0, result.stderr);
    } else t.diagnostic(`no simulator for ${lang}: the template is not compiled`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

// A run-time module works out at_end from the state its step leads to and
// counting down loads next_pattern: the register drawing names what the
// module has, in each direction and language.
test('the register drawing of a run-time design names what its module has', () => {
  const table = [
    [['U', '10'], 'verilog', 'at_end <= (stepped == pattern), a clock ahead', 'ce & at_end: load 0', 'rst: load 0',
      'at_end <= (stepped == pattern);'],
    [['D', '10'], 'verilog', 'at_end <= (stepped == 0), a clock ahead', 'ce & at_end: load next_pattern', 'rst: load RESET_PATTERN',
      "at_end <= (stepped == 10'h000);"],
    [['D', '10'], 'vhdl', 'at_end <= (stepped = zero), a clock ahead', 'ce and at_end: load next_pattern', 'rst: load reset_pattern',
      'at_end <= flag(stepped = zero);'],
  ];
  for (const [positionals, lang, compare, reload, reset, assigned] of table) {
    const args = ['--runtime', '1000'].concat(positionals);
    const design = designModel.fromJson(run(['--lang', 'json'].concat(args)).stdout);
    const words = drawing.registerWords(design, lang);
    assert.deepEqual([words.compare, words.reload, words.reset], [compare, reload, reset], args.join(' '));
    const moduleText = run((lang === 'vhdl' ? ['--lang', 'vhdl'] : []).concat(args)).stdout;
    assert.ok(moduleText.includes(assigned), `${args.join(' ')}: ${assigned}`);
    for (const name of ['next_pattern', 'RESET_PATTERN', 'reset_pattern', 'ready'])
      if ((reload + reset + words.runtime).includes(name)) assert.match(moduleText, new RegExp(`\\b${name}\\b`), name);
  }
});
