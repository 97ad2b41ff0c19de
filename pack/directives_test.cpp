// Directive keywords and the records of directive statements, translated from
// source lines as srcpack translates them.
#include "pack/directives.h"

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
#include "pack/translate.h"
#include "tests/support/pack.h"
#include "tests/support/text.h"

namespace {

TEST(TranslateDirective, OneValueDirectivesAndOrg) {
  const LineCase cases[] = {
      {" ds 10", "C1 0E CA"},
      {" block 5", "C1 0E C5"},
      {" defs 10", "C1 0E CA"},
      {" .DEFS 5", "C1 0E C5"},
      {" align 256", "C3 0C 60 00 01"},
      {" assert $ < 9000h", "C5 0D A8 40 61 00 90"},
      {" .if 1", "C1 12 C1"},
      {" org 9D95h", "C3 15 61 95 9D"},
      {" #org 0", "C1 15 C0"},
      {" rorg 0", "C1 16 C0"},
      // the parentheses of bcall(...) are not stored; GetKey needs no '_' there
      {" bcall(_GetKey)", "C3 05 64 72 49"},
      {" b_call(GetKey)", "C3 05 64 72 49"},
      {" bjump(_JForceCmdNoChar)", "C3 06 64 27 40"},
      // only the exact words read system routine names without '_'
      {" .bcall GetKey", "C2 05 00 00"},
  };
  expect_lines(cases);
}

TEST(TranslateDirective, FillsGiveTheirBytes) {
  // A zero fill is the ds record (code 0Eh); another byte is a db record
  // (0Fh) of that many copies of it, which gives the same bytes.
  const std::string no_value =
      "warning: '.fill' without a fill value is stored as ds, which gives zero bytes; if your assembler filled "
      "with "
      "another "
      "byte, write it ('.fill n,0FFh')";
  const LineCase cases[] = {
      {" ds 10, 0", "C1 0E CA"},
      {" ds 10, 00h", "C1 0E CA"},
      {" .fill 768,0", "C3 0E 60 00 03"},
      {" ds 0, 7", "C1 0E C0"},
      {" ds n, 0", "C2 0E 00 00"},
      {" defs 5, 0FFh", "CA 0F 51 FF 51 FF 51 FF 51 FF 51 FF"},
      {" .fill 3,1", "C3 0F C1 C1 C1"},
      {" block 2,'x'", "C4 0F 54 78 54 78"},
      {" ds 4, label", "C8 0F 00 00 00 00 00 00 00 00"},
      {" ds 31, $FF", hex(("FE 0F " + repeat("51 FF ", 31)).c_str())},
      {" ds 4", "C1 0E C4"},
      {" .fill 4", "C1 0E C4", no_value.c_str()},
  };
  expect_lines(cases);
}

// With the SPASM flags org changes its code from 15h to 16h, the one rorg has, while the operand
// bytes stay the same. rorg itself is unaffected.
TEST(TranslateDirective, OrgIsStoredAsRorgForSpasm) {
  EXPECT_EQ(pack_lines({" org 9D95h"}, FLAGS_SPASM).records, hex("C3 16 61 95 9D"));
  EXPECT_EQ(pack_lines({" .org 9D95h"}, FLAGS_SPASM).records, hex("C3 16 61 95 9D"));
  EXPECT_EQ(pack_lines({" rorg 1"}, FLAGS_SPASM).records, hex("C1 16 C1"));
}

TEST(TranslateDirective, ConditionsOfBreakAndJq) {
  const LineCase cases[] = {
      {" break", "C0 07"},
      {" break nz", "C1 08 E8"},
      {" break c", "C1 08 EB"},
      {" break m", "C1 08 EF"},
      {" jq nz, loop", "C3 0B E8 00 00"},
      {" jq c, loop", "C3 0B EB 00 00"},
      {" jq loop", "C2 0A 00 00"},
      {" else", "C0 10"},
      {" endif", "C0 11"},
      {" ifdef FOO", "C2 13 00 00"},
      {" #ifndef FOO", "C2 14 00 00"},
  };
  expect_lines(cases);
}

TEST(TranslateDirective, IncbinNameForms) {
  const LineCase cases[] = {
      {" incbin \"prgmTEST\"", "C5 84 05 54 45 53 54"},
      {" incbin \"Pic1\"", "C3 84 07 60 00"},
      {" incbin \"Pic9\"", "C3 84 07 60 08"},
      {" incbin \"Pic0\"", "C3 84 07 60 09"},
      {" incbin \"data.bin\"", "C5 84 15 64 61 74 61"},
      {" incbin \"prgm\"", "C5 84 15 70 72 67 6D"},
      {" incbin \"prgmA.8xp\"", "C2 84 05 41"},
      {" incbin \"LONGNAME9.x\"", "C9 84 15 4C 4F 4E 47 4E 41 4D 45"},
      // exact case, exactly four bytes, a digit last: otherwise an AppVar
      {" incbin \"pic1\"", "C5 84 15 70 69 63 31"},
      {" incbin \"PicA\"", "C5 84 15 50 69 63 41"},
      {" incbin \"Pic12\"", "C6 84 15 50 69 63 31 32"},
      {" incbin \"PRGMX\"", "C6 84 15 50 52 47 4D 58"},
      // name bytes are copied as written, without character conversion
      {" incbin \"a@[\"", "C4 84 15 61 40 5B"},
  };
  expect_lines(cases);
}

TEST(TranslateDirective, DataListsWithStringsAndTheFoldedZero) {
  const LineCase cases[] = {
      {" .db 1,2,3", "C3 0F C1 C2 C3"},
      {" #db 1,2,3", "C3 0F C1 C2 C3"},
      {" byte 1,2,3", "C3 0F C1 C2 C3"},
      {" DEFB 1,2,3", "C3 0F C1 C2 C3"},
      {" dm \"ok\", 1", "C2 81 6F 6B C1 0F C1"},  // z80asm's define-message word, as defm
      {"\tDM \"Hi\",0", "C2 82 48 69"},
      {" db \"Hello\", 0", "C5 82 48 65 6C 6C 6F"},
      // 00h is a hexadecimal constant, not the decimal 0
      {" db \"Hello\", 00h", "C5 81 48 65 6C 6C 6F C2 0F 51 00"},
      {" db 1, \"ab\", 2", "C1 0F C1 C2 81 61 62 C1 0F C2"},
      {" db \"ab\", 0, 0", "C2 82 61 62 C1 0F C0"},
      {" db \"ab\", \"cd\", 0", "C2 81 61 62 C2 82 63 64"},
      {" db 'a'", "C2 0F 54 61"},
      {" db \"a\", 0", "C3 0F 54 61 C0"},
      {" db \"\\x41\\n\"", "C2 81 41 0A"},
      {" asciz \"x\"", "C1 82 78"},
      {" ascii \"x\"", "C1 81 78"},
      {" ascii 'ab'", "C2 81 61 62"},
      {" .text \"HELLO\"", "C5 81 48 45 4C 4C 4F"},  // TASM's string directive
      {" dw 1000h, label", "C5 17 61 00 10 00 00"},
      {" word 1, 2", "C2 17 C1 C2"},
      {" dw 'a'", "C2 17 54 61"},
      // empty strings: only a zero byte asked for is stored
      {" ascii \"\"", ""},
      {" db \"\"", ""},
      {" asciz \"\"", "C0 82"},
      {" db \"\", 0", "C0 82"},
      {" db", ""},
      {" dw", ""},
      // bytes of UTF-8 text are kept as they are
      {" db \"\xC3\xA9\", 0", "C2 82 C3 A9"},
  };
  expect_lines(cases);
}

// The zero belongs to the last chunk and needs no record of its own: 126 bytes with a zero give
// two full chunks, the second with code 82. In the db case the folded zero marks the one-byte
// remainder, and the 2 after it starts a new value record.
TEST(TranslateDirective, LongStringsAreCutInto63ByteChunks) {
  Bytes a63 = to_bytes(std::string(63, 'a'));
  EXPECT_EQ(pack_lines({" ascii \"" + std::string(63, 'a') + "\""}).records, hex("FF 81") + a63);
  EXPECT_EQ(pack_lines({" ascii \"" + std::string(64, 'a') + "\""}).records, hex("FF 81") + a63 + hex("C1 81 61"));
  EXPECT_EQ(pack_lines({" .asciz \"" + std::string(130, 'a') + "\""}).records,
            hex("FF 81") + a63 + hex("FF 81") + a63 + hex("C4 82 61 61 61 61"));
  EXPECT_EQ(pack_lines({" asciz \"" + std::string(126, 'a') + "\""}).records,
            hex("FF 81") + a63 + hex("FF 82") + a63);
  EXPECT_EQ(pack_lines({" db 1, \"" + std::string(64, 'a') + "\", 0, 2"}).records,
            hex("C1 0F C1 FF 81") + a63 + hex("C1 82 61 C1 0F C2"));
}

TEST(TranslateDirective, ListsAreSplitBetweenWholeItems) {
  // 40 items of two bytes: 31 fit into 62 bytes, the 32nd would make 64
  std::string list;
  // The headers follow from the split: 31 items of two bytes make 62, so C0h + 62 = FE, and the
  // other nine make 18, so D2.
  Bytes first = hex("FE 0F"), second = hex("D2 0F");
  for (int i = 0; i < 40; i++) {
    // The values run from 64 to 103, which the packer stores as a 50h lead and one byte, so each
    // item is two bytes long.
    list += (i ? ", " : "") + std::to_string(64 + i);
    (i < 31 ? first : second) += hex("50") + Bytes{static_cast<std::uint8_t>(64 + i)};
  }
  EXPECT_EQ(pack_lines({" db " + list}).records, first + second);

  // 63 one-byte items fill a record exactly; the 64th starts a new one
  Bytes full = hex("FF 17") + Bytes(63, 0xC1);
  EXPECT_EQ(pack_lines({" dw " + repeat("1, ", 63) + "2"}).records, full + hex("C1 17 C2"));

  // 61 bytes, then a three-byte item that does not fit, then one that does
  Bytes head = hex("FD 0F") + Bytes(61, 0xC1);
  // 61 + 3 = 64 does not fit, so 256 opens the second record. The 2 follows it there, although the
  // first record still has two bytes free, because items must stay in order.
  EXPECT_EQ(pack_lines({" db " + repeat("1, ", 61) + "256, 2"}).records, head + hex("C4 0F 60 00 01 C2"));
}

// A statement that must fail, with its one message.
struct FailureCase {
  const char* line;
  const char* message;  // after "t.asm:1: "
  const char* before;   // hex records stored before the statement's comment
};

TEST(TranslateDirective, FailuresKeepTheStatementAsAComment) {
  const FailureCase cases[] = {
      {"ds 2, a", "Invalid arguments to 'ds'", ""},
      {"ds 2, 1, 3", "Invalid arguments to 'ds'", ""},
      {"ds 0, a", "Invalid arguments to 'ds'", ""},
      {"ds a, 1", "Invalid arguments to 'ds'", ""},
      {"ds", "Invalid arguments to 'ds'", ""},
      {".fill 2, \"ab\"", "Invalid arguments to '.fill'", ""},
      // a fill byte other than 0 is written out, within one record
      {"ds 32, $FF",
       "'ds' of 32 bytes of a value other than 0 is stored as its bytes, and one line of data holds 31 of them; "
       "fill with 0, or write the bytes with db",
       ""},
      {"ds n, 5",
       "'ds' with a fill value other than 0 is stored as its bytes, so its count must be a number; fill with 0, "
       "or write the bytes with db",
       ""},
      {"defs 2, 300", "the fill value of 'defs' does not fit in a byte", ""},
      {"bcall", "Invalid arguments to 'bcall'", ""},
      {".org a", "Invalid arguments to '.org'", ""},
      {"align \"ab\"", "Invalid arguments to 'align'", ""},
      {"break 5", "Invalid arguments to 'break'", ""},
      {"break nz, 1", "Invalid arguments to 'break'", ""},
      {"jq po, loop", "Invalid arguments to 'jq'", ""},
      {"jq", "Invalid arguments to 'jq'", ""},
      {"else 1", "Invalid arguments to 'else'", ""},
      {"#endif x", "Invalid arguments to '#endif'", ""},
      {"ifdef 5", "Invalid arguments to 'ifdef'", ""},
      {"ifdef a, b", "Invalid arguments to 'ifdef'", ""},
      {"ifdef kEnter", "Invalid arguments to 'ifdef'", ""},
      {"ifdef (x)", "Invalid arguments to 'ifdef'", ""},
      {"ifndef", "Invalid arguments to 'ifndef'", ""},
      {"ascii 5", "Invalid arguments to 'ascii'", ""},
      {".text", "Invalid arguments to '.text'", ""},  // the section directive of other assemblers
      {"asciz \"a\", 0", "Invalid arguments to 'asciz'", ""},
      {"incbin x", "Invalid arguments to 'incbin'", ""},
      {"incbin \"a\", \"b\"", "Invalid arguments to 'incbin'", ""},
      {"dw \"ab\"", "cannot use string constants in an expression", ""},
      {"db a", "cannot use a register in data", ""},
      {"dw 1, hl+1", "cannot use a register in data", ""},
      {"db (ix)", "cannot use a register in data", ""},
      // no record from the items before the one that fails: the statement is kept whole
      {"db 1, \"abc\", 2, a", "cannot use a register in data", ""},
      {"db \"abc\", 1 + \"ab\"", "cannot use string constants in an expression", ""},
  };
  for (const FailureCase& c : cases) {
    Packed p = pack_lines({c.line});
    EXPECT_EQ(p.messages, std::string("t.asm:1: ") + c.message + "\n") << c.line;
    EXPECT_EQ(p.records, hex(c.before) + comment_record(std::string("*") + c.line)) << c.line;
  }
}

// The 2 after the 63 ones forces the full record into the buffer before the register is met, so
// this covers records already collected as well as the one still being filled.
TEST(TranslateDirective, FailingItemAfterAFullRecordLeavesNoDataRecord) {
  // 63 one-byte items fill a record before `a` fails: only comment records remain
  Packed p = pack_lines({" db " + repeat("1,", 63) + "2, a"});
  EXPECT_EQ(p.messages, "t.asm:1: cannot use a register in data\nt.asm:1: warning: comment line too long\n");
  // Without this check an empty result would pass the loop below without testing anything.
  ASSERT_FALSE(p.records.empty());
  // The low six bits of a header hold the length, and two more bytes make up the whole record. The
  // top two bits give the record kind, 80h for a comment.
  for (std::size_t at = 0; at < p.records.size(); at += (p.records[at] & 0x3F) + 2u)
    EXPECT_EQ(p.records[at] & 0xC0, 0x80) << "record at " << at;
}

// Each reference takes two bytes and each operator one, so 22 * 2 + 21 = 65 is over the 63 a
// record can hold. An item cannot be split, so the statement fails, and the 1 before it is not
// stored either.
TEST(TranslateDirective, ItemTooLongForARecord) {
  // 22 symbol references joined by 21 operators need 65 bytes
  std::string item = std::string("x") + repeat("*x", 21);
  Packed p = pack_lines({" dw 1, " + item});
  EXPECT_EQ(p.messages, "t.asm:1: expression too complex\n");
  EXPECT_EQ(p.records, comment_record("*dw 1, " + item));
}

TEST(TranslateDirective, IgnoredAndUnsupportedWords) {
  for (const char* line : {" end", " .list", " #nolist", " processor z80", " .end", " list x"}) {
    Packed p = pack_lines({line});
    EXPECT_EQ(p.records, Bytes()) << line;
    EXPECT_EQ(p.messages, "") << line;
  }
  // the label is read after the operand: `start` has ID 0, `top` ID 1
  EXPECT_EQ(pack_lines({"top: list start"}).records, hex("41 00 01"));
  // an entry point after end is kept, without a message
  for (const char* line : {"end start", "END start", ".end 9D95h", "#end start ; entry"}) {
    Packed p = pack_lines({std::string(" ") + line});
    std::string statement = std::string(line).substr(0, std::string(line).find(" ;"));
    Bytes expected = comment_record("*" + statement);
    if (statement != line) expected += comment_record("entry");
    EXPECT_EQ(p.records, expected) << line;
    EXPECT_EQ(p.messages, "") << line;
  }
  EXPECT_EQ(pack_lines({"top: end start"}).records, hex("41 00 01") + comment_record("*end start"));

  for (const char* word : {".define", "elif", "#endm", "endmacro"}) {
    std::string line = std::string(word) + " foo";
    Packed p = pack_lines({" " + line});
    EXPECT_EQ(p.messages, "t.asm:1: Unknown instruction '" + std::string(word) + "'\n");
    EXPECT_EQ(p.records, comment_record("*" + line));
  }
  // a message printed while assembling is refused as such, the statement and label kept
  const std::string echo =
      "prints a message while a PC assembler runs, which the calculator cannot; "
      "the statement is kept as a comment";
  const std::string dot_echo = "'.echo' " + echo, dot_echoln = "'.echoln' " + echo, bare = "'echo' " + echo;
  expect_lines({
      {" .echo \"Size: \", 5", comment_record("*.echo \"Size: \", 5"), dot_echo.c_str()},
      {"top: .ECHOLN \"Page\" ; note",
       hex("41 00 00") + comment_record("*.ECHOLN \"Page\"") + comment_record("note"), dot_echoln.c_str()},
      {"echo 1", comment_record("*echo 1"), bare.c_str()},
  });
}

// Calls emit_string directly, without the parser, at the lengths where chunking changes: empty,
// exactly one chunk, one byte over, and an exact multiple. 189 is 3 * 63 and must not leave an
// empty fourth record.
TEST(EmitString, ChunksAndTheEmptyZeroTerminatedString) {
  struct Case {
    std::size_t length;
    bool zero;
    std::vector<std::pair<int, int>> records;  // chunk length, code
  };
  // clang-format off
  const Case cases[] = {
      {0, false, {}},
      {0, true, {{0, 0x82}}},
      {1, true, {{1, 0x82}}},
      {63, false, {{63, 0x81}}},
      {63, true, {{63, 0x82}}},
      {64, true, {{63, 0x81}, {1, 0x82}}},
      {189, false, {{63, 0x81}, {63, 0x81}, {63, 0x81}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Declared before the context, which appends into it, so that it is destroyed after it.
    VarEntry var;
    std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &var);
    ExprNode string;
    string.kind = TOK_STRING;
    // The letters repeat every 26 bytes, which does not divide 63: the second chunk begins with L,
    // so a chunk copied from the wrong offset would show.
    for (std::size_t i = 0; i < c.length; i++) string.text += static_cast<char>('A' + i % 26);
    string.value = static_cast<int>(c.length);
    emit_string(context.get(), &string, c.zero);
    Bytes expected;
    std::size_t at = 0;
    // Rebuilds the expected bytes from the chunk list, with at marking how much of the text
    // earlier chunks have used.
    for (auto [length, code] : c.records) {
      expected.push_back(static_cast<std::uint8_t>(0xC0 + length));
      expected.push_back(static_cast<std::uint8_t>(code));
      expected.insert(expected.end(), string.text.begin() + static_cast<long>(at),
                      string.text.begin() + static_cast<long>(at + static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    }
    EXPECT_EQ(var.data, expected) << c.length << (c.zero ? " zero-terminated" : "");
  }
}

}  // namespace
