/*
 * Feeds hand-written expression bytes to the printer and compares what comes out with the expected
 * source text. Both helpers run print_expression inside capture, which returns the written stream
 * as a string; one passes only names, the other also a record and its offset table. The cases go
 * from single values through nested operators to references looked up in a record. Damaged or
 * cut-short code must still print, with a marker in braces for the part that cannot be shown.
 */
#include "unpack/print_expr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/stream.h"
#include "tests/support/unpack.h"

namespace {

// Without a record, operand references come out as # and a number, not as what they refer to. The
// cases that pass no names rely on symbol 5 being `start` in the sample table.
std::string expr(const Bytes& code, bool label_context = false, const NameTable* names = nullptr) {
  NameTable fallback = sample_names();
  return capture([&](std::FILE* out) {
    ExprPrinter printer{out, names ? names : &fallback, nullptr, nullptr};
    print_expression(printer, code.data(), static_cast<int>(code.size()),
                     label_context ? EXPR_LABEL : EXPR_OPERAND);
  });
}

struct ExprCase {
  Bytes code;
  const char* text;
};

TEST(PrintExpression, LeavesAndPlaceholders) {
  // Symbol IDs are stored high byte first: 01 2C is 1 * 256 + 44 = 300. Words run the other way,
  // so 61 34 12 is 1234h. A byte from C0 up carries its value in the low six bits, so C5 is 5 and
  // FF is 63. A constant cut short, such as 61 34, prints as incomplete and not as a partial
  // number.
  const ExprCase cases[] = {
      {{}, "{**INCOMPLETE**}"},
      {{0x05}, "{**INCOMPLETE**}"},
      {{0x61, 0x34}, "{**INCOMPLETE**}"},
      {{0x00, 0x05}, "start"},
      {{0x01, 0x2C}, "__Invalid_Sym_300"},
      {{0x3F, 0xFF}, "__Invalid_Sym_16383"},
      {{0xC5}, "5"},
      {{0xFF}, "63"},
      {{0x50, 0x40}, "64"},
      {{0x60, 0x00, 0x01}, "256"},
      {{0x60, 0xFF, 0xFF}, "65535"},
      {{0x51, 0x3F}, "3Fh"},
      {{0x51, 0xA0}, "0A0h"},
      {{0x61, 0x00, 0x01}, "0100h"},
      {{0x61, 0x00, 0xA0}, "0A000h"},
      {{0x61, 0x34, 0x12}, "1234h"},
      {{0x52, 0x08}, "010o"},
      {{0x62, 0xFF, 0xFF}, "177777o"},
      {{0x53, 0x05}, "00000101b"},
      {{0x63, 0x01, 0x00}, "0000000000000001b"},
      {{0x54, 0x41}, "'A'"},
      {{0x54, 0x27}, "'\\''"},
      {{0x54, 0x09}, "'\\x09'"},
      {{0x54, 0x5B}, "'\\x5b'"},
      {{0x54, 0x5C}, "'\\\\'"},
      {{0x64, 0x72, 0x49}, "_GetKey"},
      {{0x64, 0x34, 0x12}, "1234h"},
      {{0x65, 0x78, 0x84}, "OP1"},
      {{0x65, 0x05, 0x00}, "05h"},
      {{0x58, 0x05}, "kEnter"},
      {{0x55, 0x05}, "textFlags"},
      {{0x5B, 0x10}, "10h"},
      {{0x40}, "$"},
      {{0x41}, "$$"},
      {{0x42}, "@B"},
      {{0x43}, "@F"},
      {{0x44}, "{**EXPR-44**}"},
      {{0x75}, "{**EXPR-75**}"},
      {{0x8F, 0xC1}, "{**EXPR-8F**}"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(expr(c.code), c.text) << testing::PrintToString(c.code);
}

TEST(PrintExpression, NameTableBoundsAndLabelContext) {
  NameTable five;
  // Five names make IDs 0 to 4 valid, so ID 4 tests the last entry and ID 7 one beyond the table.
  five.names = {"n0", "n1", "n2", "n3", "n4"};
  EXPECT_EQ(expr({0x00, 0x04}, false, &five), "n4");
  EXPECT_EQ(expr({0x00, 0x07}, false, &five), "__Invalid_Sym_7");
  NameTable empty;
  EXPECT_EQ(expr({0x00, 0x00}, false, &empty), "__Invalid_Sym_0");
  EXPECT_EQ(expr({0x43}, true), "@");
  EXPECT_EQ(expr({0x00, 0x05}, true), "start");
}

TEST(PrintExpression, OperatorsAndParentheses) {
  // Operators come before their operands: A0 A3 C1 C2 C3 is the product of the sum 1 + 2 and 3, so
  // the sum needs parentheses. The side matters too: 1 - 2 - 3 groups to the left and prints bare,
  // while 1 - (2 - 3) would change its value without them. An unknown code such as 75 takes the
  // rest of the bytes with it, so the C1 behind it does not become the right operand of the sum.
  const ExprCase cases[] = {
      {{0xA0, 0xA3, 0xC1, 0xC2, 0xC3}, "(1 + 2) * 3"},
      {{0xA3, 0xC1, 0xA0, 0xC2, 0xC3}, "1 + 2 * 3"},
      {{0xA4, 0xA4, 0xC1, 0xC2, 0xC3}, "1 - 2 - 3"},
      {{0xA4, 0xC1, 0xA4, 0xC2, 0xC3}, "1 - (2 - 3)"},
      {{0xA1, 0xA1, 0xC1, 0xC2, 0xC3}, "(1 / 2) / 3"},
      {{0xA0, 0xA0, 0xC1, 0xC2, 0xC3}, "1 * 2 * 3"},
      {{0xA0, 0xC1, 0xA0, 0xC2, 0xC3}, "1 * (2 * 3)"},
      {{0xA1, 0xC1, 0xA0, 0xC2, 0xC3}, "1 / (2 * 3)"},
      {{0xA0, 0xA1, 0xC1, 0xC2, 0xC3}, "(1 / 2) * 3"},
      {{0xA1, 0xA0, 0xC1, 0xC2, 0xC3}, "1 * 2 / 3"},
      {{0xA2, 0xC1, 0xA0, 0xC2, 0xC3}, "1 % (2 * 3)"},
      {{0xA5, 0xA3, 0xC1, 0xC2, 0xC3}, "(1 + 2) << 3"},
      {{0xA3, 0xA5, 0xC1, 0xC2, 0xC3}, "(1 << 2) + 3"},
      {{0xAD, 0xAF, 0xC1, 0xC2, 0xAE, 0xC3, 0xC4}, "(1 | 2) & (3 ^ 4)"},
      {{0xAF, 0xAD, 0xC1, 0xC2, 0xC3}, "(1 & 2) | 3"},
      {{0xAB, 0xA8, 0xC1, 0xC2, 0xC3}, "(1 < 2) == 3"},
      {{0xA6, 0xC1, 0xAC, 0xC2, 0xC3}, "1 >> (2 != 3)"},
      {{0xA9, 0xA3, 0xC1, 0xC2, 0xAA, 0xC3, 0xC4}, "1 + 2 >= (3 <= 4)"},
      {{0x92, 0xA3, 0xC1, 0xC2}, "-(1 + 2)"},
      {{0x90, 0xA3, 0xC1, 0xC2}, "lsb(1 + 2)"},
      {{0x91, 0x00, 0x05}, "msb(start)"},
      {{0x92, 0xC5}, "-5"},
      {{0x93, 0x94, 0xC5}, "~!5"},
      {{0x95, 0xA3, 0xC1, 0xC2}, "(1 + 2)"},
      {{0xA3, 0x92, 0xC1, 0xC2}, "-1 + 2"},
      {{0xB0, 0xC1, 0xC2}, "{**BINARY-B0**}(1, 2)"},
      {{0x98, 0xC1}, "{**UNARY-98**}(1)"},
      {{0xA3, 0xC1}, "1 + {**INCOMPLETE**}"},
      {{0xA3}, "{**INCOMPLETE**} + {**INCOMPLETE**}"},
      {{0x92}, "-{**INCOMPLETE**}"},
      {{0xA3, 0x75, 0xC1}, "{**EXPR-75**} + {**INCOMPLETE**}"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(expr(c.code), c.text) << testing::PrintToString(c.code);
}

TEST(PrintExpression, RegistersAndOperandReferencesWithoutRecord) {
  // A register is named by a small constant, so C7, which is 7, prints a. Different values may
  // share a name: C1 and EB are 1 and 43, and both print c. A value without a name, such as 9, or
  // an operand of another form stays visible inside the marker.
  const ExprCase cases[] = {
      {{0x96, 0xC7}, "a"},
      {{0x96, 0xC1}, "c"},
      {{0x96, 0xEB}, "c"},
      {{0x96, 0xC6}, "(hl)"},
      {{0x96, 0xD4}, "af'"},
      {{0x96, 0xE5}, "iyl"},
      {{0x96, 0xC9}, "{**REGISTER**}(9)"},
      {{0x96, 0x51, 0x07}, "{**REGISTER**}(07h)"},
      {{0x96, 0x97, 0xC0}, "{**REGISTER**}(#0)"},
      {{0x97, 0xC0}, "#0"},
      {{0x97, 0xA3, 0xC1, 0xC2}, "#(1 + 2)"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(expr(c.code), c.text) << testing::PrintToString(c.code);
}

// A template expression printed against a record and its offset table.
std::string with_record(const Bytes& code, const Bytes& record, const int offsets[4], unsigned mask = 0) {
  // A slot runs from its own offset up to the next one, so four offsets bound three slots.
  NameTable names = sample_names();
  return capture([&](std::FILE* out) {
    ExprPrinter printer{out, &names, record.data(), offsets};
    print_expression(printer, code.data(), static_cast<int>(code.size()), EXPR_OPERAND, mask);
  });
}

TEST(PrintExpression, OperandReferencesResolveThroughRecordSlots) {
  // Slots: 0 = symbol 5 (bytes 2-3), 1 = 1 + 2 (bytes 4-6), 2 = register code 7.
  const Bytes record = {0x06, 0x00, 0x00, 0x05, 0xA3, 0xC1, 0xC2, 0xC7};
  const int offsets[4] = {2, 4, 7, 8};
  EXPECT_EQ(with_record({0x97, 0xC0}, record, offsets), "start");
  EXPECT_EQ(with_record({0x97, 0xC1}, record, offsets), "1 + 2");
  // The slot takes the context of the reference: a sum under a product.
  EXPECT_EQ(with_record({0x97, 0xC1}, record, offsets, 0x3F), "(1 + 2)");
  EXPECT_EQ(with_record({0xA0, 0x97, 0xC1, 0xC3}, record, offsets), "(1 + 2) * 3");
  EXPECT_EQ(with_record({0x96, 0x97, 0xC2}, record, offsets), "a");
  EXPECT_EQ(with_record({0x96, 0x97, 0xC0}, record, offsets), "{**REGISTER**}(start)");
  EXPECT_EQ(with_record({0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0}, record, offsets), "(ix + start)");
  // The reference byte's category bits do not matter, only its slot.
  EXPECT_EQ(with_record({0x96, 0x97, 0xE2}, record, offsets), "a");
  // Slot 3 has no end in the table and is never read.
  EXPECT_EQ(with_record({0x97, 0xC3}, record, offsets), "{**INCOMPLETE**}");
  EXPECT_EQ(with_record({0x96, 0x97, 0xC3}, record, offsets), "{**INCOMPLETE**}");
}

TEST(PrintExpression, EmptySlotAndSlotHoldingReferences) {
  // An empty slot 1; slot 0 holds foreign template code that refers to itself.
  const Bytes record = {0x03, 0x5D, 0x96, 0x97, 0xC0};
  // Equal offsets 5 and 5 make slot 1 empty. Slot 0 names itself, so following it with the table
  // each time would never end; the nested print gets no table and stops at #0.
  const int offsets[4] = {2, 5, 5, 5};
  EXPECT_EQ(with_record({0x97, 0xC1}, record, offsets), "{**INCOMPLETE**}");
  EXPECT_EQ(with_record({0x97, 0xC0}, record, offsets), "{**REGISTER**}(#0)");
  // The register form in the slot is not resolved again; the reference in it
  // prints the slot once more, without the table.
  EXPECT_EQ(with_record({0x96, 0x97, 0xC0}, record, offsets),
            "{**REGISTER**}({**REGISTER**}({**REGISTER**}(#0)))");
}

TEST(PrintExpression, RegisterSlotHoldingAReferenceIsResolvedWithTheRecord) {
  // `ld a,` whose register slot 0 holds 97 C1, a reference to slot 1 (5).
  const Bytes record = {0x03, 0x5D, 0x97, 0xC1, 0xC5};
  // Slot 0 is bytes 2 and 3, slot 1 is byte 4. The 97 C1 found in slot 0 is not a small constant,
  // so it goes inside the marker, where the table still leads on to slot 1.
  const int offsets[4] = {2, 4, 5, 5};
  EXPECT_EQ(with_record({0x96, 0x97, 0xC0}, record, offsets), "{**REGISTER**}(5)");
  // the referenced slot prints as an expression, not as a register name
  const Bytes small_seven = {0x03, 0x5D, 0x97, 0xC1, 0xC7};
  EXPECT_EQ(with_record({0x96, 0x97, 0xC0}, small_seven, offsets), "{**REGISTER**}(7)");
  // a reference prints its slot without the table: the 97 C1 there is not resolved
  EXPECT_EQ(with_record({0x97, 0xC0}, small_seven, offsets), "#1");
}

TEST(PrintHex, WidthsAndLeadingDigit) {
  // The width is a minimum: 12h at width 4 is padded to 0012h, while FFFFh at width 2 keeps all
  // its digits. A leading letter gets one more 0, so A0h becomes 0A0h but 9Fh stays as it is.
  struct {
    unsigned value;
    int width;
    const char* text;
  } cases[] = {
      {0x00, 2, "00h"},    {0x3F, 2, "3Fh"},     {0x9F, 2, "9Fh"},      {0xA0, 2, "0A0h"},
      {0xFF, 2, "0FFh"},   {0x9FF, 2, "9FFh"},   {0xA00, 2, "0A00h"},   {0x12, 4, "0012h"},
      {0x100, 4, "0100h"}, {0x9FFF, 4, "9FFFh"}, {0xA000, 4, "0A000h"}, {0xFFFF, 2, "0FFFFh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capture([&](std::FILE* out) { print_hex(out, c.value, c.width); }), c.text)
        << c.value << " width " << c.width;
  }
}

TEST(PrintEscapedChar, QuoteBackslashAndUnprintables) {
  // A quote is escaped only when it matches the one around the text. The cases at 1Fh, 20h, 7Eh
  // and 7Fh mark both ends of the range that prints as it is; 5Bh lies inside it and is still
  // written in hexadecimal.
  struct {
    std::uint8_t byte;
    char quote;
    const char* text;
  } cases[] = {
      {'A', '"', "A"},     {'"', '"', "\\\""},   {'\'', '"', "'"},     {'\'', '\'', "\\'"},
      {'\\', '"', "\\\\"}, {0x00, '"', "\\x00"}, {0x1F, '"', "\\x1f"}, {0x20, '"', " "},
      {0x7E, '"', "~"},    {0x7F, '"', "\\x7f"}, {0xE9, '"', "\\xe9"}, {0x5B, '"', "\\x5b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capture([&](std::FILE* out) { print_escaped_char(out, c.byte, c.quote); }), c.text)
        << static_cast<int>(c.byte);
  }
}

}  // namespace
