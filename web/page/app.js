// The page: fills the form from the URL query at once, runs tapdiv-hdl in
// WebAssembly once the typing pauses, shows the summary, the chosen output,
// the instantiation and the drawings, keeps the state in the URL, and offers
// copy and download. On an error the message stands beside the field it
// belongs to, and what is shown is marked out of date and cannot be copied.
(function () {
  'use strict';

  const options = tapdivOptions;
  const byId = (id) => document.getElementById(id);
  const html = document.documentElement;
  const fields = ['dir', 'ratios', 'clock', 'ppm', 'name', 'style', 'lang', 'output', 'recover'];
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
  // A run this long (all of one update, in ms) makes the page wait for a
  // pause in the typing before the next one, so that keystrokes stay quick.
  const slowRun = 20;
  const pause = 250;

  let run = null;
  let shown = null;
  let timer = null;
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

  function showDesign(state, outputText, json, header) {
    const design = tapdivDesign.fromJson(json);
    const name = options.moduleName(state);
    byId('output-text').textContent = outputText;
    byId('output-title').textContent = outputTitles[state.output](state.lang);
    byId('output-file').textContent = options.outputFileName(state);
    byId('instance-title').textContent = `Instantiation (${languageNames[state.lang]})`;
    byId('instance').textContent = tapdivSummary.instanceTemplate(design, name, state.lang);
    showSummary(design, header, state);
    tapdivDrawing.drawRegister(byId('register-drawing'), design, state.lang);
    tapdivDrawing.drawTiming(byId('timing-drawing'), design, state.lang);
    byId('timing-caption').textContent = tapdivDrawing.timingCaption(design);
    shown = { state, output: outputText, instance: byId('instance').textContent };
  }

  // One run for the output, one for the JSON the drawings read, and one for
  // the module whose header the summary reads where the output is another.
  function update() {
    timer = null;
    const started = performance.now();
    const state = readForm();
    history.replaceState(null, '', '?' + options.queryFromState(state));
    const args = options.outputArgs(state);
    byId('command').textContent = options.commandLine(args);
    const output = run(args);
    const json = output.status === 0 ? run(options.jsonArgs(state)) : output;
    const header = json.status !== 0 || state.output === 'module' ? output : run(options.moduleArgs(state));
    const failed = [output, json, header].find((result) => result.status !== 0);
    if (failed) {
      showError(options.failingField(state, run), withoutNewline(failed.stderr));
    } else {
      clearError();
      showDesign(state, output.stdout, json.stdout, header.stdout);
    }
    markStale(Boolean(failed));
    lastCost = performance.now() - started;
    html.dataset.busy = 'false';
  }

  // Each change runs at once while runs are quick, and after a pause in the
  // typing once they are not; before the module has loaded it waits for it.
  function schedule() {
    html.dataset.busy = 'true';
    if (run === null) return;
    clearTimeout(timer);
    timer = setTimeout(update, lastCost > slowRun ? pause : 0);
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
    for (const output of ['module', 'testbench']) {
      const state = options.withOutput(shown.state, output);
      download(run(options.outputArgs(state)).stdout, options.outputFileName(state));
    }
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

  TapdivModule().then((module) => {
    run = makeTapdivRunner(module);
    byId('loading').hidden = true;
    update();
    html.dataset.ready = 'true';
  }, (problem) => {
    // Most often the page was opened as a file, from which browsers load no
    // WebAssembly.
    byId('loading').hidden = true;
    const banner = byId('startup-error');
    banner.textContent = `The designer could not start (${problem}). Open the page through a web server, ` +
      'for example: node web/serve.js build-web/site, then http://127.0.0.1:8000/';
    banner.hidden = false;
  });
})();
