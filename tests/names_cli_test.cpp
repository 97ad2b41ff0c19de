// Names on the calculator, run as processes: srcpack's -n, the warning for a
// name made from a file name that the calculator does not show as written,
// two variables of one name in one file, and a library beside a program of
// its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// The variable names in a variable file, read by hand: each entry after the
// 55 bytes of the file header is 17 bytes (length at +2, name at +5, 8 bytes
// zero-padded), then its data of that length.
std::vector<std::string> variable_names(const std::string& file) {
  std::vector<std::string> names;
  for (std::size_t at = 55; at + 17 <= file.size();) {
    std::size_t length = static_cast<unsigned char>(file[at + 2]) | static_cast<unsigned char>(file[at + 3]) << 8;
    std::string name = file.substr(at + 5, 8);
    names.push_back(name.substr(0, name.find('\0')));
    at += 17 + length;
    if (at + 2 == file.size()) break;  // the checksum
  }
  return names;
}

class NamesCli : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    for (const char* name : {"hello.asm", "gamelevel1.asm", "gamelevel2.asm", "1game.asm", "my prog.asm"})
      write_file(dir / name, " nop\n");
    write_file(dir / "mygame.asm", " ret\n");
    write_file(dir / "mygame.inc", "abc equ 1\n");
  }
  RunResult run(const std::string& command) { return run_command(std::string(QRN_BIN_DIR) + "/" + command, dir); }
  std::vector<std::string> files() { return file_names(dir); }

  TempDir dir;
};

