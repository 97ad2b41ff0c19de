// Plain words for the messages people meet most: a card that shows a message
// holding `message` explains it with `text`. Loaded by the worker, which
// matches the messages, and by the page test, which checks every row.
'use strict';

self.QRN_EXPLANATIONS = [
  {
    message: '#INCLUDE directive is not supported',
    text: 'Quarn reads no include files, so the line is kept as a comment. For an include file of your own ' +
      'equates, build a constants library from it with incpack (choose the .inc here) and import that.',
  },
  {
    message: 'note: the system equates of',
    text: 'Nothing to do: this include file holds the TI-83 Plus system equates (bcalls, RAM addresses, ' +
      'key codes, flags), which Quarn and srcpack have built in. The line stays as a comment.',
  },
  {
    message: 'holds the equates of the TI-84 Plus C SE',
    text: 'The program was written for the TI-84 Plus C SE, whose system addresses differ: here names such ' +
      'as flags get their TI-83 Plus values, so the program will not work as it did there until it is ' +
      'ported to the TI-83 Plus.',
  },
  {
    message: '#DEFINE directive is not supported',
    text: 'A #define with parameters is a macro, and Quarn has no macros: write out what it stands for ' +
      'where it is used.',
  },
  {
    message: 'macro definitions are not supported',
    text: 'Quarn has no macros: the definition is kept as comments. Where the macro is used, write out ' +
      'the instructions it stands for.',
  },
  {
    message: "Unknown instruction '",
    text: 'srcpack does not know this instruction or directive; the line is kept as a comment starting ' +
      'with *. Where it is the name of a macro, write out the instructions the macro stands for (Quarn ' +
      'has no macros). Otherwise check the spelling and the assembler chosen under -f.',
  },
  {
    message: 'comment line too long',
    text: 'A comment line on the calculator holds at most 64 characters, so this one is split over ' +
      'several lines; nothing is lost. Without "Keep long comments" (-l) comments are wrapped to the screen.',
  },
  {
    message: 'not a valid 8xv file',
    text: 'The file does not begin as a calculator variable file does: it was cut short or is not a .8xv. ' +
      'Send it from the calculator again, or download it again.',
  },
  {
    message: 'unexpected EOF',
    text: 'The file ends before its variable does: it was cut short, for example by a transfer that ' +
      'stopped. Send it from the calculator again.',
  },
  {
    message: 'not a valid Quarn source file',
    text: 'The .8xv holds no Quarn source, only other variables. Choose the AppVar that Quarn or srcpack wrote.',
  },
  {
    message: 'this does not look like assembly source',
    text: 'The file holds binary data, not text: perhaps a program (.8xp), a variable (.8xv) or an ' +
      'archive. Choose the .asm or .z80 file you edit.',
  },
];
