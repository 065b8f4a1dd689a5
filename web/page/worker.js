// The page's worker: loads tapdiv-hdl's WebAssembly module and runs it for
// the page, off the page's own thread, so that typing stays quick however
// long the program takes. It answers each message with what the page shows
// for that state, or with the module and testbench files to download (or
// the program's refusal of one).
'use strict';
importScripts('tapdiv_core.js', 'runner.js', 'options.js');

const ready = TapdivModule().then((module) => makeTapdivRunner(module));
ready.then(() => postMessage({ kind: 'ready' }), (problem) => postMessage({ kind: 'failed', problem: String(problem) }));

const answers = {
  design: (state, run) => ({ result: tapdivOptions.designRuns(state, run) }),
  pair: (state, run) => tapdivOptions.pairFiles(state, run),
};

onmessage = (event) => {
  const { kind, state } = event.data;
  ready.then((run) => postMessage(Object.assign({ kind, state }, answers[kind](state, run))));
};
