// Programs of several files: srcpack --inline reads each included file in
// place of its line between file markers, and srcunpack --split writes the
// files back under a folder, never outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/varfile.h"

namespace fs = std::filesystem;

namespace {

// The command line running a built program with `args` (g++ 12 warns about "'" + string).
std::string command(const char* name, const std::string& args) {
  // The path is quoted so that a space in it does not split it for the shell. `args` goes in as it
  // is: the shell splits it into options, and a caller quotes what must stay one word, such as the
  // odd names given to -n.
  std::string line(1, '\'');
  line += program(name);
  line += "' ";
  return line + args;
}
std::string srcpack(const std::string& args) { return command("srcpack", args); }
std::string srcunpack(const std::string& args) { return command("srcunpack", args); }

// Every file under `dir` with its text, paths relative to it and sorted.
std::vector<std::pair<std::string, std::string>> tree(const fs::path& dir) {
  // generic_string gives '/' on every platform, so the expected paths can be written one way.
  // Folders are passed over: an empty one does not show in the result.
  std::vector<std::pair<std::string, std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files.push_back({entry.path().lexically_relative(dir).generic_string(), read_file(entry.path())});
  }
  // Directory iteration has no set order; sorting makes two trees comparable with ==.
  std::sort(files.begin(), files.end());
  return files;
}

// A program of four files, two levels deep, one of them found through
// --include-dir, in the include spelling of a dialect.
struct Project {
  // Put before the fixed options of the first pack only; the later packs read text that srcunpack
  // wrote and need no dialect.
  const char* dialect;  // srcpack's options
  // Written in front of the quoted path on each include line of the project.
  const char* include;  // the include word
};

void write_project(const fs::path& dir, const Project& p) {
  fs::create_directories(dir / "lib");
  fs::create_directories(dir / "inc");
  const std::string inc = p.include;
  // A label before an instruction that names a later label ("start: call draw") numbers its names
  // as the printed text, a label on a line of its own, does.
  write_file(dir / "game.asm", "; the game\nstart:\tcall draw\n\tld hl, table\nagain:\tjr again\n\tret\n" + inc +
                                   " \"lib/draw.asm\"\n" + inc + " \"tables.asm\" ; found in inc\n");
  // "font.asm" is named from lib/, the folder of the including file, and not from that of
  // game.asm.
  write_file(dir / "lib" / "draw.asm", "draw:\n\tld a, 1\n" + inc + " \"font.asm\"\n\tret\n");
  write_file(dir / "lib" / "font.asm", "; the font\nfont:\n\t.db 1, 2, 3\n");
  // `font` is a label of another file: names are shared by all the text read into the program.
  write_file(dir / "inc" / "tables.asm", "table:\n\t.dw 100h, font\n");
}

