/*
 * Checks the parser and the evaluator together through their public functions. Most tests are
 * tables of expression texts with the expected value or the exact message, run through compute,
 * which parses, gives the names fixed values and evaluates. Two tests stand apart: one looks at
 * the collected name list directly, the other builds very long inputs to try the nesting limit.
 */
#include "incpack/expr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Parse and evaluate with the names a = 10, B = 3, _x = -1 and any other 999999.
bool compute(const std::string& text, long long* value, std::string* error) {
  IncExpr expr;
  // Parse and evaluation failures come back through the same string, so one error table covers
  // both.
  if (!incexpr_parse(text, &expr, error)) return false;
  std::vector<long long> values;
  for (const std::string& name : expr.names) {
    // The values must be in the order of `expr.names`, because nodes refer to names by index.
    values.push_back(name == "a" ? 10 : name == "B" ? 3 : name == "_x" ? -1 : 999999);
  }
  return incexpr_eval(expr, values, value, error);
}

struct ValueCase {
  const char* text;
  long long value;
};

// The array is taken by reference so that its length is deduced and a table can grow freely.
template <std::size_t N>
void expect_values(const ValueCase (&cases)[N]) {
  for (const ValueCase& c : cases) {
    // A starting value that no row expects, so a result that was never written shows up as a
    // mismatch. The EXPECT checks let the remaining rows run after a failure.
    long long value = -12345;
    std::string error;
    EXPECT_TRUE(compute(c.text, &value, &error)) << c.text << ": " << error;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(IncExpr, NumberForms) {
  // Several rows differ only in which reading wins: `0B11` is binary 3, `0Bh` is hex 11 and `0B0h`
  // is hex 176. `017` is decimal 17, not octal as in C.
  const ValueCase cases[] = {
      {"0x0A", 10},     {"0X1f", 31},  {"$FF", 255},  {"0FFh", 255}, {"0hFF", 255}, {"0FFFFH", 65535},
      {"%101", 5},      {"101b", 5},   {"0b101", 5},  {"0B11", 3},   {"0b", 0},     {"0Bh", 11},
      {"0B0h", 176},    {"17o", 15},   {"17q", 15},   {"0o17", 15},  {"017", 17},   {"12d", 12},
      {"65536", 65536}, {"'A'", 65},   {"\"A\"", 65}, {"';'", 59},   {"'\\n'", 10}, {"'\\x41'", 65},
      {"'\\101'", 65},  {"'\\''", 39}, {"' '", 32},   {"0x10u", 16}, {"100L", 100}, {"0X1FUL", 31},
      {"7ull", 7},
  };
  expect_values(cases);
}

TEST(IncExpr, OperatorsAndPrecedence) {
  // Rows are chosen so that wrong grouping changes the result. `16>>2+1` is 16>>3 = 2, where
  // shifting first would give 5. In `msb(a*256+B)` the argument is 2563, whose high byte is 10.
  const ValueCase cases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"1<<4", 16},
      {"1<<a", 1024},
      {"a+1", 11},
      {"a-B-1", 6},
      {"a/B", 3},
      {"-a/B", -3},
      {"a%B", 1},
      {"-a%B", -1},
      {"a % B", 1},
      {"-1", -1},
      {"~0", -1},
      {"+a", 10},
      {"--a", 10},
      {"-~a", 11},
      {"_x", -1},
      {"a&B", 2},
      {"a|B", 11},
      {"a^B", 9},
      {"1|2^3&4", 3},  // & before ^ before |
      {"1+1<<2", 8},   // + before <<
      {"16>>2+1", 2},
      {"-16>>2", -4},
      {"1<<0", 1},
      {"1 << 15", 32768},
      {"  ( a )  ", 10},
      {"((((a))))", 10},
      {"2*-3", -6},
      {"a*B+B*a", 60},
      {"$10+%10+10+10h", 16 + 2 + 10 + 16},
      {"0FFFFh & ~(1<<B)", 0xFFF7},
      {"7 >> 64", 0},
      {"-7 >> 64", -1},
      {"low($1234)", 0x34},
      {"HIGH ($1234)", 0x12},
      {"lsb(-1)", 0xFF},
      {"msb(a*256+B)", 10},
      {"high(a)+low(B)", 3},
      {"low + 1", 1000000},  // a name `low`, without parentheses
  };
  expect_values(cases);
}

