// Plain words for the programs' messages: a message holding `message` is
// explained with `text` (the first row whose `message` it holds). `short`
// says in a few words why a file was not converted, when the message is the
// one that decided it; `retry` offers to convert the file again with another
// -f. Loaded by the worker, which matches the messages, and by the page
// test, which checks every row against a real message of the programs.
'use strict';

self.QRN_EXPLANATIONS = [
  // A summary of repeated warnings holds another warning's text: it comes first.
  {
    message: 'more warnings like',
    text: 'The same warning comes again further on; the page shows the first three. Tick "Show every ' +
      'warning" (-v) to list them all.',
  },
  // srcpack: what decides that nothing is written.
  {
    message: 'contents too large',
    short: 'too large for one variable: split the file',
    text: 'A variable on the calculator holds at most about 64 KB, and this source packs to more. Split it into ' +
      'two or more files (for example the data tables in a file of their own) and pack each one.',
  },
  {
    message: 'a variable cannot hold it, reading stopped',
    short: 'a line too long for one variable',
    text: 'One line of the file is longer than a whole variable can hold, so nothing was written. The file is ' +
      'probably not assembly source (a minified or generated file?): choose the .asm you edit.',
  },
  {
    message: 'more than a variable can need; reading stopped',
    short: 'too many names for one variable: split the file',
    text: 'The lines that bring in new names add up to more than any variable can hold, so reading stopped ' +
      'and nothing was written. Split the file, or check that it is assembly source.',
  },
  {
    message: 'this is a calculator variable file',
    short: 'a calculator variable file, not source',
    text: 'This file is already a calculator variable. To see the source inside a .8xv, let the page print ' +
      'it (What to do: Automatic, or Print a .8xv).',
  },
  {
    message: 'this does not look like assembly source',
    short: 'not a source file',
    text: 'The file holds binary data, not text: perhaps a program (.8xp), a variable (.8xv) or an ' +
      'archive. Choose the .asm or .z80 file you edit.',
  },
  {
    message: 'could not be read (a folder, or a file that is no longer there)',
    short: 'the file could not be read',
    text: 'The browser could not read the file: it is a folder, or it was moved or deleted after it was ' +
      'chosen. Choose it again.',
  },
  {
    message: 'the file name gives no variable name',
    short: 'the file name gives no variable name',
    text: 'A variable is named after its file, and this file name has no letters or digits for it. Give the ' +
      'variable a name (Variable name, or Name on the calculator on the card).',
  },
  // srcpack: names.
  {
    message: 'the variable is named',
    text: 'The calculator shows this name in its memory menu and Quarn lists it; a name of up to 8 capital ' +
      'letters and digits, starting with a letter, is safest. Give the variable a name of your own with ' +
      '"Name on the calculator" on this card (or -n).',
  },
  {
    message: 'this marker is read as a comment',
    text: 'The text holds two ;#VARIABLE markers of one name: the second is kept as a comment. Give each ' +
      'variable its own name, or pack the parts separately.',
  },
  // srcpack: lines kept as comments.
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
    message: '#INCLUDE directive is not supported',
    text: 'Quarn reads no include files, so the line is kept as a comment. For a file of your own code, ' +
      'choose it together with this one under "A program of several files": it is then read in place of ' +
      'the include line. For an include file of your own equates, you can also build a constants library ' +
      'from it with incpack (choose the .inc here) and import that.',
  },
  // srcpack -j: programs of several files.
  {
    message: ' is not read in place of this line: ',
    text: 'The file was found, but its lines could not take the place of the include line, for the reason ' +
      'given: a file that includes itself (directly or through another file), includes nested too deeply, ' +
      'or a path a comment on the calculator cannot hold (too long, or with a character such as ~). The ' +
      'line is kept as a comment: change the include, or rename the file.',
  },
  {
    message: ' is not in ',
    text: 'The included file is not among the files of the program, in the folders listed. Choose it with ' +
      'the others (or the whole folder), or name the folder it is in under "Also look for included files in".',
  },
  {
    message: 'the files gave these bytes',
    text: 'The whole program does not fit in one variable; this lists how many bytes each file took, so you ' +
      'can see which to leave out. Pack the largest part (data tables, say) as a variable of its own.',
  },
  {
    message: '#DEFINE directive is not supported',
    text: 'A #define with parameters is a macro, and Quarn has no macros: write out what it stands for ' +
      'where it is used.',
  },
  {
    message: 'this macro definition has no end',
    text: 'A macro begins here but no line ends it (endm, .endm or #endmacro), so every line after it is ' +
      'kept as a comment. Add the end line, or delete the macro and write out what it stands for.',
  },
  {
    message: 'macro definitions are not supported',
    text: 'Quarn has no macros: the definition is kept as comments. Where the macro is used, write out ' +
      'the instructions it stands for.',
  },
  {
    message: 'has no #endcomment',
    text: 'A #comment block begins here but no #endcomment ends it, so the rest of the file is kept as ' +
      'comments. Add the #endcomment line where the comment ends.',
  },
  {
    message: 'the usual operator precedence reads this as',
    text: 'Nothing to fix if the value is meant as shown: srcpack reads * and / before + and -. Source ' +
      'written for TASM or spasm means left to right instead; choose that assembler under -f (or Left to ' +
      'right under Operator precedence) and convert again.',
  },
  {
    message: 'operators group from left to right in this format',
    text: 'The assembler chosen under -f reads operators left to right, so 1+2*3 is 9. If the source ' +
      'means the usual precedence, choose Usual precedence under Operator precedence and convert again.',
  },
  {
    message: 'cannot be a label: a name holds letters',
    text: 'A label on the calculator is a name of letters, digits and a few signs; this one holds another ' +
      'character. Rename the label and the places that use it.',
  },
  {
    message: 'stored under another name',
    text: 'The calculator keeps shorter names than the source has, so the name is stored under the one ' +
      'shown; the program works as before, and srcunpack prints the stored name.',
  },
  {
    message: 'stored under other names',
    text: 'The calculator keeps shorter names than the source has, so these names are stored under the ones ' +
      'shown; the program works as before, and srcunpack prints the stored names.',
  },
  {
    message: "which is not stored: on the calculator this condition takes the other branch",
    text: 'A #define without a value only sets a flag on the PC, and Quarn keeps no such flags, so the ' +
      'condition that tests it goes the other way on the calculator. Give the flag a value instead ' +
      '(FLAG = 1), as the message says.',
  },
  {
    message: 'in the label column is no label here',
    text: 'A word starting with a dot stands alone at the start of the line, so it could be a label or a ' +
      'directive. Add a colon if it is a label, or indent it if it is a directive.',
  },
  {
    message: 'without a fill value is stored as ds',
    text: 'Without a fill value the calculator\'s ds gives zero bytes; some PC assemblers fill with another ' +
      'byte. If yours did, write the value as the message shows.',
  },
  {
    message: 'does not fit in a byte',
    text: 'The fill value of ds or .fill is one byte (0 to 255, or -128 to 127). Give a smaller value.',
  },
  {
    message: 'is stored as its bytes, so its count must be a number',
    text: 'A fill with a value other than 0 is stored byte by byte, so its count must be a plain number, not ' +
      'a name. Fill with 0, write the count as a number, or write the bytes with db.',
  },
  {
    message: 'is stored as its bytes, and one line of data holds',
    text: 'A fill with a value other than 0 is stored byte by byte, and one line on the calculator holds ' +
      'only so many. Fill with 0, or split it into several shorter lines of db.',
  },
  {
    message: 'needs a quoted name of 1 to 8 characters',
    text: 'A ;#VARIABLE line names the variable that the lines after it go into, in double quotes, 1 to 8 ' +
      'characters. Correct the name in the line.',
  },
  {
    message: 'label, and there is none before it',
    text: 'The line jumps back to an anonymous label (-), but none comes before it in the file. Add the ' +
      'label where the jump should go, or give that place a name.',
  },
  {
    message: 'label, and there is none after it',
    text: 'The line jumps ahead to an anonymous label (+), but none comes after it in the file. Add the ' +
      'label where the jump should go, or give that place a name.',
  },
  {
    message: 'but only the nearest anonymous label can be stored',
    text: 'Quarn keeps only the nearest anonymous label before and after a line, not ones further away ' +
      '(-- or ++). Give the label that is meant a name of its own and jump to that.',
  },
  {
    message: "Unknown instruction '",
    text: 'srcpack does not know this instruction or directive; the line is kept as a comment starting ' +
      'with *. Where it is the name of a macro, write out the instructions the macro stands for (Quarn ' +
      'has no macros). Otherwise check the spelling and the assembler chosen under -f.',
  },
  {
    message: 'Invalid arguments to',
    text: 'The instruction exists, but not with these operands: the Z80 has no such form (for example ' +
      'ld (de),b, or jp (de)). Check the operands and the registers they use; the line is kept as a comment.',
  },
  {
    message: 'cannot use a register in data',
    text: 'A data directive (.db, .dw) holds numbers and text, not registers: a register name here is ' +
      'probably a typing slip, or a label that has a register\'s name. Rename the label.',
  },
  {
    message: 'cannot use string constants in an expression',
    text: 'A string of more than one character can only stand alone in .db; in an expression only a single ' +
      'character (\'A\') is a number. Split the text off into .db, or use one character.',
  },
  {
    message: 'expression nested too deeply',
    text: 'The expression has more brackets inside brackets than the calculator can keep. Work part of it ' +
      'out into an equate of its own (part = ...) and use that.',
  },
  {
    message: 'expression too complex',
    text: 'The expression is longer than one record on the calculator can hold. Work part of it out into ' +
      'an equate of its own and use that name here.',
  },
  {
    message: 'this looks like spasm source (try -f spasm)',
    text: 'Something in the line is written as only spasm writes it (a reusable label such as _ or -_). ' +
      'Convert the file again as spasm source, so that srcpack reads it as spasm does.',
    retry: { format: 'spasm', label: 'Convert again as spasm source' },
  },
  {
    message: 'this looks like ZMASM source (try -f zmasm)',
    text: 'Something in the line is written as only ZDS and zmasm write it ($$, $B or $F, their anonymous ' +
      'labels). Convert the file again as ZDS source, so that srcpack reads it as they do.',
    retry: { format: 'zmasm', label: 'Convert again as ZDS or zmasm source' },
  },
  {
    message: 'refers to the reusable label',
    text: 'Quarn keeps only the nearest reusable label before and after a line (-_ and +_), not ones ' +
      'further away (--_, ++_). Give the label a name of its own and jump to that.',
  },
  {
    message: '(expected value or unary operator)',
    text: 'Something is missing before this point: an operand after an operator or a comma (as in ' +
      'ld a,1+ or ld (ix+),a). Add the missing number or name.',
  },
  {
    message: '(expected binary operator)',
    text: 'Two values stand side by side without an operator between them (as in ld a,1 2). Add the ' +
      'operator, or a comma where two operands were meant.',
  },
  {
    message: "(expected '",
    text: 'A bracket is not closed where it should be. Count the brackets of the line and close the one ' +
      'that is open.',
  },
  {
    message: 'at end of expression',
    text: 'The expression ends, but more follows on the line. Check for a missing comma or operator, or ' +
      'a comment without its ;.',
  },
  {
    message: 'numeric constant',
    text: 'A number holds a digit its base does not have (a G in a hex number, a 2 in a binary one), or ' +
      'letters follow it. Check how it is written: 0FFh, $FF and 0xFF are hex, %101 and 101b binary.',
  },
  {
    message: "' in expression",
    text: 'This character has no meaning in an expression. Check the line for a typing slip, or for an ' +
      'operator of your PC assembler that Quarn does not have.',
  },
  {
    message: "' in instruction",
    text: 'This character has no place in an instruction line. Check the line for a typing slip (a stray ' +
      'character, a comment without its ;).',
  },
  {
    message: 'Unterminated ',
    text: 'A string or a character constant opens with a quote but the line ends before the closing one. ' +
      'Add the closing quote.',
  },
  {
    message: 'does not fit in 16 bits; stored as',
    text: 'A constant on the calculator is 16 bits (0 to 65535, or -32768 to 32767); this value is larger, ' +
      'so only its lowest 16 bits are stored. Check the value if it was meant to be used.',
  },
  {
    message: 'does not fit in 16 bits',
    text: 'The calculator computes in 16 bits, so a value beyond 0 to 65535 (or -32768) cannot be kept. ' +
      'Check the number, or work the value out in smaller steps.',
  },
  {
    message: "this file's definition",
    text: 'The name is one of the system equates that Quarn has built in, and this file defines it again. ' +
      'The built-in value is used and the definition is kept as a comment; delete it, or rename your own.',
  },
  {
    message: '; choose another label',
    text: 'The label has the name of a system equate that Quarn has built in, so it cannot be a label of ' +
      'your own. Rename it (and the places that use it).',
  },
  {
    message: 'invalid label syntax',
    text: 'A label is a name of letters, digits and _ that starts with a letter or _, and may end in a ' +
      'colon. Check how this one is written.',
  },
  {
    message: 'Missing label before',
    text: '.equ and .set give a value to a name, so a name must come first (name .equ value). Add the name, ' +
      'or delete the line.',
  },
  {
    message: '.SET directive is not supported',
    text: 'Quarn has no .set, whose name can change its value; the line is stored as .equ. If the name ' +
      'is given another value later, give each value a name of its own.',
  },
  {
    message: 'is defined again (first at line',
    text: 'A label of this name comes earlier in the file. On the calculator both are one label; often ' +
      'two local labels of modules meet here. Rename one of them.',
  },
  {
    message: 'too many symbols',
    text: 'The file uses more names than one variable can number. Split it into two files, or use fewer ' +
      'names (local labels can often be shared).',
  },
  {
    message: 'cannot read import reference',
    text: 'A ;#IMPORT line of the printed text is damaged. Print the .8xv again with srcunpack, or ' +
      'correct the line as srcunpack prints it.',
  },
  {
    message: 'comment line too long',
    text: 'A comment line on the calculator holds at most 64 characters, so this one is split over ' +
      'several lines; nothing is lost. Without "Keep long comments" (-l) comments are wrapped to the screen.',
  },
  {
    message: 'no calculator form and',
    text: 'The calculator has no such character, so the one shown takes its place in the comments. Nothing ' +
      'else changes; write the comment in plain letters to keep it as it was.',
  },
  // srcunpack.
  {
    message: 'not a valid 8xv file',
    short: 'not a calculator variable file',
    text: 'The file does not begin as a calculator variable file does: it was cut short or is not a .8xv. ' +
      'Send it from the calculator again, or download it again.',
  },
  {
    message: 'unexpected EOF',
    short: 'the file is cut short',
    text: 'The file ends before its variable does: it was cut short, for example by a transfer that ' +
      'stopped. Send it from the calculator again.',
  },
  {
    message: 'not a valid Quarn source file',
    short: 'it holds no Quarn source',
    text: 'The file holds no Quarn source, only other variables. Choose the AppVar that Quarn or srcpack wrote.',
  },
  {
    message: 'the signature does not end in the usual bytes',
    text: 'The first bytes of the file are not quite those of a calculator variable file: it may have been ' +
      'changed on the way. What could be read is printed; check it, or send the variable again.',
  },
  {
    message: 'its entry header is',
    text: 'The header of a variable in the file has an unusual length: the file is damaged. What could be ' +
      'read is printed; send the variable from the calculator again.',
  },
  {
    message: 'its entry gives two data lengths',
    text: 'The two lengths a variable file gives for a variable differ: the file is damaged. The shorter ' +
      'one is read; send the variable from the calculator again.',
  },
  {
    message: 'after the end of the variable data',
    text: 'The file goes on after its variables and their checksum; those bytes are left alone. Nothing is ' +
      'lost if the printed text is complete.',
  },
  {
    message: 'checksum mismatch',
    text: 'The sum at the end of the file does not match its contents: some bytes changed on the way. ' +
      'What is printed may be wrong in places; send the variable from the calculator again.',
  },
  {
    message: 'the file ends before its checksum',
    text: 'The last two bytes of the file (its checksum) are missing: it was probably cut short. Check ' +
      'the end of the printed text, and send the variable again if it is incomplete.',
  },
  {
    message: 'Input file corrupted',
    text: 'A part of the variable points outside it: the variable is damaged. What can be read is printed; ' +
      'send it from the calculator again, or use a copy you kept.',
  },
  {
    message: 'overlaps section',
    text: 'Two parts of the variable claim the same bytes: it is damaged. What can be read is printed; send ' +
      'it from the calculator again.',
  },
  // incpack.
  // srcunpack --split: a program of several files written back.
  {
    message: 'no file is written for "',
    text: 'A marker of the variable names a file at a place the page does not write to (an absolute path, ' +
      'a path out of the folder, a device name, a character no file name may hold, a name that another ' +
      'file of the program needs as its folder). Its lines are kept in ' +
      'the file that included it instead, so nothing is lost; the variable may not have been packed here.',
  },
  {
    message: '" is the main file; its lines stay where they are',
    text: 'A marker inside the variable names the main file itself, which is written once only; the lines ' +
      'between its markers stay in the main file.',
  },
  {
    message: '" was read again with other lines',
    text: 'A file was read twice and its lines differ the second time (the text was edited, or the file means ' +
      'something else where it is read again). It is written once, with its first lines; the second copy ' +
      'stays in the file that included it, between its markers.',
  },
  {
    message: 'has no beginning here; the line is kept as it is',
    text: 'An end marker (;#ENDFILE) without its beginning before it, perhaps after the text was edited by ' +
      'hand. It is kept as a comment line.',
  },
  {
    message: 'has no end marker; it ends with the text',
    text: 'A file begins (;#FILE) but its end marker is missing, so the file runs to the end of the text. ' +
      'Check the end of that file in the ZIP.',
  },
  {
    message: '--split writes one program',
    short: 'several variables in one file',
    text: 'This .8xv holds several source variables, and only one program is written back into its files. ' +
      'Its text is printed all the same; to get the files of a program, keep its variable in a .8xv of its own.',
  },
  {
    message: "these are the calculator's system equates",
    text: 'The file is the calculator\'s own include file of system equates, which Quarn and srcpack have ' +
      'built in: programs use these names without a library. The library was written all the same; you ' +
      'need not send it.',
  },
  {
    message: 'no definitions',
    short: 'no definitions in it',
    text: 'incpack found no line of the form name equ value, so there is no library to build. Choose the ' +
      'include file that holds your equates, or pack this file as source.',
  },
  {
    message: 'more than any library needs; reading stopped',
    short: 'too large for a library',
    text: 'The definitions take more room than any library can, so reading stopped and nothing was written. ' +
      'Check that the file is an include file of equates.',
  },
  {
    message: 'no value given for',
    text: 'The line names a constant but gives it no value (name equ, with nothing after). Add the value, ' +
      'or delete the line.',
  },
  {
    message: 'cannot read the value',
    text: 'incpack could not work out the value of this constant. Check the expression for a typing slip; ' +
      'the message says where reading stopped.',
  },
  {
    message: 'as another name of this file took',
    text: 'Two long names of the file shorten to the same name on the calculator, so this one gets another ' +
      'ending, which a program that uses the library will not find under its own short name. Give one of ' +
      'the two a shorter, different name.',
  },
  {
    message: 'cannot compute the value of',
    text: 'The value cannot be worked out (a division by zero, say). Correct the expression; the constant is ' +
      'left out of the library.',
  },
  {
    message: 'which has no value (line',
    text: 'The value uses a name that is defined without a value. Give that name a value, or write the ' +
      'number in place of it.',
  },
  {
    message: 'refers to itself',
    text: 'The value of this constant depends on itself, through the names listed, so it has none. Give ' +
      'one of them a plain value.',
  },
  {
    message: 'unknown name',
    text: 'The value uses a name that the file does not define and that is no system equate. Define it in ' +
      'the file, or check its spelling.',
  },
  {
    message: 'syntax error',
    text: 'incpack could not read this line as a definition (name equ value, name = value, #define name ' +
      'value). Check the line; it is left out of the library.',
  },
  {
    message: 'has no end; the lines after it were read as usual',
    text: 'A block (an if, a macro, a comment) begins here but does not end, so incpack read the lines after ' +
      'it as definitions. Check that the block ends where it should.',
  },
  {
    message: 'with another value; the first definition is used',
    text: 'The constant is defined twice with different values; the library keeps the first. Delete or ' +
      'rename the other.',
  },
  {
    message: 'is too short',
    text: 'A name in a library needs at least three letters of packed text on the calculator, so this very ' +
      'short name is left out. Give it a longer name if programs use it.',
  },
  {
    message: 'no constant and w',
    text: 'These lines are macros, directives or other things that hold no constant, so the library leaves ' +
      'them out; this is expected for most include files.',
  },
  {
    message: 'more messages were left out',
    text: 'The file gives more messages than are worth listing; the first ones show what to fix.',
  },
  {
    message: 'it was not read',
    text: 'The line is longer than incpack reads, so it is left out of the library. Check that the file is ' +
      'an include file of equates.',
  },
  // Faults of the programs themselves, and of the machine.
  {
    message: 'INTERNAL ERROR',
    text: 'This is a fault in srcpack itself, not in your source: the line is kept as a comment. Please report ' +
      'it with the line that gives it.',
  },
  {
    message: "can't generate a unique name",
    text: 'Every short form of this long name is taken by another name of the file, so it cannot be stored. ' +
      'Rename it (or one of the names like it).',
  },
  {
    message: 'Out of memory',
    text: 'The browser gave the program no more memory. Close other tabs, or convert fewer or smaller files at once.',
  },
  {
    message: 'symbol names print more than the file can hold',
    text: 'The names stored in the variable are damaged, so some print as __Invalid_Sym_N. Send the variable ' +
      'from the calculator again, or use a copy you kept.',
  },
  {
    message: 'symbol names overlap',
    text: 'The names stored in the variable are damaged, so some print as __Invalid_Sym_N. Send the variable ' +
      'from the calculator again, or use a copy you kept.',
  },
];