// Goes round the whole circle: pack, print, split, pack the split files, split again, and pack the
// printed text. The split files are not compared with the sources, because printing changes the
// spelling (".db" becomes "db"); what must hold is that the variable's bytes stay the same and
// that a second split changes nothing.
TEST(Multifile, PackPrintSplitAndPackAgainGiveTheSameVariableAndFiles) {
  const Project projects[] = {
      {"", "#include"}, {"-f spasm", "#include"}, {"-f tasm", ".include"}, {"-f zmasm", "include"}};
  for (const Project& p : projects) {
    SCOPED_TRACE(std::string(p.dialect) + " " + p.include);
    // A new folder for each dialect, so no file of the round before can make a check pass.
    TempDir dir;
    write_project(dir / "src", p);
    RunResult pack =
        run_command(srcpack(std::string(p.dialect) + " -F --inline --include-dir inc game.asm"), dir / "src");
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(pack.err, "");
    // Markers in comment records: the printed text shows where each file was.
    RunResult print = run_command(srcunpack("-o - game.8xv"), dir / "src");
    ASSERT_EQ(print.status, 0) << print.err;
    // The line end added to each marker in the search means nothing may follow the closing quote
    // on its line.
    for (const char* marker :
         {";#FILE \"lib/draw.asm\"", ";#FILE \"lib/font.asm\"", ";#ENDFILE \"lib/font.asm\"",
          ";#ENDFILE \"lib/draw.asm\"", ";#FILE \"inc/tables.asm\"", ";#ENDFILE \"inc/tables.asm\""})
      EXPECT_NE(print.out.find(std::string(marker) + "\n"), std::string::npos) << marker << "\n" << print.out;
    // font.asm opens before draw.asm closes, which shows that the markers nest as the includes do
    // and do not merely follow one another.
    EXPECT_LT(print.out.find(";#FILE \"lib/font.asm\""), print.out.find(";#ENDFILE \"lib/draw.asm\""));

    RunResult split = run_command(srcunpack("--split ../out game.8xv"), dir / "src");
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, "");
    // Kept in memory for the comparison with the second split further down.
    auto first = tree(dir / "out");
    std::vector<std::string> paths;
    for (const auto& file : first) paths.push_back(file.first);
    // The full list, so an extra file fails too. tables.asm lands in inc/, where it was found,
    // although its include line named no folder.
    EXPECT_EQ(paths, (std::vector<std::string>{"game.asm", "inc/tables.asm", "lib/draw.asm", "lib/font.asm"}));
    const std::string main = read_file(dir / "out" / "game.asm");
    // The include word is the bare "include" at the start of a line, whichever spelling the
    // dialect used.
    EXPECT_NE(main.find("\ninclude \"lib/draw.asm\"\n"), std::string::npos) << main;
    EXPECT_NE(main.find("\ninclude \"inc/tables.asm\"\n"), std::string::npos) << main;
    EXPECT_EQ(main.find(";#FILE"), std::string::npos) << main;
    // The nested include now names its file from the main file's folder ("lib/font.asm"), where
    // the source said "font.asm".
    EXPECT_EQ(read_file(dir / "out" / "lib" / "draw.asm"),
              "draw:\n\tld\ta, 1\ninclude \"lib/font.asm\"\n\tret\n\n");
    EXPECT_EQ(read_file(dir / "out" / "lib" / "font.asm"), "; the font\nfont:\n\tdb\t1, 2, 3\n");

    // The split files pack back to the same variable file, and split again to the same files.
    fs::create_directory(dir / "again");
    // Neither a dialect nor --include-dir is given: the split files use one spelling and spell out
    // their folders, so they must pack without the options of the first run.
    RunResult again = run_command(srcpack("-F --inline -o ../again/game.8xv game.asm"), dir / "out");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    // Compares the whole variable file, so a lost label, comment or marker would show.
    EXPECT_EQ(read_file(dir / "again" / "game.8xv"), read_file(dir / "src" / "game.8xv"));
    RunResult resplit = run_command(srcunpack("--split second again/game.8xv"), dir);
    ASSERT_EQ(resplit.status, 0) << resplit.err;
    EXPECT_EQ(tree(dir / "second"), first);
    // Without --split the text is one file, which packs back to the same variable.
    fs::create_directory(dir / "one");
    // The printed text still holds its markers, and the folder holds no other file. It is packed
    // without --inline, so the markers alone must bring back the same bytes.
    write_file(dir / "one" / "game.asm", print.out);
    RunResult one = run_command(srcpack("-F game.asm"), dir / "one");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(read_file(dir / "one" / "game.8xv"), read_file(dir / "src" / "game.8xv"));
  }
}

