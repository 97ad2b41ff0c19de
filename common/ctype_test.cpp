/*
 * Checks the character classes, case changes, comparisons and digit values of source text. The
 * class and case tests run over all 256 byte values and compare each result with an expectation
 * worked out separately, from spelled-out member strings or explicit comparisons. The text and
 * digit tests use tables of chosen cases, mostly at the edges of the letter and digit ranges.
 */
#include "common/ctype.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string LOWER = "abcdefghijklmnopqrstuvwxyz";
const std::string DIGITS = "0123456789";

bool in(const std::string& members, int c) { return members.find(static_cast<char>(c)) != std::string::npos; }

// Each class against its members spelled out, over every byte.
TEST(Ctype, EachClassHoldsExactlyItsMembers) {
  struct Case {
    const char* what;
    // A plain function pointer, so that one loop can test every class.
    bool (*is)(char);
    std::string members;
  };
  const Case cases[] = {
      {"blank", ctype_is_blank, " \t"},
      {"blank or control", ctype_is_blank_or_control, " \t\r\f\v\x1A"},
      {"digit", ctype_is_digit, DIGITS},
      {"octal digit", ctype_is_octal_digit, "01234567"},
      {"hex digit", ctype_is_hex_digit, DIGITS + "ABCDEFabcdef"},
      {"upper", ctype_is_upper, UPPER},
      {"lower", ctype_is_lower, LOWER},
      {"letter", ctype_is_letter, UPPER + LOWER},
      {"letter or digit", ctype_is_letter_or_digit, UPPER + LOWER + DIGITS},
      {"word", ctype_is_word_char, UPPER + LOWER + DIGITS + "_"},
  };
  for (const Case& c : cases) {
    for (int byte = 0; byte < 256; byte++) {
      // Zero is expected in no class. The byte is printed as a number because many values have no
      // visible form.
      EXPECT_EQ(c.is(static_cast<char>(byte)), byte != 0 && in(c.members, byte)) << c.what << ": " << byte;
    }
  }
}

TEST(IsSpace, ExactlyFiveCharacters) {
  for (int c = 0; c < 256; c++) {
    // Vertical tab is left out here, although ctype_is_blank_or_control accepts it.
    bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    EXPECT_EQ(ctype_is_space(static_cast<char>(c)), expected) << c;
  }
}

TEST(Ctype, CaseChangesOnlyAsciiLetters) {
  for (int byte = 0; byte < 256; byte++) {
    char c = static_cast<char>(byte);
    // Both alphabets are in the same order, so an index found in one picks the partner in the
    // other: 'C' is at 2 in UPPER, and LOWER[2] is 'c'.
    std::size_t upper = UPPER.find(c), lower = LOWER.find(c);
    char lowered = byte != 0 && upper != std::string::npos ? LOWER[upper] : c;
    char raised = byte != 0 && lower != std::string::npos ? UPPER[lower] : c;
    EXPECT_EQ(ctype_lower(c), lowered) << byte;
    EXPECT_EQ(ctype_upper(c), raised) << byte;
  }
}

TEST(Ctype, TextsComparedWithoutTheCaseOfAsciiLetters) {
  // The byte above 127 must come through unchanged, as must digits and punctuation.
  EXPECT_EQ(ctype_lower_copy("LD A,[IX+5] \xC9"), "ld a,[ix+5] \xC9");
  EXPECT_EQ(ctype_upper_copy("abc.z_1@\xE9"), "ABC.Z_1@\xE9");
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    int order;  // the sign of the comparison
  };
  // clang-format off
  const Case cases[] = {
      {"TASM", "tasm", true, 0},  {"OP1", "op1", true, 0},     {"", "", true, 0},
      {"a", "ab", false, -1},     {"AB", "a", false, 1},       {"[", "{", false, -1},  // not letters: as they are
      {"\xC9", "\xE9", false, -1}, {"Z", "a", false, 1},       {"_", "A", false, -1},  // '_' (5Fh) before 'a' (61h)
      {"\xFF", "a", false, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ctype_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " " << c.b;
    int order = ctype_compare_ignoring_case(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so the test depends on its sign and not its size.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " " << c.b;
  }
  EXPECT_TRUE(ctype_starts_with_ignoring_case("--Output=x", "--output"));
  EXPECT_TRUE(ctype_starts_with_ignoring_case("abc", ""));
  EXPECT_FALSE(ctype_starts_with_ignoring_case("--out", "--output"));
  EXPECT_FALSE(ctype_starts_with_ignoring_case("xoutput", "output"));
}

TEST(Ctype, DigitValuesUpToBase36) {
  // The second row holds the neighbours of each range, such as '/' and ':' around the digits, to
  // catch a bound that is off by one. 'z' gives 25 + 10 = 35.
  const std::pair<char, int> cases[] = {
      {'0', 0},  {'7', 7},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'z', 35},  {'Z', 35},
      {'/', -1}, {':', -1}, {'@', -1}, {'[', -1}, {'`', -1}, {'{', -1}, {' ', -1}, {'\0', -1}, {'\xC1', -1},
  };
  for (const auto& [c, value] : cases) EXPECT_EQ(ctype_digit_value(c), value) << c;
}

}  // namespace
