// The page in Debian's Chromium (driven by playwright-core, no browser of its
// own), served on 127.0.0.1 only: what it shows against the program's own
// output, its errors, the URL round trip, the download names, the drawings
// in both colour schemes, and the time from the last keystroke to a 64-stage
// design (printed, not asserted).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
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

async function openPage(query, pageOptions = {}) {
  const context = await browser.newContext(Object.assign({ acceptDownloads: true }, pageOptions));
  const page = await context.newPage();
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${origin}/${query === undefined ? '' : '?' + query}`);
  await page.waitForSelector('html[data-ready=true]', { timeout: 15000 });
  page.scriptErrors = errors;
  return page;
}

async function text(page, id) {
  return page.$eval(`#${id}`, (node) => node.textContent);
}

// Sets the form the way a user would and waits for the page to answer.
async function setForm(page, state) {
  await page.selectOption('#dir', state.dir);
  await page.selectOption('#lang', state.lang);
  await page.setChecked('#testbench', state.testbench);
  await page.setChecked('#recover', Boolean(state.recover));
  await page.setChecked('#formal', Boolean(state.formal));
  await page.selectOption('#style', state.style || 'compact');
  await page.fill('#clock', state.clock || '');
  await page.fill('#ppm', state.ppm || '');
  await page.fill('#name', state.name);
  await page.fill('#ratios', state.ratios);
}

// Everything an error must leave as it was.
function snapshot(page) {
  return page.evaluate(() => Object.fromEntries(['hdl', 'report', 'register-drawing', 'timing-drawing', 'command']
    .map((id) => [id, document.getElementById(id).innerHTML])));
}

// Each form with the command lines a user would type for its output and
// for its report.
const formCases = [
  [{ dir: 'U', ratios: '10 5', name: '', lang: 'verilog', testbench: false }, ['U', '10', '5'], []],
  [{ dir: 'D', ratios: '1000,7,3', name: '', lang: 'vhdl', testbench: false }, ['--lang', 'vhdl', 'D', '1000', '7', '3'],
    ['D', '1000', '7', '3']],
  [{ dir: 'U', ratios: '100', name: 'baud_tick', lang: 'verilog', testbench: true },
    ['--testbench', '--name', 'baud_tick', 'U', '100'], ['--name', 'baud_tick', 'U', '100']],
  [{ dir: 'D', ratios: ' 255  3 ', name: 'slow', lang: 'vhdl', testbench: true },
    ['--lang', 'vhdl', '--testbench', '--name', 'slow', 'D', '255', '3'], ['D', '255', '3']],
  [{ dir: 'U', ratios: '16777214', name: '', lang: 'text', testbench: false }, ['--lang', 'text', 'U', '16777214'],
    ['U', '16777214']],
  [{ dir: 'U', ratios: wide.join(', '), name: '', lang: 'verilog', testbench: false }, ['U'].concat(wide), []],
  [{ dir: 'D', ratios: '200 3', name: '', lang: 'verilog', recover: true, testbench: true },
    ['--recover', '--testbench', 'D', '200', '3'], ['--recover', 'D', '200', '3']],
  [{ dir: 'U', ratios: wide.join(' '), name: '', style: 'fast', lang: 'vhdl', testbench: false },
    ['--style', 'fast', '--lang', 'vhdl', 'U'].concat(wide), ['--style', 'fast', 'U'].concat(wide)],
  [{ dir: 'U', ratios: '1000 3', name: 'pair', style: 'fast', lang: 'verilog', testbench: false, formal: true },
    ['--formal', '--style', 'fast', '--name', 'pair', 'U', '1000', '3'], ['--style', 'fast', '--name', 'pair', 'U', '1000', '3']],
  [{ dir: 'D', ratios: '1000 7 3', name: 'ring', lang: 'json', testbench: false }, ['--lang', 'json', '--name', 'ring', 'D', '1000', '7', '3'],
    ['--name', 'ring', 'D', '1000', '7', '3']],
  [{ dir: 'U', ratios: '9600Hz, 1000, 1us', clock: '100MHz', name: '', lang: 'verilog', testbench: false },
    ['--clock', '100MHz', 'U', '9600Hz', '1000', '1us'], []],
  [{ dir: 'U', ratios: '48kHz 44.1kHz', clock: '12.288MHz', ppm: '2000', name: '', lang: 'vhdl', testbench: true },
    ['--clock', '12.288MHz', '--ppm', '2000', '--lang', 'vhdl', '--testbench', 'U', '48kHz', '44.1kHz'],
    ['--clock', '12.288MHz', '--ppm', '2000', 'U', '48kHz', '44.1kHz']],
];