TEST(Multifile, AProgramWrittenOnWindowsWithALabelBeforeTheInclude) {
  TempDir dir;
  fs::create_directory(dir / "lib");
  // A byte order mark, CRLF, a label and a comment on the include line, a
  // backslash and another case in its path (found as written on Windows).
  write_file(dir / "main.asm",
             "\xEF\xBB\xBF; main\r\nhere: #include \"LIB\\Draw.ASM\" ; the drawing\r\n\tret\r\n");
  // The name on disk is lower case. Where file names are case-sensitive, "LIB\Draw.ASM" can be
  // found only by reading '\' as '/' and matching without regard to case.
  write_file(dir / "lib" / "draw.asm", "draw:\tld a, 1\r\n\tret\r\n");
  RunResult pack = run_command(srcpack("-F -j main.asm"), dir);
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  // On Windows the marker keeps the spelling of the include line, with '/' for '\'; elsewhere it
  // carries the name as it is on disk.
  const std::string draw = windows ? "LIB/Draw.ASM" : "lib/draw.asm";
  RunResult print = run_command(srcunpack("-o - main.8xv"), dir);
  // The byte order mark and the carriage returns are gone. A marker takes a line of its own, so
  // the label and the comment that shared the include line are printed on lines before it.
  EXPECT_EQ(print.out, ";#SECTION \"MAIN\", CODE\n\n; main\nhere:\n; the drawing\n;#FILE \"" + draw +
                           "\"\ndraw:\n\tld\ta, 1\n\tret\n\n;#ENDFILE \"" + draw + "\"\n\tret\n\n");
  RunResult split = run_command(srcunpack("--split out main.8xv"), dir);
  ASSERT_EQ(split.status, 0) << split.err;
  // The same text with the whole marked block replaced by one include line.
  EXPECT_EQ(read_file(dir / "out" / "main.asm"),
            ";#SECTION \"MAIN\", CODE\n\n; main\nhere:\n; the drawing\ninclude \"" + draw + "\"\n\tret\n\n");
  fs::create_directory(dir / "again");
  ASSERT_EQ(run_command(srcpack("-F -j -o ../again/main.8xv main.asm"), dir / "out").status, 0);
  EXPECT_EQ(read_file(dir / "again" / "main.8xv"), read_file(dir / "main.8xv"));
}

TEST(Multifile, MessagesNameTheIncludedFileAndLine) {
  TempDir dir;
  fs::create_directory(dir / "lib");
  write_file(dir / "main.asm", "\tnop\n#include \"lib/a.asm\"\n#include \"gone.asm\"\n\tfrob 1\n");
  write_file(dir / "lib" / "a.asm", "\tld a, 1\n\tfrob 2\n#include \"b.asm\"\n");
  // Closes a circle: a.asm is still being read when b.asm asks for it.
  write_file(dir / "lib" / "b.asm", "loop:\n#include \"a.asm\"\n");
  fs::create_directory(dir / "more");
  RunResult r = run_command(srcpack("-F -j --include-dir more main.asm"), dir);
  // Bad lines are reported, but the program is packed all the same, so the status stays 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "lib/a.asm:2: Unknown instruction 'frob'\n"
            "lib/b.asm:2: lib/a.asm is not read in place of this line: it is being read already, and reading it "
            "again would never end; the line is kept as a comment\n"
            "main.asm:3: #INCLUDE directive is not supported\n"
            "main.asm:3: note: gone.asm is not in . and more\n"
            "main.asm:4: Unknown instruction 'frob'\n");
  // Without --inline every include keeps today's message.
  RunResult plain = run_command(srcpack("-F -o plain.8xv --include-dir more main.asm"), dir);
  // a.asm is not opened here, so its 'frob 2' goes unreported.
  EXPECT_EQ(plain.err,
            "srcpack: warning: --include-dir is read only with -j (--inline); no included file is read\n"
            "main.asm:2: #INCLUDE directive is not supported\n"
            "main.asm:3: #INCLUDE directive is not supported\n"
            "main.asm:4: Unknown instruction 'frob'\n");
}

TEST(Multifile, ADeviceOrPipeIsNoFileToInclude) {
  if (windows) GTEST_SKIP() << "POSIX devices";
  TempDir dir;
  write_file(dir / "main.asm", "#include \"/dev/null\"\n\tret\n");
  RunResult r = run_command(srcpack("-F -j main.asm"), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "main.asm:1: /dev/null is not read in place of this line: it is no plain file (a device or a pipe may "
            "never end); the line is kept as a comment\n");
  RunResult print = run_command(srcunpack("-o - main.8xv"), dir);
  // The include line lives on as a comment, so the printed text still shows what was asked for.
  EXPECT_EQ(print.out, ";#SECTION \"MAIN\", CODE\n\n; *#include \"/dev/null\"\n\tret\n\n");
}

