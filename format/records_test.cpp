/*
 * Checks record framing on hand-built records: length and kind from the header byte, which records
 * carry expression code, and where operands start. The offset tables rest on the bounded
 * expression length, so the last test covers that rule on single expressions, with and without a
 * bound.
 */
#include "format/records.h"

#include <gtest/gtest.h>

#include <vector>

#include "format/expr_code.h"

namespace {

TEST(RecordFraming, LengthAndKindFromHeader) {
  struct Case {
    int header;
    int length;
    int kind;
  };
  // 0xC3 is binary 11 000011: kind 3 and length 3 + 2 = 5. The longest record is 63 + 2 = 65
  // bytes.
  const Case cases[] = {
      {0x00, 2, RECORD_INSTRUCTION}, {0x3F, 65, RECORD_INSTRUCTION}, {0x40, 2, RECORD_LABEL},
      {0x41, 3, RECORD_LABEL},       {0x80, 2, RECORD_COMMENT},      {0xBF, 65, RECORD_COMMENT},
      {0xC0, 2, RECORD_DIRECTIVE},   {0xC3, 5, RECORD_DIRECTIVE},    {0xFF, 65, RECORD_DIRECTIVE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record_length(static_cast<std::uint8_t>(c.header)), c.length) << std::hex << c.header;
    EXPECT_EQ(record_kind(static_cast<std::uint8_t>(c.header)), c.kind) << std::hex << c.header;
  }
}

TEST(RecordFraming, WhichRecordsCarryExpressionCode) {
  struct Case {
    std::vector<std::uint8_t> record;
    bool expression_code;
  };
  // The unknown codes 7F and C8 fall on either side of DIR_RAW_FIRST: the comparison alone
  // decides, not a list of known codes.
  const Case cases[] = {
      {{0x00, 0x90}, true},                    // nop
      {{0x41, 0x00, 0x05}, true},              // label of symbol 5
      {{0x40, 0x43}, true},                    // anonymous label
      {{0x80, 0x00}, false},                   // empty comment
      {{0xC3, 0x09, 0x00, 0x05, 0xC7}, true},  // equate
      {{0xC0, 0x07}, true},                    // break
      {{0xC0, 0x7F}, true},                    // unknown code below 80h
      {{0xC1, 0x81, 0x41, 0x42}, false},       // string data
      {{0xC0, 0x83}, false},                   // byte list
      {{0xC2, 0x84, 0x05, 0x41}, false},       // incbin
      {{0xC0, 0xC8}, false},                   // unknown code 200
  };
  for (const Case& c : cases)
    EXPECT_EQ(record_has_expression_code(c.record.data()), c.expression_code)
        << std::hex << int(c.record[0]) << " " << int(c.record[1]);
}

TEST(RecordOperands, OffsetTable) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    std::vector<int> offsets;
  };
  // In the equate, 00 05 takes two bytes from offset 2 and C7 one, giving 2, 4, 5; with nothing
  // left the last entry stays 5. Where a record ends early, the expression takes only the bytes
  // there are, so no offset passes the record's end.
  const Case cases[] = {
      {"equate of symbol 5 = 7", {0xC3, 0x09, 0x00, 0x05, 0xC7}, {2, 4, 5, 5}},
      {"no operands", {0x00, 0x90}, {2, 2, 2, 2}},
      {"three slots of res n,r,(ix+d)", {0x04, 0xA7, 0x51, 0x05, 0xC3, 0xC7}, {2, 4, 5, 6}},
      {"record ends inside a sum", {0x02, 0x96, 0xA3, 0xC1}, {2, 4, 4, 4}},
      {"record ends inside a constant", {0x03, 0x83, 0xC7, 0x61, 0x34}, {2, 3, 5, 5}},
      {"invalid lead byte takes the rest", {0x04, 0x0F, 0xC1, 0x75, 0xC2, 0xC3}, {2, 3, 6, 6}},
      {"shorter than a header and code", {0x00}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    // No real offset is -1, so an entry left unwritten would fail the comparison.
    int offsets[4] = {-1, -1, -1, -1};
    record_operand_offsets(c.record.data(), static_cast<int>(c.record.size()), offsets);
    EXPECT_EQ(std::vector<int>(offsets, offsets + 4), c.offsets) << c.what;
  }
}

TEST(LengthRule, Examples) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int length;
  };
  const Case cases[] = {
      {{0xC5}, 1},
      {{0x51, 0x3F}, 2},
      {{0x60, 0x00, 0x01}, 3},
      {{0x92, 0x01, 0x2C}, 3},
      {{0xA0, 0xA3, 0xC1, 0xC2, 0xC3}, 5},
      {{0x70}, EXPR_INVALID_LENGTH},
  };
  for (const Case& c : cases) {
    // This call gets no size, so a case must not end inside its expression.
    EXPECT_EQ(expr_code_length(c.bytes.data()), c.length) << std::hex << int(c.bytes[0]);
    if (c.length != EXPR_INVALID_LENGTH) {
      int n = static_cast<int>(c.bytes.size());
      EXPECT_EQ(expr_code_length_bounded(c.bytes.data(), n), c.length) << std::hex << int(c.bytes[0]);
    }
  }
  // A sum needs two operands; with only one present, the bounded length stops at the two bytes
  // given.
  const std::uint8_t sum_missing_operand[] = {0xA3, 0xC1};
  EXPECT_EQ(expr_code_length_bounded(sum_missing_operand, 2), 2);
}

}  // namespace
