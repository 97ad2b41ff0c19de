// The habits the three programs share, run as processes: "--" ends the
// options, -h is --help, one --version text, and incpack makes a library of
// each include file as srcpack makes a variable of each source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from the small set of inputs that SetUp writes and packs in a temporary
// directory, then runs the programs there and checks exit status, output and directory listing.
// BEFORE is that listing as SetUp leaves it, and with() adds the files a command should create, so
// an unexpected or lost file fails a test just as a missing one does. A file added in SetUp must
// therefore be added to BEFORE too.
class CommandLineCli : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no command is tried on a
    // half-made directory.
    ASSERT_FALSE(dir.path.empty());
    write_file(dir / "x.asm", " nop\n");
    write_file(dir / "-x.asm", " ret\n");
    write_file(dir / "a.inc", "abc equ 1\n");
    write_file(dir / "b.inc", "def equ 2\n");
    write_file(dir / "-k.inc", "ghi equ 3\n");
    // A line no reader takes: an error in that line, and the library is still written.
    write_file(dir / "bad.inc", "jkl equ 4\nequ equ equ\n");
    ASSERT_EQ(run("srcpack -o p.8xv x.asm").status, 0);
    // The word after -o is taken as its value even when it begins with '-'; the input needs "--"
    // before it, or it is read as an option.
    ASSERT_EQ(run("srcpack -n P -o -p.8xv -- -x.asm").status, 0);
  }

  // `command` with the program's path in front.
  RunResult run(const std::string& command) { return run_command(std::string(QRN_BIN_DIR) + "/" + command, dir); }
  std::vector<std::string> files() { return file_names(dir); }

  TempDir dir;
};

// Kept in byte order, because the vectors are compared position by position: '-' comes before
// letters, and "b.inc" before "bad.inc" since '.' is below 'a'.
const std::vector<std::string> BEFORE = {"-k.inc", "-p.8xv",  "-x.asm", "a.inc",
                                         "b.inc",  "bad.inc", "p.8xv",  "x.asm"};

// Sorting puts capitals between the '-' names and the small letters: A.8xv lands after -x.asm and
// before a.inc. A name already in BEFORE would be listed twice and match no directory.
std::vector<std::string> with(std::vector<std::string> names) {
  names.insert(names.end(), BEFORE.begin(), BEFORE.end());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CommandLineCli, DoubleDashAndSeveralIncludeFiles) {
  struct Case {
    const char* command;
    int status;
    // Empty means that standard error must be empty, not that anything may follow.
    std::string err_start;  // what standard error begins with
    std::vector<std::string> files;
    // Empty is found in any output, so such a row checks nothing here.
    std::string out_part;  // found in standard output
  };
  // Messages name the program as it was run.
  const std::string refused_o =
      "incpack: -o names one library, but 2 inc-files were given; run incpack once for each\n";
  const std::string dash_name =
      "-x.asm: warning: the variable is named '-X', with characters other than letters and digits, not beginning "
      "with a letter; choose another name with -n NAME\n";
  // In these rows status 1 goes with a refused command line that writes nothing, 2 with an
  // unreadable input and 3 with a line error. With missing.inc in the middle, A.8xv from the input
  // before it stays and b.inc after it is not reached.
  const Case cases[] = {
      {"srcpack -- -x.asm", 0, dash_name, with({"-x.8xv"}), ""},
      {"srcpack -F -- x.asm -x.asm", 0, dash_name, with({"-x.8xv", "x.8xv"}), ""},
      {"srcpack -n DASH -- -x.asm", 0, "", with({"-x.8xv"}), ""},
      {"srcpack -x.asm", 1, "srcpack: unknown option -x.asm\nUsage: ", BEFORE, ""},
      {"srcpack -o - -- -", 0, "", BEFORE, "QrnS"},  // after "--", "-" is still standard input
      {"srcunpack -o - -- -p.8xv", 0, "", BEFORE, "\tret\n"},
      {"srcunpack -o out.asm -p.8xv", 1, "srcunpack: unknown option -p.8xv\n", BEFORE, ""},
      {"incpack -- -k.inc", 0,
       "-k.inc: warning: the variable is named '-K', with characters other than letters and digits, not beginning "
       "with a letter; choose another name with -n NAME\n",
       with({"-K.8xv"}), ""},
      {"incpack a.inc b.inc", 0, "", with({"A.8xv", "B.8xv"}), ""},
      // Standard input is read once: a second '-' would find it at its end.
      {"srcpack -F - -", 1, "srcpack: standard input ('-') is named twice; it can be read only once\n", BEFORE,
       ""},
      {"srcunpack -o - - a.8xv -", 1, "srcunpack: standard input ('-') is named twice; it can be read only once\n",
       BEFORE, ""},
      {"incpack - a.inc -", 1, "incpack: standard input ('-') is named twice; it can be read only once\n", BEFORE,
       ""},
      {"incpack -o lib.8xv a.inc b.inc", 1, refused_o, BEFORE, ""},
      {"incpack -o lib.8xv -- a.inc -k.inc", 1, refused_o, BEFORE, ""},
      // A line error does not stop the run; an input that cannot be read does.
      {"incpack bad.inc a.inc", 3, "bad.inc:2: ", with({"A.8xv", "BAD.8xv"}), ""},
      {"incpack a.inc missing.inc b.inc", 2, "missing.inc: No such file or directory\n", with({"A.8xv"}), ""},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.command);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << c.command;
    // An empty prefix equals the empty start of any text, so the comparison above would let an
    // unexpected message pass.
    if (c.err_start.empty()) {
      EXPECT_EQ(r.err, "") << c.command;
    }
    EXPECT_NE(r.out.find(c.out_part), std::string::npos) << c.command << "\n" << r.out;
    EXPECT_EQ(files(), c.files) << c.command;
    // Removes what this row created, so that the next one starts from BEFORE again; a file of
    // BEFORE that a command overwrote would not be restored.
    for (const std::string& name : files()) {
      if (std::find(BEFORE.begin(), BEFORE.end(), name) == BEFORE.end()) fs::remove(dir / name);
    }
  }
}

