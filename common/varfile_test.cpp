/*
 * Pins down the bytes varfile_write makes, how varfile_read takes them apart, and what
 * varfile_save does to its target. Writer tests build a VarFile with varfile_new, varfile_add and
 * varentry_append and look at the bytes written_bytes captures; save tests use a scratch
 * directory, a device or standard output. Reader tests start from the hand-made two_entry_image
 * and pass it, whole or altered, through read_image. The offsets follow one layout: 53 bytes of
 * signature and comment, a length word at 53, entries from 55, then a two-byte checksum. An entry
 * is a 17-byte header followed by its data.
 */
#include "common/varfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/stream.h"

namespace {

namespace fs = std::filesystem;

// Bytes varfile_write produces for `file`, and its result.
Bytes written_bytes(const VarFile* file, int* result = nullptr) {
  // Starts at -1, which is neither the 0 of success nor the 1 of failure, so a write that did not
  // run can't pass for either.
  int r = -1;
  std::string text = capture([&](std::FILE* f) { r = varfile_write(f, file); });
  if (result != nullptr) *result = r;
  return to_bytes(text);
}

TEST(VarFileWrite, OneAppVarByteForByte) {
  std::unique_ptr<VarFile> file = varfile_new("out.8xv");
  VarEntry* entry = varfile_add(file.get(), 0x15, "ABC", false);
  for (int i = 0; i < 100; i++) {
    std::uint8_t b = static_cast<std::uint8_t>(i);
    varentry_append(entry, &b, 1);
  }
  int result = -1;
  std::vector<std::uint8_t> bytes = written_bytes(file.get(), &result);
  EXPECT_EQ(result, 0);
  // 55 bytes before the entry, 17 of entry header, 100 of data and 2 of checksum make 174.
  ASSERT_EQ(bytes.size(), 174u);
  const std::uint8_t head[11] = {'*', '*', 'T', 'I', '8', '3', 'F', '*', 0x1A, 0x0A, 0x00};
  EXPECT_TRUE(std::equal(head, head + 11, bytes.begin()));
  for (int i = 11; i < 53; i++) EXPECT_EQ(bytes[i], 0) << "comment byte " << i;
  // The length word counts entry headers as well as data: 17 + 100 = 117 = 0x75, low byte first.
  EXPECT_EQ(bytes[53], 0x75);
  EXPECT_EQ(bytes[54], 0x00);
  // In order: the header length 13, the data size 100, the type, the name padded to 8 bytes, a
  // zero byte, the archive flag, and the data size again.
  const std::vector<std::uint8_t> entry_head = {0x0D, 0x00, 0x64, 0x00, 0x15, 'A',  'B',  'C', 0,
                                                0,    0,    0,    0,    0x00, 0x00, 0x64, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 55, bytes.begin() + 72), entry_head);
  for (int i = 0; i < 100; i++) EXPECT_EQ(bytes[72 + i], i);
  // Entry header 13+100+21+65+66+67+100 = 432, data 0..99 = 4950: 5382 = 0x1506.
  EXPECT_EQ(bytes[172], 0x06);
  EXPECT_EQ(bytes[173], 0x15);
}

// With no entries only the fixed parts remain, 55 + 2 bytes, and both the length word and the
// checksum are 0.
TEST(VarFileWrite, EmptyFileIs57Bytes) {
  std::unique_ptr<VarFile> file = varfile_new(nullptr);
  std::vector<std::uint8_t> bytes = written_bytes(file.get());
  ASSERT_EQ(bytes.size(), 57u);
  EXPECT_EQ(word_at(bytes, 53), 0);
  EXPECT_EQ(word_at(bytes, 55), 0);
}

