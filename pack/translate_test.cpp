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
#include "common/nibble.h"
#include "common/varfile.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/test_bytes.h"
#include "pack/symtab.h"

namespace {

constexpr unsigned DEFAULT_FLAGS = 0x016;  // srcpack without options
constexpr unsigned ZMASM_FLAGS = 0x00E;

// The comment record of a text of at most 64 characters (trailing spaces
// are never stored).
Bytes comment(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  Bytes packed = pack_comment_text(ascii_to_calc(text));
  if (packed.empty()) return hex("80 00");
  return Bytes{static_cast<std::uint8_t>(0x80 + packed.size() - 1)} + packed;
}

struct Packed {
  Bytes records;
  std::string messages;
};

struct Packer {
  VarEntry var;
  std::unique_ptr<PackContext> context;
  explicit Packer(int mode = 0) {
    varentry_append(&var, nullptr, 22);
    context = pack_context_new(mode, &var);
  }
};

// Translate the lines into a fresh variable as the driver does, then flush.
Packed pack(const std::vector<std::string>& lines, unsigned flags = DEFAULT_FLAGS, int mode = 0) {
  Packer p(mode);
  current_file_name = "t.asm";
  current_line = 1;
  testing::internal::CaptureStderr();
  for (const std::string& line : lines) {
    translate_line(p.context.get(), line.c_str(), flags);
    current_line++;
  }
  flush_comment(p.context.get());
  Packed result;
  result.messages = testing::internal::GetCapturedStderr();
  result.records.assign(p.var.data.begin() + 22, p.var.data.end());
  return result;
}

struct LineCase {
  const char* line;
  Bytes records;
  const char* messages;  // each line prefixed with "t.asm:1: "
};

std::string prefixed(const char* messages) {
  std::string result;
  std::string text = messages;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result += "t.asm:1: " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return result;
}

void expect_lines(const std::vector<LineCase>& cases, unsigned flags = DEFAULT_FLAGS) {
  for (const LineCase& c : cases) {
    Packed p = pack({c.line}, flags);
    EXPECT_EQ(p.records, c.records) << "'" << c.line << "'";
    EXPECT_EQ(p.messages, prefixed(c.messages)) << "'" << c.line << "'";
  }
}

// Records used below: label of ID n is 41 00 n; nop is 00 90; `ld a,b` is
// form 5Dh with b (C0h) in slot 0; `ld c,d` form 57h with d (C2h).
TEST(TranslateLine, LabelFieldRules) {
  expect_lines({
      {"loop: djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"loop djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"loop : djnz loop", hex("41 00 00 02 34 00 00"), ""},
      {"  loop: djnz loop", hex("41 00 00 02 34 00 00"), ""},
      // indented, the word is the mnemonic
      {"  loop nop", comment("*loop nop"), "Unknown instruction 'loop'"},
      {"nop", hex("00 90"), ""},
      {"NOP", hex("00 90"), ""},
      {"nop:", hex("41 00 00"), ""},
      {"end", Bytes(), ""},
      {"db 1", hex("C1 0F C1"), ""},
      // `equ` is no keyword of its own: a label, then the mnemonic `5`
      {"equ 5", hex("41 00 00") + comment("*5"), "Unknown instruction '5'"},
      // `define` is an unsupported directive, so it is no label either
      {"define X", comment("*define X"), "Unknown instruction 'define'"},
      {"start", hex("41 00 00"), ""},
      {"start ; go", hex("41 00 00") + comment("go"), ""},
      {"@: nop", hex("40 43 00 90"), ""},
      {"$$: nop", hex("40 43 00 90"), "warning: this looks like ZMASM source (try -f zmasm)"},
      {"5: nop", comment("*5") + hex("00 90"), "invalid label syntax"},
      {"kEnter: nop", comment("*kEnter") + hex("00 90"), "cannot use builtin constant as a label"},
      // the mnemonic field may follow the label without white space
      {"x:nop", hex("41 00 00 00 90"), ""},
  });
  EXPECT_EQ(pack({"$$: nop"}, ZMASM_FLAGS).messages, "");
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
      {"x: .equ 5 ; five", equate + comment("five"), ""},
      {"x .set 5", equate, ".SET directive is not supported (using .EQU instead)"},
      {"= 5", comment("*= 5"), "Missing label before .EQU"},
      {"  equ 5", comment("*equ 5"), "Missing label before .EQU"},
      {" .set 5", comment("*.set 5"), "Missing label before .SET"},
      // a failed equate keeps the label and the statement, without a message of its own
      {"x equ", comment("*x") + comment("*equ"), ""},
      {"x equ 1, 2", comment("*x") + comment("*equ 1, 2"), ""},
      {"x equ a", comment("*x") + comment("*equ a"), ""},
      {"x equ ; none", comment("*x") + comment("*equ") + comment("none"), ""},
      {"kEnter equ 5", comment("*kEnter") + comment("*equ 5"), "cannot use builtin constant as a label"},
      {"y .set", comment("*y") + comment("*.set"), ".SET directive is not supported (using .EQU instead)"},
      // `#equ` is no equate word
      {"x #equ 5", hex("41 00 00") + comment("*#equ 5"), "Unknown instruction '#equ'"},
  });
}