TEST_F(NamesCli, SrcpackVariableNames) {
  const std::string choose = "; choose another name with -n NAME\n";
  struct Case {
    const char* command;
    int status;
    std::string err;
    const char* output;  // null: nothing is written
    std::vector<std::string> names;
  };
  // clang-format off
  const Case cases[] = {
      {"srcpack hello.asm", 0, "", "hello.8xv", {"HELLO"}},
      {"srcpack -n Game hello.asm", 0, "", "hello.8xv", {"Game"}},  // as given, output still after the input
      // A name given with -n is warned about as one made from the file name is.
      {"srcpack --name=LONGERNAME -o x.8xv hello.asm", 0,
       "srcpack: warning: the variable is named 'LONGERNA', cut from 'LONGERNAME' to 8 characters" + choose,
       "x.8xv", {"LONGERNA"}},
      {"srcpack -n 'my level' hello.asm", 0,
       "srcpack: warning: the variable is named 'my level', with characters other than letters and digits" +
           choose,
       "hello.8xv", {"my level"}},
      {"srcpack -n 2nd hello.asm", 0,
       "srcpack: warning: the variable is named '2nd', not beginning with a letter" + choose, "hello.8xv",
       {"2nd"}},
      {"srcpack -n G 1game.asm", 0, "", "1game.8xv", {"G"}},  // the file name's name is not used, nor warned about
      {"srcpack gamelevel1.asm", 0,
       "gamelevel1.asm: warning: the variable is named 'GAMELEVE', cut from 'GAMELEVEL1' to 8 characters" + choose,
       "gamelevel1.8xv", {"GAMELEVE"}},
      {"srcpack 1game.asm", 0, "1game.asm: warning: the variable is named '1GAME', not beginning with a letter" + choose,
       "1game.8xv", {"1GAME"}},
      {"srcpack 'my prog.asm'", 0,
       "my prog.asm: warning: the variable is named 'MY PROG', with characters other than letters and digits" + choose,
       "my prog.8xv", {"MY PROG"}},
      {"srcpack -o both.8xv hello.asm mygame.asm", 0, "", "both.8xv", {"HELLO", "MYGAME"}},
      // One file holds no two variables of one name; nothing is written.
      {"srcpack -o levels.8xv gamelevel1.asm gamelevel2.asm", 1,
       "srcpack: gamelevel1.asm and gamelevel2.asm would both be the variable GAMELEVE in levels.8xv; rename "
             "one of the files, or pack them into two files\n",
       nullptr, {}},
      {"srcpack -o two.8xv hello.asm ./hello.asm", 1,
       "srcpack: hello.asm and ./hello.asm would both be the variable HELLO in two.8xv; rename one of the "
             "files, or pack them into two files\n",
       nullptr, {}},
      {"srcpack -n ONE -o both.8xv hello.asm mygame.asm", 1,
       "srcpack: -n names one variable, but 2 asm-files were given for one -o file; leave -n out, and each "
             "variable is named after its asm-file\n",
       nullptr, {}},
      {"srcpack -n '' hello.asm", 1, "srcpack: the variable name given with -n is empty\n", nullptr, {}},
  };
  // clang-format on
  const std::vector<std::string> before = files();
  for (const Case& c : cases) {
    RunResult r = run(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
    if (c.output == nullptr) {
      EXPECT_EQ(files(), before) << c.command;
      continue;
    }
    EXPECT_EQ(variable_names(read_file(dir / c.output)), c.names) << c.command;
    fs::remove(dir / c.output);
  }
}

TEST_F(NamesCli, SeveralInputsWithoutOutputEachWarnOnce) {
  RunResult r = run("srcpack gamelevel1.asm gamelevel2.asm hello.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "gamelevel1.asm: warning: the variable is named 'GAMELEVE', cut from 'GAMELEVEL1' to 8 characters; "
            "choose another name with -n NAME\n"
            "gamelevel2.asm: warning: the variable is named 'GAMELEVE', cut from 'GAMELEVEL2' to 8 characters; "
            "choose another name with -n NAME\n");
  EXPECT_EQ(variable_names(read_file(dir / "gamelevel2.8xv")), std::vector<std::string>{"GAMELEVE"});
}

TEST_F(NamesCli, IncpackBesideAProgramOfItsName) {
  const std::string clash =
      "MYGAME.8xv: warning: mygame.8xv beside it holds the program source MYGAME; on the calculator a library and "
      "a "
      "program source of one name replace each other (choose another name with -n)\n";
  // No program yet: no word.
  RunResult r = run("incpack mygame.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  fs::remove(dir / "MYGAME.8xv");

  ASSERT_EQ(run("srcpack mygame.asm").status, 0);
  const std::string program = read_file(dir / "mygame.8xv");
  if (fs::exists(dir / "MYGAME.8xv")) {
    // A file system that ignores case: the library would replace the program, and is refused.
    r = run("incpack mygame.inc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "mygame.8xv"), program);
    return;
  }
  r = run("incpack mygame.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, clash);
  EXPECT_EQ(variable_names(read_file(dir / "MYGAME.8xv")), std::vector<std::string>{"MYGAME"});
  EXPECT_EQ(read_file(dir / "mygame.8xv"), program);

  // Another name, or a library beside it (not a program), gives no warning.
  r = run("incpack -n MYCONST mygame.inc");
  EXPECT_EQ(r.err, "");
  fs::remove(dir / "mygame.8xv");
  r = run("incpack mygame.inc");
  EXPECT_EQ(r.err, "");

  // An output that holds a program is not replaced by a library.
  ASSERT_EQ(run("srcpack -F -o prog.8xv mygame.asm").status, 0);
  const std::string kept = read_file(dir / "prog.8xv");
  r = run("incpack -o prog.8xv mygame.inc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "prog.8xv: this file holds the program source MYGAME, which a library would replace; choose "
            "another output with -o\n");
  EXPECT_EQ(read_file(dir / "prog.8xv"), kept);
}

// A name longer than 32 characters is stored alike in a program and in the
// library made from its include file, so that the two meet on the
// calculator: P_4_w_H_T_F_M_3_gc_000 in the name alphabet is EF BC BB FD BD
// 8B EB BD 6B DD BC CB F4 F2 BC FC FC F0 (P EFh, '_' Bh, '4' CBh, w FDh,
// H D8h, T EBh, F D6h, M DDh, '3' CCh, g F4h, c F2h, '0' CFh, the end 0).
TEST_F(NamesCli, ALongNameMeetsInProgramAndLibrary) {
  const char* const name = "PORT4_w_HARDWARE_TIMER_FREQ_MODE3_gc";
  write_file(dir / "ports.inc", std::string(name) + " equ 5\n");
  write_file(dir / "prog.asm", std::string(" ld a,") + name + "\n");
  RunResult library = run("incpack -o lib.8xv ports.inc");
  EXPECT_EQ(library.status, 0);
  EXPECT_EQ(library.err,
            std::string("ports.inc: note: 1 name is stored under another name, as srcpack stores it in a "
                        "program: '") +
                name + "' as 'P_4_w_H_T_F_M_3_gc_000'\n");
  RunResult program = run("srcpack -o prog.8xv prog.asm");
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.err,
            std::string("prog.asm: note: 1 name is stored under another name, as the calculator requires: '") +
                name + "' as 'P_4_w_H_T_F_M_3_gc_000'\n");
  const std::string packed = "\xEF\xBC\xBB\xFD\xBD\x8B\xEB\xBD\x6B\xDD\xBC\xCB\xF4\xF2\xBC\xFC\xFC\xF0";
  EXPECT_NE(read_file(dir / "lib.8xv").find(std::string("\x05\x00", 2) + packed), std::string::npos);
  EXPECT_NE(read_file(dir / "prog.8xv").find(packed), std::string::npos);

  // Two long names of one abbreviation: the second is counted, and a program
  // that uses it alone stores it with _000.
  write_file(dir / "two.inc",
             "first_middle_somewhatlongerlastwordthatislong equ 1\n"
             "first_other_somewhatlongerlastwordthatislong equ 2\n");
  library = run("incpack -o two.8xv two.inc");
  EXPECT_EQ(library.status, 0);
  EXPECT_EQ(
      library.err,
      "two.inc:2: warning: 'first_other_somewhatlongerlastwordthatislong' is stored as "
      "'f__somewhatlongerlastwordth_001', as another name of this file took 'f__somewhatlongerlastwordth_000'; "
      "a program that uses only this one stores it as 'f__somewhatlongerlastwordth_000', which does not meet "
      "the library's name\n"
      "two.inc: note: 2 names are stored under other names, as srcpack stores them in a program: "
      "'first_middle_somewhatlongerlastwordthatislong' as 'f__somewhatlongerlastwordth_000', "
      "'first_other_somewhatlongerlastwordthatislong' as 'f__somewhatlongerlastwordth_001'\n");
}

TEST_F(NamesCli, IncpackWarnsOnDerivedNames) {
  write_file(dir / "gamelevel1.inc", "abc equ 1\n");
  RunResult r = run("incpack gamelevel1.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "gamelevel1.inc: warning: the variable is named 'GAMELEVE', cut from 'GAMELEVEL1' to 8 "
            "characters; choose another name with -n NAME\n");
  EXPECT_EQ(variable_names(read_file(dir / "GAMELEVEL1.8xv")), std::vector<std::string>{"GAMELEVE"});
  r = run("incpack -n LEVELS gamelevel1.inc");
  EXPECT_EQ(r.err, "");
  // A name given with -n gets the same warnings.
  r = run("incpack -n game_levels gamelevel1.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "incpack: warning: the variable is named 'game_lev', cut from 'game_levels' to 8 characters, "
            "with characters other than letters and digits; choose another name with -n NAME\n");
  EXPECT_EQ(variable_names(read_file(dir / "game_levels.8xv")), std::vector<std::string>{"game_lev"});
}

}  // namespace
