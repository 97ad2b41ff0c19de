/*
 * Checks the directive table against its lookup for the codes 0 to 255: no code has two rows, just
 * the expected ranges are known, and the printed names match.
 */
#include "format/directive_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(DirectiveTable, CodesWithAMeaningHaveOneRow) {
  std::set<int> codes;
  for (const DirectiveRow& row : DIRECTIVES) {
    EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
    // Addresses are compared because the lookup returns the first match: a second row with the
    // same code would get the earlier row back.
    EXPECT_EQ(directive_row(row.code), &row);
  }
  // 5-23 carry expression code, 129-132 raw bytes; every other code is unknown.
  for (int code = 0; code < 256; code++) {
    bool meaningful = (code >= 5 && code <= 23) || (code >= 0x81 && code <= 0x84);
    EXPECT_EQ(directive_row(code) != nullptr, meaningful) << code;
  }
}

TEST(DirectiveTable, PrintedNames) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {5, "B_CALL"}, {6, "B_JUMP"},  {7, "break"},   {8, "break"},     {10, "jq"},   {11, "jq"},
      {12, "align"}, {13, "assert"}, {14, "ds"},     {15, "db"},       {16, "else"}, {17, "endif"},
      {18, "if"},    {19, "ifdef"},  {20, "ifndef"}, {21, "org"},      {22, "rorg"}, {23, "dw"},
      {0x81, "db"},  {0x82, "db"},   {0x83, "db"},   {0x84, "incbin"},
  };
  for (const Case& c : cases) {
    // Stops the test on a missing row, since the next line dereferences it.
    ASSERT_NE(directive_row(c.code), nullptr) << c.code;
    EXPECT_STREQ(directive_row(c.code)->name, c.name) << c.code;
  }
}

}  // namespace
