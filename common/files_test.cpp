#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputNames, BaseNameOfAnInputPath) {
  // Only the last dot of the last path component starts the extension: "a.b.asm" keeps "a.b",
  // ".asm" leaves nothing, and the dot in "dir.x/file" belongs to the directory.
  const std::pair<const char*, const char*> cases[] = {
      {"dir\\sub/name.test.asm", "name.test"},
      {"dir/sub\\name.asm", windows ? "name" : "sub\\name"},  // POSIX: only the part after a '/' counts
      {"C:\\src\\prog.asm", "prog"},
      {"C:prog.asm", windows ? "prog" : "C:prog"},
      {"dir\\name.asm", "name"},
      {"a.b.asm", "a.b"},
      {".asm", ""},
      {"plain", "plain"},
      {"dir.x/file", "file"},
      {"dir/", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(output_base_name(path), base) << path;
}

TEST(OutputNames, OutputInTheCurrentDirectory) {
  // The input's directory is dropped and only the last extension is replaced, so "a.b.8xv" gives
  // "a.b.asm". A name without an extension gains one.
  const std::pair<const char*, const char*> cases[] = {
      {"prog.8xv", "prog.asm"},
      {"dir/prog.8xv", "prog.asm"},
      {"dir.old/prog", "prog.asm"},
      {"a.b.8xv", "a.b.asm"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output_name_for(input, ".asm"), output) << input;
}

TEST(OutputNames, VariableNameInUpperCase) {
  // No cut to the calculator's length happens at this stage: "MIXED_CASE9" keeps its 11
  // characters.
  const std::pair<const char*, const char*> cases[] = {
      {"inc/keys.old.inc", "KEYS.OLD"},
      {"-", "OUT"},
      {"keys", "KEYS"},
      {"ti83plus.inc", "TI83PLUS"},
      {"c:\\inc\\Keys.inc", "KEYS"},               // backslash when there is no '/'
      {"dir.d/a\\b.inc", windows ? "B" : "A\\B"},  // POSIX: '/' wins over backslash
      {"/usr/include/mixed_Case9.h", "MIXED_CASE9"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(output_variable_name(path), name) << path;
}

// Control characters, which could forge a message line or drive the
// terminal, are escaped; every other byte (UTF-8 included) stays.
TEST(DisplayNames, ControlCharactersEscaped) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain.asm", "plain.asm"},
      {"a\nb.asm", "a\\nb.asm"},
      {"tab\there", "tab\\there"},
      {"\x01\x1b[2J\x7f", "\\x01\\x1b[2J\\x7f"},
      {"\r", "\\x0d"},
      {"\xc3\xbc"
       "bung.asm",
       "\xc3\xbc"
       "bung.asm"},  // a letter of UTF-8
      {"\xc2\x9b"
       "1m",
       "\\xc2\\x9b"
       "1m"},  // a C1 control in UTF-8
      {"dir\\x.asm", "dir\\x.asm"},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(display_name(name), shown) << name;
    EXPECT_EQ(name_has_control_characters(name), std::string(name) != shown) << name;
  }
  EXPECT_EQ(input_display_name("a\nb"), "a\\nb");
  // A text of a known length: a NUL is a control character, and a lead byte
  // 0xC2 at the end is no C1 control.
  EXPECT_EQ(display_text(std::string("a\0b\xC2", 4)), "a\\x00b\xC2");
  EXPECT_EQ(display_text(std::string("\xC2\x85.", 3)), "\\xc2\\x85.");
  EXPECT_EQ(output_display_name("-"), "standard output");
}

// A temporary lies in the folder of the file it becomes, hidden, and says
// whose it is.
TEST(TempNames, BesideTheTargetAndNamedAfterIt) {
  // The added dot goes before the last component, not before the whole path. On POSIX a backslash
  // is an ordinary character, so "dir\\x.8xv" is a single component and gets its dot in front of
  // "dir".
  const std::pair<const char*, const char*> cases[] = {
      {"x.8xv", ".x.8xv.tmp-XXXXXX"},
      {"dir/sub/x.asm", "dir/sub/.x.asm.tmp-XXXXXX"},
      {"/abs/x", "/abs/.x.tmp-XXXXXX"},
      {"dir\\x.8xv", windows ? "dir\\.x.8xv.tmp-XXXXXX" : ".dir\\x.8xv.tmp-XXXXXX"},
  };
  for (const auto& [target, temp] : cases) EXPECT_EQ(platform_temp_pattern(target), temp) << target;
}

// A name too long to take the 12 more bytes is cut to fit, never inside a
// character of UTF-8, and ends in '~'.
TEST(TempNames, LongNamesAreCutToFit) {
  const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9";  // three two-byte characters
  struct Case {
    std::string target;
    std::size_t name_max;
    std::string folder, kept, cut;  // the temporary: FOLDER.KEPT[~].tmp-XXXXXX
  };
  const Case cases[] = {
      // 243 + 12 = 255: fits as it is.
      {std::string(243, 'a'), 255, "", std::string(243, 'a'), ""},
      // 244 + 12 = 256: 242 bytes, the '~' and the 12.
      {"dir/" + std::string(244, 'b'), 255, "dir/", std::string(242, 'b'), "~"},
      {std::string(255, 'c'), 255, "", std::string(242, 'c'), "~"},
      // Room for 5 bytes: two characters of two bytes, not two and a half.
      {accents + "x", 18, "", accents.substr(0, 4), "~"},
      {accents, 19, "", accents, ""},
  };
  for (const Case& c : cases) {
    std::string expected = c.folder;
    expected += '.';
    expected += c.kept;
    expected += c.cut;
    expected += ".tmp-XXXXXX";
    std::string temp = platform_temp_pattern(c.target, c.name_max);
    EXPECT_EQ(temp, expected) << c.target.size();
    EXPECT_LE(std::string(platform_file_name(temp.c_str())).size(), c.name_max) << c.target.size();
  }
}

// A scratch directory for the file tests.
class Files : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test builds its paths on an
  // empty directory name.
  void SetUp() override { ASSERT_FALSE(dir_.path.empty()); }
  std::size_t entries_in_dir() { return file_names(dir_).size(); }
  TempDir dir_;
};

TEST_F(Files, InputOpenerRefusesDirectoriesAndTakesDashForStandardInput) {
  EXPECT_EQ(open_input_file("-", "r"), stdin);
  close_input_file(stdin);  // standard input stays open
#ifdef _WIN32
  EXPECT_NE(_get_osfhandle(_fileno(stdin)), -1);
#else
  // F_GETFD fails with -1 on a closed descriptor, so any other result shows that close_input_file
  // left standard input open.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
#endif
  testing::internal::CaptureStderr();
  // On POSIX systems a plain fopen for reading can succeed on a directory and fail only at the
  // first read, so the refusal has to be checked at opening.
  EXPECT_EQ(open_input_file(dir_.string().c_str(), "r"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), dir_.string() + ": Is a directory\n");
  EXPECT_EQ(input_display_name("-"), "standard input");
  EXPECT_EQ(input_display_name("a.asm"), "a.asm");
}

// A new file of either kind appears only when complete, under its name.
TEST_F(Files, NewFileThroughTemporary) {
  for (OutputKind kind : {OUTPUT_TEXT, OUTPUT_WHOLE}) {
    fs::path path = dir_ / "prog.8xv";
    OutputFile out;
    ASSERT_TRUE(output_open(&out, path.string().c_str(), kind));
    std::fputs("bytes", out.stream);
    std::fflush(out.stream);
    // Even with the bytes flushed, nothing may be visible under the final name before the close.
    EXPECT_FALSE(fs::exists(path)) << kind;
    // Fatal on failure, because the next line dereferences a directory iterator and needs an entry
    // to be there.
    ASSERT_EQ(entries_in_dir(), 1u) << kind;
    std::string temp = fs::directory_iterator(dir_)->path().filename().string();
    // ".prog.8xv.tmp-" and six characters
    EXPECT_EQ(temp.substr(0, 14), ".prog.8xv.tmp-") << temp;
    EXPECT_EQ(temp.size(), 20u) << temp;
    EXPECT_TRUE(output_close(&out, true));
    EXPECT_EQ(read_file(path), "bytes");
    // Still one entry: the temporary is gone and the target stands in its place.
    EXPECT_EQ(entries_in_dir(), 1u);

    // Dropped: no file at all.
    fs::remove(path);
    ASSERT_TRUE(output_open(&out, path.string().c_str(), kind));
    std::fputs("bytes", out.stream);
    // Dropping the output is a request, not a failure, so the close still returns true.
    EXPECT_TRUE(output_close(&out, false));
    EXPECT_EQ(entries_in_dir(), 0u) << kind;
  }
}

TEST_F(Files, ExistingFileReplacedOnlyWhenKept) {
  for (OutputKind kind : {OUTPUT_TEXT, OUTPUT_WHOLE}) {
    fs::path path = dir_ / "old.asm";
    // The unnamed stream is destroyed at the end of this statement, so "old" is on disk before the
    // output is opened.
    std::ofstream(path) << "old";
#ifndef _WIN32
    // 0640 differs both from the 0600 of a file made by mkstemp and from the 0644 usual under
    // umask 022, so finding it later shows the replaced file's mode was carried over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);  // permission bits are POSIX only
#endif
    OutputFile out;
    ASSERT_TRUE(output_open(&out, path.string().c_str(), kind));
    std::fputs("new", out.stream);
    EXPECT_TRUE(output_close(&out, false));
    EXPECT_EQ(read_file(path), "old") << kind;
    EXPECT_EQ(entries_in_dir(), 1u) << kind;

    ASSERT_TRUE(output_open(&out, path.string().c_str(), kind));
    std::fputs("new", out.stream);
    EXPECT_TRUE(output_close(&out, true));
    EXPECT_EQ(read_file(path), "new") << kind;
#ifndef _WIN32
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << kind;
#endif
    EXPECT_EQ(entries_in_dir(), 1u) << kind;
    fs::remove(path);
  }
}

// A full device: the file and the system's reason.
TEST_F(Files, WriteErrorsReportedAtClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs a full device (/dev/full, POSIX systems)";
  struct Case {
    OutputKind kind;
    const char* message;
  };
  const Case cases[] = {{OUTPUT_TEXT, "Error writing /dev/full: No space left on device\n"},
                        {OUTPUT_WHOLE, "Error writing /dev/full: No space left on device\n"}};
  for (const Case& c : cases) {
    OutputFile out;
    // Captured first: capturing flushes every stream, which would meet the
    // error before output_close does.
    testing::internal::CaptureStderr();
    // Opening works because /dev/full refuses only writes. The short text can wait in the stream's
    // buffer, so the error surfaces at the close, which must return false although it was asked to
    // keep the file.
    ASSERT_TRUE(output_open(&out, "/dev/full", c.kind));
    std::fputs("text", out.stream);
    EXPECT_FALSE(output_close(&out, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST_F(Files, MissingDirectoryNamesTheOutput) {
  fs::path path = dir_ / "missing" / "x.asm";
  for (OutputKind kind : {OUTPUT_TEXT, OUTPUT_WHOLE}) {
    OutputFile out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(output_open(&out, path.string().c_str(), kind));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write " + path.string() + ": No such file or directory\n");
  }
}

}  // namespace
