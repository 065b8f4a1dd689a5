// The page in Debian's Chromium (driven by playwright-core, no browser of its
// own), served on 127.0.0.1 only: what it shows against the program's own
// output, its errors and what it offers while one stands, the URL round trip
// (old links too), downloads and the clipboard, the drawings in both colour
// schemes and against a simulation (a fraction's long and short periods
// too), the fractional choice with the clock, the layout on a phone and with
// long lists, the start, and the time from the last keystroke to a 64-stage
// design (printed, not asserted).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const { runProgram, siteDir } = require('./programs');
const { wide, downloadNames } = require('./cases');
const { serve } = require('../serve');
const options = require(path.join(siteDir, 'options.js'));

const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
let server;
let browser;
let origin;
const requests = [];

test.before(async () => {
  server = await serve(siteDir);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The widths the page must work at: a phone's and a desktop's.
const phone = { width: 390, height: 844 };
const desktop = { width: 1280, height: 900 };

async function newPage(pageOptions = {}) {
  const context = await browser.newContext(Object.assign({ acceptDownloads: true, viewport: desktop }, pageOptions));
  const page = await context.newPage();
  context.on('request', (request) => requests.push(request.url()));
  page.scriptErrors = [];
  page.on('pageerror', (error) => page.scriptErrors.push(error.message));
  return page;
}

async function openPage(query, pageOptions = {}) {
  const page = await newPage(pageOptions);
  await page.goto(`${origin}/${query === undefined ? '' : '?' + query}`);
  await page.waitForSelector('html[data-ready=true]', { timeout: 15000 });
  await settled(page);
  return page;
}

// The page runs the program once the typing pauses: wait for that run.
async function settled(page) {
  await page.waitForSelector('html[data-busy=false]', { timeout: 30000 });
}

async function text(page, id) {
  return page.$eval(`#${id}`, (node) => node.textContent);
}

// Sets the form the way a user would and waits for the page to answer.
async function setForm(page, state) {
  await page.selectOption('#dir', state.dir);
  await page.selectOption('#lang', state.lang || 'verilog');
  await page.selectOption('#output', state.output || 'module');
  await page.setChecked('#recover', Boolean(state.recover));
  await page.selectOption('#style', state.style || 'compact');
  await page.fill('#clock', state.clock || '');
  // Offered with a clock only; without one it keeps its choice, unused.
  if (await page.isEnabled('#fractional')) await page.setChecked('#fractional', Boolean(state.fractional));
  await page.fill('#ppm', state.ppm || '');
  await page.fill('#name', state.name || '');
  await page.fill('#runtime', state.runtime || '');
  await page.fill('#ratios', state.ratios);
  await settled(page);
}

// Everything an error must leave as it was.
function snapshot(page) {
  return page.evaluate(() => Object.fromEntries(['output-text', 'instance', 'summary-list', 'register-drawing',
    'timing-drawing'].map((id) => [id, document.getElementById(id).innerHTML])));
}

const outputButtons = ['#copy-output', '#download-output', '#download-pair', '#copy-instance'];

// Each form with the command line a user would type for its output.
const formCases = [
  [{ dir: 'U', ratios: '10 5' }, ['U', '10', '5']],
  [{ dir: 'D', ratios: '1000,7,3', lang: 'vhdl' }, ['--lang', 'vhdl', 'D', '1000', '7', '3']],
  [{ dir: 'U', ratios: '100', name: 'baud_tick', output: 'testbench' }, ['--testbench', '--name', 'baud_tick', 'U', '100']],
  [{ dir: 'D', ratios: ' 255  3 ', name: 'slow', lang: 'vhdl', output: 'testbench' },
    ['--lang', 'vhdl', '--testbench', '--name', 'slow', 'D', '255', '3']],
  [{ dir: 'U', ratios: '16777214', output: 'report' }, ['--lang', 'text', 'U', '16777214']],
  [{ dir: 'U', ratios: wide.join(',\n') }, ['U'].concat(wide)],
  [{ dir: 'D', ratios: '200 3', recover: true, output: 'testbench' }, ['--recover', '--testbench', 'D', '200', '3']],
  [{ dir: 'U', ratios: wide.join(' '), style: 'fast', lang: 'vhdl' }, ['--style', 'fast', '--lang', 'vhdl', 'U'].concat(wide)],
  [{ dir: 'U', ratios: '1000 3', name: 'pair', style: 'fast', lang: 'vhdl', output: 'proof' },
    ['--formal', '--style', 'fast', '--name', 'pair', 'U', '1000', '3']],
  [{ dir: 'D', ratios: '1000 7 3', name: 'ring', output: 'json' }, ['--lang', 'json', '--name', 'ring', 'D', '1000', '7', '3']],
  [{ dir: 'U', ratios: '9600Hz, 1000, 1us', clock: '100MHz' }, ['--clock', '100MHz', 'U', '9600Hz', '1000', '1us']],
  [{ dir: 'U', ratios: '48kHz 44.1kHz', clock: '12.288MHz', ppm: '2000', lang: 'vhdl', output: 'testbench' },
    ['--clock', '12.288MHz', '--ppm', '2000', '--lang', 'vhdl', '--testbench', 'U', '48kHz', '44.1kHz']],
  [{ dir: 'U', ratios: '54.25, 6250/3\n0x7/0x2' }, ['U', '54.25', '6250/3', '0x7/0x2']],
  [{ dir: 'D', ratios: '48kHz 7', clock: '100MHz', fractional: true, lang: 'vhdl' },
    ['--clock', '100MHz', '--fractional', '--lang', 'vhdl', 'D', '48kHz', '7']],
  [{ dir: 'U', ratios: '9600Hz 2083.3333', clock: '100MHz', fractional: true, ppm: '0', output: 'report' },
    ['--clock', '100MHz', '--ppm', '0', '--fractional', '--lang', 'text', 'U', '9600Hz', '2083.3333']],
];

test('the page shows what the program writes, for each design of the table', async () => {
  for (const viewport of [phone, desktop]) {
    const page = await openPage(undefined, { viewport });
    for (const [state, args] of formCases) {
      await setForm(page, state);
      const expected = runProgram(args);
      assert.equal(expected.status, 0);
      assert.equal(await text(page, 'output-text'), expected.stdout, JSON.stringify(state));
      assert.equal(await page.isVisible('.error'), false);
      for (const button of outputButtons) assert.equal(await page.isEnabled(button), true, button);
    }
    assert.deepEqual(page.scriptErrors, []);
    await page.context().close();
  }
});

test('an error stands beside its field, and what is shown is marked out of date and offered no more', async () => {
  for (const viewport of [phone, desktop]) {
    const page = await openPage(undefined, { viewport });
    const base = { dir: 'D', ratios: '1000 7', runtime: '', clock: '', ppm: '', name: '', style: 'compact', lang: 'verilog',
      output: 'module', fractional: false };
    // A valid form, then the one change that makes it fail, and the field the
    // message belongs to.
    const table = [
      [{}, { ratios: '1000 7x' }, 'ratios'],
      [{}, { ratios: '10 5 1' }, 'ratios'],
      [{}, { ratios: '10 --help' }, 'ratios'],
      [{}, { ratios: '18446744073709551616' }, 'ratios'],
      [{}, { ratios: '' }, 'ratios'],
      [{}, { ratios: 'style' }, 'ratios'],
      [{}, { ratios: '10 --name' }, 'ratios'],
      [{}, { name: 'bad name' }, 'name'],
      [{}, { name: 'entity' }, 'name'],
      [{}, { name: 'x--ppm' }, 'name'],
      [{ style: 'fast', ratios: '3 2' }, { recover: true }, 'recover'],
      [{ output: 'proof' }, { recover: true }, 'recover'],
      [{}, { ratios: '9600Hz' }, 'ratios'],
      [{ clock: '100MHz', ratios: '9600Hz' }, { clock: '100 MHz' }, 'clock'],
      [{ clock: '100MHz' }, { ratios: '9600parsecs' }, 'ratios'],
      [{ clock: '100MHz' }, { ratios: '80MHz' }, 'ratios'],
      [{ clock: '100MHz', ratios: '9600Hz' }, { clock: '0Hz' }, 'clock'],
      [{ clock: '100MHz', ratios: '9601Hz' }, { ppm: '1' }, 'ppm'],
      [{ clock: '100MHz', ratios: '9601Hz' }, { ppm: 'lots' }, 'ppm'],
      [{}, { ratios: '54.25 3/0' }, 'ratios'],
      [{}, { ratios: '1.5' }, 'ratios'],
      [{ clock: '100MHz', fractional: true, ratios: '48kHz' }, { ratios: '3.0000000000000000001MHz' }, 'fractional'],
      [{ runtime: '1000', ratios: '10' }, { ratios: '10 5' }, 'runtime'],
      [{ runtime: '1000', ratios: '10' }, { runtime: '1000x' }, 'runtime'],
      [{ runtime: '1000', ratios: '10' }, { ratios: '1001' }, 'runtime'],
      [{ runtime: '1000', ratios: '10' }, { clock: '100MHz' }, 'clock'],
    ];
    for (const [setup, change, field] of table) {
      const valid = Object.assign({}, base, setup);
      await setForm(page, valid);
      assert.equal(await page.isVisible('.error'), false, JSON.stringify(setup));
      assert.equal(await page.isVisible('#stale-note'), false);
      const before = await snapshot(page);
      const state = Object.assign({}, valid, change);
      await setForm(page, state);
      const args = options.outputArgs(state);
      const expected = runProgram(args);
      assert.notEqual(expected.status, 0, JSON.stringify(change));
      const shownErrors = await page.$$eval('.error:not([hidden])', (nodes) => nodes.map((node) => [node.id, node.textContent]));
      assert.deepEqual(shownErrors, [[`${field}-error`, expected.stderr.replace(/\n$/, '')]], JSON.stringify(change));
      assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), 'true');
      assert.deepEqual(await page.$$eval('[aria-invalid=true]', (nodes) => nodes.map((node) => node.id)), [field]);
      // What is shown is the last design that worked, out of date and not
      // offered; the command line is the one that failed.
      assert.deepEqual(await snapshot(page), before, JSON.stringify(change));
      assert.equal(await page.isVisible('#stale-note'), true);
      assert.equal(await page.$eval('#results', (node) => node.classList.contains('stale')), true);
      assert.ok(Number(await page.$eval('#results', (node) => getComputedStyle(node).opacity)) < 0.6);
      for (const button of outputButtons) assert.equal(await page.isDisabled(button), true, button);
      assert.equal(await text(page, 'command'), options.commandLine(args));
    }
    await setForm(page, base);
    assert.equal(await page.isVisible('.error'), false);
    assert.equal(await page.isVisible('#stale-note'), false);
    for (const button of outputButtons) assert.equal(await page.isEnabled(button), true, button);
    assert.equal(await text(page, 'output-text'), runProgram(['D', '1000', '7']).stdout);
    await page.context().close();
  }
});

