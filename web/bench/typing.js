// Measures how quickly the page answers keystrokes with 10,000 ratios in the
// field: for each key typed at a person's pace, the time from the keydown to
// the next painted frame, and, once the typing pauses, the time from the last
// key to the new design on screen. Prints medians and worst cases; asserts
// nothing. Run after building the site and npm ci:
//   node web/bench/typing.js [RATIOS] [KEYS] [DELAY_MS]
'use strict';
const { chromium } = require('playwright-core');
const { serve } = require('../serve');
const { siteDir } = require('../test/programs');

const count = Number(process.argv[2] || 10000);
const keys = Number(process.argv[3] || 20);
const delay = Number(process.argv[4] || 120);

function summary(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms`;
}

async function main() {
  const server = await serve(siteDir);
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/?dir=U&ratios=10`);
  await page.waitForSelector('html[data-ready=true]');
  const ratios = Array.from({ length: count }, (_, i) => String(i + 2)).join(' ');
  const loadStart = Date.now();
  await page.fill('#ratios', ratios);
  await page.waitForSelector('html[data-busy=false]', { timeout: 120000 });
  const firstDesign = Date.now() - loadStart;
  await page.focus('#ratios');
  await page.keyboard.press('End');
  // Each keydown's time to the frame painted after it.
  await page.evaluate(() => {
    window.keyLatencies = [];
    document.addEventListener('keydown', (event) => {
      const down = event.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.keyLatencies.push(performance.now() - down), 0));
    }, true);
  });
  const typed = ' 1234567890 9876543210'.slice(0, keys).padEnd(keys, '7');
  let lastKey = 0;
  for (const [i, key] of [...typed].entries()) {
    if (i > 0) await page.waitForTimeout(delay);
    lastKey = Date.now();
    await page.keyboard.type(key);
  }
  await page.waitForSelector('html[data-busy=false]', { timeout: 120000 });
  const settle = Date.now() - lastKey;
  const latencies = await page.evaluate(() => window.keyLatencies);
  const shownMs = await page.evaluate(() => document.documentElement.dataset.shownMs);
  console.log(`${count} ratios: first design shown ${firstDesign} ms after the field was filled`);
  console.log(`${latencies.length} keys at ${delay} ms apart: keydown to next frame ${summary(latencies)}`);
  console.log(`last key to the new design on screen: ${settle} ms (the worker's runs, then showing the design, which took the page's thread ${shownMs} ms)`);
  await browser.close();
  server.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