test('the page shows what the program writes, for each design of the table', async () => {
  const page = await openPage();
  for (const [state, args, reportArgs] of formCases) {
    await setForm(page, state);
    const hdl = runProgram(args);
    const report = runProgram(['--lang', 'text'].concat(reportArgs.length ? reportArgs : args));
    assert.equal(hdl.status, 0);
    assert.equal(report.status, 0);
    assert.equal(await text(page, 'hdl'), hdl.stdout, JSON.stringify(state));
    assert.equal(await text(page, 'report'), report.stdout, JSON.stringify(state));
    assert.equal(await page.isHidden('#error'), true);
  }
  assert.deepEqual(page.scriptErrors, []);
  await page.context().close();
});

test('an error shows the program message beside its field and changes nothing else', async () => {
  const page = await openPage();
  const base = { dir: 'D', ratios: '1000 7', clock: '', ppm: '', name: '', style: 'compact', lang: 'verilog',
    testbench: false, formal: false };
  // A valid form, then the one change that makes it fail, and the field the
  // message belongs to.
  const table = [
    [{}, { ratios: '1000 7x' }, 'ratios'],
    [{}, { ratios: '1' }, 'ratios'],
    [{}, { ratios: '10 --help' }, 'ratios'],
    [{}, { ratios: '18446744073709551615' }, 'ratios'],
    [{}, { ratios: '' }, 'ratios'],
    [{}, { name: 'bad name' }, 'name'],
    [{}, { name: 'entity' }, 'name'],
    [{ lang: 'text' }, { testbench: true }, 'testbench'],
    [{ lang: 'vhdl' }, { formal: true }, 'formal'],
    [{ style: 'fast', ratios: '3 2' }, { recover: true }, 'recover'],
    [{ formal: true }, { recover: true }, 'recover'],
    [{}, { ratios: '9600Hz' }, 'clock'],
    [{ clock: '100MHz', ratios: '9600Hz' }, { clock: '100 MHz' }, 'clock'],
    [{ clock: '100MHz' }, { ratios: '9600parsecs' }, 'ratios'],
    [{ clock: '100MHz' }, { ratios: '80MHz' }, 'ratios'],
    [{ clock: '100MHz', ratios: '9600Hz' }, { clock: '0Hz' }, 'clock'],
    [{ clock: '100MHz', ratios: '9601Hz' }, { ppm: '1' }, 'ppm'],
    [{ clock: '100MHz', ratios: '9601Hz' }, { ppm: 'lots' }, 'ppm'],
  ];
  for (const [setup, change, field] of table) {
    const valid = Object.assign({}, base, setup);
    await setForm(page, valid);
    assert.equal(await page.isHidden('#error'), true, JSON.stringify(setup));
    const before = await snapshot(page);
    const state = Object.assign({}, valid, change);
    await setForm(page, state);
    const expected = runProgram(options.outputArgs(state));
    assert.notEqual(expected.status, 0, JSON.stringify(change));
    assert.equal(await text(page, 'error'), expected.stderr.replace(/\n$/, ''));
    assert.equal(await page.isVisible('#error'), true);
    assert.equal(await page.$eval('#error', (node) => node.closest('.field').dataset.field), field, JSON.stringify(change));
    assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), 'true');
    assert.deepEqual(await snapshot(page), before, JSON.stringify(change));
  }
  await setForm(page, base);
  assert.equal(await page.isHidden('#error'), true);
  assert.equal(await text(page, 'hdl'), runProgram(['D', '1000', '7']).stdout);
  await page.context().close();
});

