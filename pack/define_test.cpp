// "#define" lines: constants as equates, flags refused, and the conditions on them.
#include "pack/define.h"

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

// "#define NAME" alone is not stored, so a later condition on NAME takes the
// other branch on the calculator: said at the condition. An include guard
// tests its flag before the definition, where neither assembler has it.
TEST(DefineLine, ConditionsOnAFlagThatIsNotStored) {
  struct Case {
    std::vector<std::string> lines;
    SymbolCase mode;
    Bytes records;
    const char* messages;
  };
  const char* const refused = "#DEFINE directive is not supported\n";
  const std::string told =
      "'FAST' is set by the '#define FAST' of line 1, which is not stored: on the calculator this condition takes "
      "the other branch; define the flag as 'FAST = 1'\n";
  const Case cases[] = {
      // ifdef (13h) of symbol 0, nop, endif (11h)
      {{"#define FAST", "#ifdef FAST", " nop", "#endif"},
       SymbolCase::SENSITIVE,
       comment_record("*#define FAST") + hex("C2 13 00 00 00 90 C0 11"),
       nullptr},
      {{"#ifndef G", "#define G ; guard", "#endif"},
       SymbolCase::SENSITIVE,
       hex("C2 14 00 00") + comment_record("*#define G ; guard") + hex("C0 11"),
       "t.asm:2: #DEFINE directive is not supported\n"},
      // an equate of the name defines it on the calculator as well
      {{"#define FAST", "FAST = 1", "#ifdef FAST"},
       SymbolCase::SENSITIVE,
       comment_record("*#define FAST") + hex("C3 09 00 00 C1 C2 13 00 00"),
       "t.asm:1: #DEFINE directive is not supported\n"},
      // one name when case does not count, two when it does
      {{"#define FAST", "#ifndef fast"},
       SymbolCase::FOLD,
       comment_record("*#define FAST") + hex("C2 14 00 00"),
       nullptr},
      {{"#define FAST", "#ifndef fast"},
       SymbolCase::SENSITIVE,
       comment_record("*#define FAST") + hex("C2 14 00 00"),
       "t.asm:1: #DEFINE directive is not supported\n"},
      // after "#undef FAST" neither assembler has the flag
      {{"#define FAST", "#undef FAST", "#ifdef FAST"},
       SymbolCase::SENSITIVE,
       comment_record("*#define FAST") + comment_record("*#undef FAST") + hex("C2 13 00 00"),
       "t.asm:1: #DEFINE directive is not supported\nt.asm:2: Unknown instruction '#undef'\n"},
  };
  for (const Case& c : cases) {
    Packed p = pack_lines(c.lines, FLAGS_DEFAULT, c.mode);
    EXPECT_EQ(p.records, c.records) << c.lines[0] << " " << c.lines[1];
    std::string expected =
        c.messages != nullptr ? c.messages : "t.asm:1: " + std::string(refused) + "t.asm:2: " + told;
    EXPECT_EQ(p.messages, expected) << c.lines[0] << " " << c.lines[1];
  }
}

TEST(DefineLine, DefinesOfConstantsAreEquates) {
  // `name equ value` records: C0h + operand bytes, 09h, the name's ID, the value
  expect_lines({
      {"#define X 1", hex("C3 09 00 00 C1"), ""},
      {"#define LIMIT 1337d ; most", hex("C5 09 00 00 60 39 05") + comment_record("most"), ""},
      // the value's symbols are read first: BASE is ID 0, NEXT ID 1
      {"#define NEXT BASE+1", hex("C6 09 00 01 A3 00 00 C1"), ""},
      {"#DEFINE Y (2)", hex("C3 09 00 00 C2"), ""},
      // another name: RAM is ID 0, PLAYER ID 1
      {"#define PLAYER RAM ; alias", hex("C4 09 00 01 00 00") + comment_record("alias"), ""},
      {"top: #define X 1", hex("41 00 00") + comment_record("*#define X 1"), "#DEFINE directive is not supported"},
      {"#define curRow 5", comment_record("*#define curRow 5"),
       "'curRow' is a system name (844Bh here); this file's definition (5h) is kept as a comment"},
  });
  // text for the preprocessor, not a constant: refused as before, the line kept
  for (const char* line :
       {"#define bcall(x) rst 28h", "#define DEBUG", "#define DEBUG ; on", "#define end .end", "#define equ .equ",
        "#define halt nop", "#define halt 5", "#define DB 1", "#define stop halt ; the instruction",
        "#define N N+1", "#define N (n*2)", "#define HERE $+2", "#define MSG \"hi\"", "#define TWO 1,2",
        "#define X 1 \\ nop", "#define 9x 1", "#define MSG hello world", "#define P (1+", "#define Q 70000",
        "#define R 12abc", "#define S -_",
        // a value that uses an instruction's or a directive's word
        "#define W3 1+nop", "#define W equ", "#define V 2*.end", "#define U (ld)"}) {
    Packed p = pack_lines({line}, FLAGS_SPASM);
    EXPECT_EQ(p.records, comment_record(std::string("*") + line)) << line;
    EXPECT_EQ(p.messages, "t.asm:1: #DEFINE directive is not supported\n") << line;
  }
}

}  // namespace
