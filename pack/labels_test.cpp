// Label records: named labels, labels defined again, the anonymous labels of
// the dialects and their references, and labels that cannot be recorded.
#include "pack/labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pack/comments.h"
#include "pack/context.h"
#include "pack/symtab.h"
#include "tests/support/pack.h"

namespace {

// A name given to a second label (two '.module's with a local label each,
// the modules dropped) or equate is reported where it comes again; both
// definitions stay.
TEST(TranslateLine, ALabelDefinedAgain) {
  const SourceCase cases[] = {
      {{"_loop: nop", "_loop:"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 00 90 41 00 00"),
       "t.asm:2: warning: label '_loop' is defined again (first at line 1)\n"},
      {{"one:", "two:", "", "one: nop", "one:"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 41 00 01 41 00 00 00 90 41 00 00"),
       "t.asm:4: warning: label 'one' is defined again (first at line 1)\n"
       "t.asm:5: warning: label 'one' is defined again (first at line 1)\n"},
      // case decides whether two spellings are one name
      {{"Loop:", "loop:"}, SymbolCase::SENSITIVE, hex("41 00 00 41 00 01"), ""},
      {{"Loop:", "loop:"},
       SymbolCase::INSENSITIVE,
       hex("41 00 00 41 00 00"),
       "t.asm:2: warning: label 'loop' is defined again (first at line 1)\n"},
      // named as written, '@' and all (stored as calculator character 5Bh)
      {{"a@b:", "a@b:"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 41 00 00"),
       "t.asm:2: warning: label 'a@b' is defined again (first at line 1)\n"},
      // a name used before its label is no second definition
      {{" jp x", "x:"}, SymbolCase::SENSITIVE, hex("02 52 00 00 41 00 00"), ""},
      // equates defined twice, or an equate and a label of one name, also under case folding:
      // equ (09h) of symbol 1 and DIV (SUB $ mapTable) 2
      {{"mapTable:", "WEAPONSHOP = ($-mapTable)/2", "weaponShop:"},
       SymbolCase::FOLD,
       hex("41 00 00 C8 09 00 01 A1 A4 40 00 00 C2 41 00 01"),
       "t.asm:3: warning: 'weaponShop' is defined again (first at line 2)\n"},
      {{"x equ 1", "x equ 2"},
       SymbolCase::SENSITIVE,
       hex("C3 09 00 00 C1 C3 09 00 00 C2"),
       "t.asm:2: warning: 'x' is defined again (first at line 1)\n"},
      {{"x:", "x = 1"},
       SymbolCase::SENSITIVE,
       hex("41 00 00 C3 09 00 00 C1"),
       "t.asm:2: warning: 'x' is defined again (first at line 1)\n"},
      // the two arms of one condition (ifdef 13h, else 10h, endif 11h): only one is assembled
      {{"#ifdef T", "x equ 1", "#else", "x equ 2", "#endif"},
       SymbolCase::SENSITIVE,
       hex("C2 13 00 00 C3 09 00 01 C1 C0 10 C3 09 00 01 C2 C0 11"),
       ""},
      // inside a condition (if 12h) and after it: both may be assembled
      {{"#if 1", "x:", "#endif", "x:"},
       SymbolCase::SENSITIVE,
       hex("C1 12 C1 41 00 00 C0 11 41 00 00"),
       "t.asm:4: warning: label 'x' is defined again (first at line 2)\n"},
  };
  expect_sources(cases);
}

// The calculator computes in 16 bits: a sum that leaves them and is then
// divided, shifted right or compared gives another value there than on the
// PC, and is kept whole; one that is only cut when stored gives the same word.
TEST(TranslateLine, ReusableLabelsOfSpasm) {
  // `_` in the label column is the anonymous label (40 43); -_ is @b (42h),
  // +_ is @f (43h). djnz is form 34h and `jr z,` form 55h with z as E9h.
  expect_lines(
      {
          {"_: djnz -_", hex("40 43 01 34 42"), ""},
          {"_ nop", hex("40 43 00 90"), ""},
          {"\tjr z,+_", hex("02 55 E9 43"), ""},
          {"\tjr -_ ; back", hex("01 54 42") + comment_record("back"), ""},
          {"\tdjnz --_", comment_record("*djnz --_"),
           "'--_' refers to the reusable label 2 back; only the nearest one (-_ or +_) can be stored"},
          {"x: jr nz,++_ \\ nop", hex("41 00 00") + comment_record("*jr nz,++_ \\ nop"),
           "'++_' refers to the reusable label 2 ahead; only the nearest one (-_ or +_) can be stored"},
      },
      FLAGS_SPASM);
  // elsewhere `_` is a symbol as before, and the hint is given
  const char* const hint = "warning: this looks like spasm source (try -f spasm)";
  expect_lines({
      {"_: djnz -_", hex("41 00 00 03 34 92 00 00"), hint},
      {"\tjr z,+_", comment_record("*jr z,+_"),
       (std::string(hint) + "\nUnexpected '+' (expected value or unary operator)").c_str()},
      {"\tld a,-_x", hex("04 83 C7 92 00 00"), ""},
      // once in a statement, however often the form occurs
      {"\tld a,-_*-_", hex("08 83 C7 A0 92 00 00 92 00 00"), hint},
  });
}

TEST(TranslateLine, ReusableLabelsOfBrass) {
  // Every run of signs is an anonymous label (40 43); {-} is @b (42h), {+} @f
  // (43h), where the nearest anonymous label is the one the run names. ld
  // a,(hl) is form 5Dh with C6h, djnz 34h, jr z / jr c form 55h (E9h, EBh),
  // jr 54h, ret A9h, ld b,3 form 83h (C0h C3h), dec c form 2Bh (C1h).
  Packed loops = pack_lines({"-:\tld a,(hl)", "\tdjnz {-}", "\tjr z,{+}", "+\tret", "--\tld b,3", "-\tdjnz {-}",
                             "\tdec c", "\tjr nz,{--}"});
  EXPECT_EQ(loops.records, hex("40 43 01 5D C6  01 34 42  02 55 E9 43  40 43 00 A9  40 43 02 83 C0 C3"
                               "40 43 01 34 42  01 2B C1") +
                               comment_record("*jr nz,{--}"));
  EXPECT_EQ(loops.messages,
            "t.asm:8: '{--}' is the last '--' label, but only the nearest anonymous label can be stored, and that "
            "is '-' (line 6); give the '--' label a name\n");

  // A {+} is told about once the label it reaches is known.
  Packed ahead = pack_lines({"\tjr c,{+}", "-\tdjnz {-}", "+:  ret", "\tjr {++}"});
  EXPECT_EQ(ahead.records, hex("02 55 EB 43  40 43 01 34 42  40 43 00 A9  01 54 43"));
  EXPECT_EQ(
      ahead.messages,
      "t.asm:1: '{+}' is the next '+' label, but only the nearest anonymous label can be stored, and that is "
      "'-' (line 2), which this line now reaches; give the '+' label a name\n"
      "t.asm:4: '{++}' is the next '++' label, and there is none after it\n");

  // '@' is an anonymous label of its own; a run in the operands or indented without ':' is no label
  expect_lines({
      {"@: jr {-}", hex("40 43") + comment_record("*jr {-}"),
       "'{-}' is the last '-' label, but only the nearest anonymous label can be stored, and that is '@' (line "
       "1); give the '-' label a name"},
      {"  ++ : jr {++}", hex("40 43 01 54 43"), "'{++}' is the next '++' label, and there is none after it"},
      {"  - nop", comment_record("*- nop"), "Unexpected '-' in instruction"},
      // one message for a line that names the label twice (dw is code 17h)
      {" dw {+}, {+}", hex("C2 17 43 43"), "'{+}' is the next '+' label, and there is none after it"},
  });
  // the records print back as @:, @B and @F, which every dialect reads
}

TEST(TranslateLine, LabelThatCannotBeRecordedKeepsItsStatement) {
  // No record from the rest of a statement whose label fails: the statement
  // from the label on is one '*' comment, as far as a failure of its own would
  // keep it; the label's message is its only one.
  const char* const builtin = "'textFlags' is a system name; choose another label";
  const char* const number = "Unexpected 'x' in base-10 numeric constant";
  expect_lines({
      {"textFlags: .db 1", comment_record("*textFlags: .db 1"), builtin},
      {"  hl: ld a,b ; c", comment_record("*hl: ld a,b") + comment_record("c"), "invalid label syntax"},
      {"9x:", comment_record("*9x:"), number},
      {"9x: ; note", comment_record("*9x:") + comment_record("note"), number},
      {"9x nop \\ nop", comment_record("*9x nop") + hex("00 90"), number},
      {"nop \\ 5: nop", hex("00 90") + comment_record("*5: nop"), "invalid label syntax"},
      // what the statement would keep to the end of the line, it keeps from the label
      {"OP1: (1) \\ nop", comment_record("*OP1: (1) \\ nop"), "'OP1' is a system name; choose another label"},
      {"9x: #include \"a.inc\"", comment_record("*9x: #include \"a.inc\""), number},
      {"kEnter: ld a,( ; c", comment_record("*kEnter: ld a,( ; c"),
       "Unexpected end of line (expected value or unary operator)\n'kEnter' is a system name; choose another "
       "label"},
  });
}

TEST(LabelRecord, RecordsAndRefusedLabels) {
  struct Case {
    const char* label;
    unsigned flags;
    Bytes records;
    const char* messages;
  };
  const Case cases[] = {
      {"start", FLAGS_DEFAULT, hex("41 00 00"), ""},
      {"@", FLAGS_DEFAULT, hex("40 43"), ""},
      {"@f", FLAGS_DEFAULT, hex("40 43"), ""},
      {"$$", FLAGS_ZMASM, hex("40 43"), ""},
      {"a", FLAGS_DEFAULT, comment_record("*a"), "invalid label syntax"},
      {"$", FLAGS_DEFAULT, comment_record("*$"), "invalid label syntax"},
      {"9x", FLAGS_DEFAULT, comment_record("*9x"), "Unexpected 'x' in base-10 numeric constant"},
      {"OP1", FLAGS_DEFAULT, comment_record("*OP1"), "'OP1' is a system name; choose another label"},
      {"_", FLAGS_DEFAULT, hex("41 00 00"), ""},
      {"_", FLAGS_SPASM, hex("40 43"), ""},  // spasm's reusable label
      // a bcall name without '_' is an ordinary label
      {"GetKey", FLAGS_DEFAULT, hex("41 00 00"), ""},
  };
  for (const Case& c : cases) {
    TestPacker p;
    testing::internal::CaptureStderr();
    if (!label_record(p.context.get(), c.label, c.flags))
      emit_source_comment(p.context.get(), c.label, static_cast<int>(std::strlen(c.label)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), messages_at_line_1(c.messages)) << c.label;
    EXPECT_EQ(p.records(), c.records) << c.label;
  }
}

TEST(LabelRecord, SymbolIdHighByteComesFirst) {
  TestPacker p;
  char name[16];
  for (int i = 0; i < 300; i++) {
    std::snprintf(name, sizeof name, "s%d", i);
    symtab_map_name(p.context->symbols.get(), name, p.context->position);
  }
  EXPECT_TRUE(label_record(p.context.get(), "last", FLAGS_DEFAULT));
  EXPECT_EQ(p.records(), hex("41 01 2C"));
  EXPECT_EQ(p.context->ref_counts[300], 1u);
}

TEST(TranslateLine, LabelCaseGoesToTheSymbolTable) {
  // case-sensitive: two symbols; case-insensitive: one, named as first written
  EXPECT_EQ(pack_lines({"Loop: nop", "loop: nop"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE).records,
            hex("41 00 00 00 90 41 00 01 00 90"));
  EXPECT_EQ(pack_lines({"Loop: nop", "loop: nop"}, FLAGS_DEFAULT, SymbolCase::INSENSITIVE).records,
            hex("41 00 00 00 90 41 00 00 00 90"));
  TestPacker p(SymbolCase::INSENSITIVE);
  translate_line(p.context.get(), "Loop: nop", 1, FLAGS_DEFAULT);
  SymbolNode* node = symtab_map_name(p.context->symbols.get(), "loop", p.context->position);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->calc_name, "Loop");
}

}  // namespace
