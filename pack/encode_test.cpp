/*
 * Turns source text into expression trees with the parser, encodes them, and compares the result
 * with exact bytes or the exact text on stderr. The fixture owns the symbol table that parsed
 * symbols come from and must outlive the trees, which only point into it. A derived fixture reuses
 * the helpers to check how header, code byte and slots share a 65-byte record.
 */
#include "pack/encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/context.h"
#include "pack/parser.h"
#include "pack/symtab.h"
#include "tests/support/bytes.h"

namespace {

// Where the messages of these tests point.
const SourcePosition where{"t.asm", 7};

// What encode() gives on failure: every expression encodes to at least one byte.
const Bytes FAILED = {};

class EncodeTest : public testing::Test {
 protected:
  ExprPtr parse(const char* text) {
    const char* cursor = text;
    ExprPtr tree = parse_expression_list(&cursor, symbols, 0, where);
    EXPECT_TRUE(tree) << text;
    return tree;
  }

  /// Encodes `node` with `room` bytes; the bytes written, or FAILED.
  static Bytes encode(const ExprNode* node, int room = 63) {
    std::uint8_t buffer[80] = {};
    std::uint8_t* out = buffer;
    int left = room;
    if (encode_expression(&out, &left, node, where) != 0) return FAILED;
    // The room must shrink by exactly what the pointer moved: 256 takes three bytes and leaves 60
    // of 63.
    EXPECT_EQ(left, room - (out - buffer));
    return Bytes(buffer, out);
  }