TEST(Multifile, TheSystemEquatesAreNeverRead) {
  TempDir dir;
  write_file(dir / "hello.asm", "#include \"ti83plus.inc\"\n\tret\n");
  // The file is there to be found, so the note below comes from its name and not from a failed
  // search.
  write_file(dir / "ti83plus.inc", "_PutS equ 450Ah\n");
  RunResult r = run_command(srcpack("-F --inline hello.asm"), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "hello.asm:1: note: the system equates of ti83plus.inc are built in; the line is kept as a comment\n");
  RunResult print = run_command(srcunpack("-o - hello.8xv"), dir);
  // Neither the equate nor a file marker appears: nothing of the local file was taken in.
  EXPECT_EQ(print.out, ";#SECTION \"MAIN\", CODE\n\n; *#include \"ti83plus.inc\"\n\tret\n\n");
}

TEST(Multifile, AFileIncludedTwiceIsReadTwiceAndWrittenOnce) {
  TempDir dir;
  write_file(dir / "main.asm", "first:\n#include \"wait.asm\"\nsecond:\n#include \"wait.asm\"\n");
  // Holds no label, so reading it twice defines no name twice.
  write_file(dir / "wait.asm", "\tnop\n\tnop\n");
  ASSERT_EQ(run_command(srcpack("-F --inline main.asm"), dir).status, 0);
  RunResult print = run_command(srcunpack("-o - main.8xv"), dir);
  EXPECT_EQ(print.out,
            ";#SECTION \"MAIN\", CODE\n\nfirst:\n;#FILE \"wait.asm\"\n\tnop\n\tnop\n;#ENDFILE \"wait.asm\"\n"
            "second:\n;#FILE \"wait.asm\"\n\tnop\n\tnop\n;#ENDFILE \"wait.asm\"\n");
  // Both marked blocks hold the same text, so one wait.asm serves both include lines.
  RunResult split = run_command(srcunpack("--split out main.8xv"), dir);
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(read_file(dir / "out" / "main.asm"),
            ";#SECTION \"MAIN\", CODE\n\nfirst:\ninclude \"wait.asm\"\nsecond:\ninclude \"wait.asm\"\n");
  EXPECT_EQ(read_file(dir / "out" / "wait.asm"), "\tnop\n\tnop\n");
}

TEST(Multifile, AProgramTooLargeIsRefusedWithEachFilesShare) {
  TempDir dir;
  std::string big;
  // i % 200 keeps each operand between 0 and 199, which fits in a byte, so the size is the only
  // thing wrong with this file.
  for (int i = 0; i < 20000; i++) big += "\tld a, " + std::to_string(i % 200) + "\n";
  write_file(dir / "main.asm", "\tnop\n#include \"big.asm\"\n");
  write_file(dir / "big.asm", big);
  // Stands for an earlier result; a refused write must leave it as it was, even with -F.
  write_file(dir / "main.8xv", "old");
  RunResult r = run_command(srcpack("-F --inline main.asm"), dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("Cannot write main.8xv: contents too large ("), std::string::npos) << r.err;
  // The share of main.asm is its single nop. The search ends before the figure for big.asm, which
  // is left open.
  EXPECT_NE(r.err.find("note: the files gave these bytes before reading stopped: main.asm 2 and big.asm "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir / "main.8xv"), "old");
}

// Printed text with file markers, packed as srcunpack's text is read back.
void write_marked(const fs::path& dir, const std::string& lines) {
  // Writing the markers by hand gives the tests any path they like, not only those of files that
  // were really included.
  write_file(dir / "prog.asm", ";#SECTION \"MAIN\", CODE\n\n" + lines);
  // Without --inline no file is opened for a marker. A fatal assertion needs a function returning
  // void, and it ends only this helper, not the test that called it.
  ASSERT_EQ(run_command(srcpack("-F prog.asm"), dir).status, 0);
}

