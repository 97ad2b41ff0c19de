/*
 * Checks the two character mappings and the small font's widths against values written out by
 * hand. Most widths are looked up through ascii_to_calc, so that the expected ones can be listed
 * by ASCII character.
 */
#include "common/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Charset, Conversions) {
  // The literal is split because a hex escape takes every hex digit after it: "\x7Fa" would be one
  // escape, not 0x7F and an 'a'.
  EXPECT_EQ(ascii_to_calc("@[\t\xE9\x7F"
                          "a]"),
            "\x5B\xC1 ??a]");
  EXPECT_EQ(calc_to_ascii("\x5B\xC1\x01\x7F\xE9\x40"
                          "a]"),
            "@[???@a]");
  // The round trip loses the tab, which comes back as a space, and 0xE9, which comes back as '?'.
  EXPECT_EQ(calc_to_ascii(ascii_to_calc("x@y[z\tq\xE9")), "x@y[z q?");
  EXPECT_EQ(ascii_to_calc(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Charset, SmallFontWidths) {
  std::string text = ascii_to_calc("Hi!");
  int sum = 0;
  for (char c : text) sum += char_width(static_cast<unsigned char>(c));
  // 'H' is 4 wide, 'i' and '!' are 2 each.
  EXPECT_EQ(sum, 8);

  // Widths of every byte after ascii_to_calc, by ASCII character.
  const std::string two = "!'.:i|`", three = "(),;[]{}flst", five = "&z", six = "#$*mw";
  for (int c = 1; c < 256; c++) {
    int expected = 4;
    if (c <= 0x20) expected = 1;
    else if (c >= 0x7F) expected = 4;
    else if (two.find(static_cast<char>(c)) != std::string::npos) expected = 2;
    else if (three.find(static_cast<char>(c)) != std::string::npos) expected = 3;
    else if (five.find(static_cast<char>(c)) != std::string::npos) expected = 5;
    else if (six.find(static_cast<char>(c)) != std::string::npos) expected = 6;
    std::string calc = ascii_to_calc(std::string(1, static_cast<char>(c)));
    EXPECT_EQ(char_width(static_cast<unsigned char>(calc[0])), expected) << "character " << c;
  }
  // Raw calculator codes: the at sign 0x40 is 6 wide, other high codes take the '#' width.
  EXPECT_EQ(char_width(0x40), 6);
  EXPECT_EQ(char_width(0xC1), 3);
  EXPECT_EQ(char_width(0x9A), 6);
}

}  // namespace
