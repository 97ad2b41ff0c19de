/*
 * Checks both conversions on special, control and high bytes, and that a round trip keeps '@' and
 * '[' but not tab or 0xE9.
 */
#include "common/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Charset, Conversions) {
  EXPECT_EQ(ascii_to_calc("@[\t\xE9\x7F"
                          "a]"),
            "\x5B\xC1 ??a]");
  EXPECT_EQ(calc_to_ascii("\x5B\xC1\x01\x7F\xE9\x40"
                          "a]"),
            "@[???@a]");
  EXPECT_EQ(calc_to_ascii(ascii_to_calc("x@y[z\tq\xE9")), "x@y[z q?");
  EXPECT_EQ(ascii_to_calc(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