test('each field names its error line, and the placeholders are readable', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const page = await openPage('dir=U&ratios=10', { colorScheme });
    const fields = await page.$$eval('#design input, #design select, #design textarea', (nodes) => nodes.map((node) => ({
      id: node.id, describedBy: (node.getAttribute('aria-describedby') || '').split(' '),
      placeholder: node.placeholder ? [getComputedStyle(node, '::placeholder').color, getComputedStyle(node).backgroundColor] : null,
    })));
    assert.equal(fields.length, 11);
    for (const field of fields) {
      assert.ok(field.describedBy.includes(`${field.id}-error`), field.id);
      assert.equal(await page.$eval(`#${field.id}-error`, (node) => node.classList.contains('error')), true);
      if (field.placeholder)
        assert.ok(contrast(...field.placeholder) >= 4.5, `${colorScheme} ${field.id}: ${field.placeholder.join(' on ')}`);
    }
    await page.context().close();
  }
});

test('a link with a bad state opens with its fields filled and its error shown', async () => {
  for (const viewport of [phone, desktop]) {
    const page = await openPage('dir=D&ratios=10+5+1&name=baud&style=fast', { viewport });
    assert.equal(await page.inputValue('#ratios'), '10 5 1');
    assert.equal(await page.inputValue('#name'), 'baud');
    assert.equal(await page.inputValue('#style'), 'fast');
    assert.equal(await text(page, 'ratios-error'), runProgram(['--name', 'baud', '--style', 'fast', 'D', '10', '5', '1']).stderr.trim());
    assert.equal(await page.isVisible('#ratios-error'), true);
    for (const button of outputButtons) assert.equal(await page.isDisabled(button), true, button);
    await page.fill('#ratios', '10 5');
    await settled(page);
    assert.equal(await text(page, 'output-text'), runProgram(['--name', 'baud', '--style', 'fast', 'D', '10', '5']).stdout);
    for (const button of outputButtons) assert.equal(await page.isEnabled(button), true, button);
    assert.deepEqual(page.scriptErrors, []);
    await page.context().close();
  }
});

function formOf(page) {
  return page.evaluate(() => Object.fromEntries(['dir', 'ratios', 'runtime', 'clock', 'fractional', 'ppm', 'name', 'style', 'lang', 'output', 'recover']
    .map((id) => {
      const input = document.getElementById(id);
      return [id, input.type === 'checkbox' ? input.checked : input.value];
    })));
}

test('the URL holds the state, and opening it shows the same design', async () => {
  const state = { dir: 'D', ratios: '9600Hz, 7 3', runtime: '', clock: '100MHz', ppm: '40', name: 'baud_tick', style: 'fast',
    lang: 'vhdl', output: 'testbench', recover: false, fractional: false };
  const page = await openPage();
  await setForm(page, state);
  const url = await page.evaluate(() => location.href);
  const query = new URL(url).searchParams;
  assert.deepEqual(Object.fromEntries(query), { dir: 'D', ratios: '9600Hz, 7 3', clock: '100MHz', ppm: '40',
    name: 'baud_tick', style: 'fast', lang: 'vhdl', output: 'testbench' });
  const shown = await text(page, 'output-text');
  assert.equal(shown, runProgram(options.outputArgs(state)).stdout);
  // Copy link puts the same address on the clipboard.
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('copy-link').textContent === 'Copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), url);
  await page.context().close();

  const again = await openPage(new URL(url).search.slice(1));
  assert.deepEqual(await formOf(again), state);
  assert.equal(await text(again, 'output-text'), shown);
  await again.context().close();
});

