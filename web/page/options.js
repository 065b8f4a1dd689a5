// The page's state: the form's fields, their URL query (parameters named as
// the command line's options) and the argument vectors for tapdiv-hdl, and
// which field a failing run belongs to. Pure functions, shared by the page
// and its Node test.
(function (root) {
  'use strict';

  const defaults = Object.freeze({
    dir: 'U',
    ratios: '10 5',
    runtime: '',
    clock: '',
    ppm: '',
    name: '',
    style: 'compact',
    lang: 'verilog',
    output: 'module',
    recover: false,
    fractional: false,
  });

  // The hardware languages; the report and the JSON are outputs of their own.
  const languages = ['verilog', 'vhdl'];
  const outputs = ['module', 'testbench', 'proof', 'report', 'json'];
  const styles = ['compact', 'fast'];
  // Fields taken as typed, and the options they become when not empty.
  // The run-time field is the largest ratio a load may set: it makes the
  // one ratio given the ratio after reset.
  const textOptions = { clock: '--clock', ppm: '--ppm', name: '--name', runtime: '--runtime' };

  function isTrue(text) {
    return ['1', 'true', 'yes', 'on'].includes(String(text).toLowerCase());
  }

  // The output an older link asked for with lang=text|json, testbench=1 or
  // formal=1, which the page's earlier checkboxes wrote.
  function outputOfOldQuery(query) {
    if (query.has('formal') && isTrue(query.get('formal'))) return 'proof';
    if (query.get('lang') === 'text') return 'report';
    if (query.get('lang') === 'json') return 'json';
    if (query.has('testbench') && isTrue(query.get('testbench'))) return 'testbench';
    return defaults.output;
  }

  // The state a query asks for; anything it leaves out keeps its default.
  function stateFromQuery(search) {
    const query = new URLSearchParams(search);
    const state = Object.assign({}, defaults);
    if (query.has('dir')) state.dir = query.get('dir').toUpperCase().startsWith('D') ? 'D' : 'U';
    for (const key of ['ratios'].concat(Object.keys(textOptions))) if (query.has(key)) state[key] = query.get(key);
    if (languages.includes(query.get('lang'))) state.lang = query.get('lang');
    if (styles.includes(query.get('style'))) state.style = query.get('style');
    state.output = outputs.includes(query.get('output')) ? query.get('output') : outputOfOldQuery(query);
    for (const key of ['recover', 'fractional']) if (query.has(key)) state[key] = isTrue(query.get(key));
    return state;
  }

  // Only what differs from the defaults, but always the design itself.
  function queryFromState(state) {
    const query = new URLSearchParams();
    query.set('dir', state.dir);
    query.set('ratios', state.ratios);
    for (const key of Object.keys(textOptions)) if (state[key] !== defaults[key]) query.set(key, state[key]);
    for (const key of ['style', 'lang', 'output']) if (state[key] !== defaults[key]) query.set(key, state[key]);
    for (const key of ['recover', 'fractional']) if (state[key]) query.set(key, '1');
    return query.toString();
  }

  function ratioWords(text) {
    return text.split(/[\s,]+/).filter((word) => word !== '');
  }

  // --fractional reads the targets of a clock: without one the choice is
  // kept for when a clock is given, but not passed.
  function takesFractional(state) {
    return state.fractional && state.clock !== '';
  }

  // The options shared by every run of one state, before the positionals.
  function designOptions(state) {
    const args = [];
    for (const [key, option] of Object.entries(textOptions)) if (state[key] !== '') args.push(option, state[key]);
    if (takesFractional(state)) args.push('--fractional');
    if (state.style !== defaults.style) args.push('--style', state.style);
    if (state.recover) args.push('--recover');
    return args;
  }

  // After "--", so that nothing typed among the ratios is read as an option.
  function positionals(state) {
    return ['--', state.dir].concat(ratioWords(state.ratios));
  }

  function hardwareOptions(lang) {
    return lang === 'verilog' ? [] : ['--lang', lang];
  }

  // What each output adds to the design's options. The proof is Verilog
  // whatever the language.
  const outputOptions = {
    module: (state) => hardwareOptions(state.lang),
    testbench: (state) => hardwareOptions(state.lang).concat(['--testbench']),
    proof: () => ['--formal'],
    report: () => ['--lang', 'text'],
    json: () => ['--lang', 'json'],
  };

  // The run whose output the output pane shows.
  function outputArgs(state) {
    return designOptions(state).concat(outputOptions[state.output](state), positionals(state));
  }

  // tapdiv-hdl --lang json for the same design, for the drawings.
  function jsonArgs(state) {
    return outputArgs(Object.assign({}, state, { output: 'json' }));
  }

  // The module in the chosen language, whose header the summary reads.
  function moduleArgs(state) {
    return outputArgs(Object.assign({}, state, { output: 'module' }));
  }

  // The same state with the other output of a module and testbench pair.
  function withOutput(state, output) {
    return Object.assign({}, state, { output });
  }

  function moduleName(state) {
    return state.name === '' ? 'lfsr_divider' : state.name;
  }

  const extensions = { verilog: '.v', vhdl: '.vhd' };

  // The name a designer would save the output under.
  function outputFileName(state) {
    const name = moduleName(state);
    return {
      module: () => name + extensions[state.lang],
      testbench: () => name + '_tb' + extensions[state.lang],
      proof: () => name + '_formal.v',
      report: () => name + '.txt',
      json: () => name + '.json',
    }[state.output]();
  }

  // An argument as a POSIX shell would need it quoted.
  function shellWord(word) {
    return /^[A-Za-z0-9_@%+=:,./-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  function commandLine(args) {
    return ['tapdiv-hdl'].concat(args.map(shellWord)).join(' ');
  }

  // A design every option can be tried against on its own: a ratio of 2,
  // which every largest ratio of the run-time field holds.
  const plainDesign = ['--', 'U', '2'];

  // Choices that a failure can be undone by, in the order they are tried,
  // with the value that undoes them.
  // The run-time field comes last: what it does not take yet (a clock, or
  // more than one ratio) is said beside it.
  const undoings = [['recover', false], ['output', 'module'], ['lang', 'verilog'], ['style', 'compact'], ['ppm', ''],
    ['fractional', false], ['runtime', '']];

  // The field a failing state's error belongs to, found from what was passed
  // where, never from the message's words (they echo what was typed): first
  // a text option that the program refuses on its own with a plain design,
  // then one that it refuses with the run-time field (a clock, or a name the
  // run-time module uses), then the choice whose undoing lets the design
  // through, else the ratios.
  function failingField(state, run) {
    const given = Object.entries(textOptions).filter(([key]) => state[key] !== '');
    for (const [key, option] of given) if (run([option, state[key]].concat(plainDesign)).status !== 0) return key;
    const runtime = state.runtime === '' ? [] : [textOptions.runtime, state.runtime];
    for (const [key, option] of given)
      if (key !== 'runtime' && runtime.length && run(runtime.concat([option, state[key]], plainDesign)).status !== 0) return key;
    for (const [key, undone] of undoings) {
      if (state[key] === undone) continue;
      if (run(outputArgs(Object.assign({}, state, { [key]: undone }))).status === 0) return key;
    }
    return 'ratios';
  }

  // Everything the page shows for one state, from the runs it needs: the
  // output, the JSON the drawings read and the module whose header the
  // summary reads; or the first failure's message and the field it belongs to.
  function designRuns(state, run) {
    const args = outputArgs(state);
    const command = commandLine(args);
    const output = run(args);
    const json = output.status === 0 ? run(jsonArgs(state)) : output;
    const header = json.status !== 0 || state.output === 'module' ? output : run(moduleArgs(state));
    const failed = [output, json, header].find((result) => result.status !== 0);
    if (failed) return { command, error: { field: failingField(state, run), message: failed.stderr.replace(/\n$/, '') } };
    return { command, output: output.stdout, json: json.stdout, header: header.stdout };
  }

  // The module and its testbench in the state's language, as files of
  // [file name, text], or the message of the first the program refuses.
  function pairFiles(state, run) {
    const runs = ['module', 'testbench'].map((output) => {
      const chosen = withOutput(state, output);
      return [outputFileName(chosen), run(outputArgs(chosen))];
    });
    const refused = runs.find(([, result]) => result.status !== 0);
    if (refused) return { error: refused[1].stderr.replace(/\n$/, '') };
    return { files: runs.map(([fileName, result]) => [fileName, result.stdout]) };
  }

  const api = {
    defaults, designRuns, pairFiles, languages, outputs, styles, stateFromQuery, queryFromState, outputArgs, jsonArgs, moduleArgs,
    withOutput, moduleName, outputFileName, commandLine, failingField, ratioWords,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivOptions = api;
})(typeof self !== 'undefined' ? self : this);
