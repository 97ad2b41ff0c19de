// Include lines, the files they name, and the paths file markers give them.
#include "pack/include.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// The directive takes '#', '.' or nothing before it, in either case, and the path may be quoted,
// bracketed or bare. An empty or unclosed path, text before the directive, or anything but a ';'
// comment after the path makes the line no include line.
TEST(IncludeLine, TheFormsOfTheDialectsAndTheirPaths) {
  const struct {
    const char* line;
    const char* path;  // null: no include line
    // Offset of what follows the path and its blanks: the ';' or the end of the line. In the third
    // case a tab, 8 characters of directive, a blank, 14 of bracketed path and a blank put the ';'
    // at 25.
    std::size_t comment;
  } cases[] = {
      {"#include \"routines.asm\"", "routines.asm", 23},
      {".include \"graphics.z80\"", "graphics.z80", 23},
      {"\t#INCLUDE <lib/font.inc> ; the font", "lib/font.inc", 25},
      {" include data.asm", "data.asm", 17},
      {"include 'quoted.asm';x", "quoted.asm", 20},
      {".Include \"a b.asm\"  ", "a b.asm", 20},
      {"#include \"..\\..\\ti83plus.inc\"", "..\\..\\ti83plus.inc", 29},
      {"#include", nullptr, 0},
      {"#include \"\"", nullptr, 0},
      {"#include \"open.asm", nullptr, 0},
      {"#include \"a.asm\" extra", nullptr, 0},
      {"#includes \"a.asm\"", nullptr, 0},
      {"label: #include \"a.asm\"", nullptr, 0},
      {"; #include \"a.asm\"", nullptr, 0},
      {"\tld a, include", nullptr, 0},
      {"incbin \"x.bin\"", nullptr, 0},
  };
  for (const auto& c : cases) {
    std::string path;
    std::size_t comment = 0;
    bool is_include = include_line_path(c.line, &path, &comment);
    EXPECT_EQ(is_include, c.path != nullptr) << c.line;
    // A failed EXPECT does not end the test, and a string must not be compared with a null `path`.
    if (c.path == nullptr || !is_include) continue;
    EXPECT_EQ(path, c.path) << c.line;
    EXPECT_EQ(comment, c.comment) << c.line;
  }
}

TEST(IncludeLine, ALabelBeforeAnIncludeLine) {
  const struct {
    const char* line;
    // The length counts the colon when there is one: "here:" gives 5, and so does "there" without
    // one. A label that is indented, or not parted from the directive by a blank, gives 0.
    std::size_t label;  // 0: no label before an include line
    const char* path;
  } cases[] = {
      {"here: #include \"x.asm\"", 5, "x.asm"}, {"there\t.include \"lib/y.asm\" ; two", 5, "lib/y.asm"},
      {"_start: include z.asm", 7, "z.asm"},    {"loop$@.1:\tINCLUDE <w.inc>", 9, "w.inc"},
      {"#include \"x.asm\"", 0, nullptr},       {" here: #include \"x.asm\"", 0, nullptr},
      {"here:#include \"x.asm\"", 0, nullptr},  {"here: ld a, 1", 0, nullptr},
      {"1abc: #include \"x.asm\"", 0, nullptr}, {"here: #include \"x.asm\" extra", 0, nullptr},
  };
  for (const auto& c : cases) {
    std::string path;
    std::size_t comment = 0;
    EXPECT_EQ(include_label_length(c.line, &path, &comment), c.label) << c.line;
    if (c.path == nullptr) continue;
    EXPECT_EQ(path, c.path) << c.line;
  }
}

TEST(IncludeLine, TheSystemEquatesInAnyFolderAndCase) {
  for (const char* path : {"ti83plus.inc", "TI83PLUS.INC", "..\\..\\ti83plus.inc", "inc/Ti84Plus.inc"}) {
    ASSERT_NE(include_system_file(path), nullptr) << path;
    EXPECT_TRUE(include_system_file(path)->built_in) << path;
  }
  ASSERT_NE(include_system_file("c:\\sdk\\TI84PCSE.INC"), nullptr);
  // A known system file need not be built in: this one is found, but its flag is false.
  EXPECT_FALSE(include_system_file("ti84pcse.inc")->built_in);
  // The whole last component must match; a longer name, another extension or a folder of that name
  // does not count.
  for (const char* path : {"ti83plus.asm", "myti83plus.inc", "ti83plus.inc/x.asm", "keys.inc"})
    EXPECT_EQ(include_system_file(path), nullptr) << path;
}

