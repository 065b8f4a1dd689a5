// Runs tapdiv-hdl inside the page (or in Node) through the WebAssembly
// module: takes the argument list after the program name and gives back the
// exit status and the bytes the program wrote to standard output and error.
(function (root) {
  'use strict';

  function textAt(module, pointer, size) {
    return size === 0 ? '' : module.UTF8ToString(pointer, size);
  }

  // Copies each argument into the module's memory, NUL terminated, with an
  // array of their addresses after them; returns the addresses to free.
  function argumentVector(module, args) {
    const words = ['tapdiv-hdl'].concat(args);
    const pointers = words.map((word) => {
      const size = module.lengthBytesUTF8(word) + 1;
      const pointer = module._malloc(size);
      module.stringToUTF8(word, pointer, size);
      return pointer;
    });
    const vector = module._malloc(4 * pointers.length);
    pointers.forEach((pointer, i) => module.setValue(vector + 4 * i, pointer, 'i32'));
    return { vector, count: words.length, owned: pointers.concat([vector]) };
  }

  function makeRunner(module) {
    return function run(args) {
      const argv = argumentVector(module, args);
      try {
        const status = module._tapdiv_web_run(argv.count, argv.vector);
        return {
          status,
          stdout: textAt(module, module._tapdiv_web_out(), module._tapdiv_web_out_size()),
          stderr: textAt(module, module._tapdiv_web_err(), module._tapdiv_web_err_size()),
        };
      } finally {
        argv.owned.forEach((pointer) => module._free(pointer));
      }
    };
  }

  if (typeof module === 'object' && module.exports) module.exports = { makeRunner };
  else root.makeTapdivRunner = makeRunner;
})(typeof self !== 'undefined' ? self : this);