test('the URL holds the state, and opening it shows the same design', async () => {
  const state = { dir: 'D', ratios: '9600Hz, 7 3', clock: '100MHz', ppm: '40', name: 'baud_tick', style: 'fast',
    lang: 'vhdl', recover: false, testbench: true, formal: false };
  const page = await openPage();
  await setForm(page, state);
  const url = await page.evaluate(() => location.href);
  const query = new URL(url).searchParams;
  assert.equal(query.get('dir'), 'D');
  assert.equal(query.get('ratios'), '9600Hz, 7 3');
  assert.equal(query.get('clock'), '100MHz');
  assert.equal(query.get('ppm'), '40');
  assert.equal(query.get('name'), 'baud_tick');
  assert.equal(query.get('lang'), 'vhdl');
  assert.equal(query.get('testbench'), '1');
  assert.equal(query.get('style'), 'fast');
  assert.equal(query.has('recover'), false);
  assert.equal(query.has('formal'), false);
  const shown = { hdl: await text(page, 'hdl'), report: await text(page, 'report') };
  await page.context().close();

  const again = await openPage(new URL(url).search.slice(1));
  const form = await again.evaluate(() => ({
    dir: document.getElementById('dir').value,
    ratios: document.getElementById('ratios').value,
    clock: document.getElementById('clock').value,
    ppm: document.getElementById('ppm').value,
    name: document.getElementById('name').value,
    lang: document.getElementById('lang').value,
    style: document.getElementById('style').value,
    recover: document.getElementById('recover').checked,
    testbench: document.getElementById('testbench').checked,
    formal: document.getElementById('formal').checked,
  }));
  assert.deepEqual(form, state);
  assert.deepEqual({ hdl: await text(again, 'hdl'), report: await text(again, 'report') }, shown);
  assert.equal(shown.hdl, runProgram(options.outputArgs(state)).stdout);
  await again.context().close();
});

test('downloads are named for the module and hold what the page shows', async () => {
  const page = await openPage();
  const table = downloadNames.filter(([state]) => options.languages.includes(state.lang));
  for (const [change, fileName] of table) {
    const state = Object.assign({ dir: 'U', ratios: '10 5', formal: false }, change);
    await setForm(page, state);
    for (const [button, shownId, expectedName] of [['#download-hdl', 'hdl', fileName],
      ['#download-report', 'report', (change.name || 'lfsr_divider') + '.txt']]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
      assert.equal(download.suggestedFilename(), expectedName);
      const saved = await download.path();
      assert.equal(fs.readFileSync(saved, 'utf8'), await text(page, shownId));
    }
  }
  await page.context().close();
});

test('copy puts the output on the clipboard', async () => {
  const page = await openPage('dir=U&ratios=10+5&lang=vhdl');
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await page.click('#copy-hdl');
  await page.waitForFunction(() => document.getElementById('copy-hdl').textContent === 'Copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await text(page, 'hdl'));
  await page.click('#copy-report');
  await page.waitForFunction(() => document.getElementById('copy-report').textContent === 'Copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), runProgram(['--lang', 'text', 'U', '10', '5']).stdout);
  await page.context().close();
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
        tickHigh: svg.querySelectorAll('path.wave.tick.high').length,
        wave: getComputedStyle(svg.querySelector('path.wave.clk')).stroke,
      };
    });
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    backgrounds.push(background);
    // The design: xors 0x8000000002000001, inverts 0x1 (the program's header says so).
    const header = runProgram(['U'].concat(wide)).stdout;
    assert.match(header, /xors {4}= 0x8000000002000001/);
    assert.deepEqual([register.stages, register.tapped, register.taps, register.bubbles], [64, 3, 3, 1]);
    assert.ok(register.width > 300 && register.height > 100, JSON.stringify(register));
    assert.ok(timing.width > 300 && timing.height > 100, JSON.stringify(timing));
    assert.deepEqual(timing.rows, ['clk', 'rst', 'ce', 'sel', 'tick', 'count']);
    assert.equal(timing.tickHigh, 2);
    for (const color of [register.label, register.wire, timing.wave])
      assert.ok(contrast(color, background) >= 4.5, `${colorScheme}: ${color} on ${background}`);
    assert.equal(await text(page, 'timing-caption'),
      'Timing for ratio 77 (sel = 2): tick in enabled clock 77 after reset, then once every 77 enabled clocks');
    await page.context().close();
  }
  assert.notEqual(backgrounds[0], backgrounds[1]);
});