  // Declared before `symbols`, since members are initialised in this order and that pointer is
  // taken from this one.
  SymbolTablePtr table = symtab_new(SymbolCase::SENSITIVE);
  SymbolTable* symbols = table.get();
};

TEST_F(EncodeTest, SourceExpressionsEncodeToTheirBytes) {
  struct Case {
    const char* source;
    Bytes bytes;
  };
  // Constants up to 63 fit in the lead byte (0xC0 + 5 is 0xC5, 0xC0 + 63 is 0xFF), 64 needs one
  // byte more, and 256 needs two more, low byte first. Operators come before their operands, so
  // (1+2)*3 becomes * + 1 2 3 and the parentheses leave no byte.
  const Case cases[] = {
      {"5", {0xC5}},
      {"63", {0xFF}},
      {"64", {0x50, 0x40}},
      {"256", {0x60, 0x00, 0x01}},
      {"$3F", {0x51, 0x3F}},
      {"$100", {0x61, 0x00, 0x01}},
      {"65535", {0x60, 0xFF, 0xFF}},
      {"0h-1", {0x51, 0xFF}},
      {"17o", {0x52, 0x0F}},
      {"1010b", {0x53, 0x0A}},
      {"'A'", {0x54, 0x41}},
      {"\"A\"", {0x54, 0x41}},
      {"'\\xE9'", {0x54, 0xE9}},
      {"(1+2)*3", {0xA0, 0xA3, 0xC1, 0xC2, 0xC3}},
      {"-~!5", {0x92, 0x93, 0x94, 0xC5}},
      {"lsb $1234 | msb 7", {0xAF, 0x90, 0x61, 0x34, 0x12, 0x91, 0xC7}},
      {"$ - $$", {0xA4, 0x40, 0x41}},
      {"@b + @f", {0xA3, 0x42, 0x43}},
      {"_GetKey", {0x64, 0x72, 0x49}},
      {"OP1", {0x65, 0x78, 0x84}},
      {"kEnter", {0x58, 0x05}},
      {"textFlags", {0x55, 0x05}},
      {"textInverse", {0xC3}},
  };
  for (const Case& c : cases) {
    ExprPtr tree = parse(c.source);
    EXPECT_EQ(encode(tree.get()), c.bytes) << c.source;
  }
}

TEST_F(EncodeTest, SymbolIdIsReadWhenEncoding) {
  ExprPtr tree = parse("-x");
  ASSERT_TRUE(tree->left && tree->left->symbol);
  // The table may move IDs after parsing; the encoder must use the current one.
  tree->left->symbol->id = 300;
  // A symbol is written as its ID in two bytes, high byte first: 300 is 0x012C. Constants go the
  // other way round.
  EXPECT_EQ(encode(tree.get()), (Bytes{0x92, 0x01, 0x2C}));
}

TEST_F(EncodeTest, LogicalAndOrEncodeAsBitwise) {
  // x and y are the first two symbols of the table: IDs 0 and 1.
  ExprPtr logical = parse("x && y || x");
  ExprPtr bitwise = parse("x & y | x");
  // Reads as | (& x y) x: the operator that binds more loosely comes first. Both sources must
  // share one table for x and y to keep these IDs.
  Bytes expected = {0xAF, 0xAD, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(encode(logical.get()), expected);
  EXPECT_EQ(encode(bitwise.get()), expected);
}

TEST_F(EncodeTest, FailuresReportAtLine) {
  struct Case {
    const char* name;
    ExprPtr tree;
    const char* message;
  };
  ExprPtr orphan_symbol = expr_new(0x00);
  Case cases[] = {
      {"empty string", parse("''"), "cannot use string constants in an expression"},
      {"two characters", parse("\"AB\""), "cannot use string constants in an expression"},
      {"string in operator", parse("1+\"AB\""), "cannot use string constants in an expression"},
      {"register", parse("hl"), "INTERNAL ERROR: bad expression type"},
      {"register in sum", parse("1+a"), "INTERNAL ERROR: bad expression type"},
      {"list", parse("1,2"), "INTERNAL ERROR: bad expression type"},
      {"operand reference", expr_new_value(0x97, 0xC0), "INTERNAL ERROR: bad expression type"},
      {"null", nullptr, "INTERNAL ERROR: null expression"},
      {"unary without operand", expr_new(0x92), "INTERNAL ERROR: null expression"},
      {"symbol without node", std::move(orphan_symbol), "INTERNAL ERROR: symbol value undefined"},
  };
  for (Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(encode(c.tree.get()), FAILED) << c.name;
    // Comparing the whole of stderr also checks that a failure deep in a tree is reported once,
    // not again by the operators above it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("t.asm:7: ") + c.message + "\n") << c.name;
  }
}

TEST_F(EncodeTest, RoomRunsOutInsideAConstant) {
  ExprPtr tree = parse("256");
  testing::internal::CaptureStderr();
  EXPECT_EQ(encode(tree.get(), 2), FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:7: expression too complex\n");
  EXPECT_EQ(encode(tree.get(), 3), (Bytes{0x60, 0x00, 0x01}));
}

class SlotRecordTest : public EncodeTest {
 protected:
  /// Sum of `terms` ones: 2 * terms - 1 bytes of expression code.
  ExprPtr ones(int terms) {
    // 16 terms give 16 one-byte constants and 15 operators, 31 bytes.
    std::string text = "1";
    for (int i = 1; i < terms; i++) text += "+1";
    return parse(text.c_str());
  }
};

TEST_F(SlotRecordTest, SixtyThreeBytesFitExactly) {
  ExprPtr slots[3] = {ones(16), ones(16), parse("5")};  // 31 + 31 + 1 bytes
  std::uint8_t record[65] = {};
  ASSERT_EQ(encode_slot_record(record, 0xC0, 23, slots, where), 0);
  // Kind bits 0xC0 with the length 63 in the low six bits, the largest they can hold.
  EXPECT_EQ(record[0], 0xFF);
  EXPECT_EQ(record[1], 23);
  EXPECT_EQ(record[2], 0xA3);
  // The second slot starts right after the first, at 2 + 31, and the third at 33 + 31 = 64, the
  // record's last byte.
  EXPECT_EQ(record[33], 0xA3);
  EXPECT_EQ(record[64], 0xC5);
}

TEST_F(SlotRecordTest, SixtyFourBytesAreRefusedWithoutHeader) {
  ExprPtr slots[3] = {ones(16), ones(16), parse("64")};  // 31 + 31 + 2 bytes
  std::uint8_t record[65] = {};
  // A mark that the failed call must leave alone, since the header is to be set only on success.
  record[0] = 0x55;
  testing::internal::CaptureStderr();
  EXPECT_EQ(encode_slot_record(record, 0x00, 1, slots, where), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:7: expression too complex\n");
  EXPECT_EQ(record[0], 0x55);
}

TEST_F(SlotRecordTest, AbsentSlotsAreSkipped) {
  ExprPtr slots[3] = {parse("$12"), nullptr, parse("300")};
  std::uint8_t record[65] = {};
  ASSERT_EQ(encode_slot_record(record, 0x00, 0x42, slots, where), 0);
  // Header 0x05 counts two bytes for $12 and three for 300, not the code byte, and nothing marks
  // the absent middle slot.
  EXPECT_EQ(Bytes(record, record + 7), (Bytes{0x05, 0x42, 0x51, 0x12, 0x60, 0x2C, 0x01}));

  std::uint8_t bare[65] = {};
  ASSERT_EQ(encode_slot_record(bare, 0xC0, 0x11, nullptr, where), 0);
  EXPECT_EQ(Bytes(bare, bare + 2), (Bytes{0xC0, 0x11}));
}

TEST_F(SlotRecordTest, FailureInALaterSlotFailsTheRecord) {
  ExprPtr slots[3] = {parse("1"), parse("'AB'"), nullptr};
  std::uint8_t record[65] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(encode_slot_record(record, 0xC0, 15, slots, where), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:7: cannot use string constants in an expression\n");
  EXPECT_EQ(record[0], 0);
}

}  // namespace
