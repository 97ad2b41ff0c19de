// The line grammar: statements, label fields, mnemonics, equates, refused
// directives, comment fields and what becomes of text that cannot be converted.
#include "pack/translate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/varfile.h"
#include "format/nibble.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/symtab.h"
#include "tests/support/pack.h"

namespace {

// Records used below: label of ID n is 41 00 n; nop is 00 90; `ld a,b` is
// form 5Dh with b (C0h) in slot 0; `ld c,d` form 57h with d (C2h).
TEST(TranslateLine, LabelFieldRules) {
  expect_lines({
      {"loop: djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"loop djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"loop : djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"  loop: djnz loop", hex("41 00 00 02 34 00 00"), ""},
      // indented, the word is the mnemonic
      {"  loop nop", comment_record("*loop nop"), "Unknown instruction 'loop'"},
      {"nop", hex("00 90"), ""},
      {"NOP", hex("00 90"), ""},
      {"nop:", hex("41 00 00"), ""},
      {"end", Bytes(), ""},
      {"db 1", hex("C1 0F C1"), ""},
      // `equ` is no keyword of its own: a label, then the mnemonic `5`
      {"equ 5", hex("41 00 00") + comment_record("*5"), "Unknown instruction '5'"},
      // `define` is an unsupported directive, so it is no label either
      {"define X", comment_record("*define X"), "Unknown instruction 'define'"},
      {"start", hex("41 00 00"), ""},
      {"start ; go", hex("41 00 00") + comment_record("go"), ""},
      {"@: nop", hex("40 43 00 90"), ""},
      {"$$: nop", hex("40 43 00 90"), "warning: this looks like ZMASM source (try -f zmasm)"},
      {"5: nop", comment_record("*5: nop"), "invalid label syntax"},
      {"kEnter: nop", comment_record("*kEnter: nop"), "'kEnter' is a system name; choose another label"},
      {"kenter: nop", comment_record("*kenter: nop"),
       "'kenter' is the system name 'kEnter'; choose another label"},
      // a word beginning with '.' is a directive of some dialect, never a label
      {".module dotstar", comment_record("*.module dotstar"), "Unknown instruction '.module'"},
      {".fill 768,0 ; screen", hex("C3 0E 60 00 03") + comment_record("screen"), ""},
      {".binarymode ti8xapp", comment_record("*.binarymode ti8xapp"), "Unknown instruction '.binarymode'"},
      // alone, or before an instruction, it was a label in its assembler: the message says so
      {".again", comment_record("*.again"), "'.again' in the label column is no label here; write '.again:'"},
      {".Again ; c", comment_record("*.Again") + comment_record("c"),
       "'.Again' in the label column is no label here; write '.Again:'"},
      {".again djnz .again", comment_record("*.again djnz .again"),
       "'.again' in the label column is no label here; write '.again:'"},
      {"  .again", comment_record("*.again"), "Unknown instruction '.again'"},
      {".endmodule", comment_record("*.endmodule"), "Unknown instruction '.endmodule'"},
      {".local", comment_record("*.local"), "Unknown instruction '.local'"},
      {".local: nop", hex("41 00 00 00 90"), ""},  // with a colon it is a label
      {".size equ 5", hex("C3 09 00 00 C5"), ""},  // and so is an equate's name
      {".size = 5", hex("C3 09 00 00 C5"), ""},
      {".size .EQU 5", hex("C3 09 00 00 C5"), ""},
      {".equ x, 5", hex("C3 09 00 00 C5"), ""},  // the name after the equate word
      // the mnemonic field may follow the label without white space
      {"x:nop", hex("41 00 00 00 90"), ""},
  });
  EXPECT_EQ(pack_lines({"$$: nop"}, FLAGS_ZMASM).messages, "");
}

TEST(TranslateLine, OperandsAreReadBeforeTheLabel) {
  // `target` gets ID 0 before the new label `start` gets ID 1
  expect_lines({
      {"start: jp target", hex("41 00 01 02 52 00 00"), ""},
      {"start: jp start", hex("41 00 00 02 52 00 00"), ""},
      {"v = w", hex("C4 09 00 01 00 00"), ""},
      // a statement without a mnemonic reads its label at once
      {"a1: \\ jp a2", hex("41 00 00 02 52 00 01"), ""},
  });
}

TEST(TranslateLine, Equates) {
  const Bytes equate = hex("C3 09 00 00 C5");
  expect_lines({
      {"x = 5", equate, ""},
      {"x: = 5", equate, ""},
      {"x equ 5", equate, ""},
      {"X .EQU 5", equate, ""},
      {"x: .equ 5 ; five", equate + comment_record("five"), ""},
      {"x .set 5", equate, "warning: .SET directive is not supported (using .EQU instead)"},
      {"= 5", comment_record("*= 5"), "Missing label before .EQU"},
      {"  equ 5", comment_record("*equ 5"), "Missing label before .EQU"},
      {" .set 5", comment_record("*.set 5"), "Missing label before .SET"},
      // a failed equate keeps the label and the statement; a value that does not fit is reported
      {"x equ", comment_record("*x") + comment_record("*equ"), "Invalid arguments to 'equ'"},
      {"x equ 1, 2", comment_record("*x") + comment_record("*equ 1, 2"), "Invalid arguments to 'equ'"},
      {"x .EQU a", comment_record("*x") + comment_record("*.EQU a"), "Invalid arguments to '.equ'"},
      {"x = \"ab\"", comment_record("*x") + comment_record("*= \"ab\""), "Invalid arguments to 'equ'"},
      {"x equ ; none", comment_record("*x") + comment_record("*equ") + comment_record("none"),
       "Invalid arguments to 'equ'"},
      {"kEnter equ 5", comment_record("*kEnter") + comment_record("*equ 5"),
       "'kEnter' is a system name (5h here); this file's definition (5h) is kept as a comment"},
      {"curRow equ 1234h", comment_record("*curRow") + comment_record("*equ 1234h"),
       "'curRow' is a system name (844Bh here); this file's definition (1234h) is kept as a comment"},
      {"CURROW = 0", comment_record("*CURROW") + comment_record("*= 0"),
       "'CURROW' is the system name 'curRow' (844Bh here); this file's definition (0h) is kept as a comment"},
      {"_scrollUp equ 4534h", comment_record("*_scrollUp") + comment_record("*equ 4534h"),
       "'_scrollUp' is the system name '_ScrollUp' (4534h here); this file's definition (4534h) is kept as a "
       "comment"},
      {"curRow equ top+1", comment_record("*curRow") + comment_record("*equ top+1"),
       "'curRow' is a system name (844Bh here); this file's definition is kept as a comment"},
      {"textInverse equ 3", comment_record("*textInverse") + comment_record("*equ 3"),
       "'textInverse' is a system name (bit 3 here); this file's definition (3h) is kept as a comment"},
      // a value that cannot be read keeps the whole equate, its name with it
      {"big equ 65536", comment_record("*big equ 65536"), "value 10000h does not fit in 16 bits"},
      {"hi equ ((input & $ffff0000) >> 16) ; high word",
       comment_record("*hi equ ((input & $ffff0000) >> 16) ; high word"),
       "value FFFF0000h does not fit in 16 bits"},
      {"lo = -32768", hex("C6 09 00 00 92 60 00 80"), ""},  // a negative value written with a minus fits
      {"y .set", comment_record("*y") + comment_record("*.set"),
       "warning: .SET directive is not supported (using .EQU instead)\nInvalid arguments to '.set'"},
      // `#equ` is no equate word
      {"x #equ 5", hex("41 00 00") + comment_record("*#equ 5"), "Unknown instruction '#equ'"},
      // an indented name, unless it is an instruction's or a directive's
      {"    PORT_LINKPORT .equ 0", hex("C3 09 00 00 C0"), ""},
      {"\tx equ 5", equate, ""},
      {"  x = 5", equate, ""},
      {"\tld = 5", comment_record("*ld = 5"), "Unexpected '=' (expected value or unary operator)"},
      {"  db equ 5", comment_record("*db equ 5"), "Unexpected numeric constant (expected binary operator)"},
      // the name after .equ or .set, with or without a comma; the value's symbols come first
      {".equ x 5", equate, ""},
      {"\t.EQU X,5", equate, ""},
      {".equ x y", hex("C4 09 00 01 00 00"), ""},
      {".set x 5", equate, "warning: .SET directive is not supported (using .EQU instead)"},
      {".equ x a", comment_record("*.equ x a"), "Invalid arguments to '.equ'"},
      {".equ x", comment_record("*.equ x"), "Missing label before .EQU"},
      {".equ", comment_record("*.equ"), "Missing label before .EQU"},
      {".equ nop 5", comment_record("*.equ nop 5"), "Unexpected numeric constant (expected binary operator)"},
  });
}

// The first stored expression that the other precedence rule groups
// otherwise is told once per input: which rule read it, and how the other
// reads it and is chosen.
TEST(TranslateLine, PrecedenceThatDecidesAValueIsToldOnce) {
  struct Case {
    std::vector<std::string> lines;
    unsigned flags;
    Bytes records;
    const char* messages;
  };
  const Case cases[] = {
      // if (12h) of AND $ (GT 255 0), endif (11h)
      {{"#if $&255>0", "#endif"},
       FLAGS_DEFAULT,
       hex("C6 12 AD 40 A7 50 FF C0 C0 11"),
       "t.asm:1: note: the usual operator precedence reads this as $ & (255 > 0); TASM and spasm group from left "
       "to "
       "right, as ($ & 255) > 0, which -f tasm, -f spasm or --no-precedence chooses (said once per input)\n"},
      // u*v+2 is one value by both rules; u+v*2 is not, and is told once: equ of MUL (ADD u v) 2
      {{"x = u*v+2", "y = u+v*2", "t = u+v*2"},
       FLAGS_SPASM,
       hex("C9 09 00 02 A3 A0 00 00 00 01 C2 C9 09 00 03 A0 A3 00 00 00 01 C2 C9 09 00 04 A0 A3 00 00 00 01 C2"),
       "t.asm:2: note: operators group from left to right in this format, so this reads as (u + v) * 2; by the "
       "usual "
       "precedence it is u + (v * 2), which --normal-precedence chooses (said once per input)\n"},
      // the item of a list that differs: db (0Fh) 1, MUL (ADD 2 3) 4
      {{" db 1, 2+3*4"},
       FLAGS_TASM,
       hex("C6 0F C1 A0 A3 C2 C3 C4"),
       "t.asm:1: note: operators group from left to right in this format, so this reads as (2 + 3) * 4; by the "
       "usual "
       "precedence it is 2 + (3 * 4), which --normal-precedence chooses (said once per input)\n"},
      // the value of a #define stored as an equate: ADD 1 (MUL 2 3)
      {{"#define W 1+2*3"},
       FLAGS_DEFAULT,
       hex("C7 09 00 00 A3 C1 A0 C2 C3"),
       "t.asm:1: note: the usual operator precedence reads this as 1 + (2 * 3); TASM and spasm group from left to "
       "right, as (1 + 2) * 3, which -f tasm, -f spasm or --no-precedence chooses (said once per input)\n"},
      // parentheses decide alike under both
      {{"x = (1+2)*3"}, FLAGS_DEFAULT, hex("C7 09 00 00 A0 A3 C1 C2 C3"), ""},
      {{"x = (1+2)*3"}, FLAGS_TASM, hex("C7 09 00 00 A0 A3 C1 C2 C3"), ""},
  };
  for (const Case& c : cases) {
    Packed p = pack_lines(c.lines, c.flags);
    EXPECT_EQ(p.records, c.records) << c.lines[0];
    EXPECT_EQ(p.messages, c.messages) << c.lines[0];
  }
}

// A name the calculator cannot hold is stored under another one; the input's
// one note lists each stored so, in the order the source first uses them.
TEST(TranslateLine, NamesStoredUnderOtherNames) {
  const SourceCase cases[] = {
      {{"Err.NullString: nop", " jp Err.NullString"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 00 90 02 52 00 00"),
       "t.asm: note: 1 name is stored under another name, as the calculator requires: 'Err.NullString' as "
       "'Err@NullString_000'\n"},
      {{"disphl_skip_initial_leading_nonzero_actions: ret"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 00 A9"),
       "t.asm: note: 1 name is stored under another name, as the calculator requires: "
       "'disphl_skip_initial_leading_nonzero_actions' as 'd_s_i_l_n_actions_000'\n"},
      // by first use (ID), not by the order of the stored names
      {{" jp b.c", "a.b:"},
       SymbolCase::SENSITIVE,
       hex("02 52 00 00 41 00 01"),
       "t.asm: note: 2 names are stored under other names, as the calculator requires: 'b.c' as 'b@c_000', 'a.b' "
       "as "
       "'a@b_000'\n"},
      // a name no record uses is not stored; one stored in lower case (-I) is as asked
      {{" ld a,x.y+"},
       SymbolCase::SENSITIVE,
       comment_record("*ld a,x.y+"),
       "t.asm:1: Unexpected end of line (expected value or unary operator)\n"},
      {{"Loop: jp LOOP"}, SymbolCase::FOLD, hex("41 00 00 02 52 00 00"), ""},
  };
  expect_sources(cases);
}

// The calculator computes in 16 bits: a sum that leaves them and is then
// divided, shifted right or compared gives another value there than on the
// PC, and is kept whole; one that is only cut when stored gives the same word.
TEST(TranslateLine, WideIntermediateValues) {
  expect_lines({
      {"x = 320*256/64", comment_record("*x = 320*256/64"), "value 14000h does not fit in 16 bits"},
      {"x = (1<<16)>>8", comment_record("*x = (1<<16)>>8"), "value 10000h does not fit in 16 bits"},
      {"x = 256*256==0", comment_record("*x = 256*256==0"), "value 10000h does not fit in 16 bits"},
      {"x = 10 % (200*400)", comment_record("*x = 10 % (200*400)"), "value 13880h does not fit in 16 bits"},
      {"x = -(40000)/2", comment_record("*x = -(40000)/2"), "value -9C40h does not fit in 16 bits"},
      // whatever the constants: characters, system equates, flag offsets
      {"x = ('a'-65535)/1", comment_record("*x = ('a'-65535)/1"), "value -FF9Eh does not fit in 16 bits"},
      {"x = ('a'*700)/2", comment_record("*x = ('a'*700)/2"), "value 1093Ch does not fit in 16 bits"},
      {"x = (saveSScreen*2)/4", comment_record("*x = (saveSScreen*2)/4"), "value 10DD8h does not fit in 16 bits"},
      {"x = textFlags*20000/3", comment_record("*x = textFlags*20000/3"), "value 186A0h does not fit in 16 bits"},
      // however large, and before a logical not
      {"x = (1<<41)/2", comment_record("*x = (1<<41)/2"), "value 20000000000h does not fit in 16 bits"},
      {"x = (1<<100)/2", comment_record("*x = (1<<100)/2"), "value of more than 63 bits does not fit in 16 bits"},
      {"x = (1<<30)*(1<<30)*(1<<30)>1", comment_record("*x = (1<<30)*(1<<30)*(1<<30)>1"),
       "value of more than 63 bits does not fit in 16 bits"},
      {"x = !(256*256)", comment_record("*x = !(256*256)"), "value 10000h does not fit in 16 bits"},
      // a wide value brought back into 16 bits before it is divided: DIV (MUL (SHL 1 100) 0) 2
      {"x = (1<<100)*0/2", hex("CA 09 00 00 A1 A0 A5 C1 50 64 C0 C2"), ""},
      // DIV (AND (SHL 1 100) 255) 2
      {"x = ((1<<100)&255)/2", hex("CB 09 00 00 A1 AD A5 C1 50 64 50 FF C2"), ""},
      // fits all the way: DIV (MUL 100 3) 2
      {"x = 100*3/2", hex("C8 09 00 00 A1 A0 50 64 C3 C2"), ""},
      // leaves 16 bits only at the end, where both cut it alike: ADD FFFFh 1
      {"x = 0FFFFh+1", hex("C7 09 00 00 A3 61 FF FF C1"), ""},
  });
  // Without precedence 1+65535 is divided; with it, only 65535 is.
  expect_lines({{"x = 1+65535/5", comment_record("*x = 1+65535/5"), "value 10000h does not fit in 16 bits"}},
               FLAGS_TASM);
  expect_lines({{"x = 1+65535/5", hex("C9 09 00 00 A3 C1 A1 60 FF FF C5"), ""}});
}

TEST(TranslateLine, RefusedDirectivesKeepTheRestOfTheLine) {
  expect_lines({
      {"label: #include \"file.inc\" ; c", hex("41 00 00") + comment_record("*#include \"file.inc\" ; c"),
       "#INCLUDE directive is not supported"},
      {" include \"a.inc\" \\ nop", comment_record("*include \"a.inc\" \\ nop"),
       "#INCLUDE directive is not supported"},
      {" .INCLUDE a.inc", comment_record("*.INCLUDE a.inc"), "#INCLUDE directive is not supported"},
      {"#define X(a) a+1", comment_record("*#define X(a) a+1"), "#DEFINE directive is not supported"},
      {"#defcont \\ 2", comment_record("*#defcont \\ 2"), "#DEFINE directive is not supported"},
      // other spellings are unknown instructions
      {" .define X", comment_record("*.define X"), "Unknown instruction '.define'"},
      {" #incbin x", comment_record("*#incbin x"), "Invalid arguments to '#incbin'"},
  });
}

// The system equates are built in: their include is kept as a comment with a
// note, not refused; another calculator's include file is warned about.
TEST(TranslateLine, IncludesOfTheSystemEquates) {
  auto built_in = [](const std::string& name) {
    return "note: the system equates of " + name + " are built in; the line is kept as a comment";
  };
  auto other = [](const std::string& name) {
    return "warning: " + name +
           " holds the equates of the TI-84 Plus C SE: this source is for another calculator, and its system "
           "names "
           "take their TI-83 Plus values here; the line is kept as a comment";
  };
  struct Case {
    const char* line;
    std::string message;  // empty: the include is refused as any other
  };
  const Case cases[] = {
      {"#include \"ti83plus.inc\"", built_in("ti83plus.inc")},
      {" .include <TI83PLUS.INC>", built_in("TI83PLUS.INC")},
      {"#include \"..\\..\\ti83plus.inc\" ; the system", built_in("ti83plus.inc")},
      {" include include/Ti84Plus.inc", built_in("Ti84Plus.inc")},
      {"#include 'ti83plus.inc'", built_in("ti83plus.inc")},
      {"#include \"ti84pcse.inc\"", other("ti84pcse.inc")},
      {"#include \"mine.inc\"", ""},
      {"#include \"my_ti83plus.inc\"", ""},
      {"#include \"ti83plus.inc\" extra", ""},
      {"#include \"ti83plus.inc", ""},
      {"#include \"\"", ""},
  };
  for (const Case& c : cases) {
    Packed p = pack_lines({c.line});
    const char* word = c.line;
    while (*word == ' ') word++;
    std::string kept = "*";
    kept += word;
    EXPECT_EQ(p.records, comment_record(kept)) << c.line;
    std::string message = c.message.empty() ? "#INCLUDE directive is not supported" : c.message;
    EXPECT_EQ(p.messages, "t.asm:1: " + message + "\n") << c.line;
  }
  // Once per input: the second include of either kind is stored without a word.
  Packed twice = pack_lines({"#include \"ti83plus.inc\"", "#include <ti84plus.inc>", "#include \"ti84pcse.inc\"",
                             "#include \"ti84pcse.inc\""});
  EXPECT_EQ(twice.messages, "t.asm:1: " + built_in("ti83plus.inc") + "\nt.asm:3: " + other("ti84pcse.inc") + "\n");
}

TEST(TranslateLine, StatementsSeparatedByBackslash) {
  expect_lines({
      {"ld a,b \\ ld c,d ; both", hex("01 5D C0 01 57 C2") + comment_record("both"), ""},
      {"LD A,B", hex("01 5D C0"), ""},
      // `foo` starts the second statement directly after '\': a label
      {"ld a,b\\foo", hex("01 5D C0 41 00 00"), ""},
      {"ld a,b\\ foo", hex("01 5D C0") + comment_record("*foo"), "Unknown instruction 'foo'"},
      {"\\nop\\\\nop\\", hex("00 90 00 90"), ""},
      // a comment field ends the line: its '\' separates nothing
      {"nop ; a \\ nop", hex("00 90") + comment_record("a \\ nop"), ""},
      // the statement that fails is kept alone; the others are translated
      {"nop \\ foo 1 \\ nop", hex("00 90") + comment_record("*foo 1 ") + hex("00 90"),
       "Unknown instruction 'foo'"},
  });
}

TEST(TranslateLine, InstructionsTriedFormByForm) {
  expect_lines({
      {"ld a,1", hex("02 83 C7 C1"), ""},
      {"ld a,(ix+5)", hex("02 6A C7 C5"), ""},
      {"jr c,loop", hex("03 55 EB 00 00"), ""},
      {"sll b", hex("01 DA C0"), ""},
      {"SL1 B", hex("01 DA C0"), ""},
      {"jr po,loop", comment_record("*jr po,loop"), "Invalid arguments to 'jr'"},
      {"sll 5", comment_record("*sll 5"), "Invalid arguments to 'sll'"},
      {"nop 1", comment_record("*nop 1"), "Invalid arguments to 'nop'"},
      {"LD A,B,C", comment_record("*LD A,B,C"), "Invalid arguments to 'ld'"},
      {"foo: bar 1", hex("41 00 00") + comment_record("*bar 1"), "Unknown instruction 'bar'"},
      // the statement text ends before the comment field
      {"ex af,bc ; swap", comment_record("*ex af,bc") + comment_record("swap"), "Invalid arguments to 'ex'"},
  });
}

TEST(TranslateLine, FormsThatDependOnTheDialect) {
  struct Outcome {
    Bytes records;
    std::string messages;
  };
  struct Row {
    const char* line;
    Outcome plain, tasm, spasm, zds;
  };
  const std::string spasm_hint = "warning: this looks like spasm source (try -f spasm)";
  const std::string zmasm_hint = "warning: this looks like ZMASM source (try -f zmasm)";
  const std::string plus = "Unexpected '+' (expected value or unary operator)";
  const std::string two_back =
      "'--_' refers to the reusable label 2 back; only the nearest one (-_ or +_) can be stored";
  const Outcome symbol_label{hex("41 00 00 00 90"), ""};
  const Outcome minus_symbol{hex("03 34 92 00 00"), spasm_hint};
  const Outcome plus_refused{comment_record("*jr +_"), spasm_hint + "\n" + plus};
  const Outcome minus_minus{hex("04 34 92 92 00 00"), spasm_hint};
  const Outcome octal{hex("03 83 C7 52 0F"), ""};
  // with the note on the rule that decided it
  const Outcome precedence{
      hex("06 83 C7 A3 C1 A0 C2 C3"),
      "note: the usual operator precedence reads this as 1 + (2 * 3); TASM and spasm group from left "
      "to right, as (1 + 2) * 3, which -f tasm, -f spasm or --no-precedence chooses (said once "
      "per input)"};
  const Outcome left_to_right{
      hex("06 83 C7 A0 A3 C1 C2 C3"),
      "note: operators group from left to right in this format, so this reads as (1 + 2) * 3; by "
      "the usual precedence it is 1 + (2 * 3), which --normal-precedence chooses (said once "
      "per input)"};
  const Outcome dollars{hex("40 43 00 90"), zmasm_hint};
  const Outcome org{hex("C3 15 61 95 9D"), ""};
  const Outcome symbol_jump{hex("03 55 E8 00 00"), ""};
  const Outcome minus_label{comment_record("*-: nop"), "Unexpected '-' in instruction"};
  const Outcome brace{comment_record("*djnz {-}"), "Unexpected '{' in expression"};
  const Outcome binary{hex("03 83 C7 53 0A"), ""};
  const Outcome equate{hex("C3 09 00 00 C0"), ""};
  const Outcome add_c{hex("01 08 C1"), ""};
  const Outcome fill{hex("C4 0F 51 FF 51 FF"), ""};
  const Outcome end_if{hex("C0 11"), ""};
  const Outcome again{comment_record("*.again"), "'.again' in the label column is no label here; write '.again:'"};
  const Row rows[] = {
      {"_: nop", symbol_label, symbol_label, {hex("40 43 00 90"), ""}, symbol_label},
      {"_ nop", symbol_label, symbol_label, {hex("40 43 00 90"), ""}, symbol_label},
      {"\tdjnz -_", minus_symbol, minus_symbol, {hex("01 34 42"), ""}, minus_symbol},
      {"\tjr +_", plus_refused, plus_refused, {hex("01 54 43"), ""}, plus_refused},
      {"\tdjnz --_", minus_minus, minus_minus, {comment_record("*djnz --_"), two_back}, minus_minus},
      {"\tld a,@17", octal, octal, octal, {hex("03 83 C7 00 00"), ""}},
      {"\tld a,1+2*3", precedence, left_to_right, left_to_right, precedence},
      {"$$: nop", dollars, dollars, dollars, {hex("40 43 00 90"), ""}},
      {"\torg 9D95h", org, org, {hex("C3 16 61 95 9D"), ""}, org},
      // a bare '_' is spasm's next reusable label (jr nz, form 55h, nz E8h)
      {"\tjr nz,_", symbol_jump, symbol_jump, {hex("02 55 E8 43"), ""}, symbol_jump},
      // Brass's reusable labels, read where Brass is
      {"-: nop", {hex("40 43 00 90"), ""}, minus_label, minus_label, minus_label},
      {"\tdjnz {-}",
       {comment_record("*djnz {-}"), "'{-}' is the last '-' label, and there is none before it"},
       brace,
       brace,
       brace},
      // 0b is binary in every dialect (ld a,n: form 83h)
      {"\tld a,0b1010", binary, binary, binary, binary},
      // and so are these: an indented equate (09h, ID 0, 0), add c (form 08h),
      // a fill of FFh as db (0Fh), fasmg's end if (endif, 11h), and a dot word alone
      {"    PORT .equ 0", equate, equate, equate, equate},
      {"\tadd c", add_c, add_c, add_c, add_c},
      {"\tds 2,0FFh", fill, fill, fill, fill},
      {"\tend if", end_if, end_if, end_if, end_if},
      {".again", again, again, again, again},
  };
  for (const Row& row : rows) {
    const std::pair<const Outcome*, unsigned> dialects[] = {
        {&row.plain, FLAGS_DEFAULT}, {&row.tasm, FLAGS_TASM}, {&row.spasm, FLAGS_SPASM}, {&row.zds, FLAGS_ZMASM}};
    for (const auto& [expected, flags] : dialects) {
      Packed p = pack_lines({row.line}, flags);
      EXPECT_EQ(p.records, expected->records) << row.line << " flags " << flags;
      EXPECT_EQ(p.messages, messages_at_line_1(expected->messages.c_str())) << row.line << " flags " << flags;
    }
  }
}

TEST(TranslateLine, FailedOperandsKeepTheRestOfTheLine) {
  expect_lines({
      {"ld a, 1+ ; note", comment_record("*ld a, 1+ ; note"),
       "Unexpected end of line (expected value or unary operator)"},
      {"top: ld a,( \\ nop", hex("41 00 00") + comment_record("*ld a,( \\ nop"),
       "Unexpected end of line (expected value or unary operator)"},
      {" db 12abc", comment_record("*db 12abc"), "Unexpected 'a' in base-10 numeric constant"},
      // '=' is only stepped over: the white space after it is operand text
      {"x = ", comment_record("*x = "), "Unexpected end of line (expected value or unary operator)"},
  });
}

TEST(TranslateLine, StatementNotReadToItsEndIsKeptWhole) {
  // No record from part of a statement: the line from the statement's start,
  // comment field and later statements included, is one '*' comment; a label
  // read before stays. Only the first message of the statement is given.
  const char* const stray_close = "Unexpected ')' at end of expression";
  const char* const stray_open = "Unexpected '(' at end of expression";
  const char* const unterminated = "Unterminated character constant";
  const char* const misnamed =
      "'name?' cannot be a label: a name holds letters, digits, '_', '.', '@' and '$', not '?'; rename the label";
  const char* const misnamed_ok =
      "'is_ok?' cannot be a label: a name holds letters, digits, '_', '.', '@' and '$', not '?'; rename the label";
  expect_lines({
      // a stray bracket after the operands
      {" db x)", comment_record("*db x)"), stray_close},
      {" db 1)2", comment_record("*db 1)2"), stray_close},
      {" ld a,(x))", comment_record("*ld a,(x))"), stray_close},
      {"ld a,b) x ; c", comment_record("*ld a,b) x ; c"), stray_close},
      {" ld b,4(ix)", comment_record("*ld b,4(ix)"), stray_open},
      {"top: db 1)2 ; two", hex("41 00 00") + comment_record("*db 1)2 ; two"), stray_close},
      // a character that starts no field
      {"foo: (1)", hex("41 00 00") + comment_record("*(1)"), "Unexpected '(' in instruction"},
      {"nop: : nop", hex("41 00 00") + comment_record("*: nop"), "Unexpected ':' in instruction"},
      // a word run into other text is no label: the source defines none
      {"name?:", comment_record("*name?:"), misnamed},
      {"  is_ok?: ret", comment_record("*is_ok?: ret"), misnamed_ok},
      {"WAIT(5)", comment_record("*WAIT(5)"), "Unknown instruction 'wait'"},
      {"swap(hl, de) ; macro use", comment_record("*swap(hl, de) ; macro use"), "Unexpected ',' (expected ')')"},
      {"x=5", hex("C3 09 00 00 C5"), ""},
      {"x;note", hex("41 00 00") + comment_record("note"), ""},
      {".echoln \"Page 0\"", comment_record("*.echoln \"Page 0\""),
       "'.echoln' prints a message while a PC assembler runs, which the calculator cannot; the statement is kept "
       "as a comment"},
      {".variablename \"NAME\" ; comment", comment_record("*.variablename \"NAME\"") + comment_record("comment"),
       "Unknown instruction '.variablename'"},
      {"{", comment_record("*{"), "Unexpected '{' in instruction"},
      // a quoted constant that runs into the end of the line
      {" db 'ab", comment_record("*db 'ab"), unterminated},
      {" .db '\\', kQuit, kMode", comment_record("*.db '\\', kQuit, kMode"), unterminated},
      {" db \"a ; b \\ nop", comment_record("*db \"a ; b \\ nop"), "Unterminated string constant"},
      {"x equ 'a", comment_record("*x equ 'a"), unterminated},
      // statements before the one that fails are translated, later ones are kept in it
      {"ld a,b \\ ld b,4(ix) \\ nop ; c", hex("01 5D C0") + comment_record("*ld b,4(ix) \\ nop ; c"), stray_open},
      {"nop \\ foo: (1) \\ nop", hex("00 90 41 00 00") + comment_record("*(1) \\ nop"),
       "Unexpected '(' in instruction"},
      // a statement translated to its end that fails keeps only itself
      {"nop 'x' \\ nop", comment_record("*nop 'x'") + hex("00 90"), "Invalid arguments to 'nop'"},
  });
}

TEST(TranslateLine, BlankLinesAndCommentFields) {
  EXPECT_EQ(pack_lines({"", " \t\r"}).records, Bytes());
  EXPECT_EQ(pack_lines({"", " \t"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE, CommentOptions{true, true}).records,
            hex("80 00"));
  EXPECT_EQ(pack_lines({";"}).records, hex("80 00"));
  // a blank line ends the paragraph; a statement flushes it before its records
  EXPECT_EQ(pack_lines({"; one", "", "; two", "x: nop"}).records,
            comment_record("one") + comment_record("two") + hex("41 00 00 00 90"));
  EXPECT_EQ(pack_lines({"; one", "; two", "nop ; three", "; four"}).records,
            comment_record("one two") + hex("00 90") + comment_record("three four"));
  // a source comment flushes the paragraph ahead of itself
  EXPECT_EQ(pack_lines({"; why", " foo"}).records, comment_record("why") + comment_record("*foo"));
}

TEST(TranslateLine, BytesAboveAsciiNeverBreakTheLine) {
  // Each byte above ASCII is stored as '?' in a comment: one warning per file
  // says so. Source kept as a '*' comment has its own message instead.
  const std::string two =
      "\nwarning: 2 characters of comments have no calculator form and were replaced (byte C3h shows as '?')";
  const std::string four =
      "\nwarning: 4 characters of comments have no calculator form and were replaced (byte C3h shows as '?')";
  expect_lines({
      // in a label: reported by the lexer and kept as a comment
      {"caf\xC3\xA9: nop", comment_record("*caf\xC3\xA9: nop"), "Unexpected '\xC3' in expression"},
      {"\xC3\xA9t\xC3\xA9", comment_record("*\xC3\xA9t\xC3\xA9"), "Unexpected '\xC3' in expression"},
      // in a comment: mapped like any other character
      {"nop ; caf\xC3\xA9", hex("00 90") + comment_record("caf??"), two.c_str() + 1},
      // in a string: kept as they are
      {" ascii \"\xE2\x82\xAC\"", hex("C3 81 E2 82 AC"), ""},
      // as a mnemonic: an unknown instruction
      {" \xC3\xA9 1", comment_record("*\xC3\xA9 1"), "Unknown instruction '\xC3\xA9'"},
      {"nop ; \xC3\xA9t\xC3\xA9", hex("00 90") + comment_record("??t??"), four.c_str() + 1},
      {"nop \x80", comment_record("*nop \x80"), "Unexpected '\x80' in expression"},
  });
}

TEST(TranslateLine, EncodingFailureKeepsTheStatement) {
  // 22 symbol references and 21 operators need 65 bytes; one reference fewer fits 62
  std::string fits = "x";
  for (int i = 0; i < 20; i++) fits += "*x";
  std::string too_long = fits + "*x";
  Packed ok = pack_lines({" jp " + fits});
  EXPECT_EQ(ok.messages, "");
  ASSERT_EQ(ok.records.size(), 64u);
  EXPECT_EQ(Bytes(ok.records.begin(), ok.records.begin() + 5), hex("3E 52 A0 A0 A0"));

  expect_lines({
      {(" jp " + too_long).c_str(), comment_record("*jp " + too_long), "expression too complex"},
      {("q equ " + too_long).c_str(), comment_record("*q") + comment_record("*equ " + too_long),
       "expression too complex"},
  });
}

}  // namespace
