// The page: fills the form from the URL query at once, has its worker run
// tapdiv-hdl in WebAssembly as the user types, shows the summary, the chosen output,
// the instantiation and the drawings, keeps the state in the URL, and offers
// copy and download. On an error the message stands beside the field it
// belongs to, and what is shown is marked out of date and cannot be copied.
(function () {
  'use strict';

  const options = tapdivOptions;
  const byId = (id) => document.getElementById(id);
  const html = document.documentElement;
  const fields = ['dir', 'ratios', 'runtime', 'clock', 'fractional', 'ppm', 'name', 'style', 'lang', 'output', 'recover'];
  const inputs = Object.fromEntries(fields.map((key) => [key, byId(key)]));
  const languageNames = { verilog: 'Verilog', vhdl: 'VHDL' };
  const outputTitles = {
    module: (lang) => `${languageNames[lang]} module`,
    testbench: (lang) => `${languageNames[lang]} testbench`,
    proof: () => 'Proof (Verilog)',
    report: () => 'Text report',
    json: () => 'JSON',
  };
  const outputButtons = ['copy-output', 'download-output', 'download-pair', 'copy-instance'];
  // Showing a design this long (in ms) makes the page wait for a pause in
  // the typing before it asks for the next, so that keystrokes stay quick.
  const slowShow = 20;
  const pause = 250;
  // Output shown in blocks of this many lines, which the browser lays out
  // only as they scroll into view.
  const blockLines = 200;

  let worker = null;
  let ready = false;
  let shown = null;
  let timer = null;
  let asking = false;
  let askAgain = false;
  let lastCost = 0;

  function readForm() {
    const state = {};
    for (const [key, input] of Object.entries(inputs))
      state[key] = input.type === 'checkbox' ? input.checked : input.value;
    return state;
  }

  function writeForm(state) {
    for (const [key, input] of Object.entries(inputs)) {
      if (input.type === 'checkbox') input.checked = Boolean(state[key]);
      else input.value = state[key];
    }
    enableFractional();
  }

  // --fractional reads a clock's targets: the checkbox is offered with a
  // clock, and keeps its choice while there is none.
  function enableFractional() {
    inputs.fractional.disabled = inputs.clock.value === '';
  }

  function clearError() {
    for (const key of fields) {
      const line = byId(`${key}-error`);
      line.textContent = '';
      line.hidden = true;
      inputs[key].removeAttribute('aria-invalid');
    }
  }

  function showError(field, message) {
    clearError();
    const line = byId(`${field}-error`);
    line.textContent = message;
    line.hidden = false;
    inputs[field].setAttribute('aria-invalid', 'true');
  }

  // While an error stands, what is shown is the last design that worked:
  // dimmed, said to be out of date, and not offered for copy or download.
  function markStale(stale) {
    byId('results').classList.toggle('stale', stale);
    byId('summary').classList.toggle('stale', stale);
    byId('command').classList.toggle('failed', stale);
    byId('stale-note').hidden = !stale;
    byId('stale-note').textContent = shown === null ? 'Nothing designed yet: the form has an error.'
      : 'Out of date: the form has an error, so what follows is the last design that worked.';
    byId('results').hidden = shown === null;
    for (const id of outputButtons) byId(id).disabled = stale || shown === null;
  }

  function withoutNewline(text) {
    return text.replace(/\n$/, '');
  }

  function showSummary(design, header, state) {
    const list = byId('summary-list');
    list.replaceChildren();
    for (const [term, text] of tapdivSummary.summaryLines(design, header, state.recover)) {
      list.appendChild(document.createElement('dt')).textContent = term;
      list.appendChild(document.createElement('dd')).textContent = text;
    }
  }

  // A run-time design's drawing of a load, as its header and JSON give it;
  // other designs have none.
  function showLoad(design, header) {
    const caption = tapdivDrawing.loadCaption(header);
    byId('load-figure').hidden = caption === null || design.runtime === null;
    byId('load-caption').textContent = caption || '';
    tapdivDrawing.drawLoad(byId('load-drawing'), design);
  }

  // The text as blocks of lines, so that a long output costs no more to show
  // than the part on screen; its text is the output byte for byte.
  function showText(pre, text) {
    const lines = text.split(/(?<=\n)/);
    if (lines.length <= blockLines) {
      pre.textContent = text;
      return;
    }
    const blocks = [];
    for (let at = 0; at < lines.length; at += blockLines) {
      const block = document.createElement('span');
      block.className = 'block';
      block.textContent = lines.slice(at, at + blockLines).join('');
      blocks.push(block);
    }
    pre.replaceChildren(...blocks);
  }

  function showDesign(state, outputText, json, header) {
    const design = tapdivDesign.fromJson(json);
    const name = options.moduleName(state);
    showText(byId('output-text'), outputText);
    byId('output-title').textContent = outputTitles[state.output](state.lang);
    byId('output-file').textContent = options.outputFileName(state);
    byId('instance-title').textContent = `Instantiation (${languageNames[state.lang]})`;
    byId('instance').textContent = tapdivSummary.instanceTemplate(design, name, state.lang, header);
    showSummary(design, header, state);
    tapdivDrawing.drawRegister(byId('register-drawing'), design, state.lang);
    tapdivDrawing.drawTiming(byId('timing-drawing'), design, state.lang);
    byId('timing-caption').textContent = tapdivDrawing.timingCaption(design);
    showLoad(design, header);
    shown = { state, output: outputText, instance: byId('instance').textContent };
  }

  function show(state, result) {
    const started = performance.now();
    pairRefused(null);
    byId('command').textContent = result.command;
    if (result.error) {
      showError(result.error.field, result.error.message);
    } else {
      clearError();
      showDesign(state, result.output, result.json, result.header);
    }
    markStale(Boolean(result.error));
    lastCost = performance.now() - started;
    // For web/bench/typing.js: what showing the last design cost this thread.
    html.dataset.shownMs = lastCost.toFixed(1);
  }

  // Asks the worker for the form's design; one question at a time, and an
  // answer that the form has moved past since is not shown.
  function ask() {
    timer = null;
    if (asking) {
      askAgain = true;
      return;
    }
    asking = true;
    worker.postMessage({ kind: 'design', state: readForm() });
  }

  // The program's refusal of the module or the testbench, beside the button.
  function pairRefused(message) {
    byId('pair-error').textContent = message || '';
    byId('pair-error').hidden = message === null;
  }

  function answered(data) {
    if (data.kind === 'pair') {
      if (data.error) return pairRefused(data.error);
      return data.files.forEach(([fileName, text]) => download(text, fileName));
    }
    asking = false;
    if (askAgain) {
      askAgain = false;
      return ask();
    }
    show(data.state, data.result);
    if (timer === null) html.dataset.busy = 'false';
  }

  // Each change is asked for at once while designs show quickly, and after
  // a pause in the typing once they do not; before the module has loaded it
  // waits for it.
  function schedule() {
    html.dataset.busy = 'true';
    enableFractional();
    // The address holds the form at once, for Copy link and for a reload.
    history.replaceState(null, '', '?' + options.queryFromState(readForm()));
    if (!ready) return;
    clearTimeout(timer);
    timer = setTimeout(ask, lastCost > slowShow ? pause : 0);
  }

  function download(text, fileName) {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function copy(button, text) {
    const label = button.textContent;
    navigator.clipboard.writeText(text).then(
      () => { button.textContent = 'Copied'; },
      () => { button.textContent = 'Copy failed'; });
    setTimeout(() => { button.textContent = label; }, 1200);
  }

  // The module and its testbench in the chosen language, as two files.
  function downloadPair() {
    worker.postMessage({ kind: 'pair', state: shown.state });
  }

  function wireButtons() {
    const on = (id, action) => byId(id).addEventListener('click', (event) => shown && action(event.currentTarget));
    on('copy-output', (button) => copy(button, shown.output));
    on('copy-instance', (button) => copy(button, shown.instance));
    on('download-output', () => download(shown.output, options.outputFileName(shown.state)));
    on('download-pair', downloadPair);
    byId('copy-link').addEventListener('click', (event) => copy(event.currentTarget, location.href));
  }

  writeForm(options.stateFromQuery(location.search));
  markStale(false);
  wireButtons();
  const form = byId('design');
  form.addEventListener('input', schedule);
  form.addEventListener('submit', (event) => event.preventDefault());

  function cannotStart(problem) {
    // Most often the page was opened as a file, from which browsers start
    // no worker and load no WebAssembly.
    byId('loading').hidden = true;
    const banner = byId('startup-error');
    banner.textContent = `The designer could not start (${problem}). Open the page through a web server, ` +
      'for example: node web/serve.js build-web/site, then http://127.0.0.1:8000/';
    banner.hidden = false;
  }

  try {
    worker = new Worker('worker.js');
  } catch (problem) {
    cannotStart(problem);
    return;
  }
  worker.addEventListener('error', (event) => cannotStart(event.message || 'its worker did not load'));
  worker.addEventListener('message', ({ data }) => {
    if (data.kind === 'failed') return cannotStart(data.problem);
    if (data.kind !== 'ready') return answered(data);
    ready = true;
    byId('loading').hidden = true;
    html.dataset.ready = 'true';
    ask();
  });
})();