// --fractional reads a clock's targets: the checkbox is offered with a
// clock, keeps its choice without one (and asks nothing of the program
// then), and the link holds it.
test('the fractional choice goes with the clock, and the link holds it', async () => {
  for (const viewport of [phone, desktop]) {
    const page = await openPage('dir=U&ratios=48kHz+7', { viewport });
    assert.equal(await page.isDisabled('#fractional'), true);
    assert.equal(await text(page, 'ratios-error'), runProgram(['U', '48kHz', '7']).stderr.trim());
    await page.fill('#clock', '100MHz');
    await settled(page);
    assert.equal(await page.isEnabled('#fractional'), true);
    assert.equal(await text(page, 'output-text'), runProgram(['--clock', '100MHz', 'U', '48kHz', '7']).stdout);
    await page.check('#fractional');
    await settled(page);
    const exact = ['--clock', '100MHz', '--fractional', '--', 'U', '48kHz', '7'];
    assert.equal(await text(page, 'command'), options.commandLine(exact));
    assert.equal(await text(page, 'output-text'), runProgram(exact).stdout);
    assert.match(await text(page, 'output-text'), /target 48kHz, ratio 6250\/3, reached 48kHz, error 0\.000 ppm/);
    const url = await page.evaluate(() => location.href);
    assert.equal(new URL(url).searchParams.get('fractional'), '1');
    await page.fill('#clock', '');
    await settled(page);
    assert.deepEqual([await page.isDisabled('#fractional'), await page.isChecked('#fractional')], [true, true]);
    assert.equal(await text(page, 'command'), options.commandLine(['--', 'U', '48kHz', '7']));
    assert.deepEqual(page.scriptErrors, []);
    await page.context().close();

    const again = await openPage(new URL(url).search.slice(1), { viewport });
    assert.deepEqual(await formOf(again), Object.assign({}, options.defaults, { ratios: '48kHz 7', clock: '100MHz', fractional: true }));
    assert.equal(await text(again, 'output-text'), runProgram(exact).stdout);
    await again.context().close();
  }
});

// Links the page wrote before the Output choice, with what they showed then.
test('links made by the earlier page open the same design', async () => {
  const table = [
    ['dir=D&ratios=9600Hz%2C+7+3&clock=100MHz&ppm=40&name=baud_tick&lang=vhdl&style=fast&testbench=1',
      ['--clock', '100MHz', '--ppm', '40', '--name', 'baud_tick', '--style', 'fast', '--lang', 'vhdl', '--testbench',
        'D', '9600Hz', '7', '3']],
    ['dir=U&ratios=255&lang=text&recover=1', ['--recover', '--lang', 'text', 'U', '255']],
    ['dir=U&ratios=1000+3&style=fast&formal=1', ['--formal', '--style', 'fast', 'U', '1000', '3']],
    ['dir=D&ratios=1000+7+3&lang=json', ['--lang', 'json', 'D', '1000', '7', '3']],
  ];
  for (const [query, args] of table) {
    const page = await openPage(query);
    assert.equal(await text(page, 'output-text'), runProgram(args).stdout, query);
    assert.equal(await page.isVisible('.error'), false, query);
    assert.equal(await page.isChecked('#fractional'), false, query);
    await page.context().close();
  }
});

test('downloads are named for the module and hold what the page shows', async () => {
  const page = await openPage();
  for (const [change, fileName] of downloadNames) {
    const state = Object.assign({ dir: 'U', ratios: '10 5' }, change);
    await setForm(page, state);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-output')]);
    assert.equal(download.suggestedFilename(), fileName);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), await text(page, 'output-text'));
  }
  await page.context().close();
});

test('the module and its testbench download together, in the chosen language', async () => {
  const page = await openPage();
  for (const [lang, extension, langArgs] of [['verilog', 'v', []], ['vhdl', 'vhd', ['--lang', 'vhdl']]]) {
    await setForm(page, { dir: 'D', ratios: '1000 7', name: 'baud', lang, output: 'report' });
    const downloads = [];
    page.on('download', (download) => downloads.push(download));
    await page.click('#download-pair');
    await page.waitForFunction(() => true);
    for (let wait = 0; downloads.length < 2 && wait < 50; ++wait) await page.waitForTimeout(100);
    page.removeAllListeners('download');
    assert.deepEqual(downloads.map((d) => d.suggestedFilename()), [`baud.${extension}`, `baud_tb.${extension}`]);
    const base = langArgs.concat(['--name', 'baud', 'D', '1000', '7']);
    assert.equal(fs.readFileSync(await downloads[0].path(), 'utf8'), runProgram(base).stdout);
    assert.equal(fs.readFileSync(await downloads[1].path(), 'utf8'), runProgram(['--testbench'].concat(base)).stdout);
  }
  await page.context().close();
});