TEST(Multifile, HostileMarkersNeverWriteOutsideTheFolder) {
  const struct {
    // Checked as a whole and not just by its start: "sub/../../escape.asm" goes down one folder,
    // back up, and then one above the split folder.
    const char* path;
    // The reason srcunpack gives after the path in its warning.
    const char* why;
  } cases[] = {
      {"/tmp/qrn-escape.asm", "the path is absolute"},
      {"../escape.asm", "the path leads out of the folder"},
      {"sub/../../escape.asm", "the path leads out of the folder"},
      {"C:/escape.asm", "the path names a drive or a stream"},
      {"sub\\\\escape.asm", "the path holds a character no file name may hold"},
      {"con.asm", "'con.asm' is the name of a Windows device"},
      {"LPT1", "'LPT1' is the name of a Windows device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    const std::string marker = std::string("\"") + c.path + "\"";
    write_marked(dir, "start:\n;#FILE " + marker + "\n\tnop\n;#ENDFILE " + marker + "\n\tret\n");
    RunResult r = run_command(srcunpack("--split out prog.8xv"), dir);
    // A refused path is a warning only: the split goes on and succeeds.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("warning: no file is written for ") + marker + ": " + c.why),
              std::string::npos)
        << r.err;
    // Everything, markers included, stays in the main file, and nothing else is written.
    auto files = tree(dir / "out");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "prog.asm");
    // The refused block keeps its markers and its nop in the main file, so no code is lost.
    EXPECT_NE(files[0].second.find(";#FILE " + marker + "\n\tnop\n;#ENDFILE " + marker), std::string::npos);
    // This is where "../escape.asm" would land, counted from out/.
    EXPECT_FALSE(fs::exists(dir / "escape.asm"));
  }
  // The absolute path lies outside the temporary folder, so it has its own check.
  EXPECT_FALSE(fs::exists("/tmp/qrn-escape.asm"));
}

TEST(Multifile, AVariableReadFromStandardInputNamesTheMainFileOnlyWithAPlainName) {
  // From standard input the main file is named after the variable, whose name
  // is the file's own bytes.
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"../../x", "the path leads out of the folder"},
      {"/tmp/q", "the path is absolute"},
      {"sub/x", "it holds a '/'"},
      {"CON", "'CON.asm' is the name of a Windows device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Two levels deep, so that a file escaping from a/b/out by "../../x" would land at a/x.asm,
    // inside the temporary folder where the check below can see it.
    fs::create_directories(dir / "a" / "b");
    write_file(dir / "p.asm", "\tnop\n");
    ASSERT_EQ(run_command(srcpack(std::string("-F -n '") + c.name + "' p.asm"), dir).status, 0);
    // The third argument is fed to standard input, which the lone "-" names as the file to split.
    RunResult r = run_command(srcunpack("--split out -"), dir / "a" / "b", read_file(dir / "p.8xv"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("standard input: no main file can be named after the variable '") + c.name +
                         "': " + c.why + "; split a copy of the file by its name\n");
    EXPECT_FALSE(fs::exists(dir / "a" / "x.asm"));
    // The name is refused before the output folder is made.
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "out"));
  }
  TempDir dir;
  write_file(dir / "p.asm", "\tnop\n");
  ASSERT_EQ(run_command(srcpack("-F -n GAME p.asm"), dir).status, 0);
  RunResult r = run_command(srcunpack("--split out -"), dir, read_file(dir / "p.8xv"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The main file is GAME.asm and not p.asm: only the variable's name counts here.
  EXPECT_EQ(read_file(dir / "out" / "GAME.asm"), ";#SECTION \"MAIN\", CODE\n\n\tnop\n");
}

TEST(Multifile, SplitWritesThroughNoLinkAndReplacesOnlyWhenAsked) {
  TempDir dir;
  write_marked(dir, ";#FILE \"lib/x.asm\"\n\tnop\n;#ENDFILE \"lib/x.asm\"\n");
  ASSERT_EQ(run_command(srcunpack("--split out prog.8xv"), dir).status, 0);
  EXPECT_EQ(read_file(dir / "out" / "lib" / "x.asm"), "\tnop\n");
  // A text that srcunpack would not write, so a kept file can be told from a rewritten one.
  write_file(dir / "out" / "lib" / "x.asm", "mine\n");
  // Asked, and a no keeps the file; -F replaces it.
  RunResult kept = run_command(srcunpack("--split out prog.8xv"), dir, "n\nn\n");
  // Keeping a file at the user's wish is no failure.
  EXPECT_EQ(kept.status, 0);
  EXPECT_NE(kept.err.find("out/lib/x.asm: kept"), std::string::npos) << kept.err;
  EXPECT_EQ(read_file(dir / "out" / "lib" / "x.asm"), "mine\n");
  EXPECT_EQ(run_command(srcunpack("-F --split out prog.8xv"), dir).status, 0);
  EXPECT_EQ(read_file(dir / "out" / "lib" / "x.asm"), "\tnop\n");
  if (windows) return;
  // A link inside the folder is never followed out of it.
  fs::create_directory(dir / "elsewhere");
  // The real folder must go first, so that a link can take its name.
  fs::remove_all(dir / "out" / "lib");
  fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "lib");
  // -F allows files to be replaced, but it does not lift the rule on links.
  RunResult link = run_command(srcunpack("-F --split out prog.8xv"), dir);
  EXPECT_EQ(link.status, 4);
  EXPECT_EQ(link.err, "cannot write out/lib/x.asm: it is a link, and no file is written through one\n");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // A folder that is a link to nothing is not made through it.
  fs::create_directory_symlink(dir / "nowhere", dir / "gone");
  RunResult dangling = run_command(srcunpack("--split gone prog.8xv"), dir);
  EXPECT_EQ(dangling.status, 4);
  EXPECT_EQ(dangling.err, "cannot make the folder gone: it is a link to nothing\n");
  // Making the folder through the link would have created its target.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // With -o there is nothing to split into.
  EXPECT_EQ(run_command(srcunpack("--split out -o x.asm prog.8xv"), dir).status, 1);
}

