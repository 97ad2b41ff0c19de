#include "pack/roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "format/records.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/driver.h"
#include "tests/support/pack.h"
#include "tests/support/stream.h"

namespace {

// The statement records of a body, from offset 20 to indexStart.
std::vector<Bytes> records_of(const Bytes& body) {
  std::vector<Bytes> out;
  std::size_t end = body.size() > 9 ? static_cast<std::size_t>(body[8] | body[9] << 8) : 0;
  for (std::size_t at = 20; at < end && at < body.size();) {
    std::size_t n = static_cast<std::size_t>(record_length(body[at]));
    out.emplace_back(body.begin() + static_cast<long>(at),
                     body.begin() + static_cast<long>(std::min(at + n, body.size())));
    at += n;
  }
  return out;
}

std::string comment_text(const Bytes& record) {
  EXPECT_EQ(record_kind(record[0]), RECORD_COMMENT);
  return unpack_comment_text(record.data() + 1, static_cast<int>(record.size()) - 1);
}

TEST(RoundtripHeading, OnlyTheLineAsPrintedIsAHeading) {
  struct Case {
    const char* line;
    int flags;         // -1: not a heading
    const char* name;  // calculator bytes, zero padded to 8
  };
  const Case cases[] = {
      {";#SECTION \"MAIN\", CODE", 0x01, "MAIN"},
      {";#SECTION \"HEAD\", HEADER", 0x00, "HEAD"},
      {";#SECTION \"TABLE\", DISABLED_DATA", 0x82, "TABLE"},
      {";#SECTION \"EIGHTCHR\", FOOTER", 0x03, "EIGHTCHR"},
      {";#SECTION \"\", DISABLED_HEADER", 0x80, ""},
      {";#SECTION \"a\", b\", CODE", 0x01, "a\", b"},  // the name ends at the last '", '
      {";#SECTION \"@x\", CODE", 0x01, "\x5Bx"},       // converted to calculator codes
      {";#SECTION \"NINECHARS\", CODE", -1, nullptr},
      {";#SECTION \"MAIN\", code", -1, nullptr},
      {";#SECTION \"MAIN\", CODE ", -1, nullptr},
      {" ;#SECTION \"MAIN\", CODE", -1, nullptr},
      {"; #SECTION \"MAIN\", CODE", -1, nullptr},  // a comment record as printed
      {";#SECTION \"MAIN\",CODE", -1, nullptr},
      {";#SECTION MAIN, CODE", -1, nullptr},
      {";#SECTION \"MAIN\", DISABLED_", -1, nullptr},
      {";#SECTION \"MAIN\", ENABLED_CODE", -1, nullptr},
      {";#SECTION \"MAIN\"", -1, nullptr},
      {";#SECTION \"MAIN\", CODE, DATA", -1, nullptr},
  };
  for (const Case& c : cases) {
    SectionEntry entry;
    entry.start = 77;
    bool is_heading = roundtrip_read_heading(c.line, &entry);
    EXPECT_EQ(is_heading, c.flags >= 0) << c.line;
    EXPECT_EQ(roundtrip_read_heading(c.line, nullptr), is_heading) << c.line;
    if (!is_heading || c.flags < 0) continue;
    EXPECT_EQ(entry.flags, c.flags) << c.line;
    std::uint8_t name[8] = {};
    std::memcpy(name, c.name, std::strlen(c.name));
    EXPECT_EQ(std::memcmp(entry.name, name, 8), 0) << c.line;
  }
}

TEST(RoundtripImport, ReferencesAsPrintedAndTheirTypes) {
  struct Case {
    const char* text;
    const char* ref;  // 9 bytes in hex; null: refused
  };
  const Case cases[] = {
      {"\"prgmFOO\"", "05 46 4F 4F 00 00 00 00 00"},
      {"\"Pic1\"", "07 60 00 00 00 00 00 00 00"},
      {"\"Pic9\"", "07 60 08 00 00 00 00 00 00"},
      {"\"Pic0\"", "07 60 09 00 00 00 00 00 00"},
      {"\"ABC\"", "15 41 42 43 00 00 00 00 00"},
      {"\"A\\x5b\\\"\\\\\"", "15 41 5B 22 5C 00 00 00 00"},  // "A\x5b\"\\"
      {"\"prgmLONGNAME\"", "05 4C 4F 4E 47 4E 41 4D 45"},
      {"\"LONGNAME\"  ", "15 4C 4F 4E 47 4E 41 4D 45"},  // trailing blanks are fine
      {"\"\"", "15 00 00 00 00 00 00 00 00"},
      {"\"prgm\"", "05 00 00 00 00 00 00 00 00"},
      {"\"Pic10\"", "15 50 69 63 31 30 00 00 00"},  // no picture number 10
      {"{**VAR-05**}", nullptr},
      {"FOO", nullptr},
      {"\"FOO", nullptr},
      {"\"FOO\\\"", nullptr},  // the quote is escaped
      {"\"NINEBYTES\"", nullptr},
      {"\"prgmNINEBYTES\"", nullptr},
      {"\"A\" B", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    VarRef ref;
    testing::internal::CaptureStderr();
    bool read = roundtrip_read_import(c.text, &ref);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
    EXPECT_EQ(read, c.ref != nullptr) << c.text;
    if (!read || c.ref == nullptr) continue;
    Bytes bytes(9);
    bytes[0] = ref.type;
    std::memcpy(bytes.data() + 1, ref.name, 8);
    EXPECT_EQ(bytes, hex(c.ref)) << c.text;
  }
}

// Sections, imports, the empty comment after a heading, a symbol "@17Q" and
// a sum with a product, under options that would read the lines otherwise
// (-b, no precedence, folded case): the whole body, worked out by hand.
TEST(RoundtripPack, PrintedTextGivesItsSectionsAndImports) {
  const std::string text =
      "\n"
      "   \n"
      ";#SECTION \"HEAD\", HEADER\n"
      "\n"
      "\tnop\n"
      ";  said\n"
      ";\n"
      ";#SECTION \"Data\", DISABLED_DATA\n"
      "\n"
      ";#SECTION \"MAIN\", CODE\n"
      "\n"
      ";\n"
      "\tld\ta, @17Q\n"
      "\tdw\t1 + 2 * 3\n"
      "\tret\n"
      "\n"
      ";#IMPORT \"prgmFOO\"\n"
      ";#IMPORT \"Pic0\"\n"
      ";#IMPORT \"A\\x5b\"\n";
  const Bytes expected =
      hex("51 72 6E 53 01 01 00 00"
          "2C 00 2F 00 36 00 36 00 51 00 78 00"     // offsets 44, 47, 54, 54, 81, 120
          "00 90"                                   // 20: nop
          "82 09 14 20"                             // 22: comment " said": its leading blank stays
          "80 00"                                   // 26: ";"
          "80 00"                                   // 28: ";" again, but in another section
          "03 83 C7 00 00"                          // 30: ld a, symbol 0
          "C5 17 A3 C1 A0 C2 C3"                    // 35: dw 1 + (2 * 3)
          "00 A9"                                   // 42: ret
          "02 00 01"                                // 44: index: name at 2, 1 reference
          "00  01 E4 CE C8 EE 00"                   // 47: names: tag 1, "@17Q" ('@' is 5Bh)
          "05 46 4F 4F 00 00 00 00 00"              // 54: prgmFOO
          "07 60 09 00 00 00 00 00 00"              // 63: Pic0
          "15 41 5B 00 00 00 00 00 00"              // 72: AppVar "A" 5Bh
          "00 14 00 1C 00 48 45 41 44 00 00 00 00"  // 81: HEADER "HEAD" 20..28
          "82 1C 00 1C 00 44 61 74 61 00 00 00 00"  // 94: DISABLED_DATA "Data", empty
          "01 1C 00 2C 00 4D 41 49 4E 00 00 00 00"  // 107: CODE "MAIN" 28..44
      );
  unsigned flags = FLAGS_DEFAULT | DIALECT_NO_PRECEDENCE | DIALECT_FOLD_CASE;
  EXPECT_EQ(pack_source(text, flags, SymbolCase::FOLD, nullptr, CommentOptions{true, true}), expected);
}

// Comment lines of printed text: each its own record of the text after "; ",
// up to 128 one-nibble characters in one record; a reference that cannot be
// read stays a comment, after a message.
TEST(RoundtripPack, EveryCommentLineIsOneRecord) {
  const std::string a128(128, 'a');
  const std::string satin =
      "satin satin satin satin satin satin satin satin satin satin satin "
      "satin satin satin satin satin dots";  // 100 characters
  const std::string s129(129, 's');
  const std::string text =
      ";#SECTION \"MAIN\", CODE\n"
      "; abc\n"
      "; def\n"
      "\tnop ; a  b\n"
      "; " +
      a128 +
      "\n"
      "; " +
      satin +
      "\n"
      ";#IMPORT {**VAR-05**}\n"
      "; " +
      s129 + "\n";
  std::string err;
  std::vector<Bytes> records = records_of(pack_source(text, FLAGS_DEFAULT, SymbolCase::SENSITIVE, &err));
  EXPECT_EQ(
      err,
      "t.asm:7: cannot read import reference\n"
      "t.asm:8: warning: comment line too long\n"
      "t.asm:7: warning: 2 characters of comments have no calculator form and were replaced ('{' shows as '[')\n");
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(comment_text(records[0]), "abc");
  EXPECT_EQ(comment_text(records[1]), "def");
  EXPECT_EQ(records[2], hex("00 90"));
  EXPECT_EQ(comment_text(records[3]), "a  b");
  Bytes full(65, 0x11);  // "aa" in each byte
  full[0] = 0xBF;
  EXPECT_EQ(records[4], full);
  EXPECT_EQ(records[5][0], 0x80 + 50 - 1);
  EXPECT_EQ(comment_text(records[5]), satin);
  EXPECT_EQ(comment_text(records[6]), "#IMPORT [**VAR-05**]");  // '{' reads back as '['
  EXPECT_EQ(comment_text(records[7]), std::string(64, 's'));
  EXPECT_EQ(comment_text(records[8]), std::string(64, 's'));
  EXPECT_EQ(comment_text(records[9]), "s");
}

// A comment of the source that begins with '*' is printed after ";; ", set
// apart from a kept statement: both read back as the text after the '*'s
// marker, and the older printing ("; *-*") reads as before.
TEST(RoundtripPack, MarkedCommentsReadBackAsTheirText) {
  const char* const cases[][2] = {
      {";; *-* LINK CHECK *+*", "*-* LINK CHECK *+*"},
      {";; * note", "* note"},
      {"; *-* LINK CHECK *+*", "*-* LINK CHECK *+*"},
      {"; *ld a, 1+", "*ld a, 1+"},
      // not the printer's form of a marked comment: read as any comment line
      {";; *ld a, 1+", "; *ld a, 1+"},
      {";; note", "; note"},
      {"; ; * note", "; * note"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(";#SECTION \"MAIN\", CODE\n") + c[0] + "\n";
    std::vector<Bytes> records = records_of(pack_source(text, FLAGS_DEFAULT, SymbolCase::SENSITIVE));
    ASSERT_EQ(records.size(), 1u) << c[0];
    EXPECT_EQ(comment_text(records[0]), c[1]) << c[0];
  }
}

// A source that does not begin with a heading is packed as ever, a heading on
// a later line included, and blank lines before its first line count for -b.
// srcunpack prints string data of one byte in '"' and a character in '\'':
// in its text the quotes decide, so that each comes back as it was stored.
TEST(RoundtripPack, OneByteStringsKeepTheirRecord) {
  const std::string lines = "\tdb\t\"a\"\n\tdb\t'a'\n\tdb\t\"b\", 0\n";
  std::vector<Bytes> printed = records_of(pack_source(";#SECTION \"MAIN\", CODE\n\n" + lines));
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0], hex("C1 81 61"));     // string data
  EXPECT_EQ(printed[1], hex("C2 0F 54 61"));  // db with the character constant
  EXPECT_EQ(printed[2], hex("C1 82 62"));     // zero-terminated string data
  // in an ordinary source a string of one character is a character constant
  std::vector<Bytes> source = records_of(pack_source(lines));
  ASSERT_EQ(source.size(), 3u);
  EXPECT_EQ(source[0], hex("C2 0F 54 61"));
  EXPECT_EQ(source[1], hex("C2 0F 54 61"));
  EXPECT_EQ(source[2], hex("C3 0F 54 62 C0"));
}

TEST(RoundtripPack, OrdinarySourceMentioningAHeadingPacksAsBefore) {
  const char* const heading_comment =
      // '#SECTION "a", CODE': # B3, S EC, E D5, C D3, T EB, I D9, O DF, N DE,
      // blank 0, " B2, a 1, " B2, ',' BC, blank 0, C D3, O DF, D D4, E D5
      "90 B3 EC D5 D3 EB D9 DF DE 0B 21 B2 BC 0D 3D FD 4D 50";
  struct Case {
    const char* what;
    std::string text;
    bool blank_lines;  // -b
    std::string body;
  };
  const Case cases[] = {
      {"no blank line", "; see\n;#SECTION \"a\", CODE\n\tret\n", false,
       "51 72 6E 53 01 01 00 00  2B 00 2B 00 2C 00 2C 00 2C 00 39 00"
       "81 93 30" +                        // "see", flushed by the smaller indent
           std::string(heading_comment) +  // the heading as text, flushed by ret
           "00 A9  00"
           "01 14 00 2B 00 4D 41 49 4E 00 00 00 00"},
      {"-b and a blank first line", "\n; see\n;#SECTION \"a\", CODE\n\tret\n", true,
       "51 72 6E 53 01 01 00 00  2D 00 2D 00 2E 00 2E 00 2E 00 3B 00"
       "80 00  81 93 30" +
           std::string(heading_comment) +
           "00 A9  00"
           "01 14 00 2D 00 4D 41 49 4E 00 00 00 00"},
  };
  for (const Case& c : cases) {
    CommentOptions comments;
    comments.blank_lines = c.blank_lines;
    EXPECT_EQ(pack_source(c.text, FLAGS_DEFAULT, SymbolCase::SENSITIVE, nullptr, comments), hex(c.body.c_str()))
        << c.what;
  }
}

}  // namespace
