/*
 * Checks the length rule with and without a bound, the size of lead bytes, the register names and
 * the operator table. The length cases are written as raw bytes so that each owed operand can be
 * followed by hand. The operator tests first compare the table fields and then use the masks,
 * through parenthesised, to decide where printed expressions need parentheses.
 */
#include "format/expr_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExprCodeLength, UnboundedForms) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int length;
  };
  // In the (ix+n) case the count of owed expressions starts at 1 and goes 1, 2, 2, 1, 1, 0 over
  // the six bytes: the binary 0xA3 raises it, and the small constants 0xD0 and 0xC0 each settle
  // one. In the invalid operand case the walk ends at 0x75, whatever follows it.
  const Case cases[] = {
      {{0x40}, 1},                                      // $
      {{0x43, 0xC5}, 1},                                // @F, next byte not part of it
      {{0x3F, 0xFF}, 2},                                // symbol 16383
      {{0x65, 0x78, 0x84}, 3},                          // OP1
      {{0x97, 0xC1}, 2},                                // operand reference
      {{0x96, 0x97, 0xC4}, 3},                          // register operand of a category
      {{0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0}, 6},        // (ix+n)
      {{0x91, 0x90, 0x61, 0x00, 0x01}, 5},              // msb(lsb(0100h))
      {{0xA3, 0xC1, 0x75, 0xC2}, EXPR_INVALID_LENGTH},  // invalid operand
      {{0x8F}, EXPR_INVALID_LENGTH},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_code_length(c.bytes.data()), c.length) << std::hex << int(c.bytes[0]);
}

TEST(ExprLeadSize, DataBytesOfEachLeadByteGroup) {
  struct Case {
    std::uint8_t lead;
    int size;
  };
  // The pairs sit on both sides of each change in size: 0x3F and 0x40, 0x4F and 0x50, 0x5F and
  // 0x60, 0x6F and 0x70.
  const Case cases[] = {
      {0x00, 2}, {0x3F, 2},  // symbol reference
      {0x40, 1}, {0x4F, 1},  // locations, anonymous labels, unused
      {0x50, 2}, {0x5F, 2},  // one data byte
      {0x60, 3}, {0x6F, 3},  // two data bytes
      {0x70, 1}, {0x8F, 1},  // invalid: nothing beyond the byte itself
      {0x90, 1}, {0x97, 1}, {0xA0, 1}, {0xBF, 1}, {0xC0, 1}, {0xFF, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_lead_size(c.lead), c.size) << int{c.lead};
}

TEST(ExprCodeLength, BoundedNeverPassesTheEnd) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int left;
    int length;
  };
  // In the last two cases the five bytes A0 A3 C1 C2 C3 form one whole expression, with the owed
  // count going 2, 3, 2, 1, 0. With 4 bytes left one operand is still owed and the answer is 4;
  // with 6 left the walk stops after 5 and leaves 0xC4 alone.
  const Case cases[] = {
      {{0xC5}, 0, 0},
      {{0xC5}, -3, 0},
      {{0xC5, 0xC6}, 2, 1},        // stops where the expression ends
      {{0x70, 0xC1, 0xC2}, 3, 3},  // invalid lead takes all that is left
      {{0xA3, 0x80, 0xC2}, 3, 3},  // invalid operand likewise
      {{0x61, 0x34}, 2, 2},        // two-byte constant cut short
      {{0x05}, 1, 1},              // symbol reference cut short
      {{0xA0, 0xA3, 0xC1, 0xC2, 0xC3}, 4, 4},
      {{0xA0, 0xA3, 0xC1, 0xC2, 0xC3, 0xC4}, 6, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expr_code_length_bounded(c.bytes.data(), c.left), c.length)
        << std::hex << int(c.bytes[0]) << " with " << std::dec << c.left << " left";
  }
}

TEST(RegisterName, AllThirtyNamesAndNoOthers) {
  struct Case {
    int code;
    const char* name;
  };
  const Case names[] = {
      {0, "b"},   {1, "c"},   {2, "d"},    {3, "e"},    {4, "h"},    {5, "l"},    {6, "(hl)"}, {7, "a"},
      {8, "bc"},  {10, "de"}, {12, "hl"},  {14, "sp"},  {16, "ix"},  {18, "iy"},  {20, "af'"}, {22, "af"},
      {24, "i"},  {25, "r"},  {28, "ixh"}, {29, "ixl"}, {36, "iyh"}, {37, "iyl"}, {40, "nz"},  {41, "z"},
      {42, "nc"}, {43, "c"},  {44, "po"},  {45, "pe"},  {46, "p"},   {47, "m"},
  };
  // Codes that are not listed stay null, so the loop also proves that the gaps have no name.
  std::vector<const char*> expected(64, nullptr);
  for (const Case& c : names) expected[c.code] = c.name;
  for (int code = 0; code < 64; code++) {
    if (expected[code] == nullptr) EXPECT_EQ(register_name(code), nullptr) << code;
    else EXPECT_STREQ(register_name(code), expected[code]) << code;
  }
  // Both codes lie just outside the table and must be turned away before it is indexed.
  EXPECT_EQ(register_name(-1), nullptr);
  EXPECT_EQ(register_name(64), nullptr);
}

