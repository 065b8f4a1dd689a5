// The page: reads the form, runs tapdiv-hdl in WebAssembly as the user
// types, shows the report, the output and the pictures, keeps the state in
// the URL query, and offers copy and download. On an error only the message
// changes, beside the field it is about.
(function () {
  'use strict';

  const options = tapdivOptions;
  const byId = (id) => document.getElementById(id);
  const form = byId('design');
  const errorLine = byId('error');
  const inputs = {
    dir: byId('dir'),
    ratios: byId('ratios'),
    clock: byId('clock'),
    ppm: byId('ppm'),
    name: byId('name'),
    style: byId('style'),
    lang: byId('lang'),
    recover: byId('recover'),
    testbench: byId('testbench'),
    formal: byId('formal'),
  };
  const titles = { verilog: 'Verilog', vhdl: 'VHDL', text: 'Text report', json: 'JSON' };

  // Which field a message of the command line is about; the ratios otherwise.
  const errorFields = [
    [/--ppm/, 'ppm'],
    [/bad clock|--clock/, 'clock'],
    [/'--name'|bad name/, 'name'],
    [/'--lang'|for --lang/, 'lang'],
    [/'--testbench'/, 'testbench'],
    [/--recover/, 'recover'],
    [/--formal/, 'formal'],
    [/style/, 'style'],
    [/direction/, 'dir'],
  ];

  let run = null;
  let shown = null;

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

  function fieldOf(message) {
    const match = errorFields.find(([pattern]) => pattern.test(message));
    return match ? match[1] : 'ratios';
  }

  function showError(message) {
    const field = fieldOf(message);
    form.querySelector(`[data-field="${field}"]`).appendChild(errorLine);
    errorLine.textContent = message;
    errorLine.hidden = false;
    for (const [key, input] of Object.entries(inputs)) input.setAttribute('aria-invalid', String(key === field));
  }

  function clearError() {
    errorLine.textContent = '';
    errorLine.hidden = true;
    form.appendChild(errorLine);
    for (const input of Object.values(inputs)) input.removeAttribute('aria-invalid');
  }

  function withoutNewline(text) {
    return text.replace(/\n$/, '');
  }

  function drawPictures(json) {
    const design = tapdivDesign.fromJson(json);
    tapdivDrawing.drawRegister(byId('register-drawing'), design);
    tapdivDrawing.drawTiming(byId('timing-drawing'), design);
    byId('timing-caption').textContent = tapdivDrawing.timingCaption(design);
  }

  function update() {
    const state = readForm();
    history.replaceState(null, '', '?' + options.queryFromState(state));
    const args = options.outputArgs(state);
    const output = run(args);
    if (output.status !== 0) return showError(withoutNewline(output.stderr));
    const report = run(options.reportArgs(state));
    if (report.status !== 0) return showError(withoutNewline(report.stderr));
    const json = run(options.jsonArgs(state));
    if (json.status !== 0) return showError(withoutNewline(json.stderr));
    clearError();
    byId('hdl').textContent = output.stdout;
    byId('report').textContent = report.stdout;
    byId('command').textContent = options.commandLine(args);
    byId('hdl-title').textContent = state.formal ? 'Proof (Verilog)'
      : titles[state.lang] + (state.testbench ? ' testbench' : '');
    byId('hdl-file').textContent = options.outputFileName(state);
    byId('report-file').textContent = options.reportFileName(state);
    drawPictures(json.stdout);
    shown = { state, output: output.stdout, report: report.stdout };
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

  function wireButtons() {
    byId('copy-hdl').addEventListener('click', (event) => shown && copy(event.currentTarget, shown.output));
    byId('copy-report').addEventListener('click', (event) => shown && copy(event.currentTarget, shown.report));
    byId('download-hdl').addEventListener('click', () => shown && download(shown.output, options.outputFileName(shown.state)));
    byId('download-report').addEventListener('click', () => shown && download(shown.report, options.reportFileName(shown.state)));
  }

  form.addEventListener('input', update);
  form.addEventListener('submit', (event) => event.preventDefault());

  TapdivModule().then((module) => {
    run = makeTapdivRunner(module);
    writeForm(options.stateFromQuery(location.search));
    wireButtons();
    update();
    document.documentElement.dataset.ready = 'true';
  }, (problem) => {
    // Most often the page was opened as a file, from which browsers load no
    // WebAssembly.
    errorLine.textContent = `The designer could not start (${problem}). Open the page through a web server, ` +
      'for example: node web/serve.js build-web/site';
    errorLine.hidden = false;
  });
})();