TEST(IncludeFind, TheIncludingFolderFirstThenEachFolderThenTheInputs) {
  TempDir dir;
  namespace fs = std::filesystem;
  const std::string top = dir.path.generic_string();
  fs::create_directories(dir / "src" / "lib");
  fs::create_directories(dir / "inc");
  fs::create_directories(dir / "more");
  // Each name stands in two places next to each other in the search order, so the results prove it
  // link by link: x.asm the including folder before inc, y.asm inc before more, z.asm more before
  // the main folder.
  write_file(dir / "src" / "lib" / "x.asm", "");
  write_file(dir / "inc" / "x.asm", "");
  write_file(dir / "inc" / "y.asm", "");
  write_file(dir / "more" / "y.asm", "");
  write_file(dir / "more" / "z.asm", "");
  write_file(dir / "src" / "z.asm", "");
  IncludeSearch search;
  // One folder ends in '/' and the other does not; both must join with a single slash and be
  // listed in `searched` without one.
  search.folders = {top + "/inc", top + "/more/"};
  search.main_folder = top + "/src/";
  const std::string including = top + "/src/lib/draw.asm";
  const struct {
    const char* path;
    std::string found;
  } cases[] = {
      {"x.asm", top + "/src/lib/x.asm"},
      {"y.asm", top + "/inc/y.asm"},
      {"z.asm", top + "/more/z.asm"},
      {"../z.asm", top + "/src/lib/../z.asm"},
  };
  for (const auto& c : cases) {
    std::string found;
    std::vector<std::string> searched;
    EXPECT_TRUE(include_find(search, including, c.path, &found, &searched)) << c.path;
    EXPECT_EQ(found, c.found) << c.path;
  }
  std::string found;
  std::vector<std::string> searched;
  EXPECT_FALSE(include_find(search, including, "none.asm", &found, &searched));
  const std::vector<std::string> folders = {top + "/src/lib", top + "/inc", top + "/more", top + "/src"};
  EXPECT_EQ(searched, folders);
  // A folder is no file to read.
  EXPECT_FALSE(include_find(search, including, "lib", &found, &searched));
}

TEST(IncludeFind, BackslashesAndAnotherCaseAsOnWindowsWhereTheFileSystemTellsCase) {
  if (windows) GTEST_SKIP() << "Windows finds these as written";
  TempDir dir;
  namespace fs = std::filesystem;
  const std::string top = dir.path.generic_string();
  fs::create_directories(dir / "src" / "Lib" / "Gfx");
  fs::create_directories(dir / "src" / "two");
  write_file(dir / "src" / "Lib" / "Gfx" / "Sprite.asm", "");
  write_file(dir / "src" / "Lib" / "draw.asm", "");
  write_file(dir / "src" / "two" / "a.asm", "");
  // A second file only where the file system tells case; it makes "A.ASM" ambiguous while "a.asm"
  // still matches exactly.
  write_file(dir / "src" / "two" / "A.asm", "");
  write_file(dir / "src" / "Lib" / "Gfx" / "font.asm", "");
  write_file(dir / "src" / "Font.asm", "");
  IncludeSearch search;
  search.main_folder = top + "/src/";
  const std::string including = top + "/src/main.asm";
  // A name as written in a later folder comes before one in another case in an earlier one.
  std::string exact;
  std::vector<std::string> looked;
  // The including folder has font.asm, which matches only when case is ignored, and the main
  // folder has Font.asm itself. So the exact name must be tried in both before case is ignored in
  // the first.
  EXPECT_TRUE(include_find(search, top + "/src/Lib/Gfx/Sprite.asm", "Font.asm", &exact, &looked));
  EXPECT_EQ(exact, top + "/src/Font.asm");
  const struct {
    const char* path;
    // Components take their spelling on disk, while '.' and '..' stay in the path.
    const char* found;  // under src; null: not found
  } cases[] = {
      {"Lib\\draw.asm", "Lib/draw.asm"},
      {"LIB\\GFX\\SPRITE.ASM", "Lib/Gfx/Sprite.asm"},
      {"lib/gfx/../draw.asm", "Lib/Gfx/../draw.asm"},
      {".\\Lib\\.\\Draw.Asm", "./Lib/./draw.asm"},
      {"two/a.asm", "two/a.asm"},
      {"two/A.ASM", nullptr},  // a.asm or A.asm: no guess
      {"Lib\\Gfx", nullptr},   // a folder
      {"Lib\\nothere.asm", nullptr},
  };
  for (const auto& c : cases) {
    std::string found;
    std::vector<std::string> searched;
    EXPECT_EQ(include_find(search, including, c.path, &found, &searched), c.found != nullptr) << c.path;
    if (c.found == nullptr) continue;
    EXPECT_EQ(found, top + "/src/" + c.found) << c.path;
  }
}

TEST(IncludeMarker, PathsAreRelativeToTheMainFilesFolder) {
  EXPECT_EQ(include_marker_path("", "draw.asm"), "draw.asm");
  EXPECT_EQ(include_marker_path("", "lib/./draw.asm"), "lib/draw.asm");
  // Dots are resolved first: src/lib/../draw.asm is src/draw.asm, which is draw.asm seen from
  // src/.
  EXPECT_EQ(include_marker_path("src/", "src/lib/../draw.asm"), "draw.asm");
  EXPECT_EQ(include_marker_path("src/", "common/util.asm"), "../common/util.asm");
  EXPECT_EQ(include_marker_path("/p/src/", "/p/lib/x.asm"), "../lib/x.asm");
  EXPECT_EQ(include_marker_path("/p/src", "/p/src/x.asm"), "x.asm");
  // One path absolute, the other not: both are taken from the current folder.
  const std::string here = std::filesystem::current_path().generic_string();
  EXPECT_EQ(include_marker_path("", here + "/lib/x.asm"), "lib/x.asm");
  EXPECT_EQ(include_marker_path(here + "/src/", "src/x.asm"), "x.asm");
  // Both paths are relative, but the main folder leaves the current folder and comes back by its
  // name. Run in /w/repo, "../repo/src/" is /w/repo/src, which shows only once both are made
  // absolute.
  EXPECT_EQ(include_marker_path("../" + std::filesystem::current_path().filename().generic_string() + "/src/",
                                "src/x.asm"),
            "x.asm");
}

}  // namespace