TEST(TranslateLine, RefusedDirectivesKeepTheRestOfTheLine) {
  expect_lines({
      {"label: #include \"file.inc\" ; c", hex("41 00 00") + comment("*#include \"file.inc\" ; c"),
       "#INCLUDE directive is not supported"},
      {" include \"a.inc\" \\ nop", comment("*include \"a.inc\" \\ nop"),
       "#INCLUDE directive is not supported"},
      {" .INCLUDE a.inc", comment("*.INCLUDE a.inc"), "#INCLUDE directive is not supported"},
      {"#define X 1", comment("*#define X 1"), "#DEFINE directive is not supported"},
      {"#defcont \\ 2", comment("*#defcont \\ 2"), "#DEFINE directive is not supported"},
      // other spellings are unknown instructions
      {" .define X", comment("*.define X"), "Unknown instruction '.define'"},
      {" #incbin x", comment("*#incbin x"), "Invalid arguments to '#incbin'"},
  });
}

TEST(TranslateLine, StatementsSeparatedByBackslash) {
  expect_lines({
      {"ld a,b \\ ld c,d ; both", hex("01 5D C0 01 57 C2") + comment("both"), ""},
      {"LD A,B", hex("01 5D C0"), ""},
      // `foo` starts the second statement directly after '\': a label
      {"ld a,b\\foo", hex("01 5D C0 41 00 00"), ""},
      {"ld a,b\\ foo", hex("01 5D C0") + comment("*foo"), "Unknown instruction 'foo'"},
      {"\\nop\\\\nop\\", hex("00 90 00 90"), ""},
      // a comment field ends the line: its '\' separates nothing
      {"nop ; a \\ nop", hex("00 90") + comment("a \\ nop"), ""},
      // the statement that fails is kept alone; the others are translated
      {"nop \\ foo 1 \\ nop", hex("00 90") + comment("*foo 1 ") + hex("00 90"), "Unknown instruction 'foo'"},
  });
}

TEST(TranslateLine, InstructionsTriedFormByForm) {
  expect_lines({
      {"ld a,1", hex("02 83 C7 C1"), ""},
      {"ld a,(ix+5)", hex("02 6A C7 C5"), ""},
      {"jr c,loop", hex("03 55 EB 00 00"), ""},
      {"sll b", hex("01 DA C0"), ""},
      {"SL1 B", hex("01 DA C0"), ""},
      {"jr po,loop", comment("*jr po,loop"), "Invalid arguments to 'jr'"},
      {"sll 5", comment("*sll 5"), "Invalid arguments to 'sll'"},
      {"nop 1", comment("*nop 1"), "Invalid arguments to 'nop'"},
      {"LD A,B,C", comment("*LD A,B,C"), "Invalid arguments to 'ld'"},
      {"foo: bar 1", hex("41 00 00") + comment("*bar 1"), "Unknown instruction 'bar'"},
      // the statement text ends before the comment field
      {"ex af,bc ; swap", comment("*ex af,bc") + comment("swap"), "Invalid arguments to 'ex'"},
  });
}

