// The page's WebAssembly module, run in Node without a browser: for every
// command line of the table it must give the program's exit status and
// bytes, and the page's pure functions (its state, argument vectors, file names
// and the design read from the JSON) must agree with the program.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { runProgram, loadRunner, siteDir } = require('./programs');
const { designs, failures, wide } = require('./cases');
const options = require(path.join(siteDir, 'options.js'));
const designModel = require(path.join(siteDir, 'design_model.js'));
const drawing = require(path.join(siteDir, 'drawing.js'));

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
    { dir: 'D', ratios: '1000, 7 3', clock: '', ppm: '', name: 'baud_tick', style: 'fast', lang: 'vhdl',
      recover: false, testbench: true, formal: false },
    { dir: 'U', ratios: '9600Hz & more', clock: '12.288MHz', ppm: '50', name: 'a b', style: 'compact', lang: 'json',
      recover: true, testbench: false, formal: true },
  ];
  for (const state of states)
    assert.deepEqual(options.stateFromQuery('?' + options.queryFromState(state)), state);
  assert.deepEqual(options.stateFromQuery('?dir=d&lang=klingon&style=turbo&testbench=yes&recover=0'),
    Object.assign({}, options.defaults, { dir: 'D', testbench: true, recover: false }));
});

test('the page asks the program for the output, its report and its JSON', () => {
  const state = { dir: 'D', ratios: ' 9600Hz,7  3,', clock: '100MHz', ppm: '40', name: 'baud_tick', style: 'fast',
    lang: 'vhdl', recover: true, testbench: true, formal: false };
  const design = ['--clock', '100MHz', '--ppm', '40', '--name', 'baud_tick', '--style', 'fast', '--recover'];
  const positionals = ['--', 'D', '9600Hz', '7', '3'];
  assert.deepEqual(options.outputArgs(state), design.concat(['--lang', 'vhdl', '--testbench'], positionals));
  assert.deepEqual(options.reportArgs(state), design.concat(['--lang', 'text'], positionals));
  assert.deepEqual(options.jsonArgs(state), design.concat(['--lang', 'json'], positionals));
  assert.deepEqual(options.outputArgs(options.defaults), ['--', 'U', '10', '5']);
  const proof = Object.assign({}, options.defaults, { formal: true });
  assert.deepEqual(options.outputArgs(proof), ['--formal', '--', 'U', '10', '5']);
  assert.deepEqual(options.jsonArgs(proof), ['--lang', 'json', '--', 'U', '10', '5']);
  assert.equal(options.commandLine(['--name', "it's", 'U', '10']), "tapdiv-hdl --name 'it'\\''s' U 10");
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
      .map((m, sel) => ({ sel, ratio: BigInt(m[1]), pattern: BigInt(m[2]), target: null }));
    assert.equal(patterns.length, args.length - 1);
    assert.deepEqual(design.ratios, patterns);
    assert.equal(design.widenedFrom, args[1] === '255' ? 8 : null);
    assert.equal(design.lockupState, null);
  }
  // A recovering design names the state it leaves at once, as its header does.
  const header = run(['--recover', 'U', '255']).stdout;
  const lockup = /Every state but (0x[0-9a-f]+) is on/.exec(header)[1];
  assert.equal(designModel.fromJson(run(['--recover', '--lang', 'json', 'U', '255']).stdout).lockupState, BigInt(lockup));
});

test('the design keeps the targets it was given', () => {
  const design = designModel.fromJson(run(['--clock', '100MHz', '--lang', 'json', 'U', '9600Hz', '1000', '1us']).stdout);
  assert.deepEqual(design.ratios.map((r) => [r.ratio, r.target]), [[10417n, '9600Hz'], [1000n, null], [100n, '1us']]);
  assert.deepEqual(designModel.smallestRatio(design), design.ratios[2]);
});

test('the timing diagram ticks exactly in every N-th enabled clock after reset', () => {
  for (const ratio of [2n, 3n, 10n, 11n, 77n, 18446744073709551614n]) {
    const columns = drawing.timingColumns(ratio);
    assert.equal(columns[0].rst, 1);
    let enabled = 0n;
    let ticks = 0;
    for (const column of columns.slice(1)) {
      if (column.cut) {
        assert.equal(column.from, enabled + 1n);
        enabled = column.to;
        continue;
      }
      if (column.ce) ++enabled;
      if (column.ce) assert.equal(column.count, enabled);
      assert.equal(Boolean(column.tick && column.ce), column.ce === 1 && enabled % ratio === 0n, `N=${ratio}`);
      if (column.tick && column.ce) ++ticks;
    }
    assert.equal(ticks, 2, `N=${ratio}`);
  }
});