test('a fast design is drawn with its registered compare', async () => {
  const page = await openPage('dir=U&ratios=1000+3&style=fast');
  const compare = () => page.$eval('#register-drawing text.label', (node) => node.textContent);
  assert.equal(await compare(), 'hit <= (state == pattern[period_sel]), predicted in registered stages');
  await page.selectOption('#style', 'compact');
  assert.equal(await compare(), 'at_end = (state == pattern[period_sel])');
  await page.context().close();
});

test('a recovering design shows the state it leaves at once', async () => {
  const page = await openPage('dir=U&ratios=255&recover=1');
  const header = runProgram(['--recover', 'U', '255']).stdout;
  const lockup = /Every state but 0x0*([0-9a-f]+) is on/.exec(header)[1];
  assert.equal(await page.$eval('#register-drawing text.recover', (node) => node.textContent),
    `recovers: lock-up state 0x${lockup} -> start state on the next enabled clock`);
  await page.selectOption('#style', 'fast');
  assert.equal(await page.$eval('#register-drawing text.recover', (node) => node.textContent),
    `recovers: lock-up state 0x${lockup} -> a 0 into bit 0, once the registered compare sees it`);
  await page.selectOption('#style', 'compact');
  await page.setChecked('#recover', false);
  assert.equal(await page.$$eval('#register-drawing text.recover', (nodes) => nodes.length), 0);
  await page.context().close();
});

test('the page asks no other host for anything', () => {
  assert.ok(requests.length > 0);
  for (const url of requests) assert.ok(url.startsWith(origin + '/') || url.startsWith('data:') || url.startsWith('blob:' + origin), url);
});

// Measured, not asserted: from the last keystroke of a 64-stage design with
// four ratios to the page showing it.
test('time from the last keystroke to a 64-stage, four-ratio design', async (t) => {
  const page = await openPage('dir=U&ratios=10');
  const expected = runProgram(['U'].concat(wide)).stdout;
  const samples = [];
  for (let round = 0; round < 5; ++round) {
    await page.fill('#ratios', '');
    await page.focus('#ratios');
    await page.evaluate((want) => {
      window.measured = new Promise((resolve) => {
        let lastKey = 0;
        document.addEventListener('keydown', (event) => { lastKey = event.timeStamp; }, true);
        new MutationObserver(() => {
          if (document.getElementById('hdl').textContent !== want) return;
          const shownAt = performance.now();
          requestAnimationFrame(() => resolve({ shown: shownAt - lastKey, painted: performance.now() - lastKey }));
        }).observe(document.getElementById('hdl'), { childList: true, characterData: true, subtree: true });
      });
    }, expected);
    await page.keyboard.type(wide.join(' '));
    samples.push(await page.evaluate(() => window.measured));
  }
  assert.equal(await text(page, 'hdl'), expected);
  const median = (key) => samples.map((s) => s[key]).sort((a, b) => a - b)[2];
  t.diagnostic(`last keystroke to the 64-stage four-ratio design shown: median ${median('shown').toFixed(2)} ms, ` +
    `painted ${median('painted').toFixed(2)} ms (5 rounds: ${samples.map((s) => s.shown.toFixed(2)).join(', ')} ms)`);
  await page.context().close();
});