TEST(TranslateLine, BcallOperandsAndLabels) {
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

TEST(TranslateLine, FailedOperandsKeepTheRestOfTheLine) {
  expect_lines({
      {"ld a, 1+ ; note", comment("*ld a, 1+ ; note"),
       "Unexpected end of line (expected value or unary operator)"},
      {"top: ld a,( \\ nop", hex("41 00 00") + comment("*ld a,( \\ nop"),
       "Unexpected end of line (expected value or unary operator)"},
      {" db 12abc", comment("*db 12abc"), "Unexpected 'a' in base-10 numeric constant"},
      // '=' is only stepped over: the white space after it is operand text
      {"x = ", hex("41 00 00") + comment("*= "), "Unexpected end of line (expected value or unary operator)"},
  });
}

TEST(TranslateLine, StatementNotReadToItsEndIsKeptWhole) {
  // No record from part of a statement: the line from the statement's start,
  // comment field and later statements included, is one '*' comment; a label
  // read before stays. Only the first message of the statement is given.
  const char* const stray_close = "Unexpected ')' at end of expression";
  const char* const stray_open = "Unexpected '(' at end of expression";
  const char* const unterminated = "Unterminated character constant";
  expect_lines({
      // a stray bracket after the operands
      {" db x)", comment("*db x)"), stray_close},
      {" db 1)2", comment("*db 1)2"), stray_close},
      {" ld a,(x))", comment("*ld a,(x))"), stray_close},
      {"ld a,b) x ; c", comment("*ld a,b) x ; c"), stray_close},
      {" ld b,4(ix)", comment("*ld b,4(ix)"), stray_open},
      {"#macro swap()", comment("*#macro swap()"), stray_open},
      {"top: db 1)2 ; two", hex("41 00 00") + comment("*db 1)2 ; two"), stray_close},
      // a character that starts no field
      {"foo: (1)", hex("41 00 00") + comment("*(1)"), "Unexpected '(' in instruction"},
      {"nop: : nop", hex("41 00 00") + comment("*: nop"), "Unexpected ':' in instruction"},
      {"name?:", hex("41 00 00") + comment("*?:"), "Unexpected '?' in instruction"},
      {".echoln \"Page 0\"", hex("41 00 00") + comment("*\"Page 0\""), "Unexpected '\"' in instruction"},
      {".variablename \"NAME\" ; comment", hex("41 00 00") + comment("*\"NAME\" ; comment"),
       "Unexpected '\"' in instruction"},
      {"{", comment("*{"), "Unexpected '{' in instruction"},
      // a quoted constant that runs into the end of the line
      {" db 'ab", comment("*db 'ab"), unterminated},
      {" .db '\\', kQuit, kMode", comment("*.db '\\', kQuit, kMode"), unterminated},
      {" db \"a ; b \\ nop", comment("*db \"a ; b \\ nop"), unterminated},
      {"x equ 'a", hex("41 00 00") + comment("*equ 'a"), unterminated},
      // statements before the one that fails are translated, later ones are kept in it
      {"ld a,b \\ ld b,4(ix) \\ nop ; c", hex("01 5D C0") + comment("*ld b,4(ix) \\ nop ; c"), stray_open},
      {"nop \\ foo: (1) \\ nop", hex("00 90 41 00 00") + comment("*(1) \\ nop"),
       "Unexpected '(' in instruction"},
      // a statement translated to its end that fails keeps only itself
      {"nop 'x' \\ nop", comment("*nop 'x'") + hex("00 90"), "Invalid arguments to 'nop'"},
  });
}

TEST(TranslateLine, BlankLinesAndCommentFields) {
  EXPECT_EQ(pack({"", " \t\r"}).records, Bytes());
  EXPECT_EQ(pack({"", " \t"}, DEFAULT_FLAGS | 0x001).records, hex("80 00"));
  EXPECT_EQ(pack({";"}).records, hex("80 00"));
  // a blank line ends the paragraph; a statement flushes it before its records
  EXPECT_EQ(pack({"; one", "", "; two", "x: nop"}).records,
            comment("one") + comment("two") + hex("41 00 00 00 90"));
  EXPECT_EQ(pack({"; one", "; two", "nop ; three", "; four"}).records,
            comment("one two") + hex("00 90") + comment("three four"));
  // a source comment flushes the paragraph ahead of itself
  EXPECT_EQ(pack({"; why", " foo"}).records, comment("why") + comment("*foo"));
}

TEST(TranslateLine, BytesAboveAsciiNeverBreakTheLine) {
  expect_lines({
      // in a label: reported by the lexer and kept as a comment
      {"caf\xC3\xA9: nop", comment("*caf\xC3\xA9") + hex("00 90"), "Unexpected '\xC3' in expression"},
      {"\xC3\xA9t\xC3\xA9", comment("*\xC3\xA9t\xC3\xA9"), "Unexpected '\xC3' in expression"},
      // in a comment: mapped like any other character
      {"nop ; caf\xC3\xA9", hex("00 90") + comment("caf??"), ""},
      // in a string: kept as they are
      {" ascii \"\xE2\x82\xAC\"", hex("C3 81 E2 82 AC"), ""},
      // as a mnemonic: an unknown instruction
      {" \xC3\xA9 1", comment("*\xC3\xA9 1"), "Unknown instruction '\xC3\xA9'"},
      {"nop \x80", comment("*nop \x80"), "Unexpected '\x80' in expression"},
  });
}

TEST(TranslateLine, LabelCaseGoesToTheSymbolTable) {
  // case-sensitive: two symbols; case-insensitive: one, named as first written
  EXPECT_EQ(pack({"Loop: nop", "loop: nop"}, DEFAULT_FLAGS, 0).records, hex("41 00 00 00 90 41 00 01 00 90"));
  EXPECT_EQ(pack({"Loop: nop", "loop: nop"}, DEFAULT_FLAGS, 1).records, hex("41 00 00 00 90 41 00 00 00 90"));
  Packer p(1);
  translate_line(p.context.get(), "Loop: nop", DEFAULT_FLAGS);
  SymbolNode* node = symtab_map_name(p.context->symbols, "loop");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->calc_name, "Loop");
}

