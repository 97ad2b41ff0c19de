/*
 * Checks the instruction table against rules that hold across its rows and against bytes copied
 * out separately by hand. Two helpers turn a length-prefixed template into vectors, one with its
 * whole byte string and one with just its operand reference bytes, and the tests compare or scan
 * those. Rows are read through the accessor functions, so the range check for opcodes past the
 * table is exercised too. The tests share no state and can run in any order.
 */
#include "format/instructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "format/expr_code.h"

namespace {

// The length byte does not count itself, so 1 + t[0] bytes are copied and the result includes it.
// An empty template {0x00} gives the one-element vector {0}.
std::vector<int> template_bytes(const std::uint8_t* t) { return std::vector<int>(t, t + 1 + t[0]); }

// Operand reference bytes (the byte after each 0x97) of a template.
std::vector<int> reference_bytes(const std::uint8_t* t) {
  std::vector<int> refs;
  // Stops one byte before the end so that t[++i] stays inside the template. The extra increment
  // skips the reference byte, so it is not examined as an expression byte: {05 96 97 E4 97 C1}
  // yields E4 and C1.
  for (int i = 1; i < t[0]; i++)
    if (t[i] == EX_OPERAND_REF) refs.push_back(t[++i]);
  return refs;
}

TEST(InstructionTable, PlaceholderAndRangeEnds) {
  EXPECT_STREQ(instruction_mnemonic(0), "xxx");
  ASSERT_NE(instruction_template(0), nullptr);
  EXPECT_EQ(template_bytes(instruction_template(0)), std::vector<int>{0});
  EXPECT_STREQ(instruction_mnemonic(244), "xor");
  for (int op = INSTRUCTION_COUNT; op < 256; op++) {
    EXPECT_EQ(instruction_mnemonic(op), nullptr) << op;
    EXPECT_EQ(instruction_template(op), nullptr) << op;
  }
}

TEST(InstructionTable, MnemonicsSortedAndContiguous) {
  std::set<std::string> finished;
  // Starts at 1 because the placeholder "xxx" in row 0 would break the alphabetical order.
  for (int op = 1; op < INSTRUCTION_COUNT; op++) {
    const char* m = instruction_mnemonic(op);
    ASSERT_NE(m, nullptr) << op;
    if (op > 1) {
      const char* prev = instruction_mnemonic(op - 1);
      EXPECT_LE(std::strcmp(prev, m), 0) << "index " << op;
      // A mnemonic enters the set once its run of rows ends, so meeting it again later means its
      // forms are split.
      if (std::strcmp(prev, m) != 0) finished.insert(prev);
    }
    EXPECT_EQ(finished.count(m), 0u) << m << " is split at index " << op;
  }
}

TEST(InstructionTable, TemplatesAreWellFormed) {
  for (int op = 0; op < INSTRUCTION_COUNT; op++) {
    const std::uint8_t* t = instruction_template(op);
    ASSERT_NE(t, nullptr) << op;
    int position = 1;
    int operands = 0;
    while (position < 1 + t[0]) {
      int length = expr_code_length(t + position);
      // Fatal, because the walk cannot advance by an invalid length.
      ASSERT_NE(length, EXPR_INVALID_LENGTH) << "index " << op;
      position += length;
      operands++;
    }
    // A last expression that runs beyond the length byte's count leaves position too large. For
    // row 1D, {05 96 97 E4 97 C1}, expressions of 3 and 2 bytes end at 6.
    EXPECT_EQ(position, 1 + t[0]) << "length byte of index " << op;
    EXPECT_LE(operands, 3) << "index " << op;

    std::vector<int> refs = reference_bytes(t);
    EXPECT_LE(refs.size(), 3u) << "index " << op;
    std::set<int> slots;
    for (int ref : refs) {
      EXPECT_GE(ref, 0xC0) << "index " << op;
      // Clearing the two slot bits leaves the category, whose highest value is CATEGORY_JC: 0xE8 -
      // 0xC0 = 0x28.
      EXPECT_LE((ref - 0xC0) & ~3, 0x28) << "category of index " << op;
      EXPECT_TRUE(slots.insert(ref & 3).second) << "slot used twice in index " << op;
    }
    // Slots 0..k-1 without gaps.
    for (int s = 0; s < static_cast<int>(slots.size()); s++)
      EXPECT_EQ(slots.count(s), 1u) << "slot " << s << " missing in index " << op;

    // Equal templates share one array.
    for (int other = 0; other < op; other++) {
      const std::uint8_t* u = instruction_template(other);
      // Compares contents first, then addresses, so a second array with the same bytes fails even
      // though it would read the same.
      if (template_bytes(t) == template_bytes(u)) {
        EXPECT_EQ(t, u) << "indexes " << other << " and " << op;
      }
    }
  }
}

TEST(InstructionTable, FirstFormOfMnemonic) {
  struct Case {
    const char* mnemonic;
    int first;
    int count;
  };
  // Since rows of a mnemonic are contiguous, first and count also fix the last row: ld runs from
  // 0x56 to 0x56 + 53 - 1 = 0x8A. Inserting a form shifts the opcodes after it and shows up here.
  const Case cases[] = {
      {"adc", 0x01, 7}, {"jp", 0x4F, 5},   {"ld", 0x56, 53}, {"xor", 0xEF, 6},
      {"im", 0x3D, 3},  {"slia", 0xDA, 5}, {"ccf", 0x1E, 1},
  };
  for (const Case& c : cases) {
    int first = -1;
    int count = 0;
    for (int op = 0; op < INSTRUCTION_COUNT; op++) {
      if (std::strcmp(instruction_mnemonic(op), c.mnemonic) != 0) continue;
      if (first < 0) first = op;
      count++;
    }
    EXPECT_EQ(first, c.first) << c.mnemonic;
    EXPECT_EQ(count, c.count) << c.mnemonic;
  }
}

TEST(InstructionTable, RowsMatchHandCopiedBytes) {
  struct Case {
    int op;
    const char* mnemonic;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {0x04, "adc", {0x08, 0x96, 0xC7, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0}},
      {0x11, "add", {0x04, 0x96, 0xD0, 0x96, 0xD0}},
      {0x1B, "bit", {0x08, 0x97, 0xC1, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0}},
      {0x1D, "call", {0x05, 0x96, 0x97, 0xE4, 0x97, 0xC1}},
      {0x36, "ex", {0x04, 0x96, 0xD6, 0x96, 0xD4}},
      {0x3F, "im", {0x01, 0xC2}},
      {0x40, "in", {0x06, 0x96, 0x97, 0xC8, 0x95, 0x96, 0xC1}},
      {0x42, "in", {0x03, 0x95, 0x96, 0xC1}},
      {0x55, "jr", {0x05, 0x96, 0x97, 0xE8, 0x97, 0xC1}},
      {0x5C, "ld", {0x06, 0x95, 0x96, 0xCC, 0x96, 0x97, 0xC8}},
      {0x5F, "ld", {0x05, 0x96, 0x97, 0xCC, 0x96, 0xE4}},
      {0x6C, "ld", {0x09, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC1, 0x96, 0x97, 0xC8}},
      {0x73, "ld", {0x04, 0x96, 0xC7, 0x96, 0xD9}},
      {0x7F, "ld", {0x06, 0x95, 0x97, 0xC1, 0x96, 0x97, 0xD8}},
      {0x87, "ld", {0x08, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0, 0x97, 0xC1}},
      {0x9A, "out", {0x04, 0x95, 0x96, 0xC1, 0xC0}},
      {0x9E, "pop", {0x03, 0x96, 0x97, 0xD4}},
      {0xA8, "res", {0x0B, 0x97, 0xC1, 0x96, 0x97, 0xCA, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0}},
      {0xB0, "rl", {0x09, 0x96, 0x97, 0xC9, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0}},
      {0xC7, "rst", {0x02, 0x97, 0xC0}},
      {0xCE, "sbc", {0x05, 0x96, 0xCC, 0x96, 0x97, 0xD0}},
      {0xD2, "set", {0x08, 0x97, 0xC1, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0}},
      {0xF4, "xor", {0x02, 0x97, 0xC0}},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(instruction_mnemonic(c.op), c.mnemonic) << std::hex << c.op;
    EXPECT_EQ(template_bytes(instruction_template(c.op)), c.bytes) << std::hex << c.op;
  }
}

// The properties follow from what each form is, not from its row number.
TEST(InstructionTable, PropertiesFollowTheForms) {
  const std::set<std::string> jumps = {"jp", "jr", "ret", "reti", "retn"};
  const std::set<std::string> bit_forms = {"bit", "res", "set"};
  // Tail of the (iy+n) operand. Plain iy is 96 D2 without the A3, so forms such as "push iy" do
  // not match.
  const std::vector<int> iy_indexed = {0xA3, 0x96, 0xD2};
  int ends_flow = 0, flag_bit = 0;
  for (int op = 0; op < INSTRUCTION_COUNT; op++) {
    const std::string mnemonic = instruction_mnemonic(op);
    std::vector<int> bytes = template_bytes(instruction_template(op));
    bool conditional = false;
    for (int ref : reference_bytes(instruction_template(op))) {
      // The mask also drops the 0xC0 base, so 0xE4 gives 0x24, CATEGORY_CC.
      int category = template_category(ref);
      conditional = conditional || category == CATEGORY_CC || category == CATEGORY_JC;
    }
    bool on_iy = std::search(bytes.begin(), bytes.end(), iy_indexed.begin(), iy_indexed.end()) != bytes.end();
    // A conditional jump or return can fall through, so it must not carry the flag.
    bool expect_ends = jumps.count(mnemonic) != 0 && !conditional;
    bool expect_flag = bit_forms.count(mnemonic) != 0 && on_iy;
    EXPECT_EQ(instruction_has(op, INSTRUCTION_ENDS_FLOW), expect_ends) << std::hex << op;
    EXPECT_EQ(instruction_has(op, INSTRUCTION_FLAG_BIT), expect_flag) << std::hex << op;
    ends_flow += expect_ends;
    flag_bit += expect_flag;
  }
  // Fixed totals guard the derived expectations themselves, which could otherwise be wrong in step
  // with the table.
  EXPECT_EQ(ends_flow, 8);  // jp (hl), (ix), (iy), jp n, jr n, ret, reti, retn
  EXPECT_EQ(flag_bit, 5);
  for (int op = INSTRUCTION_COUNT; op < 256; op++) {
    EXPECT_FALSE(instruction_has(op, INSTRUCTION_ENDS_FLOW)) << op;
    EXPECT_FALSE(instruction_has(op, INSTRUCTION_FLAG_BIT)) << op;
  }
}

TEST(InstructionTable, DirectiveTemplates) {
  EXPECT_EQ(template_bytes(TEMPLATE_ONE_VALUE), (std::vector<int>{0x02, 0x97, 0xC0}));
  EXPECT_EQ(template_bytes(TEMPLATE_CONDITION), (std::vector<int>{0x03, 0x96, 0x97, 0xE4}));
  EXPECT_EQ(template_bytes(TEMPLATE_SHORT_COND_VALUE), (std::vector<int>{0x05, 0x96, 0x97, 0xE8, 0x97, 0xC1}));
}

}  // namespace
