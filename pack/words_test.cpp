// The word table: every word of the dialects, with its prefixes and role.
#include "pack/words.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "format/directive_table.h"
#include "pack/context.h"
#include "pack/matcher.h"
#include "tests/support/pack.h"

namespace {

constexpr int NONE = -1;  // no row

TEST(WordTable, WordsWithOneOptionalPrefix) {
  struct Case {
    const char* word;
    int role;  // a WordRole, or NONE
    int code;  // the directive code of a directive word
  };
  // clang-format off
  const Case cases[] = {
      // coded directives, with or without one prefix
      {"ascii", WORD_DIRECTIVE, 0x81}, {"asciz", WORD_DIRECTIVE, 0x82}, {"incbin", WORD_DIRECTIVE, 0x84},
      {"bcall", WORD_BCALL, 5},        {"b_call", WORD_BCALL, 5},       {"bjump", WORD_BCALL, 6},
      {".b_jump", WORD_BCALL, 6},      {"break", WORD_DIRECTIVE, 7},    {"jq", WORD_DIRECTIVE, 10},
      {"align", WORD_DIRECTIVE, 12},   {"assert", WORD_DIRECTIVE, 13},  {"block", WORD_DIRECTIVE, 14},
      {"ds", WORD_DIRECTIVE, 14},      {"defs", WORD_DIRECTIVE, 14},    {".defs", WORD_DIRECTIVE, 14},
      {"byte", WORD_DIRECTIVE, 15},    {"db", WORD_DIRECTIVE, 15},      {"#defb", WORD_DIRECTIVE, 15},
      {"defm", WORD_DIRECTIVE, 15},    {"else", WORD_DIRECTIVE, 16},    {"endif", WORD_DIRECTIVE, 17},
      {"if", WORD_DIRECTIVE, 18},      {"ifdef", WORD_DIRECTIVE, 19},   {"ifndef", WORD_DIRECTIVE, 20},
      {"org", WORD_DIRECTIVE, 21},     {".rorg", WORD_DIRECTIVE, 22},   {"word", WORD_DIRECTIVE, 23},
      {"dw", WORD_DIRECTIVE, 23},      {"defw", WORD_DIRECTIVE, 23},    {"text", WORD_DIRECTIVE, 0x81},
      // dropped, refused, blocks
      {"end", WORD_END, 0},            {"#end", WORD_END, 0},           {"processor", WORD_IGNORED, 0},
      {"nolist", WORD_IGNORED, 0},     {".list", WORD_IGNORED, 0},      {"elif", WORD_REFUSED, 0},
      {"define", WORD_REFUSED, 0},     {".define", WORD_REFUSED, 0},    {"#define", WORD_DEFINE, 0},
      {"include", WORD_INCLUDE, 0}, {".include", WORD_INCLUDE, 0}, {"#defcont", WORD_REFUSED_LINE, 0},
      {"macro", WORD_MACRO_START, 0},  {"#macro", WORD_MACRO_START, 0}, {"#endm", WORD_MACRO_END, 0},
      {".endmacro", WORD_MACRO_END, 0}, {"#comment", WORD_BLOCK_START, 0}, {"#endcomment", WORD_BLOCK_END, 0},
      // equates: equ and .equ, .set
      {"equ", WORD_EQUATE, 0},         {".equ", WORD_EQUATE, 0},        {".set", WORD_SET, 0},
      // another spelling takes no prefix
      {"sll", WORD_SPELLING, 0},       {"sl1", WORD_SPELLING, 0},       {"ex", WORD_SPELLING, 0},
      // a prefix that the word does not take, two prefixes, case, instructions, partial words
      {"#equ", NONE, 0},               {"set", NONE, 0},                {"#set", NONE, 0},
      {"comment", NONE, 0},            {".comment", NONE, 0},           {"defcont", NONE, 0},
      {".sll", NONE, 0},               {"ld", NONE, 0},                 {"..db", NONE, 0},
      {".#db", NONE, 0},               {"DB", NONE, 0},                 {"d", NONE, 0},
      {"dbx", NONE, 0},                {"db ", NONE, 0},                {"", NONE, 0},
      {".", NONE, 0},                  {"#", NONE, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Word word = word_find(c.word);
    ASSERT_EQ(word.row == nullptr ? NONE : word.row->role, c.role) << "'" << c.word << "'";
    if (c.role == WORD_DIRECTIVE || c.role == WORD_BCALL) {
      EXPECT_EQ(word.row->code, c.code) << c.word;
    }
    if (word.row != nullptr) {
      EXPECT_EQ(word.prefixed, c.word[0] == '.' || c.word[0] == '#') << c.word;
    }
  }
}

TEST(WordTable, WhatAWordAddsAndWhetherItMayBeALabel) {
  // Only the bcall words as written without a prefix read a system routine without '_'.
  EXPECT_EQ(word_operand_flags(word_find("bcall")), unsigned{STATEMENT_BCALL_OPERAND});
  EXPECT_EQ(word_operand_flags(word_find("b_jump")), unsigned{STATEMENT_BCALL_OPERAND});
  EXPECT_EQ(word_operand_flags(word_find("#bcall")), 0u);
  EXPECT_EQ(word_operand_flags(word_find("call")), 0u);
  EXPECT_EQ(word_operand_flags(word_find("db")), 0u);
  // "equ 5", "endmacro" at the start of a line are labels; "end", "include", "macro" are not.
  for (const char* word : {"equ", ".set", "endmacro", "foo", "comment", "defcont"})
    EXPECT_FALSE(word_is_keyword(word_find(word))) << word;
  for (const char* word : {"end", "list", "include", "define", ".define", "macro", "endm", "db", "sll"})
    EXPECT_TRUE(word_is_keyword(word_find(word))) << word;
}

TEST(WordTable, SpellingsNameTheirPlainInstruction) {
  for (const char* word : {"sll", "sl1"}) {
    const Word found = word_find(word);
    ASSERT_TRUE(word_is(found, WORD_SPELLING)) << word;
    EXPECT_EQ(found.row->spelling, SPELL_MNEMONIC) << word;
    EXPECT_EQ(find_mnemonic(found.row->text), 0xDA) << word;  // slia
    EXPECT_EQ(find_mnemonic(word), 0) << word;
  }
  // The other spellings rewrite the operands of a real instruction.
  for (const char* word : {"sub", "and", "or", "xor", "cp", "add", "adc", "sbc", "ex", "in"}) {
    const Word found = word_find(word);
    ASSERT_TRUE(word_is(found, WORD_SPELLING)) << word;
    EXPECT_NE(found.row->spelling, SPELL_MNEMONIC) << word;
    EXPECT_NE(find_mnemonic(word), 0) << word;
  }
}

TEST(WordTable, EveryCodeSrcpackReadsHasAWord) {
  std::set<int> read;
  for (const char* word : {"bcall", "bjump", "break", "jq", "align", "assert", "ds", "db", "else", "endif", "if",
                           "ifdef", "ifndef", "org", "rorg", "dw", "ascii", "asciz", "incbin"}) {
    const Word found = word_find(word);
    ASSERT_NE(found.row, nullptr) << word;
    read.insert(found.row->code);
  }
  // A code that srcpack reads has a word; one that it does not read has none.
  for (const DirectiveRow& row : DIRECTIVES)
    EXPECT_EQ(read.count(row.code) == 1, row.operands != OPERANDS_NOT_READ) << row.code;
}

TEST(WordLines, OtherSpellingsOfAnInstructionGiveItsPlainForm) {
  // The PC assemblers accept these for the instruction on the right; the
  // record must be that instruction's, which the plain form is tested for.
  const char* const pairs[][2] = {
      {"sub a,b", "sub b"},           {"SUB A,B", "sub b"},
      {"and a,5", "and 5"},           {"or a,(hl)", "or (hl)"},
      {"xor a,(ix+3)", "xor (ix+3)"}, {"xor a,[iy-2]", "xor (iy-2)"},
      {"cp a,-1", "cp -1"},           {"cp a,ixh", "cp ixh"},
      {"and a,a", "and a"},           {"sub a,label", "sub label"},
      {"in f,(c)", "in (c)"},         {"IN F , (C)", "in (c)"},
      {"ex hl,de", "ex de,hl"},       {"EX HL,DE", "ex de,hl"},
      {"ld a,1337d", "ld a,1337"},    {"ld hl,48D", "ld hl,48"},
      {"add c", "add a,c"},           {"ADD (HL)", "add a,(hl)"},
      {"add ixl", "add a,ixl"},       {"add (iy+4)", "add a,(iy+4)"},
      {"add 10h", "add a,10h"},       {"adc b", "adc a,b"},
      {"adc iyh", "adc a,iyh"},       {"sbc (hl)", "sbc a,(hl)"},
      {"sbc 1", "sbc a,1"},           {"sli b", "slia b"},
      {"SLI (ix+1)", "slia (ix+1)"},
  };
  for (const auto& pair : pairs) {
    Packed written = pack_lines({pair[0]});
    Packed plain = pack_lines({pair[1]});
    ASSERT_FALSE(plain.records.empty()) << pair[1];
    EXPECT_LT(plain.records[0], 0x40) << pair[1] << " is an instruction record";
    EXPECT_EQ(written.records, plain.records) << pair[0];
    EXPECT_EQ(written.messages, "") << pair[0];
    EXPECT_EQ(plain.messages, "") << pair[1];
  }
  // only those spellings: others stay invalid, and keep their text
  expect_lines({
      {"sub b,a", comment_record("*sub b,a"), "Invalid arguments to 'sub'"},
      {"sub a,b,c", comment_record("*sub a,b,c"), "Invalid arguments to 'sub'"},
      {"cp a,(bc)", comment_record("*cp a,(bc)"), "Invalid arguments to 'cp'"},
      {"ld a,a,b", comment_record("*ld a,a,b"), "Invalid arguments to 'ld'"},
      {"in f,(bc)", comment_record("*in f,(bc)"), "Invalid arguments to 'in'"},
      {"in f", comment_record("*in f"), "Invalid arguments to 'in'"},
      {"ex de,de", comment_record("*ex de,de"), "Invalid arguments to 'ex'"},
      // the accumulator is left out only before an operand of its own forms
      {"add hl", comment_record("*add hl"), "Invalid arguments to 'add'"},
      {"sbc bc", comment_record("*sbc bc"), "Invalid arguments to 'sbc'"},
      {"add", comment_record("*add"), "Invalid arguments to 'add'"},
  });
  // add a,c is form 08h with c (C1h); adc a,(hl) form 01h with C6h; sbc a,ixl form C9h with DDh
  expect_lines({
      {"add c", hex("01 08 C1"), ""},
      {"adc (hl)", hex("01 01 C6"), ""},
      {"sbc ixl", hex("01 C9 DD"), ""},
      // z80asm's sli: slia, form DAh, with c (C1h)
      {"sli c", hex("01 DA C1"), ""},
  });
}

// The forms on which the dialects differ, one row each: records and messages
// without -f (as for Brass), with -f tasm, -f spasm and -f zds.
TEST(WordLines, BcallOperandsAndLabels) {
  expect_lines({
      {"GetKey: bcall(_GetKey)", hex("41 00 00 C3 05 64 72 49"), ""},
      {"GetKey: b_call(GetKey)", hex("41 00 00 C3 05 64 72 49"), ""},
      {" bjump GetKey", hex("C3 06 64 72 49"), ""},
      {" B_JUMP(GetKey)", hex("C3 06 64 72 49"), ""},
      // only while the operand of exactly these words is read
      {" call GetKey", hex("02 1C 00 00"), ""},
      {" #bcall GetKey", hex("C2 05 00 00"), ""},
  });
}

}  // namespace
