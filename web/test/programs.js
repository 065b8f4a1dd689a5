// What the web tests compare against: the built tapdiv-hdl, and the built
// site with its WebAssembly module. TAPDIV_HDL and TAPDIV_SITE override the
// default places (build/ and build-web/site/ of the checkout).
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const checkout = path.join(__dirname, '..', '..');
const programPath = process.env.TAPDIV_HDL || path.join(checkout, 'build', 'tapdiv-hdl');
const siteDir = process.env.TAPDIV_SITE || path.join(checkout, 'build-web', 'site');

// The program's own answer for args (after the program name).
function runProgram(args) {
  const result = spawnSync(programPath, args, { encoding: 'utf8' });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The module as the page loads it, handed its bytes as Node needs.
async function loadRunner() {
  const factory = require(path.join(siteDir, 'tapdiv_core.js'));
  const { makeRunner } = require(path.join(siteDir, 'runner.js'));
  const module = await factory({ wasmBinary: fs.readFileSync(path.join(siteDir, 'tapdiv_core.wasm')) });
  return makeRunner(module);
}

function sitePath(file) {
  return path.join(siteDir, file);
}

module.exports = { runProgram, loadRunner, siteDir, sitePath };