TEST(Multifile, ASplitNeverReplacesItsInput) {
  TempDir dir;
  // The marked file has the name of the packed input, so a split into the input's own folder would
  // write over what is being read.
  write_marked(dir, ";#FILE \"prog.8xv\"\n\tnop\n;#ENDFILE \"prog.8xv\"\n");
  const std::string packed = read_file(dir / "prog.8xv");
  fs::create_directories(dir / "sub");
  const struct {
    const char* options;
    // The second case runs in sub/ and reaches the same folder as "..", so the input must be
    // recognised under another spelling of its path.
    const char* in;  // the folder run in
  } cases[] = {{"-F --split . prog.8xv", "."}, {"-F --split .. ../prog.8xv", "sub"}, {"--split . prog.8xv", "."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // The "y" is there for a question about replacing: even a yes must not let the input be
    // overwritten.
    RunResult r = run_command(srcunpack(c.options), dir / c.in, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.8xv of the split would replace this input; split into another folder\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir / "prog.8xv"), packed);
  }
}

TEST(Multifile, ASplitThatFailsSaysWhyAndWhatWasWritten) {
#ifndef __linux__
  GTEST_SKIP() << "the limits used are Linux's";
#else
  TempDir dir;
  const std::string name(50, 'n');
  // Gives four files in the order main, a.asm, the long name in lib/, z.asm, so that the failure
  // falls in the middle.
  write_marked(dir, ";#FILE \"a.asm\"\n\tnop\n;#ENDFILE \"a.asm\"\n;#FILE \"lib/" + name +
                        ".asm\"\n\tret\n;#ENDFILE \"lib/" + name +
                        ".asm\"\n;#FILE \"z.asm\"\n\thalt\n;#ENDFILE \"z.asm\"\n");
  // A folder so deep that the files beside the main one fit in a path and the
  // one in lib/ does not (4096 bytes with the end).
  std::string deep;
  // 20 folders of 201 bytes with their '/' and one of 40 make 4060 bytes. "/prog.asm" brings that
  // to 4069, which fits; "/lib/", 50 letters and ".asm" bring it to 4119, which does not. Each
  // folder name stays under the 255 bytes Linux allows for one.
  for (int i = 0; i < 20; i++) deep += std::string(200, 'd') + "/";
  deep += std::string(40, 'e');
  // Made by a relative path, so the length of the temporary folder's own path does not count.
  ASSERT_EQ(run_command("mkdir -p " + deep, dir).status, 0);
  RunResult r = run_command(srcunpack("--split " + deep + " prog.8xv"), dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("/lib/" + name + ".asm: File name too long\n"), std::string::npos) << r.err;
  // Writing stops at the first failure: z.asm would have fitted but is listed as not written.
  EXPECT_NE(r.err.find("\nnote: written before it: prog.asm, a.asm; not written: lib/" + name + ".asm, z.asm\n"),
            std::string::npos)
      << r.err;
  // The text cannot be held for splitting (under a limit of one block on the
  // size of a file written): the reason is given.
  std::string nops;
  // 500 lines of 5 bytes are 2500 bytes of text, more than one block whether the shell counts 512
  // or 1024 bytes to it.
  for (int i = 0; i < 500; i++) nops += "\tnop\n";
  write_marked(dir, nops);
  // Going over the limit normally kills the process with SIGXFSZ. The empty trap makes the shell
  // ignore the signal, the program inherits that, and the write fails with an error it can report.
  RunResult limited = run_command("ulimit -f 1; trap '' XFSZ; " + srcunpack("--split out prog.8xv"), dir);
  EXPECT_EQ(limited.status, 4);
  EXPECT_EQ(limited.err, "cannot read back the text of prog.8xv from a temporary file: File too large\n");
#endif
}