TEST(BinaryOperators, TextLevelAndClass) {
  struct Case {
    const char* text;
    int level;
    int class_bit;
  };
  const Case cases[16] = {
      {"*", 1, 0x80},  {"/", 1, 0x40}, {"%", 1, 0x40}, {"+", 2, 0x20},  {"-", 2, 0x20},  {"<<", 3, 0x10},
      {">>", 3, 0x10}, {">", 4, 0x08}, {"<", 4, 0x08}, {">=", 4, 0x08}, {"<=", 4, 0x08}, {"==", 5, 0x08},
      {"!=", 5, 0x08}, {"&", 6, 0x04}, {"^", 7, 0x02}, {"|", 8, 0x01},
  };
  // The position in the list is the lead byte minus 0xA0, so this also pins the order of the rows.
  for (int i = 0; i < 16; i++) {
    EXPECT_STREQ(binary_operators[i].text, cases[i].text) << i;
    EXPECT_EQ(binary_operators[i].level, cases[i].level) << cases[i].text;
    EXPECT_EQ(binary_operators[i].class_bit, cases[i].class_bit) << cases[i].text;
    // The right mask adds the operator's own class, except for / and %.
    int right = (i == 1 || i == 2) ? 0xFF : (binary_operators[i].left_mask | cases[i].class_bit);
    // For "-" this is 0x1F | 0x20 = 0x3F. The left mask of / and % already holds their own bit
    // 0x40, and 0xFF adds 0x80 so that a product on the right is enclosed too.
    EXPECT_EQ(binary_operators[i].right_mask, right) << cases[i].text;
  }
}

// Whether an operand `inner` on the given side of `outer` gets parentheses.
bool parenthesised(int outer, int inner, bool on_right) {
  // Both codes must lie in 0xA0-0xAF, as they index the table without a check.
  const BinaryOperator& o = binary_operators[outer - EX_MUL];
  int mask = on_right ? o.right_mask : o.left_mask;
  return (mask & binary_operators[inner - EX_MUL].class_bit) != 0;
}

TEST(BinaryOperators, ContextMasksParenthesiseAsPrinted) {
  struct Case {
    int outer;
    int inner;
    bool on_right;
    bool parens;
    const char* printed;
  };
  // The masks decide more than precedence does. For "-" the left mask 0x1F lacks its own bit 0x20,
  // so 1 - 2 - 3 stays plain, while the right mask 0x3F has it and keeps 1 - (2 - 3). The right
  // mask of "|" is 0xFF, so 2 & 3 is enclosed there although & binds tighter.
  const Case cases[] = {
      {EX_MUL, EX_ADD, false, true, "(1 + 2) * 3"},  {EX_ADD, EX_MUL, true, false, "1 + 2 * 3"},
      {EX_SUB, EX_SUB, false, false, "1 - 2 - 3"},   {EX_SUB, EX_SUB, true, true, "1 - (2 - 3)"},
      {EX_DIV, EX_DIV, false, true, "(1 / 2) / 3"},  {EX_MUL, EX_MUL, false, false, "1 * 2 * 3"},
      {EX_MUL, EX_MUL, true, true, "1 * (2 * 3)"},   {EX_DIV, EX_MUL, true, true, "1 / (2 * 3)"},
      {EX_MUL, EX_DIV, false, true, "(1 / 2) * 3"},  {EX_DIV, EX_MUL, false, false, "1 * 2 / 3"},
      {EX_MOD, EX_MUL, true, true, "1 % (2 * 3)"},   {EX_SHL, EX_ADD, false, true, "(1 + 2) << 3"},
      {EX_ADD, EX_SHL, false, true, "(1 << 2) + 3"}, {EX_AND, EX_AND, false, false, "1 & 2 & 3"},
      {EX_OR, EX_AND, true, true, "1 | (2 & 3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parenthesised(c.outer, c.inner, c.on_right), c.parens) << c.printed;
}

}  // namespace
