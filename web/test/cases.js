// Command lines the web tests run both ways, through the page's module and
// through the program: designs of every kind and the failures.
'use strict';

const wide = ['18446744073709551614', '1000', '77', '12345678901'];

const designs = [
  ['U', '10', '5'],
  ['D', '1000', '7', '3'],
  ['--lang', 'vhdl', 'U', '10', '5'],
  ['--testbench', 'U', '100'],
  ['--lang', 'vhdl', '--testbench', 'D', '255', '3'],
  ['--lang', 'text', 'U', '16777214'],
  ['--lang=text', 'D', '0xFFFF', '9'],
  ['--name', 'baud_tick', 'U', '0x10', '3', '3'],
  ['U'].concat(wide),
  ['--lang', 'vhdl', 'D'].concat(wide),
  ['--lang', 'text', 'U', '18446744073709551614'],
  // No configuration of the fixed list reaches 2^64 - 1: the maximal-length one does.
  ['U', '18446744073709551615'],
  ['U', '2', '2'],
  ['--', 'D', '3', '2'],
  ['--lang', 'json', 'D', '1000', '7', '3'],
  ['--lang', 'json', 'U'].concat(wide),
  ['--lang', 'json', 'U', '255'],
  ['--clock', '100MHz', 'U', '9600Hz', '1000', '1us'],
  ['--clock', '12.288MHz', '--lang', 'text', 'D', '48kHz', '44.1kHz'],
  ['--clock', '100MHz', '--ppm', '50', '--lang', 'json', 'U', '9600Hz'],
  ['--clock', '100MHz', '--lang', 'vhdl', '--testbench', 'U', '1MHz', '33ns'],
  ['--recover', 'U', '255'],
  ['--recover', '--lang', 'text', 'D', '1000', '7'],
  ['--recover', '--lang', 'json', 'U'].concat(wide),
  ['--recover', '--lang', 'vhdl', '--testbench', 'D', '200', '3'],
  ['--style', 'fast', 'U', '10', '5'],
  ['--style', 'fast', '--lang', 'vhdl', 'D'].concat(wide),
  ['--style', 'fast', '--lang', 'json', 'U', '1000', '3'],
  ['--style', 'compact', '--lang', 'text', 'U', '1000'],
  ['--formal', 'U', '10', '5'],
  ['--formal', 'D'].concat(wide),
  ['--help'],
  ['-h'],
  ['--version'],
  ['-V'],
];

const failures = [
  ['U', '1x'],
  ['U', '1'],
  ['Q', '10'],
  ['--', 'U', '--help'],
  ['U', '9600Hz'],
  ['--clock', '1xx', 'U', '10'],
  ['--clock', '0Hz', 'U', '10'],
  ['--clock', '100MHz', 'U', '9600parsecs'],
  ['--clock', '100MHz', 'U', '80MHz'],
  ['--clock', '100MHz', '--ppm', '1', 'U', '9601Hz'],
  ['--lang', 'json', '--testbench', 'U', '10'],
  ['--style', 'slow', 'U', '10'],
  ['--formal', '--lang', 'vhdl', 'U', '10'],
  ['--formal', '--testbench', 'U', '10'],
  ['--style', 'fast', '--recover', '--lang', 'json', 'U', '1000', '3'],
  ['--formal', '--recover', 'D', '1000', '7'],
  ['U'],
  ['U', '18446744073709551616'],
  ['--name', 'bad name', 'U', '10'],
  ['--name', 'signal', 'U', '10'],
  ['--lang', 'text', '--testbench', 'U', '10'],
  ['--lang', 'cobol', 'U', '10'],
  ['--bogus', 'U', '10'],
  ['U', '10', '\u00e9'],
];

// The name each output must be saved under.
const downloadNames = [
  [{ name: '', lang: 'verilog', output: 'module' }, 'lfsr_divider.v'],
  [{ name: 'baud', lang: 'verilog', output: 'testbench' }, 'baud_tb.v'],
  [{ name: 'baud', lang: 'vhdl', output: 'module' }, 'baud.vhd'],
  [{ name: 'baud', lang: 'vhdl', output: 'testbench' }, 'baud_tb.vhd'],
  [{ name: 'baud', lang: 'vhdl', output: 'report' }, 'baud.txt'],
  [{ name: 'baud', lang: 'verilog', output: 'json' }, 'baud.json'],
  [{ name: 'baud', lang: 'vhdl', output: 'proof' }, 'baud_formal.v'],
];

module.exports = { designs, failures, wide, downloadNames };
