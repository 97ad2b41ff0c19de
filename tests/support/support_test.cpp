// The test-support helpers themselves: the other tests take their expected
// bytes and their scratch directories from them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;

TEST(SupportBytes, HexTextReadsTwoDigitsABytePastAnythingElse) {
  EXPECT_EQ(hex("C3 09 00 05 c7"), (Bytes{0xC3, 0x09, 0x00, 0x05, 0xC7}));
  // The `//` and `;` are skipped as plain characters and start no comment, so the ff after them
  // still gives a byte.
  EXPECT_EQ(hex("0A0b\n  // ; ff"), (Bytes{0x0A, 0x0B, 0xFF}));
  EXPECT_EQ(hex(""), Bytes{});
  const std::uint8_t bytes[] = {0x00, 0x9A, 0xFF};
  EXPECT_EQ(hex(bytes, 3), "00 9A FF");
  // The length 3 keeps the zero byte; built from the literal alone, the string would end after A.
  EXPECT_EQ(hex_string("41 00 42"), std::string("A\0B", 3));
}

TEST(SupportBytes, WordsAreLittleEndianInBytesAndInStrings) {
  const Bytes bytes = {0x34, 0x12, 0xFF, 0x80};
  // Low byte first: 0x34 + 0x12 * 256 = 0x1234.
  EXPECT_EQ(word_at(bytes, 0), 0x1234);
  EXPECT_EQ(word_at(bytes, 2), 0x80FF);
  EXPECT_EQ(word_at(std::string("\xFF\x80", 2), 0), 0x80FF);  // no sign extension of char
  Bytes joined = hex("01") + hex("02 03");
  joined += to_bytes("A");
  EXPECT_EQ(joined, (Bytes{1, 2, 3, 'A'}));
}

TEST(SupportText, SplitLinesDropsLineEndsAndKeepsEmptyLines) {
  EXPECT_EQ(split_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\n"), std::vector<std::string>{"a"});
  EXPECT_TRUE(split_lines("").empty());
}

TEST(SupportText, RepeatJoinsCopies) {
  EXPECT_EQ(repeat("ab", 3), "ababab");
  EXPECT_EQ(repeat("ab", 0), "");
}

// At namespace scope because the statement given to EXPECT_FATAL_FAILURE cannot use the test's
// local variables.
fs::path left_behind;

// Leaves by a failed assertion after filling its directory.
void fail_inside_temp_dir() {
  TempDir dir;
  left_behind = dir.path;
  fs::create_directory(dir / "sub");
  write_file(dir / "sub" / "f.txt", "text");
  // ASSERT_TRUE returns from the function, which must therefore be void; dir's destructor runs on
  // the way out.
  ASSERT_TRUE(false) << "leaving early";
}

TEST(SupportFiles, TempDirListedAndRemovedWithItsFilesAlsoAfterAFailedAssertion) {
  fs::path kept;
  {
    TempDir dir;
    kept = dir.path;
    ASSERT_TRUE(fs::is_directory(kept));
    EXPECT_TRUE(fs::is_empty(kept));
    // With its length given, since the first byte is zero; the others are bytes that text mode on
    // Windows would change.
    write_file(dir / "a.bin", std::string("\0\r\n\x1A", 4));
    EXPECT_EQ(read_file(dir / "a.bin"), std::string("\0\r\n\x1A", 4));  // bytes as written
    write_file(dir / "B", "");
    fs::create_directory(dir / "a");
    // 'B' is 0x42 and 'a' is 0x61, so upper case comes first.
    EXPECT_EQ(file_names(dir), (std::vector<std::string>{"B", "a", "a.bin"}));  // sorted bytewise
    TempDir other;
    EXPECT_NE(other.path, dir.path);
  }
  EXPECT_FALSE(fs::exists(kept));

  EXPECT_FATAL_FAILURE(fail_inside_temp_dir(), "leaving early");
  // An empty path does not exist either, so without this check the next one could pass with
  // nothing recorded.
  EXPECT_FALSE(left_behind.empty());
  EXPECT_FALSE(fs::exists(left_behind));
  // A missing file reads as empty text.
  EXPECT_EQ(read_file(left_behind / "sub" / "f.txt"), "");
}

}  // namespace
