// Cutting a printed program back into its files at the file markers.
#include "unpack/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/diag.h"

namespace {

// Feeds literal paths and printed texts to the splitter and compares the results exactly, down to
// the wording of each warning. The path tests call split_path_usable and both forms of
// split_include_line directly, while the text tests go through split(), which pairs the files from
// split_text with what it printed to stderr. That helper fixes the main path as prog.asm and the
// input name as prog.8xv, so both names recur in the expected texts and messages. Nothing is
// written to disk here.
struct Split {
  std::vector<SplitFile> files;
  std::string messages;
};

// The capture has to start before split_text runs and is ended by fetching it, so each Split holds
// the messages of its own call only. GoogleTest allows one stderr capture at a time, so calls
// cannot be nested.
Split split(const std::string& text) {
  diag_reset();
  testing::internal::CaptureStderr();
  Split result;
  result.files = split_text(text, "prog.asm", "prog.8xv");
  result.messages = testing::internal::GetCapturedStderr();
  return result;
}

// A ".." drops the last part kept: "x/y/../../z.inc" keeps x and y, loses both, and leaves
// "z.inc". "nullify.asm" passes because the whole stem before the dot is compared with the device
// names, not its beginning.
TEST(SplitPath, UsablePathsAreMadePlainAndOthersRefused) {
  // clang-format off
  const struct { const char* path; const char* normal; } usable[] = {
      {"a.asm", "a.asm"},           {"sub/b.asm", "sub/b.asm"},   {"sub/./b.asm", "sub/b.asm"},
      {"sub//b.asm", "sub/b.asm"},  {"sub/../b.asm", "b.asm"},    {"x/y/../../z.inc", "z.inc"},
      {"Graphics.Z80", "Graphics.Z80"}, {"a b/c.asm", "a b/c.asm"}, {"nullify.asm", "nullify.asm"},
  };
  // "sub/.." is refused for leaving no part at all, "sub/../../b.asm" because its second ".."
  // finds nothing left to drop. "AUX .asm" and "sub/Nul " become device names once the blanks
  // ending the stem are cut, and the last entry holds a real tab character.
  const char* refused[] = {
      "", ".", "sub/..", "../b.asm", "sub/../../b.asm", "/etc/passwd", "C:/x.asm", "c:x.asm", "a\\b.asm",
      "a.asm:stream", "nul", "NUL.asm", "sub/con.inc", "com1", "LPT9.txt", "conin$", "AUX .asm", "con  .inc", "sub/Nul ", "a.", "sub /b.asm",
      "what?.asm", "a*.asm", "a|b", "a<b", "tab\there",
  };
  // clang-format on
  for (const auto& c : usable) {
    std::string normal, why;
    EXPECT_TRUE(split_path_usable(c.path, &normal, &why)) << c.path << ": " << why;
    EXPECT_EQ(normal, c.normal) << c.path;
  }
  for (const char* path : refused) {
    // Fresh strings for each path, so a reason left by an earlier case cannot satisfy the check
    // that `why` was filled in.
    std::string normal, why;
    EXPECT_FALSE(split_path_usable(path, &normal, &why)) << "'" << path << "' gave " << normal;
    EXPECT_FALSE(why.empty()) << path;
  }
  std::string normal, why;
  // The longest part allowed is 255 characters. The two 600-character parts make 1201 with the
  // slash, over the 1024 allowed for a whole path, which is checked before the parts are.
  EXPECT_FALSE(split_path_usable(std::string(256, 'x'), &normal, &why));
  EXPECT_TRUE(split_path_usable(std::string(255, 'x'), &normal, &why));
  EXPECT_FALSE(split_path_usable(std::string(600, 'x') + "/" + std::string(600, 'y'), &normal, &why));
}

// From "x/y/a.asm" to "x/z/b.asm" the folders share x, so one "../" leaves y and "z/b.asm"
// follows. The child's last part is never counted as a shared folder.
TEST(SplitPath, IncludeLinesAreRelativeToTheIncludingFile) {
  const struct {
    const char* parent;
    const char* child;
    const char* line;
  } cases[] = {
      {"prog.asm", "b.asm", "include \"b.asm\""},           {"prog.asm", "sub/b.asm", "include \"sub/b.asm\""},
      {"sub/a.asm", "sub/b.asm", "include \"b.asm\""},      {"sub/a.asm", "c.asm", "include \"../c.asm\""},
      {"x/y/a.asm", "x/z/b.asm", "include \"../z/b.asm\""}, {"x/a.asm", "x/y/b.asm", "include \"y/b.asm\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_include_line(c.parent, c.child), c.line) << c.parent << " " << c.child;
}

TEST(SplitPath, IncludeLinesAreFromTheFolderUnlessAFileBesideTheIncludingOneComesFirst) {
  // Keys are lower case, as the lookup lowers the path it searches for. Only `both` has the file
  // that "lib/font.asm" would reach when read from inside lib, so only there does the line turn
  // relative.
  const std::vector<std::string> one = {"lib/draw.asm", "lib/font.asm"};
  const std::vector<std::string> both = {"lib/draw.asm", "lib/font.asm", "lib/lib/font.asm"};
  const struct {
    const char* parent;
    const char* child;
    const std::vector<std::string>* keys;
    const char* line;
  } cases[] = {
      {"prog.asm", "lib/font.asm", &both, "include \"lib/font.asm\""},
      {"lib/draw.asm", "lib/font.asm", &one, "include \"lib/font.asm\""},
      {"lib/draw.asm", "lib/font.asm", &both, "include \"font.asm\""},
      {"Lib/draw.asm", "lib/font.asm", &both, "include \"../lib/font.asm\""},
      {"lib/draw.asm", "lib/Font.asm", &one, "include \"lib/Font.asm\""},
  };
  // The lookup ignores case but the relative path does not: "Lib/draw.asm" finds
  // "lib/lib/font.asm" among the keys, yet Lib and lib count as different folders, hence
  // "../lib/font.asm".
  for (const auto& c : cases)
    EXPECT_EQ(split_include_line(c.parent, c.child, *c.keys), c.line) << c.parent << " " << c.child;
}

TEST(SplitText, NestedFilesGetTheirLinesAndTheIncludeLineGoesBack) {
  Split s = split(
      ";#SECTION \"MAIN\", CODE\n\n"
      "start:\n"
      ";#FILE \"lib/draw.asm\"\n"
      "draw:\n"
      ";#FILE \"lib/font.asm\"\n"
      "font:\n"
      "\tret\n"
      ";#ENDFILE \"lib/font.asm\"\n"
      "\tret\n"
      ";#ENDFILE \"lib/draw.asm\"\n"
      "\tcall\tdraw\n");
  EXPECT_EQ(s.messages, "");
  // ASSERT rather than EXPECT, since the lines below index the vector and must not run when it is
  // shorter.
  ASSERT_EQ(s.files.size(), 3u);
  EXPECT_EQ(s.files[0].path, "prog.asm");
  EXPECT_EQ(s.files[0].text, ";#SECTION \"MAIN\", CODE\n\nstart:\ninclude \"lib/draw.asm\"\n\tcall\tdraw\n");
  EXPECT_EQ(s.files[1].path, "lib/draw.asm");
  // The include line for the font lands here, not in the main file, because it is added while
  // draw.asm is still the innermost open block.
  EXPECT_EQ(s.files[1].text, "draw:\ninclude \"lib/font.asm\"\n\tret\n");
  EXPECT_EQ(s.files[2].path, "lib/font.asm");
  EXPECT_EQ(s.files[2].text, "font:\n\tret\n");
}

TEST(SplitText, AFileReadTwiceIsWrittenOnceWhenItsLinesAgree) {
  const std::string block = ";#FILE \"pause.asm\"\n\tnop\n;#ENDFILE \"pause.asm\"\n";
  // The second block's lines are held back and compared with the first file's text at its end
  // marker; when equal, only an include line is added.
  Split same = split("a:\n" + block + "b:\n" + block);
  EXPECT_EQ(same.messages, "");
  ASSERT_EQ(same.files.size(), 2u);
  EXPECT_EQ(same.files[0].text, "a:\ninclude \"pause.asm\"\nb:\ninclude \"pause.asm\"\n");
  EXPECT_EQ(same.files[1].text, "\tnop\n");

  // A file read twice that includes another: the second reading is compared
  // with the first as an include line there.
  const std::string nested =
      ";#FILE \"lib/pause.asm\"\n\tnop\n;#FILE \"lib/beep.asm\"\n\tret\n;#ENDFILE \"lib/beep.asm\"\n"
      ";#ENDFILE \"lib/pause.asm\"\n";
  Split twice = split("a:\n" + nested + "b:\n" + nested);
  EXPECT_EQ(twice.messages, "");
  // On the second reading the inner block matches beep.asm and adds its include line to the outer
  // block's held lines, which makes them equal to the text of pause.asm.
  ASSERT_EQ(twice.files.size(), 3u);
  EXPECT_EQ(twice.files[0].text, "a:\ninclude \"lib/pause.asm\"\nb:\ninclude \"lib/pause.asm\"\n");
  EXPECT_EQ(twice.files[1].text, "\tnop\ninclude \"lib/beep.asm\"\n");
  EXPECT_EQ(twice.files[2].text, "\tret\n");

  // Other lines the second time: that block stays where it is, markers and all.
  Split other = split("a:\n" + block + "b:\n;#FILE \"pause.asm\"\n\tret\n;#ENDFILE \"pause.asm\"\n");
  EXPECT_EQ(other.messages,
            "prog.8xv:6: warning: \"pause.asm\" was read again with other lines; this time its lines stay in "
            "prog.asm\n");
  ASSERT_EQ(other.files.size(), 2u);
  // The begin marker is held back with the block and written anew from its path, so it must come
  // out just as it was read.
  EXPECT_EQ(other.files[0].text,
            "a:\ninclude \"pause.asm\"\nb:\n;#FILE \"pause.asm\"\n\tret\n;#ENDFILE \"pause.asm\"\n");
}

TEST(SplitText, RefusedAndBrokenMarkersKeepTheirLinesInTheIncludingFile) {
  const struct {
    const char* name;
    std::string text;
    const char* messages;
  } cases[] = {
      {"outside the folder", ";#FILE \"../etc/x\"\n\tnop\n;#ENDFILE \"../etc/x\"\n",
       "prog.8xv:1: warning: no file is written for \"../etc/x\": the path leads out of the folder; its lines "
       "stay in prog.asm\n"},
      {"absolute", ";#FILE \"/tmp/x\"\n\tnop\n;#ENDFILE \"/tmp/x\"\n",
       "prog.8xv:1: warning: no file is written for \"/tmp/x\": the path is absolute; its lines stay in "
       "prog.asm\n"},
      {"device", ";#FILE \"aux.asm\"\n\tnop\n;#ENDFILE \"aux.asm\"\n",
       "prog.8xv:1: warning: no file is written for \"aux.asm\": 'aux.asm' is the name of a Windows device; its "
       "lines stay in prog.asm\n"},
      {"the main file", ";#FILE \"PROG.asm\"\n\tnop\n;#ENDFILE \"PROG.asm\"\n",
       "prog.8xv:1: warning: \"PROG.asm\" is the main file; its lines stay where they are\n"},
      {"in a folder named as the main file", ";#FILE \"Prog.asm/x.asm\"\n\tnop\n;#ENDFILE \"Prog.asm/x.asm\"\n",
       "prog.8xv:1: warning: no file is written for \"Prog.asm/x.asm\": another file of the program has the name "
       "of "
       "its folder; its lines stay in prog.asm\n"},
      {"end without a beginning", "\tnop\n;#ENDFILE \"x.asm\"\n",
       "prog.8xv:2: warning: the end of \"x.asm\" has no beginning here; the line is kept as it is\n"},
  };
  for (const auto& c : cases) {
    Split s = split(c.text);
    // One message per case also shows that the end marker of a refused block is still paired with
    // its beginning and gives no second warning.
    EXPECT_EQ(s.messages, c.messages) << c.name;
    ASSERT_EQ(s.files.size(), 1u) << c.name;
    // With no block split off, the main file must equal the input byte for byte, markers included.
    EXPECT_EQ(s.files[0].text, c.text) << c.name;
  }

  // A file and a folder of one name: the later one stays where it is.
  Split both =
      split(";#FILE \"lib\"\n\tnop\n;#ENDFILE \"lib\"\n;#FILE \"LIB/x.asm\"\n\tret\n;#ENDFILE \"LIB/x.asm\"\n");
  EXPECT_EQ(
      both.messages,
      "prog.8xv:4: warning: no file is written for \"LIB/x.asm\": another file of the program has the name of "
      "its folder; its lines stay in prog.asm\n");
  ASSERT_EQ(both.files.size(), 2u);
  // "LIB/x.asm" is compared in lower case, so it would need "lib" as a folder although a file
  // already has that name.
  EXPECT_EQ(both.files[0].text, "include \"lib\"\n;#FILE \"LIB/x.asm\"\n\tret\n;#ENDFILE \"LIB/x.asm\"\n");

  // A file whose end marker is missing ends with the text.
  Split open = split(";#FILE \"x.asm\"\n\tnop\n");
  // No line number here: the missing end shows only once the whole text is read. The lines went
  // into x.asm as they were read, so nothing is lost.
  EXPECT_EQ(open.messages, "prog.8xv: warning: \"x.asm\" has no end marker; it ends with the text\n");
  ASSERT_EQ(open.files.size(), 2u);
  EXPECT_EQ(open.files[0].text, "include \"x.asm\"\n");
  EXPECT_EQ(open.files[1].text, "\tnop\n");
}

}  // namespace
