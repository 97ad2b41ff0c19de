/*
 * Checks nibble packing of names and comments in both directions, and the pixel widths of the
 * small font. The case tables spell out the packed bytes, so a mistake made alike in packing and
 * unpacking cannot cancel out there as it could in a plain round trip. The two wrappers pass a
 * buffer's exact size as the limit, which lets a test cut a record short just by listing fewer
 * bytes. The tests share no state.
 */
#include "format/nibble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/charset.h"
#include "tests/support/bytes.h"

namespace {

std::string unpack_name(const Bytes& bytes) {
  return unpack_name_text(bytes.data(), static_cast<int>(bytes.size()));
}
std::string unpack_comment(const Bytes& bytes) {
  return unpack_comment_text(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(NameText, PacksAndDecodes) {
  struct Case {
    std::string name;
    Bytes packed;
    std::string decoded;
  };
  // `decoded` is kept apart from `name` because three names come back changed: "" as ".", '-' as
  // '_' and calculator code 5Bh as '@'. In ".loop" the nibbles are 0 for '.', 5, 7, 7, F9 for 'p',
  // the terminating 0, and one more 0 to fill the last byte.
  const Case cases[] = {
      {"abc", {0x1F, 0x1F, 0x20}, "abc"},
      {".loop", {0x05, 0x77, 0xF9, 0x00}, ".loop"},
      {"ade", {0x12, 0x30}, "ade"},
      {"ab", {0x1F, 0x10}, "ab"},
      {".", {0x00}, "."},
      {"", {0x00}, "."},
      {"a-b", {0x1B, 0xF1, 0x00}, "a_b"},
      {"Z0", {0xE5, 0xCF, 0x00}, "Z0"},
      {"x\x5B", {0xFE, 0xE4, 0x00}, "x@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack_name_text(c.name), c.packed) << c.name;
    EXPECT_EQ(unpack_name(c.packed), c.decoded) << c.name;
  }
}

TEST(NameText, EveryNameCharacterRoundTrips) {
  std::string name = "adeilnorst_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZbcfghjkmpquvwxyz\x5B";
  Bytes packed = pack_name_text(name);
  // name_text_length finds the end by this zero low nibble; the next check shows that no earlier
  // byte has one.
  EXPECT_EQ(packed.back() & 0x0F, 0);
  EXPECT_EQ(name_text_length(packed.data(), static_cast<int>(packed.size())), static_cast<int>(packed.size()));
  std::string expected = name;
  expected.back() = '@';
  EXPECT_EQ(unpack_name(packed), expected);
}

TEST(NameText, LengthFindsFirstLowZeroNibble) {
  // Two names back to back, ".loop" in four bytes and "ade" in two. The zero in 05 is the high
  // nibble, a leading '.', so it does not end the name.
  const Bytes loop = {0x05, 0x77, 0xF9, 0x00, 0x12, 0x30};
  EXPECT_EQ(name_text_length(loop.data(), 6), 4);
  EXPECT_EQ(name_text_length(loop.data(), 3), 3);
  EXPECT_EQ(name_text_length(loop.data(), 0), 0);
  EXPECT_EQ(name_text_length(loop.data(), -2), 0);
  // Decoding stops at the end of the first name.
  EXPECT_EQ(unpack_name(loop), ".loop");
}

TEST(NameText, DamagedNamesStayInsideTheirBytes) {
  // Exactly sized heap buffers, so a read past them is caught by the sanitizers.
  struct Case {
    Bytes bytes;
    std::string decoded;
  };
  const Case cases[] = {
      {{0x1F, 0x1F}, "ab`"},  // no terminator, prefix pending at the end
      {{0xC1, 0x00}, "`"},    // two-nibble code with no name character
      {{0x1D, 0x00}, "a`"},   // prefix cut off by the end of the name
      {{0x01}, ".a"},
  };
  for (const Case& c : cases) EXPECT_EQ(unpack_name(c.bytes), c.decoded);
  const std::uint8_t one = 0x12;
  // No bytes at all give an empty string, unlike the packed empty name, whose 00 reads as ".".
  EXPECT_EQ(unpack_name_text(&one, 0), "");
  EXPECT_EQ(unpack_name_text(&one, -1), "");
}

TEST(CommentText, PacksAndDecodes) {
  EXPECT_EQ(pack_comment_text("a b"), (Bytes{0x10, 0xF1}));
  // 'a' is nibble 1 and a blank is nibble 0, so the filler after an odd count looks like a
  // trailing blank. Decoding drops blanks at the end, which is why 00 gives an empty text.
  EXPECT_EQ(pack_comment_text("a"), (Bytes{0x10}));
  EXPECT_EQ(pack_comment_text(""), Bytes{});
  EXPECT_EQ(unpack_comment({0x10, 0xF1}), "a b");
  EXPECT_EQ(unpack_comment({0x10}), "a");
  EXPECT_EQ(unpack_comment({0x00}), "");
  EXPECT_EQ(unpack_comment({0x1B}), "a`");
  EXPECT_EQ(unpack_comment({0xD0}), "@");
  EXPECT_EQ(unpack_comment({0xB0, 0xE4, 0x00}), "[@");
  EXPECT_EQ(unpack_comment_text(nullptr, 0), "");
}

TEST(CommentText, AsciiRoundTrip) {
  // Every printable character except the five the calculator has no glyph for.
  std::string text;
  for (int c = 0x20; c < 0x7F; c++)
    if (std::string("`{|}~").find(static_cast<char>(c)) == std::string::npos) text.push_back(static_cast<char>(c));
  text += "end";
  EXPECT_EQ(unpack_comment(pack_comment_text(ascii_to_calc(text))), text);

  EXPECT_EQ(unpack_comment(pack_comment_text(ascii_to_calc("[x] {y} |~`"))), "[x] [y] !^'");
  EXPECT_EQ(unpack_comment(pack_comment_text(ascii_to_calc("ab  "))), "ab");
  // The literal is split because a hex escape takes in every hex digit that follows, and 'c' is
  // one.
  EXPECT_EQ(unpack_comment(pack_comment_text("a\tb\x7F"
                                             "c")),
            "a b c");
  EXPECT_EQ(unpack_comment(pack_comment_text("\xE9\xC1")), "#[");
}

TEST(SmallFont, Widths) {
  std::string text = ascii_to_calc("Hi!");
  int sum = 0;
  for (char c : text) sum += char_width(static_cast<unsigned char>(c));
  // 4 for 'H', 2 for 'i' and 2 for '!'.
  EXPECT_EQ(sum, 8);

  // Widths of every byte after ascii_to_calc, by ASCII character.
  const std::string two = "!'.:i|`", three = "(),;[]{}flst", five = "&z", six = "#$*mw";
  for (int c = 1; c < 256; c++) {
    // The width expected is that of the converted character: '{' becomes '[' and is 3 wide, '|'
    // becomes '!' and is 2 wide.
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
  // C1h is the calculator's '[', hence the bracket's width.
  EXPECT_EQ(char_width(0xC1), 3);
  EXPECT_EQ(char_width(0x9A), 6);
}

}  // namespace