TEST(VarFileWrite, EntriesInOrderWithNamesAndArchiveFlag) {
  std::unique_ptr<VarFile> file = varfile_new("out.8xv");
  VarEntry* first = varfile_add(file.get(), 0x15, "ABCDEFGHIJ", true);
  // A name of ten characters is cut to the eight that the name field holds.
  EXPECT_STREQ(first->name, "ABCDEFGH");
  varentry_append(first, nullptr, 3);
  const std::uint8_t two[2] = {0xAA, 0xBB};
  varentry_append(varfile_add(file.get(), 0x06, "X", false), two, 2);
  std::vector<std::uint8_t> bytes = written_bytes(file.get());
  ASSERT_EQ(bytes.size(), 55u + 17 + 3 + 17 + 2 + 2);
  EXPECT_EQ(word_at(bytes, 53), 17 + 3 + 17 + 2);
  EXPECT_EQ(std::string(bytes.begin() + 60, bytes.begin() + 68), "ABCDEFGH");
  // Offset 14 in an entry is the archive flag, 0x80 when set: it follows two words, the type,
  // eight name bytes and a zero byte.
  EXPECT_EQ(bytes[55 + 14], 0x80);
  EXPECT_EQ(bytes[72], 0);  // zero bytes reserved by a null append
  // The second entry starts right after the first one's data, at 55 + 17 + 3 = 75, with no padding
  // between them.
  std::size_t second = 55 + 17 + 3;
  EXPECT_EQ(bytes[second + 4], 0x06);
  // The explicit length 8 keeps the zero bytes in the expected string; without it the string would
  // end after the X.
  EXPECT_EQ(std::string(bytes.begin() + second + 5, bytes.begin() + second + 13),
            std::string("X\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(bytes[second + 14], 0x00);
  EXPECT_EQ(bytes[second + 17], 0xAA);
  int sum = 0;
  // The sum starts at the first entry and stops before the checksum itself, so the signature,
  // comment and length word are not part of it.
  for (std::size_t i = 55; i + 2 < bytes.size(); i++) sum += bytes[i];
  EXPECT_EQ(word_at(bytes, bytes.size() - 2), sum & 0xFFFF);
}

TEST(VarFileWrite, DataSectionLimit) {
  // 17 + 65518 = 0xFFFF is the largest data section.
  std::unique_ptr<VarFile> file = varfile_new("big.8xv");
  VarEntry* entry = varfile_add(file.get(), 0x15, "BIG", false);
  std::vector<std::uint8_t> ones(65518, 0xFF);
  varentry_append(entry, ones.data(), ones.size());
  int result = -1;
  std::vector<std::uint8_t> bytes = written_bytes(file.get(), &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(bytes.size(), 55u + 0xFFFF + 2);
  EXPECT_EQ(word_at(bytes, 53), 0xFFFF);
  // Entry header: 13 + 0xEE + 0xFF + 0x15 + 'B' + 'I' + 'G' + 0xEE + 0xFF; the sum wraps.
  long sum = 13 + 0xEE + 0xFF + 0x15 + 'B' + 'I' + 'G' + 0xEE + 0xFF + 65518L * 0xFF;
  // The full sum is 16708320, and its low 16 bits are 62176 = 0xF2E0.
  EXPECT_EQ(word_at(bytes, bytes.size() - 2), sum % 65536);

  // The append goes through even past the limit; the size is checked when the file is written. The
  // same entry now has 65519 bytes.
  std::uint8_t one = 1;
  varentry_append(entry, &one, 1);
  testing::internal::CaptureStderr();
  bytes = written_bytes(file.get(), &result);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot write big.8xv: contents too large (65519 bytes; a variable holds at most 65 518)\n");
  EXPECT_EQ(result, 1);
  // The size is refused before the first byte goes out, so the stream holds no partial header.
  EXPECT_TRUE(bytes.empty());

  // Two variables share the 65 535 bytes with two entry headers: 65 501 for their data.
  std::unique_ptr<VarFile> two = varfile_new("two.8xv");
  // Each variable of 40000 bytes would fit alone, so only the total can fail: 80000 is over 65535
  // - 2 * 17 = 65501.
  std::vector<std::uint8_t> half(40000, 0x11);
  varentry_append(varfile_add(two.get(), 0x15, "A", false), half.data(), half.size());
  varentry_append(varfile_add(two.get(), 0x15, "B", false), half.data(), half.size());
  testing::internal::CaptureStderr();
  bytes = written_bytes(two.get(), &result);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot write two.8xv: contents too large (80000 bytes; 2 variables hold at most 65 501 together)\n");
  EXPECT_EQ(result, 1);
}

TEST(VarFileWrite, ShortWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "needs a full device (/dev/full, POSIX systems)";
  // Without a buffer the device's error shows up at the write call itself; with one, this small
  // image could sit in memory until a flush. The mode has to be set before anything is written.
  std::setvbuf(full, nullptr, _IONBF, 0);
  std::unique_ptr<VarFile> file = varfile_new("x.8xv");
  varfile_add(file.get(), 0x15, "A", false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(varfile_write(full, file.get()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing x.8xv: No space left on device\n");
  std::fclose(full);
}

// When data outgrows its capacity, the new capacity is the size needed plus 1024, so many small
// appends don't reallocate each time.
TEST(VarEntryAppend, GrowsByAFixedReserve) {
  VarEntry entry;
  std::vector<std::uint8_t> bytes(1024, 7);
  varentry_append(&entry, bytes.data(), 10);
  EXPECT_EQ(entry.data.size(), 10u);
  EXPECT_EQ(entry.data.capacity(), 10u + 1024);
  // 10 + 1024 fills the reserve exactly, so the capacity stays at 1034.
  varentry_append(&entry, bytes.data(), 1024);
  EXPECT_EQ(entry.data.capacity(), 1034u);
  // One byte over the capacity makes it grow again, to 1035 + 1024 = 2059. The null source adds a
  // zero byte.
  varentry_append(&entry, nullptr, 1);
  EXPECT_EQ(entry.data.capacity(), 1035u + 1024);
  EXPECT_EQ(entry.data.back(), 0);
  // Index 1033 is the last byte written before the growth, which has to survive the move to the
  // larger buffer.
  EXPECT_EQ(entry.data[1033], 7);
}

TEST(ByteSum, SumsUnsignedBytes) {
  const std::uint8_t bytes[] = {0xFF, 0x80, 1};
  // 255 + 128 + 1 = 384 = 0x180. Taken as signed chars, the first two bytes would count as -1 and
  // -128.
  EXPECT_EQ(byte_sum(bytes, 3), 0x180);
  EXPECT_EQ(byte_sum(bytes, 0), 0);
}

// Two entries laid out by hand: an archived AppVar "AB" and a program "PROG".
// The data section is 41 bytes (21 + 20); its byte sum is 512 + 539 = 041Bh.
std::string two_entry_image() {
  // The lengths given in this function are needed because the literals contain zero bytes, where a
  // plain C string would end. The names stand in literals of their own: joined to the \x15 before
  // it, "AB" would be read as more hexadecimal digits.
  std::string image("**TI83F*\x1a\x0a\x00", 11);
  image += std::string(42, '\0');
  image += std::string("\x29\x00", 2);
  image += std::string(
      "\x0d\x00\x04\x00\x15"
      "AB\0\0\0\0\0\0"
      "\x00\x80\x04\x00"
      "\x02\x00hi",
      21);
  image += std::string(
      "\x0d\x00\x03\x00\x06"
      "PROG\0\0\0\0"
      "\x00\x00\x03\x00"
      "\x01\x00\xc9",
      20);
  image += std::string("\x1b\x04", 2);
  return image;
}

VarFileRead read_image(std::string image) {
  std::FILE* in = test_stream_reading(image);
  if (in == nullptr) {
    // ASSERT macros return without a value and can't be used in a function that returns one, so
    // the failure is recorded and an empty result handed back.
    ADD_FAILURE() << "no stream";
    return VarFileRead();
  }
  VarFileRead read = varfile_read(in);
  std::fclose(in);
  return read;
}

TEST(VarFileRead, EntriesWithTheirHeaderFields) {
  // 55 + 41 + 2 = 98. The offsets in the damage cases below rely on this size too.
  ASSERT_EQ(two_entry_image().size(), 98u);
  VarFileRead read = read_image(two_entry_image());
  EXPECT_EQ(read.status, VARFILE_READ_OK);
  EXPECT_EQ(read.checksum, VARFILE_CHECKSUM_GOOD);
  ASSERT_EQ(read.file.entries.size(), 2u);
  const VarEntry& first = *read.file.entries[0];
  EXPECT_EQ(first.type, 0x15);
  EXPECT_STREQ(first.name, "AB");
  EXPECT_EQ(first.archived, 1);
  // The leading 2, 0 belongs to the variable's data and is kept, so the size is 4, not 2.
  EXPECT_EQ(first.data, (std::vector<std::uint8_t>{2, 0, 'h', 'i'}));
  const VarEntry& second = *read.file.entries[1];
  EXPECT_EQ(second.type, 0x06);
  EXPECT_STREQ(second.name, "PROG");
  EXPECT_EQ(second.archived, 0);
  EXPECT_EQ(second.data, (std::vector<std::uint8_t>{1, 0, 0xC9}));

  // What the writer makes, the reader takes back whole.
  std::unique_ptr<VarFile> file = varfile_new("-");
  // An eight-character name fills its field and leaves no zero byte after it in the image; the
  // reader still has to end the string.
  varentry_append(varfile_add(file.get(), 0x15, "LONGNAME", true), first.data.data(), 4);
  std::vector<std::uint8_t> bytes = written_bytes(file.get());
  VarFileRead back = read_image(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(back.checksum, VARFILE_CHECKSUM_GOOD);
  ASSERT_EQ(back.file.entries.size(), 1u);
  EXPECT_STREQ(back.file.entries[0]->name, "LONGNAME");
  EXPECT_EQ(back.file.entries[0]->archived, 1);
}

// The first entry covers offsets 55 to 75 and the second 76 to 95, with the checksum at 96 and 97.
// A cut inside the second entry therefore keeps just the first, as with 95 bytes, where only the
// last data byte is gone.
TEST(VarFileRead, CutAndDamagedImages) {
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the image kept
    int change_at;     // offset of a byte to change, or -1
    char value;
    VarFileReadStatus status;
    // Tells something only when the status is VARFILE_READ_OK: a read that stops before the
    // checksum leaves it at VARFILE_CHECKSUM_GOOD.
    VarFileChecksum checksum;
    std::size_t entries;
    // True when the image ends within the length word at 53; a shorter one is not taken for a
    // variable file at all.
    bool cut_in_header;
    bool unusual;            // the signature's last three bytes
    unsigned long trailing;  // bytes after the checksum
  };
  // clang-format off
  const Case cases[] = {
      {"whole", 98, -1, 0, VARFILE_READ_OK, VARFILE_CHECKSUM_GOOD, 2, false, false, 0},
      {"one checksum byte missing", 97, -1, 0, VARFILE_READ_OK, VARFILE_CHECKSUM_MISSING, 2, false, false, 0},
      {"no checksum", 96, -1, 0, VARFILE_READ_OK, VARFILE_CHECKSUM_MISSING, 2, false, false, 0},
      {"cut in the last data byte", 95, -1, 0, VARFILE_READ_CUT, VARFILE_CHECKSUM_GOOD, 1, false, false, 0},
      {"cut in a header length word", 77, -1, 0, VARFILE_READ_CUT, VARFILE_CHECKSUM_GOOD, 1, false, false, 0},
      {"cut between entries", 76, -1, 0, VARFILE_READ_CUT, VARFILE_CHECKSUM_GOOD, 1, false, false, 0},
      {"one byte of the length word", 54, -1, 0, VARFILE_READ_CUT, VARFILE_CHECKSUM_GOOD, 0, true, false, 0},
      {"no length word", 53, -1, 0, VARFILE_READ_CUT, VARFILE_CHECKSUM_GOOD, 0, true, false, 0},
      {"cut in the file header", 52, -1, 0, VARFILE_READ_NOT_VARFILE, VARFILE_CHECKSUM_GOOD, 0, false, false, 0},
      {"other signature", 98, 2, 'X', VARFILE_READ_NOT_VARFILE, VARFILE_CHECKSUM_GOOD, 0, false, false, 0},
      {"byte after the signature's first 8", 98, 9, 0, VARFILE_READ_OK, VARFILE_CHECKSUM_GOOD, 2, false, true, 0},
      {"checksum changed", 98, 96, 0x1C, VARFILE_READ_OK, VARFILE_CHECKSUM_BAD, 2, false, false, 0},
      {"data changed", 98, 75, 'j', VARFILE_READ_OK, VARFILE_CHECKSUM_BAD, 2, false, false, 0},
      // A length word naming the first entry only: reading stops after it,
      // and the "checksum" read is the next entry's first two bytes; the 20
      // bytes after those (98 - 55 - 21 - 2) are left.
      {"short length word", 98, 53, 21, VARFILE_READ_OK, VARFILE_CHECKSUM_BAD, 1, false, false, 20},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string image = two_entry_image().substr(0, c.keep);
    // The change comes after the cut, so its offset has to lie within the bytes kept.
    if (c.change_at >= 0) image[static_cast<std::size_t>(c.change_at)] = c.value;
    VarFileRead read = read_image(image);
    EXPECT_EQ(read.status, c.status) << c.what;
    EXPECT_EQ(read.checksum, c.checksum) << c.what;
    EXPECT_EQ(read.file.entries.size(), c.entries) << c.what;
    EXPECT_EQ(read.cut_in_header, c.cut_in_header) << c.what;
    EXPECT_EQ(read.signature_unusual, c.unusual) << c.what;
    EXPECT_EQ(read.trailing, c.trailing) << c.what;
    EXPECT_TRUE(read.odd_entries.empty()) << c.what;
  }
}

// A scratch directory for the save tests.
class VarFileSave : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with an empty
  // directory path.
  void SetUp() override { ASSERT_FALSE(dir_.path.empty()); }
  std::unique_ptr<VarFile> small_file(const fs::path& path) {
    std::unique_ptr<VarFile> file = varfile_new(path.string().c_str());
    const std::uint8_t data[4] = {2, 0, 'h', 'i'};
    varentry_append(varfile_add(file.get(), 0x15, "HI", false), data, 4);
    return file;
  }
  // Counts what is left in the directory, so that a temporary file left behind by a save shows up.
  std::size_t entries_in_dir() { return file_names(dir_).size(); }
  TempDir dir_;
};

TEST_F(VarFileSave, WritesNewAndReplacesExistingKeepingMode) {
  fs::path path = dir_ / "out.8xv";
  std::unique_ptr<VarFile> file = small_file(path);
  std::vector<std::uint8_t> expected = written_bytes(file.get());
  ASSERT_EQ(varfile_save(file.get()), 0);
  EXPECT_EQ(read_file(path), std::string(expected.begin(), expected.end()));
#ifndef _WIN32
  // Permission bits are POSIX only.
  mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask is put back at once.
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // A new file gets the usual default mode: with a mask of 022 that is 0644. 07777 strips the file
  // type bits from st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
#endif

  // Replacing works where rename refuses to overwrite (Windows).
  std::ofstream(path, std::ios::binary) << "old contents";
#ifndef _WIN32
  // 0640 differs from the 0644 a new file gets under the common mask 022, so a mode that was not
  // carried over would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
  ASSERT_EQ(varfile_save(file.get()), 0);
  EXPECT_EQ(read_file(path), std::string(expected.begin(), expected.end()));
#ifndef _WIN32
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(VarFileSave, FailedWriteLeavesExistingFileUntouched) {
  fs::path path = dir_ / "keep.8xv";
  std::ofstream(path, std::ios::binary) << std::string("precious\0bytes", 14);
  std::unique_ptr<VarFile> file = varfile_new(path.string().c_str());
  // 65536 zero bytes are over the limit for one variable, so the save fails because of its
  // contents and not because of the disk.
  varentry_append(varfile_add(file.get(), 0x15, "HUGE", false), nullptr, 0x10000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(varfile_save(file.get()), 1);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Cannot write " + path.string() + ": contents too large (65536 bytes; a variable holds at most 65 518)\n");
  // The old contents survive only if the target is not truncated before the new contents are known
  // to be writable. The length 14 takes in the zero byte and what follows it.
  EXPECT_EQ(read_file(path), std::string("precious\0bytes", 14));
  EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(VarFileSave, MissingDirectoryNamesTheTarget) {
  fs::path path = dir_ / "missing" / "out.8xv";
  std::unique_ptr<VarFile> file = small_file(path);
  testing::internal::CaptureStderr();
  EXPECT_EQ(varfile_save(file.get()), 1);
  // The message has to give the path the caller asked for, not the name of some intermediate file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot write " + path.string() + ": No such file or directory\n");
}

TEST_F(VarFileSave, DeviceIsWrittenInPlace) {
#ifdef _WIN32
  // As a device's name: the bare NUL is refused, as in every folder.
  std::unique_ptr<VarFile> file = small_file("\\\\.\\NUL");
  EXPECT_EQ(varfile_save(file.get()), 0);
#else
  std::unique_ptr<VarFile> file = small_file("/dev/null");
  EXPECT_EQ(varfile_save(file.get()), 0);
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // Replacing the path with a new file would leave a regular file where the character device was.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
#endif
}

TEST_F(VarFileSave, SymlinkKeepsPointingAtReplacedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a POSIX system";
#endif
  fs::path target = dir_ / "real.8xv";
  fs::path link = dir_ / "link.8xv";
  std::ofstream(target, std::ios::binary) << "old";
  fs::create_symlink(target, link);
  std::unique_ptr<VarFile> file = small_file(link);
  std::vector<std::uint8_t> expected = written_bytes(file.get());
  ASSERT_EQ(varfile_save(file.get()), 0);
  // Renaming a new file onto the link's own path would replace the link and leave real.8xv with
  // its old contents.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), std::string(expected.begin(), expected.end()));
  // The link and its target, and nothing else.
  EXPECT_EQ(entries_in_dir(), 2u);
}

TEST_F(VarFileSave, StandardOutputForDashOrNoPath) {
  // The cast gives both list elements the type const char*; with a bare nullptr the list's type
  // could not be deduced.
  for (const char* path : {static_cast<const char*>(nullptr), "-"}) {
    std::unique_ptr<VarFile> file = varfile_new(path);
    std::string out = capture_stdout([&] { EXPECT_EQ(varfile_save(file.get()), 0); });
    ASSERT_EQ(out.size(), 57u);
    EXPECT_EQ(out.substr(0, 8), "**TI83F*");
  }
}

}  // namespace
