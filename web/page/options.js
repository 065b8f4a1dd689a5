// The page's state: the form's fields, their URL query (parameters named as
// the command line's options) and the argument vectors for tapdiv-hdl.
// Pure functions, shared by the page and its Node test.
(function (root) {
  'use strict';

  const defaults = Object.freeze({
    dir: 'U',
    ratios: '10 5',
    clock: '',
    ppm: '',
    name: '',
    style: 'compact',
    lang: 'verilog',
    recover: false,
    testbench: false,
    formal: false,
  });

  const languages = ['verilog', 'vhdl', 'text', 'json'];
  const styles = ['compact', 'fast'];
  // Fields taken as typed, and the options they become when not empty.
  const textOptions = { clock: '--clock', ppm: '--ppm', name: '--name' };
  // Checkboxes, and the options they become when ticked. The testbench and
  // the proof are other outputs of the same design: the report and the JSON
  // are asked for without them.
  const flags = { recover: '--recover', testbench: '--testbench', formal: '--formal' };

  function isTrue(text) {
    return ['1', 'true', 'yes', 'on'].includes(String(text).toLowerCase());
  }

  // The state a query asks for; anything it leaves out keeps its default.
  function stateFromQuery(search) {
    const query = new URLSearchParams(search);
    const state = Object.assign({}, defaults);
    if (query.has('dir')) state.dir = query.get('dir').toUpperCase().startsWith('D') ? 'D' : 'U';
    for (const key of ['ratios'].concat(Object.keys(textOptions))) if (query.has(key)) state[key] = query.get(key);
    if (query.has('lang') && languages.includes(query.get('lang'))) state.lang = query.get('lang');
    if (query.has('style') && styles.includes(query.get('style'))) state.style = query.get('style');
    for (const flag of Object.keys(flags)) if (query.has(flag)) state[flag] = isTrue(query.get(flag));
    return state;
  }

  // Only what differs from the defaults, but always the design itself.
  function queryFromState(state) {
    const query = new URLSearchParams();
    query.set('dir', state.dir);
    query.set('ratios', state.ratios);
    for (const key of Object.keys(textOptions)) if (state[key] !== defaults[key]) query.set(key, state[key]);
    if (state.lang !== defaults.lang) query.set('lang', state.lang);
    if (state.style !== defaults.style) query.set('style', state.style);
    for (const flag of Object.keys(flags)) if (state[flag]) query.set(flag, '1');
    return query.toString();
  }

  function ratioWords(text) {
    return text.split(/[\s,]+/).filter((word) => word !== '');
  }

  // The options shared by every run of one state, before the positionals.
  function designOptions(state) {
    const args = [];
    for (const [key, option] of Object.entries(textOptions)) if (state[key] !== '') args.push(option, state[key]);
    if (state.style !== defaults.style) args.push('--style', state.style);
    if (state.recover) args.push(flags.recover);
    return args;
  }

  // After "--", so that nothing typed among the ratios is read as an option.
  function positionals(state) {
    return ['--', state.dir].concat(ratioWords(state.ratios));
  }

  // The run whose output the hdl pane shows, in the chosen language.
  function outputArgs(state) {
    const args = designOptions(state);
    if (state.lang !== 'verilog') args.push('--lang', state.lang);
    if (state.testbench) args.push(flags.testbench);
    if (state.formal) args.push(flags.formal);
    return args.concat(positionals(state));
  }

  // tapdiv-hdl --lang text for the same design.
  function reportArgs(state) {
    return designOptions(state).concat(['--lang', 'text'], positionals(state));
  }

  // tapdiv-hdl --lang json for the same design, for the drawings.
  function jsonArgs(state) {
    return designOptions(state).concat(['--lang', 'json'], positionals(state));
  }

  function moduleName(state) {
    return state.name === '' ? 'lfsr_divider' : state.name;
  }

  const extensions = { verilog: '.v', vhdl: '.vhd', text: '.txt', json: '.json' };

  // The name a designer would save the output under.
  function outputFileName(state) {
    if (state.formal) return moduleName(state) + '_formal' + extensions.verilog;
    const hardware = state.lang === 'verilog' || state.lang === 'vhdl';
    return moduleName(state) + (hardware && state.testbench ? '_tb' : '') + extensions[state.lang];
  }

  function reportFileName(state) {
    return moduleName(state) + extensions.text;
  }

  // An argument as a POSIX shell would need it quoted.
  function shellWord(word) {
    return /^[A-Za-z0-9_@%+=:,./-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  function commandLine(args) {
    return ['tapdiv-hdl'].concat(args.map(shellWord)).join(' ');
  }

  const api = {
    defaults, languages, styles, stateFromQuery, queryFromState, outputArgs, reportArgs, jsonArgs,
    outputFileName, reportFileName, commandLine,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.tapdivOptions = api;
})(typeof self !== 'undefined' ? self : this);