test('copy puts the output and the instantiation on the clipboard', async () => {
  const page = await openPage('dir=U&ratios=10+5&lang=vhdl');
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await page.click('#copy-output');
  await page.waitForFunction(() => document.getElementById('copy-output').textContent === 'Copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), runProgram(['--lang', 'vhdl', 'U', '10', '5']).stdout);
  await page.click('#copy-instance');
  await page.waitForFunction(() => document.getElementById('copy-instance').textContent === 'Copied');
  const instance = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(instance, /^-- sel : std_logic_vector\(0 downto 0\); 0: 10, 1: 5\nu_lfsr_divider : entity work\.lfsr_divider\n/);
  assert.equal(await text(page, 'instance-title'), 'Instantiation (VHDL)');
  await page.context().close();
});

// Each fractional ratio's line is the text report's, word for word; the
// flip flops are the header's, the fraction's among them.
test('the summary of a fractional design states each fractional ratio as the program does', async () => {
  const table = [
    ['dir=U&ratios=54.25', ['U', '54.25'], ['Flip flops', 'Ratio', 'Depth', 'Recovers', 'Speed class'],
      '13 (a register of 6 stages; 7 for the fraction, a phase of 2 bits among them)'],
    ['dir=D&ratios=48kHz+7+9600Hz&clock=100MHz&fractional=1', ['--clock', '100MHz', '--fractional', 'D', '48kHz', '7', '9600Hz'],
      ['Flip flops', 'Ratio (sel 0)', 'Ratio (sel 2)', 'Depth', 'Recovers', 'Speed class'],
      '23 (a register of 14 stages; 9 for the fraction, a phase of 2 bits among them)'],
  ];
  for (const viewport of [phone, desktop]) {
    for (const [query, args, terms, flipFlops] of table) {
      const page = await openPage(query, { viewport });
      assert.deepEqual(await page.$$eval('#summary dt', (nodes) => nodes.map((node) => node.textContent)), terms, query);
      const lines = await page.$$eval('#summary dd', (nodes) => nodes.map((node) => node.textContent));
      assert.equal(lines[0], flipFlops);
      assert.match(runProgram(args).stdout, new RegExp(`\\(${flipFlops.split(' ')[0]} in all\\)`));
      const report = runProgram(['--lang', 'text'].concat(args)).stdout.replace(/,\n {4}/g, ', ');
      for (const line of lines.slice(1, terms.length - 3)) {
        assert.ok(report.includes(`ratio ${line}\n`), `${query}: ${line}`);
        assert.match(line, /periods of \d+ and \d+ enabled clocks, \d+ long periods? in every \d+, error -?\d+\.\d{3} ppm, jitter 1 clock/);
      }
      assert.ok(lines[terms.length - 3].includes('one whole ratio'), lines[terms.length - 3]);
      assert.deepEqual(await layoutProblems(page), [], `${viewport.width}: ${query}`);
      await page.context().close();
    }
  }
});

test('the summary gives the flip flops, the depth, the recovery and the speed class', async () => {
  const table = [
    ['dir=U&ratios=10+5', ['5 (a register of 4 stages)', 'compact style: 3 LUT4 levels', 'no:', '150 MHz on an iCE40 HX8K (measured at 16 bits']],
    [`dir=U&ratios=${wide.join('+')}&style=fast&recover=1`,
      ['at most ', 'fast style: 1 LUT4 level (measured at 64 bits', 'yes, from any state', '325 MHz on an iCE40 HX8K (measured at 64 bits']],
    ['dir=D&ratios=100000&recover=1', ['17 (a register of 17 stages)', '4 LUT4 levels (measured at 32 bits', 'yes', '125 MHz']],
  ];
  for (const [query, wanted] of table) {
    const page = await openPage(query);
    const lines = await page.$$eval('#summary dd', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(await page.$$eval('#summary dt', (nodes) => nodes.map((node) => node.textContent)),
      ['Flip flops', 'Depth', 'Recovers', 'Speed class']);
    wanted.forEach((part, i) => assert.ok(lines[i].includes(part), `${query}: ${lines[i]} lacks ${part}`));
    await page.context().close();
  }
});

// WCAG's contrast of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (color) => {
    const [r, g, bl] = color.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The points of an SVG path made of M and L commands.
function pathPoints(d) {
  return [...d.matchAll(/[ML]\s*(-?[\d.]+),(-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
}

// Where a signal of the timing diagram changes: [x, high after it], and
// whether every segment is level or vertical.
function transitions(d) {
  const points = pathPoints(d);
  const top = Math.min(...points.map(([, y]) => y));
  const changes = [];
  let square = true;
  for (let i = 1; i < points.length; ++i) {
    const [[x0, y0], [x1, y1]] = [points[i - 1], points[i]];
    if (x0 !== x1 && y0 !== y1) square = false;
    if (x0 === x1 && y0 !== y1) changes.push([x1, y1 === top]);
  }
  return { changes, square, levelAt: (x) => points.filter(([px]) => px <= x).pop()[1] === top };
}

// The timing diagram as drawn: its rising edges (number and x), and the
// paths of clk, rst, ce and tick.
function drawnTiming(page) {
  return page.$eval('#timing-drawing', (svg) => ({
    edges: [...svg.querySelectorAll('path.edge')].map((edge) => [Number(edge.dataset.edge),
      Number(/M(-?[\d.]+)/.exec(edge.getAttribute('d'))[1])]),
    waves: Object.fromEntries(['clk', 'rst', 'ce', 'tick'].map((row) =>
      [row, [...svg.querySelectorAll(`path.wave.${row}`)].map((p) => p.getAttribute('d')).join(' ')])),
    // A fraction's periods: the path of each and its label.
    periods: [...svg.querySelectorAll('path.period')].map((line, i) => {
      const label = svg.querySelectorAll('text.period-length')[i];
      return { d: line.getAttribute('d'), length: Number(label.dataset.length), long: label.dataset.long === 'true' };
    }),
  }));
}

test('the drawings show the design, sized and readable in both colour schemes', async () => {
  const backgrounds = [];
  for (const colorScheme of ['light', 'dark']) {
    const page = await openPage(`dir=U&ratios=${wide.join('+')}`, { colorScheme });
    const register = await page.$eval('#register-drawing', (svg) => {
      const box = svg.getBoundingClientRect();
      return {
        width: box.width, height: box.height,
        stages: svg.querySelectorAll('rect.stage').length,
        tapped: svg.querySelectorAll('rect.stage.tapped').length,
        taps: svg.querySelectorAll('path.tap').length,
        bubbles: svg.querySelectorAll('circle.bubble').length,
        label: getComputedStyle(svg.querySelector('text.label')).fill,
        wire: getComputedStyle(svg.querySelector('path.wire')).stroke,
      };
    });
    const timing = await page.$eval('#timing-drawing', (svg) => {
      const box = svg.getBoundingClientRect();
      return {
        width: box.width, height: box.height,
        rows: [...svg.querySelectorAll('text.label')].map((t) => t.textContent).slice(0, 6),
        wave: getComputedStyle(svg.querySelector('path.wave.clk')).stroke,
      };
    });
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    backgrounds.push(background);
    // The design: xors 0x8000000002000001, inverts 0x1 (the program's header says so).
    const header = runProgram(['U'].concat(wide)).stdout;
    assert.match(header, /xors {4}= 0x8000000002000001/);
    assert.deepEqual([register.stages, register.tapped, register.taps, register.bubbles], [64, 3, 3, 1]);
    assert.ok(register.width > 1000 && register.height > 100, JSON.stringify(register));
    assert.ok(timing.width > 300 && timing.height > 100, JSON.stringify(timing));
    assert.deepEqual(timing.rows, ['clk', 'rst', 'ce', 'sel', 'tick', 'count']);
    const tick = transitions((await drawnTiming(page)).waves.tick);
    assert.equal(tick.changes.filter(([, high]) => high).length, 2);
    for (const color of [register.label, register.wire, timing.wave])
      assert.ok(contrast(color, background) >= 4.5, `${colorScheme}: ${color} on ${background}`);
    assert.equal(await text(page, 'timing-caption'),
      'Timing for ratio 77 (sel = 2): tick in enabled clock 77 after reset, then once every 77 enabled clocks');
    await page.context().close();
  }
  assert.notEqual(backgrounds[0], backgrounds[1]);
});

test('each drawing says in words what it shows', async () => {
  const page = await openPage(`dir=U&ratios=${wide.join('+')}`);
  const register = await page.$eval('#register-drawing', (svg) => [svg.getAttribute('role'), svg.getAttribute('aria-label'),
    svg.querySelector('title').textContent]);
  assert.equal(register[0], 'img');
  assert.equal(register[1], register[2]);
  for (const part of ['64 stages', 'Taps on bits 63, 25, 0', 'inverted input: bit 0', 'their XOR feeds bit 0',
    'The compare at_end = (state == pattern[period_sel]) gives tick = ce & ~rst & at_end'])
    assert.ok(register[1].includes(part), `${register[1]} lacks ${part}`);
  const timing = await page.$eval('#timing-drawing', (svg) => svg.getAttribute('aria-label'));
  for (const part of ['ratio 77 (sel = 2)', 'enabled clock 77 and enabled clock 154', 'Enabled clocks 4 to 75 and 80 to 152 are cut out'])
    assert.ok(timing.includes(part), `${timing} lacks ${part}`);
  await page.selectOption('#lang', 'vhdl');
  await settled(page);
  assert.ok((await page.$eval('#register-drawing', (svg) => svg.getAttribute('aria-label')))
    .includes('The compare at_end <= (state = patterns(period_sel)) gives tick = ce and not rst and at_end'));
  // A fraction: its value, its ticks and its periods in order, the long first.
  await page.fill('#ratios', '54.25');
  await settled(page);
  const fraction = await page.$eval('#timing-drawing', (svg) => svg.getAttribute('aria-label'));
  for (const part of ['ratio 217/4 = 54 + 1/4:', 'enabled clock 55, enabled clock 109, enabled clock 163, enabled clock 217 and ' +
    'enabled clock 272', 'periods of 55 long, 54 short, 54 short, 54 short and 55 long enabled clocks',
  'Enabled clocks 4 to 53, 58 to 107, 112 to 161, 166 to 215 and 220 to 270 are cut out'])
    assert.ok(fraction.includes(part), `${fraction} lacks ${part}`);
  assert.ok((await page.$eval('#register-drawing', (svg) => svg.getAttribute('aria-label')))
    .includes('Fraction: a phase of 2 bits picks where each period starts, zero or (long) a step before it.'));
  await page.context().close();
});

// Where the program writes no testbench for a design, the pair is not two
// files with one empty: the program's message stands beside the button.
test('the module and testbench pair of a design the testbench refuses gives the program\'s message', async () => {
  const page = await openPage('dir=U&ratios=54.25');
  const testbench = runProgram(['--testbench', 'U', '54.25']);
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.click('#download-pair');
  if (testbench.status === 0) {
    for (let wait = 0; downloads.length < 2 && wait < 50; ++wait) await page.waitForTimeout(100);
    assert.equal(fs.readFileSync(await downloads[1].path(), 'utf8'), testbench.stdout);
  } else {
    await page.waitForSelector('#pair-error', { state: 'visible' });
    assert.equal(await text(page, 'pair-error'), testbench.stderr.trim());
    assert.equal(downloads.length, 0);
    // The next design clears it.
    await page.fill('#ratios', '54');
    await settled(page);
    assert.equal(await page.isVisible('#pair-error'), false);
  }
  await page.context().close();
});

// The gate points left: the taps' bus enters its back on the right, the
// feedback leaves its tip on the left.
test('the XOR gate takes the taps at its back and feeds bit 0 from its tip', async () => {
  const page = await openPage('dir=D&ratios=1000+7+3');
  const geometry = await page.$eval('#register-drawing', (svg) => ({
    gate: (({ x, y, width, height }) => ({ x, y, width, height }))(svg.querySelector('path.gate').getBBox()),
    bus: svg.querySelector('path.bus').getAttribute('d'),
    feedback: svg.querySelector('path.feedback').getAttribute('d'),
  }));
  const { gate } = geometry;
  const busEnd = pathPoints(geometry.bus).pop();
  const [tipX, tipY] = pathPoints(geometry.feedback)[0];
  const middle = gate.x + gate.width / 2;
  assert.ok(busEnd[0] > middle && busEnd[0] <= gate.x + gate.width + 1, JSON.stringify(geometry));
  assert.ok(Math.abs(tipX - gate.x) < 1 && Math.abs(tipY - (gate.y + gate.height / 2)) < 1, JSON.stringify(geometry));
  await page.context().close();
});

test('the drawings are labelled in the chosen language', async () => {
  const page = await openPage('dir=U&ratios=1000+3&style=fast');
  const compare = () => page.$eval('#register-drawing text.compare', (node) => node.textContent);
  const table = [
    ['fast', 'verilog', 'hit <= (state == pattern[period_sel]), predicted in registered stages', "xors = 10'h"],
    ['compact', 'verilog', 'at_end = (state == pattern[period_sel])', "xors = 10'h"],
    ['compact', 'vhdl', 'at_end <= (state = patterns(period_sel))', 'xors = "'],
    ['fast', 'vhdl', 'hit <= (state = patterns(period_sel)), predicted in registered stages', 'xors = "'],
  ];
  for (const [style, lang, words, masks] of table) {
    await page.selectOption('#style', style);
    await page.selectOption('#lang', lang);
    await settled(page);
    assert.equal(await compare(), words);
    assert.ok((await page.$$eval('#register-drawing text', (nodes) => nodes.map((n) => n.textContent)))
      .some((line) => line.startsWith(masks)), masks);
    assert.equal(await page.$eval('#timing-drawing', (svg) => [...svg.querySelectorAll('text')]
      .map((n) => n.textContent).find((t) => t.startsWith('sel = '))), lang === 'vhdl' ? 'sel = "1"' : "sel = 1'd1");
  }
  await page.context().close();
});

test('a recovering design shows the state it leaves at once', async () => {
  const page = await openPage('dir=U&ratios=255&recover=1');
  const header = runProgram(['--recover', 'U', '255']).stdout;
  const lockup = /Every state but 0x0*([0-9a-f]+) is on/.exec(header)[1];
  const recover = () => page.$eval('#register-drawing text.recover', (node) => node.textContent);
  assert.equal(await recover(), `recovers: lock-up state 8'h${lockup} -> start state on the next enabled clock`);
  await page.selectOption('#style', 'fast');
  await page.selectOption('#lang', 'vhdl');
  await settled(page);
  assert.equal(await recover(), `recovers: lock-up state x"${lockup}" -> a 0 into bit 0, once the registered compare sees it`);
  await page.selectOption('#style', 'compact');
  await page.setChecked('#recover', false);
  await settled(page);
  assert.equal(await page.$$eval('#register-drawing text.recover', (nodes) => nodes.length), 0);
  await page.context().close();
});

// The page's timing diagram against Icarus Verilog running the page's own
// module: the drawn rst and ce drive it clock by clock (ce high, rst low
// through a cut), and tick must change after the same rising edges as
// drawn, and nowhere in a cut.
const haveIverilog = spawnSync('iverilog', ['-V']).status === 0;

function simulateTicks(moduleText, selWidth, sel, stimulus) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tapdiv-timing-'));
  fs.writeFileSync(path.join(dir, 'dut.v'), moduleText);
  fs.writeFileSync(path.join(dir, 'stimulus.txt'), stimulus.map(([rst, ce]) => `${rst}${ce}`).join('\n') + '\n');
  const driver = `\`timescale 1ns / 1ps
module drive;
  reg clk = 1'b0, rst = 1'b0, ce = 1'b0;
  ${selWidth ? `reg [${selWidth - 1}:0] sel = ${sel};` : ''}
  wire tick;
  reg [1:0] stimulus [0:${stimulus.length - 1}];
  integer edge_number;
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), ${selWidth ? '.sel(sel), ' : ''}.tick(tick));
  // Every input changes 1 ns after a rising edge; tick is read 1 ns later.
  always @(tick) $display("%0d %b", edge_number, tick);
  initial begin
    $readmemb("stimulus.txt", stimulus);
    for (edge_number = 0; edge_number < ${stimulus.length}; edge_number = edge_number + 1) begin
      #5 clk = 1'b1;
      #1 {rst, ce} = stimulus[edge_number];
      #4 clk = 1'b0;
    end
    $finish;
  end
endmodule
`;
  fs.writeFileSync(path.join(dir, 'drive.v'), driver);
  const compiled = spawnSync('iverilog', ['-g2012', '-o', 'sim', 'dut.v', 'drive.v'], { cwd: dir, encoding: 'utf8' });
  assert.equal(compiled.status, 0, compiled.stderr);
  const simulated = spawnSync('vvp', ['-n', 'sim'], { cwd: dir, encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  // [edge after which tick changed, high after it]; from x (before the
  // first reset) to 0 is no change.
  const changes = [];
  let level = false;
  for (const [edge, value] of simulated.stdout.split('\n').filter((line) => /^\d+ [01x]$/.test(line)).map((l) => l.split(' '))) {
    if (value === 'x' || (value === '1') === level) continue;
    level = value === '1';
    changes.push([Number(edge), level]);
  }
  return changes;
}

// The ratio the diagram draws, found from the JSON on its own: the smallest
// of the fractional ratios where there are any, else the smallest.
function drawnRatio(design) {
  const value = (r) => { const [p, q = '1'] = r.ratio.split('/'); return [BigInt(p), BigInt(q)]; };
  const less = (a, b) => { const [[p, q], [pb, qb]] = [value(a), value(b)]; return p * qb < pb * q; };
  const fractional = design.ratios.filter((r) => r.ratio.includes('/'));
  const among = fractional.length ? fractional : design.ratios;
  return among.reduce((a, b) => (less(b, a) ? b : a));
}

// Enabled clocks counted from the reset up to the edge that takes each
// simulated tick: a tick high after edge e is taken by edge e + 1, which
// sees the inputs set after edge e.
function simulatedTickCounts(simulated, stimulus) {
  return simulated.filter(([, high]) => high)
    .map(([e]) => stimulus.slice(1, e + 1).filter(([rst, ce]) => rst === 0 && ce === 1).length);
}

const timingDesigns = [
  { dir: 'U', ratios: '5' }, { dir: 'D', ratios: '10 5 3' }, { dir: 'U', ratios: '77 12' }, { dir: 'D', ratios: '100' },
  { dir: 'U', ratios: '1000 7000' }, { dir: 'U', ratios: '1000 12', style: 'fast' },
  { dir: 'D', ratios: '13', style: 'fast', recover: true },
  { dir: 'U', ratios: '54.25' }, { dir: 'D', ratios: '10 7/2 5' }, { dir: 'U', ratios: '48kHz 7', clock: '100MHz', fractional: true },
  { dir: 'D', ratios: '2083.3333' },
];

test('the timing diagram agrees edge for edge with a simulation of the same design', async (t) => {
  if (!haveIverilog) {
    t.skip('iverilog is not installed: the timing diagram is not compared with a simulation');
    return;
  }
  for (const viewport of [phone, desktop]) {
    const page = await openPage(undefined, { viewport });
    for (const change of timingDesigns.slice(viewport === phone ? 3 : 0)) {
      const state = Object.assign({}, options.defaults, change);
      const args = options.outputArgs(state);
      const name = args.join(' ');
      await setForm(page, state);
      const moduleText = await text(page, 'output-text');
      assert.equal(moduleText, runProgram(args).stdout);
      const { edges, waves, periods } = await drawnTiming(page);
      const signals = Object.fromEntries(Object.entries(waves).map(([row, d]) => [row, transitions(d)]));
      // Every drawn edge of clk rises on a column boundary, and every other
      // signal changes just after one, with vertical edges.
      const clkRises = signals.clk.changes.filter(([, high]) => high).map(([x]) => x);
      assert.deepEqual(clkRises, edges.map(([, x]) => x), name);
      const edgeAfter = (x) => edges.filter(([, ex]) => ex < x).pop();
      for (const row of ['rst', 'ce', 'tick']) {
        assert.ok(signals[row].square, `${row} has a sloped edge`);
        for (const [x] of signals[row].changes) assert.ok(x - edgeAfter(x)[1] <= 4, `${row} changes at ${x}, not just after an edge`);
      }
      // The drawn stimulus for every clock: a column's levels, or a cut's.
      const last = edges[edges.length - 1][0];
      const stimulus = [];
      for (let e = 0; e < last; ++e) {
        const drawnEdge = edges.filter(([n]) => n <= e).pop();
        const next = edges.find(([n]) => n > drawnEdge[0]);
        const x = (drawnEdge[1] + next[1]) / 2;
        stimulus.push([Number(signals.rst.levelAt(x)), Number(signals.ce.levelAt(x))]);
      }
      const design = JSON.parse(runProgram(options.jsonArgs(state)).stdout);
      const drawnOne = drawnRatio(design);
      const selWidth = Math.ceil(Math.log2(design.ratios.length));
      const simulated = simulateTicks(moduleText, selWidth, drawnOne.sel, stimulus);
      const drawn = signals.tick.changes.map(([x, high]) => [edgeAfter(x)[0], high]);
      assert.deepEqual(drawn, simulated, name);
      const counts = simulatedTickCounts(simulated, stimulus);
      const lengths = counts.map((count, i) => count - (i === 0 ? 0 : counts[i - 1]));
      if (!drawnOne.ratio.includes('/')) {
        assert.deepEqual(lengths, [Number(drawnOne.ratio), Number(drawnOne.ratio)], name);
        assert.deepEqual(periods, [], name);
        continue;
      }
      // A fraction: each period drawn from the edge that starts it to the
      // one that takes its tick, with the length the simulation gives it,
      // long where the program says its long period is; the first is long.
      const edgeX = (number) => edges.find(([n]) => n === number)[1];
      // Each period's line starts and ends 2 px inside the edges it spans.
      const spans = periods.map((p) => pathPoints(p.d)).map(([[from], [to]]) => [from - 2, to + 2]);
      const taking = simulated.filter(([, high]) => high).map(([e]) => edgeX(e + 1));
      assert.deepEqual(periods.map((p) => p.length), lengths, name);
      assert.deepEqual(periods.map((p) => p.long), lengths.map((length) => String(length) === drawnOne.long_period), name);
      assert.deepEqual(spans, taking.map((x, i) => [i === 0 ? edgeX(1) : taking[i - 1], x]), name);
      assert.ok(periods[0].long && periods.some((p) => !p.long), name);
      assert.ok(lengths.length >= 3, name);
      assert.ok((await text(page, 'timing-caption')).includes(`; ${drawnOne.spread}`), name);
    }
    await page.context().close();
  }
});

// Nothing but a drawing's own box scrolls sideways, every control is on the
// screen, and no text of a drawing is drawn under 11 px.
function layoutProblems(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const problems = [];
    if (document.documentElement.scrollWidth > width) problems.push(`page ${document.documentElement.scrollWidth} wide`);
    for (const node of document.querySelectorAll('body *')) {
      if (node.closest('.drawing') || node.closest('svg')) continue;
      const overflow = getComputedStyle(node).overflowX;
      if (['auto', 'scroll'].includes(overflow) && node.scrollWidth > node.clientWidth + 1)
        problems.push(`${node.id || node.tagName} scrolls sideways`);
    }
    for (const control of document.querySelectorAll('input, select, textarea, button')) {
      const box = control.getBoundingClientRect();
      if (box.width === 0) continue;
      if (box.left < 0 || box.right > width) problems.push(`${control.id} off the screen (${box.left} to ${box.right})`);
    }
    for (const svg of document.querySelectorAll('.drawing svg')) {
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      for (const label of svg.querySelectorAll('text')) {
        const size = parseFloat(getComputedStyle(label).fontSize) * scale;
        if (size < 10.95) problems.push(`${svg.id}: "${label.textContent}" at ${size.toFixed(1)} px`);
      }
    }
    return problems;
  });
}

// The drawing of a load as drawn: the x of each rising edge it numbers, the
// path of each row, the values in its bus row and its cut's label.
function drawnLoad(page) {
  return page.$eval('#load-drawing', (svg) => ({
    rows: [...svg.querySelectorAll('text.label:not(.small)')].map((t) => t.textContent),
    edges: Object.fromEntries([...svg.querySelectorAll('path.edge')].map((edge) => [Number(edge.dataset.edge),
      Number(/M(-?[\d.]+)/.exec(edge.getAttribute('d'))[1])])),
    waves: Object.fromEntries(['rst', 'load', 'ready', 'tick'].map((row) =>
      [row, [...svg.querySelectorAll(`path.wave.${row}`)].map((p) => p.getAttribute('d')).join(' ')])),
    values: [...svg.querySelectorAll('text.bus-value')].map((t) => [Number(t.dataset.column), t.textContent]),
    cut: svg.querySelector('text.cut') && svg.querySelector('text.cut').textContent,
    description: svg.getAttribute('aria-label'),
  }));
}

// The run-time field: its refusals in the program's words beside it, then
// the design's summary, template and the drawing of a load, each what the
// program says; the link holds the field, and a fixed design has no load.
test('the run-time field makes a run-time design, shown as the program states it', async () => {
  for (const viewport of [phone, desktop]) {
    const page = await openPage('dir=U&ratios=10+5', { viewport });
    await page.fill('#runtime', '1000');
    await settled(page);
    assert.equal(await text(page, 'runtime-error'), runProgram(['--runtime', '1000', 'U', '10', '5']).stderr.trim());
    assert.equal(await page.isVisible('#stale-note'), true);
    await page.fill('#ratios', '10');
    await settled(page);
    const args = ['--runtime', '1000', '--', 'U', '10'];
    assert.equal(await text(page, 'command'), options.commandLine(args));
    assert.equal(await text(page, 'output-text'), runProgram(args).stdout);
    assert.equal(await page.isVisible('.error'), false);
    assert.equal(new URL(await page.evaluate(() => location.href)).searchParams.get('runtime'), '1000');

    const report = runProgram(['--lang', 'text'].concat(args)).stdout;
    const terms = await page.$$eval('#summary dt', (nodes) => nodes.map((node) => node.textContent));
    const lines = Object.fromEntries((await page.$$eval('#summary dd', (nodes) => nodes.map((node) => node.textContent)))
      .map((line, i) => [terms[i], line]));
    assert.deepEqual(terms, ['Flip flops', 'Run time', 'Configuration', 'Encoder', 'Ports', 'Depth', 'Recovers', 'Speed class']);
    assert.equal(lines['Flip flops'], '63 (a register of 10 stages)');
    for (const line of [lines['Run time'], lines.Configuration, `the encoder is ${lines.Encoder}`])
      assert.ok(report.includes(`\nrun time: ${line}\n`), line);
    assert.equal(lines.Ports, 'ratio (in, 10 bits), load (in), ready (out), refused (out); besides clk, rst, ce and tick');
    const instance = await text(page, 'instance');
    assert.ok(instance.startsWith('// ratio is [9:0]; an unsigned binary ratio, 2 to 1000, read at a load\n'), instance);
    for (const port of ['ratio', 'load', 'ready', 'refused']) assert.match(instance, new RegExp(`\\.${port} +\\(${port}\\)`));

    // The drawing of a load: the program's rows, level for level and value for value.
    assert.equal(await page.isVisible('#load-figure'), true);
    const json = JSON.parse(runProgram(['--lang', 'json'].concat(args)).stdout).runtime;
    const programRows = json.load_timing.map((line) => line.trim().split(/ +/));
    const header = runProgram(args).stdout.replace(/\n\/\/ /g, ' ');
    const caption = await text(page, 'load-caption');
    assert.ok(header.includes(` ${caption}:`), caption);
    const drawn = await drawnLoad(page);
    assert.deepEqual(drawn.rows, ['clk'].concat(programRows.map(([name]) => name)));
    assert.equal(drawn.cut, `${json.load_timing_hidden_edges} edges`);
    for (const [name, ...values] of programRows) {
      if (name === 'ratio') {
        assert.deepEqual(drawn.values, values.map((value, i) => [i, value]).filter(([, value]) => !['-', '~'].includes(value)));
        continue;
      }
      const wave = transitions(drawn.waves[name]);
      assert.ok(wave.square, name);
      values.forEach((value, i) => {
        if (value !== '~') assert.equal(wave.levelAt(drawn.edges[i] + 10), value === '1', `${name}, column ${i}`);
      });
    }
    for (const line of json.load_timing) assert.ok(drawn.description.includes(line.replace(/ +/g, ' ')), line);
    assert.deepEqual(await layoutProblems(page), [], `${viewport.width}: run-time`);
    await page.screenshot({ path: path.join(os.tmpdir(), `tapdiv-runtime-${viewport.width}.png`), fullPage: true });

    // Cleared, the field gives back the fixed design, which has no load.
    await page.fill('#runtime', '');
    await settled(page);
    assert.equal(await text(page, 'output-text'), runProgram(['U', '10']).stdout);
    assert.equal(await page.isVisible('#load-figure'), false);
    assert.deepEqual(page.scriptErrors, []);
    await page.context().close();

    const again = await openPage('dir=D&ratios=0xfffffffffffffffe&runtime=0xffffffffffffffff&lang=vhdl', { viewport });
    assert.equal(await text(again, 'output-text'),
      runProgram(['--runtime', '0xffffffffffffffff', '--lang', 'vhdl', 'D', '0xfffffffffffffffe']).stdout);
    const wide = JSON.parse(runProgram(['--runtime', '0xffffffffffffffff', '--lang', 'json', 'D', '0xfffffffffffffffe']).stdout).runtime;
    assert.deepEqual((await drawnLoad(again)).cut, `${wide.load_timing_hidden_edges} edges`);
    assert.ok(wide.load_timing_hidden_edges > 100, 'the drawing of a 64-bit load cuts most of its encoding');
    assert.deepEqual(await layoutProblems(again), [], `${viewport.width}: 64 bits`);
    await again.context().close();
  }
});

test('on a phone and a desktop nothing scrolls sideways but the drawings, and every control is on screen', async () => {
  const queries = [`dir=U&ratios=${wide.join('+')}&style=fast&recover=1&clock=100MHz`, 'dir=D&ratios=1000+7+3&lang=vhdl',
    'dir=U&ratios=10+5+1&name=x--ppm', `dir=U&ratios=${wide.join('+')}&output=report`,
    'dir=D&ratios=48kHz+7+54.25&clock=100MHz&fractional=1', 'dir=U&ratios=18446744073709551614/3',
    'dir=D&ratios=3&runtime=0x8000000000000005&lang=vhdl'];
  for (const viewport of [phone, desktop]) {
    for (const query of queries) {
      const page = await openPage(query, { viewport });
      assert.deepEqual(await layoutProblems(page), [], `${viewport.width}: ${query}`);
      await page.context().close();
    }
  }
});

// 10,000 ratios: the field, the command line and the output keep to a few
// screens' worth of height, and the page gives the program's bytes.
test('a long list of ratios keeps the page usable', async () => {
  const ratios = Array.from({ length: 10000 }, (_, i) => String(i + 2)).join(' ');
  for (const viewport of [phone, desktop]) {
    const page = await openPage('dir=U&ratios=10', { viewport });
    await page.fill('#ratios', ratios);
    await settled(page);
    const heights = await page.evaluate(() => Object.fromEntries(['ratios', 'command', 'output-text']
      .map((id) => [id, document.getElementById(id).getBoundingClientRect().height])));
    assert.ok(heights.ratios <= 200 && heights.command <= 100 && heights['output-text'] <= 600, JSON.stringify(heights));
    assert.equal(await page.evaluate(() => document.getElementById('command').textContent.length),
      options.commandLine(['--', 'U'].concat(ratios.split(' '))).length);
    assert.deepEqual(await layoutProblems(page), [], String(viewport.width));
    await page.context().close();
  }
});

test('while the module loads the form is filled, a loading note shows, and typing waits for it', async () => {
  const page = await newPage({ viewport: phone });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let heldRequests = 0;
  await page.context().route('**/tapdiv_core.wasm', async (route) => {
    heldRequests += 1;
    await held;
    await route.continue();
  });
  await page.goto(`${origin}/?dir=D&ratios=1000+7`);
  await page.waitForSelector('#loading', { state: 'visible' });
  assert.equal(await page.inputValue('#ratios'), '1000 7');
  await page.click('#ratios');
  await page.keyboard.press('End');
  await page.keyboard.type(' 3');
  await page.selectOption('#lang', 'vhdl');
  assert.equal(heldRequests, 1);
  assert.equal(await page.isVisible('#loading'), true);
  release();
  await page.waitForSelector('html[data-ready=true]');
  await settled(page);
  assert.equal(await page.isVisible('#loading'), false);
  assert.equal(await text(page, 'output-text'), runProgram(['--lang', 'vhdl', 'D', '1000', '7', '3']).stdout);
  assert.deepEqual(page.scriptErrors, []);
  await page.context().close();
});

test('opened as a file, the page says plainly why it cannot start', async () => {
  const page = await newPage({ viewport: phone });
  await page.goto('file://' + path.join(siteDir, 'index.html'));
  await page.waitForSelector('#startup-error', { state: 'visible', timeout: 15000 });
  const banner = await page.$eval('#startup-error', (node) => ({ text: node.textContent, width: node.getBoundingClientRect().width,
    page: document.documentElement.clientWidth, size: parseFloat(getComputedStyle(node).fontSize) }));
  assert.match(banner.text, /Open the page through a web server, for example: node web\/serve\.js build-web\/site/);
  assert.ok(banner.width >= 0.9 * (banner.page - 30) && banner.size >= 15, JSON.stringify(banner));
  assert.equal(await page.isVisible('#loading'), false);
  await page.context().close();
});

test('the server answers a malformed path with 400 and goes on serving', async () => {
  const answer = (url) => new Promise((resolve, reject) => http.get(url, (response) => {
    response.resume();
    response.on('end', () => resolve(response.statusCode));
  }).on('error', reject));
  assert.equal(await answer(`${origin}/%ZZ`), 400);
  assert.equal(await answer(`${origin}/%E0%A4%A`), 400);
  assert.equal(await answer(`${origin}/`), 200);
  assert.equal(await answer(`${origin}/missing.js`), 404);
  assert.equal(await answer(`${origin}/%2e%2e/%2e%2e/etc/passwd`), 404);
});

test('the page asks no other host for anything', () => {
  assert.ok(requests.length > 0);
  // The worker's own requests are among them.
  assert.ok(requests.some((url) => url.endsWith('/worker.js')) && requests.some((url) => url.endsWith('/tapdiv_core.wasm')));
  for (const url of requests) {
    assert.ok(url.startsWith(origin + '/') || url.startsWith('data:') || url.startsWith('blob:' + origin) ||
      url.startsWith('file://'), url);
  }
});

// Measured, not asserted: from the last keystroke of a 64-stage design with
// four ratios to the page showing it.
test('time from the last keystroke to a 64-stage, four-ratio design', async (t) => {
  const page = await openPage('dir=U&ratios=10');
  const expected = runProgram(['U'].concat(wide)).stdout;
  const samples = [];
  for (let round = 0; round < 5; ++round) {
    await page.fill('#ratios', '');
    await settled(page);
    await page.focus('#ratios');
    await page.evaluate((want) => {
      window.measured = new Promise((resolve) => {
        let lastKey = 0;
        document.addEventListener('keydown', (event) => { lastKey = event.timeStamp; }, true);
        new MutationObserver(() => {
          if (document.getElementById('output-text').textContent !== want) return;
          const shownAt = performance.now();
          requestAnimationFrame(() => resolve({ shown: shownAt - lastKey, painted: performance.now() - lastKey }));
        }).observe(document.getElementById('output-text'), { childList: true, characterData: true, subtree: true });
      });
    }, expected);
    await page.keyboard.type(wide.join(' '));
    samples.push(await page.evaluate(() => window.measured));
  }
  assert.equal(await text(page, 'output-text'), expected);
  const median = (key) => samples.map((s) => s[key]).sort((a, b) => a - b)[2];
  t.diagnostic(`last keystroke to the 64-stage four-ratio design shown: median ${median('shown').toFixed(2)} ms, ` +
    `painted ${median('painted').toFixed(2)} ms (5 rounds: ${samples.map((s) => s.shown.toFixed(2)).join(', ')} ms)`);
  await page.context().close();
});