TEST_F(CommandLineCli, EachIncludeFileGivesItsOwnLibrary) {
  ASSERT_EQ(run("incpack b.inc a.inc").status, 0);
  // The name is padded to 32 columns: 3 letters and 29 spaces.
  const std::string pad = std::string(29, ' ');
  RunResult a = run("srcunpack -o - A.8xv");
  RunResult b = run("srcunpack -o - B.8xv");
  EXPECT_EQ(a.out, ";#VARIABLE \"A\" archived\n\n;#CONSTANTS\n\nabc" + pad + " equ\t0001h\n\n");
  EXPECT_EQ(b.out, ";#VARIABLE \"B\" archived\n\n;#CONSTANTS\n\ndef" + pad + " equ\t0002h\n\n");
}

TEST_F(CommandLineCli, ShortHelpAndOneVersionText) {
  for (const char* name : {"srcpack", "srcunpack", "incpack"}) {
    RunResult help = run(std::string(name) + " --help");
    RunResult h = run(std::string(name) + " -h x.asm");
    EXPECT_EQ(h.status, 0) << name;
    EXPECT_EQ(h.out, help.out) << name;
    EXPECT_EQ(h.err, "") << name;
    EXPECT_NE(h.out.find("\n -h, --help:"), std::string::npos) << name << "\n" << h.out;

    RunResult version = run(std::string(name) + " --version");
    EXPECT_EQ(version.status, 0) << name;
    // QRN_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    EXPECT_EQ(version.out, std::string(name) +
                               " (qrntools) " QRN_VERSION
                               "\nFree software: you may copy, change and pass it on; it comes with "
                               "no warranty.\n")
        << name;
  }
  // Checked after all the runs: -h with x.asm named must not pack it, so no x.8xv appears.
  EXPECT_EQ(files(), BEFORE);
}

TEST_F(CommandLineCli, IncpackUsageNamesEveryOption) {
  RunResult r = run("incpack");
  EXPECT_EQ(r.status, 1);
  // The whole text is compared, so a new option in the usage line must be added here as well.
  EXPECT_EQ(r.err,
            "Usage: incpack [-o 8xv-file] [-n name] [-v] [--strict] inc-file ...\n"
            "Try 'incpack --help' for more information.\n");
}

}  // namespace