TEST(Multifile, TheMainFileAssemblesToTheBytesOfTheInlinedText) {
  if (windows) GTEST_SKIP() << "the independent assemblers are programs of the build machine";
  int assembled = 0;
  for (const char* assembler : {"z80asm", "pasmo"}) {
    // A missing assembler is passed over; the test is skipped only if neither is found.
    if (std::system((std::string("command -v ") + assembler + " >/dev/null 2>&1").c_str()) != 0) continue;
    assembled++;
    SCOPED_TRACE(assembler);
    TempDir dir;
    fs::create_directory(dir / "lib");
    // Includes named from the main file's folder, as both assemblers find them.
    write_file(dir / "main.asm", "\tcall draw\n\tret\ninclude \"lib/draw.asm\"\n");
    write_file(dir / "lib" / "draw.asm", "draw:\n\tld a, 1\ninclude \"lib/font.asm\"\n\tret\n");
    write_file(dir / "lib" / "font.asm", "font:\n\tdb 1, 2, 3\n");
    ASSERT_EQ(run_command(srcpack("-F --inline main.asm"), dir).status, 0);
    ASSERT_EQ(run_command(srcunpack("-F -o inlined.asm main.8xv"), dir).status, 0);
    // z80asm takes its input and output after -i and -o, pasmo as two bare arguments.
    const std::string options = std::string(assembler) == "pasmo" ? " " : " -i ";
    const std::string output = std::string(assembler) == "pasmo" ? " " : " -o ";
    RunResult a = run_command(std::string(assembler) + options + "main.asm" + output + "a.bin", dir);
    ASSERT_EQ(a.status, 0) << a.err;
    RunResult b = run_command(std::string(assembler) + options + "inlined.asm" + output + "b.bin", dir);
    ASSERT_EQ(b.status, 0) << b.err;
    // From address 0: call draw is CD 04 00, since the call's 3 bytes and the ret (C9) put draw at
    // 4; then ld a, 1 (3E 01), the font's 01 02 03, and the last ret. The length 10 is given
    // because the zero byte would otherwise end the string.
    EXPECT_EQ(read_file(dir / "a.bin"), std::string("\xCD\x04\x00\xC9\x3E\x01\x01\x02\x03\xC9", 10));
    EXPECT_EQ(read_file(dir / "b.bin"), read_file(dir / "a.bin"));
    // The split files, assembled in their folder, give the same bytes again.
    ASSERT_EQ(run_command(srcunpack("--split split main.8xv"), dir).status, 0);
    RunResult c = run_command(std::string(assembler) + options + "main.asm" + output + "../c.bin", dir / "split");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(read_file(dir / "c.bin"), read_file(dir / "a.bin"));
  }
  if (assembled == 0) GTEST_SKIP() << "neither z80asm nor pasmo is installed";
}

}  // namespace