TEST(TranslateLine, EncodingFailureKeepsTheStatement) {
  // 22 symbol references and 21 operators need 65 bytes; one reference fewer fits 62
  std::string fits = "x";
  for (int i = 0; i < 20; i++) fits += "*x";
  std::string too_long = fits + "*x";
  Packed ok = pack({" jp " + fits});
  EXPECT_EQ(ok.messages, "");
  ASSERT_EQ(ok.records.size(), 64u);
  EXPECT_EQ(Bytes(ok.records.begin(), ok.records.begin() + 5), hex("3E 52 A0 A0 A0"));

  expect_lines({
      {(" jp " + too_long).c_str(), comment("*jp " + too_long), "expression too complex"},
      {("q equ " + too_long).c_str(), comment("*q") + comment("*equ " + too_long), "expression too complex"},
  });
}

TEST(EmitLabel, RecordsAndRefusedLabels) {
  struct Case {
    const char* label;
    unsigned flags;
    Bytes records;
    const char* messages;
  };
  const Case cases[] = {
      {"start", DEFAULT_FLAGS, hex("41 00 00"), ""},
      {"@", DEFAULT_FLAGS, hex("40 43"), ""},
      {"@f", DEFAULT_FLAGS, hex("40 43"), ""},
      {"$$", ZMASM_FLAGS, hex("40 43"), ""},
      {"a", DEFAULT_FLAGS, comment("*a"), "invalid label syntax"},
      {"$", DEFAULT_FLAGS, comment("*$"), "invalid label syntax"},
      {"9x", DEFAULT_FLAGS, comment("*9x"), "Unexpected 'x' in base-10 numeric constant"},
      {"OP1", DEFAULT_FLAGS, comment("*OP1"), "cannot use builtin constant as a label"},
      // a bcall name without '_' is an ordinary label
      {"GetKey", DEFAULT_FLAGS, hex("41 00 00"), ""},
  };
  for (const Case& c : cases) {
    Packer p;
    current_file_name = "t.asm";
    current_line = 1;
    testing::internal::CaptureStderr();
    emit_label(p.context.get(), c.label, c.flags);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), prefixed(c.messages)) << c.label;
    EXPECT_EQ(Bytes(p.var.data.begin() + 22, p.var.data.end()), c.records) << c.label;
  }
}

TEST(EmitLabel, SymbolIdHighByteComesFirst) {
  Packer p;
  char name[16];
  for (int i = 0; i < 300; i++) {
    std::snprintf(name, sizeof name, "s%d", i);
    symtab_map_name(p.context->symbols, name);
  }
  emit_label(p.context.get(), "last", DEFAULT_FLAGS);
  EXPECT_EQ(Bytes(p.var.data.begin() + 22, p.var.data.end()), hex("41 01 2C"));
  EXPECT_EQ(p.context->ref_counts[300], 1u);
}

}  // namespace
