/*
 * Pins the byte layout with literal expected bytes, and the exact text the guarded reads print.
 * Buffers handed to the encoders start filled with 0xEE, so a byte that is missed or wrongly
 * touched shows up in the comparison. Tests that expect diagnostics, or none, capture stderr
 * around the calls and compare all of it.
 */
#include "format/layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace {

TEST(Layout, HeaderEncodesAndReadsBack) {
  // The header of the body srcpack makes for an empty file.
  SourceHeader header;
  header.indexStart = 20;
  header.namesStart = 20;
  header.constantsStart = 21;
  header.importsStart = 21;
  header.sectionsStart = 21;
  // Two different bytes show that the low one is written first: 0x34, then 0x12.
  header.sectionsEnd = 0x1234;
  Bytes bytes(SOURCE_HEADER_SIZE, 0xEE);
  layout_encode_header(header, bytes.data());
  EXPECT_EQ(bytes, (Bytes{'Q', 'r', 'n', 'S', 1, 1, 0, 0, 20, 0, 20, 0, 21, 0, 21, 0, 21, 0, 0x34, 0x12}));

  // Kind 0 is also the struct's default, so 1 proves that the field comes from the bytes.
  bytes[6] = 1;
  testing::internal::CaptureStderr();
  SourceHeader back = layout_read_header(bytes.data(), static_cast<long>(bytes.size()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(std::string(back.magic, back.magic + 4), "QrnS");
  EXPECT_EQ(back.version, 1);
  EXPECT_EQ(back.minorVersion, 1);
  EXPECT_EQ(back.kind, 1);
  EXPECT_EQ(back.indexStart, 20);
  EXPECT_EQ(back.namesStart, 20);
  EXPECT_EQ(back.constantsStart, 21);
  EXPECT_EQ(back.importsStart, 21);
  EXPECT_EQ(back.sectionsStart, 21);
  EXPECT_EQ(back.sectionsEnd, 0x1234);
}

// Ten bytes end right after indexStart, so the five words at 10, 12, 14, 16 and 18 fail. Each is
// reported by the offset of its high byte, one more than its own: 11, 13, 15, 17 and 19, printed
// in hex.
TEST(Layout, TruncatedHeaderReadsZerosAndReports) {
  const Bytes bytes = {'Q', 'r', 'n', 'S', 1, 1, 0, 0, 0x2A, 0x01};
  testing::internal::CaptureStderr();
  SourceHeader header = layout_read_header(bytes.data(), static_cast<long>(bytes.size()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(header.indexStart, 0x012A);
  EXPECT_EQ(header.namesStart, 0);
  EXPECT_EQ(header.sectionsEnd, 0);
  const char* lines[] = {"b", "d", "f", "11", "13"};
  std::string expected;
  for (const char* at : lines) expected += std::string("Input file corrupted (offset ") + at + " out of bounds)\n";
  EXPECT_EQ(err, expected);
}

TEST(Layout, SectionEntry) {
  SectionEntry section;
  section.flags = SECTION_CODE;
  section.start = 20;
  section.end = 0xABCD;
  // The four elements without an initializer are zero, which gives the padding expected at the end
  // of the entry.
  const char name[8] = {'M', 'A', 'I', 'N'};
  std::memcpy(section.name, name, 8);
  Bytes bytes(SECTION_ENTRY_SIZE, 0xEE);
  layout_encode_section(section, bytes.data());
  EXPECT_EQ(bytes, (Bytes{1, 20, 0, 0xCD, 0xAB, 'M', 'A', 'I', 'N', 0, 0, 0, 0}));
}

TEST(Layout, IndexEntryWrittenInPlace) {
  Bytes index(4 * SYMBOL_INDEX_ENTRY_SIZE, 0xEE);
  SymbolIndexEntry entry;
  entry.nameOffset = 0x0102;
  entry.refCount = 255;
  // Entry 2 covers bytes 6 to 8 of 12; the entries on both sides must keep their 0xEE.
  layout_encode_index_entry(index.data(), 2, entry);
  EXPECT_EQ(index, (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x02, 0x01, 0xFF, 0xEE, 0xEE, 0xEE}));
}

TEST(Layout, GuardedReads) {
  const Bytes body = {0x11, 0x22, 0x33};
  const long len = static_cast<long>(body.size());
  struct Case {
    bool word;
    long offset;
    int value;
    const char* reported;  // offset in the message, null for none
  };
  // In three bytes the last word starts at 1; at 2 its high byte is missing, so 3 is reported.
  // Negative offsets print as unsigned values: the byte at -1 as ffffffff, the word at -3 as -2,
  // which is fffffffe.
  const Case cases[] = {
      {false, 0, 0x11, nullptr},    {false, 2, 0x33, nullptr},  {false, 3, 0, "3"},
      {false, 0x12345, 0, "12345"}, {false, -1, 0, "ffffffff"}, {true, 0, 0x2211, nullptr},
      {true, 1, 0x3322, nullptr},   {true, 2, 0, "3"},          {true, 0x3FF, 0, "400"},
      {true, -3, 0, "fffffffe"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int value = c.word ? body_word(body.data(), len, c.offset) : body_byte(body.data(), len, c.offset);
    std::string err = testing::internal::GetCapturedStderr();
    SCOPED_TRACE((c.word ? "word at " : "byte at ") + std::to_string(c.offset));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(err, c.reported == nullptr
                       ? std::string()
                       : std::string("Input file corrupted (offset ") + c.reported + " out of bounds)\n");
  }
  // With length 0 nothing is readable, though the pointer is valid. The word check compares offset
  // 0 with -1, which works because the lengths are signed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(body_word(body.data(), 0, 0), 0);
  EXPECT_EQ(body_byte(body.data(), 0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Input file corrupted (offset 1 out of bounds)\n"
            "Input file corrupted (offset 0 out of bounds)\n");
}

TEST(Layout, PictureNames) {
  struct Case {
    const char* text;
    bool picture;
    std::uint8_t number;  // the second name byte
    int digit;            // printed after "Pic"
  };
  const Case cases[] = {
      {"Pic1", true, 0, 1},  {"Pic9", true, 8, 9},   {"Pic0", true, 9, 0},  {"Pic", false, 0, 0},
      {"PicA", false, 0, 0}, {"Pic10", false, 0, 0}, {"pic1", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint8_t name[2] = {0xEE, 0xEE};
    EXPECT_EQ(varref_read_picture(c.text, std::strlen(c.text), name), c.picture) << c.text;
    if (!c.picture) continue;
    EXPECT_EQ(name[0], 0x60) << c.text;
    EXPECT_EQ(name[1], c.number) << c.text;
    EXPECT_EQ(varref_picture_digit(name[1]), c.digit) << c.text;
  }
}

TEST(Layout, NameOrderKeys) {
  // '_' < '.' < digits < letters without case < '['
  const char order[] = "_.09AaZz[";
  // The bound leaves out the terminating zero, so the last pair is 'z' and '['. Checking
  // neighbours is enough, as the order of keys is transitive.
  for (std::size_t i = 0; i + 1 < sizeof order - 1; i++) {
    unsigned char a = static_cast<unsigned char>(order[i]);
    unsigned char b = static_cast<unsigned char>(order[i + 1]);
    // True for the pairs "Aa" and "Zz" alone, whose keys must be equal.
    if (std::tolower(a) == std::tolower(b)) {
      EXPECT_EQ(layout_name_key(a), layout_name_key(b)) << order[i] << order[i + 1];
    } else {
      EXPECT_LT(layout_name_key(a), layout_name_key(b)) << order[i] << order[i + 1];
    }
  }
}

}  // namespace