TEST(IncExpr, NamesAreListedOnce) {
  IncExpr expr;
  std::string error;
  // Stops the test on failure, because the name list of a failed parse may be incomplete.
  ASSERT_TRUE(incexpr_parse("kE1BT+1+kE1BT*other.name", &expr, &error)) << error;
  EXPECT_EQ(expr.names, (std::vector<std::string>{"kE1BT", "other.name"}));
}

struct ErrorCase {
  const char* text;
  const char* error;
};

TEST(IncExpr, ErrorsNameWhatIsWrong) {
  // Messages are compared whole, so rewording one in the parser means changing its row.
  // 4611686018427387904 is 2^62, and doubling it passes the limit by one. The smallest value is
  // built by subtraction because its digits alone would be too large.
  const ErrorCase cases[] = {
      {"", "a value is missing"},
      {"   ", "a value is missing"},
      {"1+", "a value is missing"},
      {"0FFFFh 1", "unexpected '1'"},
      {"(1+2", "missing ')'"},
      {"1+2)", "unexpected ')'"},
      {"12x", "unexpected 'x' in base-10 number '12x'"},
      {"12hu", "unexpected 'h' in base-10 number '12hu'"},
      {"10ulll", "unexpected 'u' in base-10 number '10ulll'"},
      {"1G2h", "unexpected 'G' in base-16 number '1G2h'"},
      {"102b", "unexpected '2' in base-2 number '102b'"},
      {"0x", "number '0x' has no digits"},
      {"$", "'$' (the current address) has no value in an include file"},
      {"$-1", "'$' (the current address) has no value in an include file"},
      {"%2", "unexpected '%'"},
      {"1 && 2", "unexpected '&'"},
      {"1 < 2", "unexpected '<'"},
      {"'ab'", "a character constant holds one character, not 2"},
      {"''", "empty character constant"},
      {"'a", "unterminated character constant"},
      {"a b", "unexpected 'b'"},
      {"a$", "unexpected '$'"},
      {"99999999999999999999", "number '99999999999999999999' is too large"},
      {"1/0", "division by zero"},
      {"a%(B-3)", "division by zero"},
      {"1<<-1", "negative shift count -1"},
      {"1<<63", "the value is too large to compute"},
      {"4611686018427387904*2", "the value is too large to compute"},
      {"-(-9223372036854775807-1)", "the value is too large to compute"},
  };
  for (const ErrorCase& c : cases) {
    long long value = 0;
    std::string error;
    EXPECT_FALSE(compute(c.text, &value, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(IncExpr, DeepNestingIsRefusedNotOverflowed) {
  long long value = 0;
  std::string error;
  // 150 levels stay under the parser's limit of 200.
  EXPECT_TRUE(compute(std::string(150, '(') + "1" + std::string(150, ')'), &value, &error)) << error;
  // No closing parentheses are needed, as the parser gives up at the 201st opening one.
  EXPECT_FALSE(compute(std::string(100000, '(') + "1", &value, &error));
  EXPECT_EQ(error, "expression nested too deeply");
  // Unary operators recurse as groups do and share their counter.
  EXPECT_FALSE(compute(std::string(100000, '-') + "1", &value, &error));
  // A long flat sum nests nothing and is evaluated in one pass.
  std::string sum = "1";
  // Makes 50001 ones joined by 50000 additions. Each operand is finished before the next is read,
  // so the depth counter stays at 0.
  for (int i = 0; i < 50000; ++i) sum += "+1";
  ASSERT_TRUE(compute(sum, &value, &error)) << error;
  EXPECT_EQ(value, 50001);
}

}  // namespace
