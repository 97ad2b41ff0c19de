// The user's files and the programs' outputs, run as processes: a slip (an
// output that is an input, a bad input, an answer typed at the question)
// never changes a file the user did not name as an output, and a failure to
// write is reported with the file and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

const std::string SOURCE = "start:\tld a, 1\n\tret\n";
const std::string INCLUDE = "kEnter equ 5\nkClear equ 15\n";
const std::string OLD = "old contents\n";

// A variable file that srcunpack accepts, made by srcpack.
std::string packed(const fs::path& dir) { return packed_image(dir, "tmp-source", SOURCE); }

// Every file of a folder and its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".std", 0) == 0) continue;
    files[name] = fs::is_regular_file(entry.path()) ? read_file(entry.path()) : "(not a file)";
  }
  return files;
}

struct Slip {
  const char* what;
  const char* program;
  std::vector<std::pair<std::string, std::string>> files;  // made before the run
  std::string args;
  std::string typed;  // standard input
  int status;
  std::string err;      // all of standard error
  std::string written;  // the one file that may change ("" for none)
};

class OutputsCli : public testing::Test {
 protected:
  TempDir dir;
  std::string image = packed(dir);

  // Runs the case in a folder of its own: every file but `written` is
  // byte-identical afterwards, and no other file has appeared.
  void run_case(const Slip& c) {
    fs::path work = dir / "case";
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories((work / name).parent_path());
      write_file(work / name, bytes);
    }
    std::map<std::string, std::string> before = snapshot(work);
    RunResult r = run_command("'" + program(c.program) + "' " + c.args, work, c.typed);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    std::map<std::string, std::string> after = snapshot(work);
    for (const auto& [name, bytes] : before) {
      if (name == c.written) continue;
      EXPECT_TRUE(after.count(name) == 1 && after[name] == bytes) << c.what << ": " << name << " changed";
    }
    for (const auto& [name, bytes] : after)
      EXPECT_TRUE(before.count(name) == 1 || name == c.written) << c.what << ": " << name << " appeared";
  }
};

const char* const REPLACE = ": the output would replace this input; choose another name with -o\n";

TEST_F(OutputsCli, AnOutputThatIsAnInputIsRefused) {
  const std::string h = "h.asm";
  // clang-format off
  const Slip cases[] = {
      {"srcpack -o the input", "srcpack", {{"h.asm", SOURCE}}, "-F -o h.asm h.asm", "", 1, "h.asm" + std::string(REPLACE), ""},
      {"another spelling", "srcpack", {{"h.asm", SOURCE}}, "-F -o ./h.asm h.asm", "", 1, "h.asm" + std::string(REPLACE), ""},
      {"one of several inputs", "srcpack", {{"a.asm", SOURCE}, {"h.asm", SOURCE}}, "-F -o h.asm a.asm h.asm", "", 1,
       "h.asm" + std::string(REPLACE), ""},
      // The output of a.asm would be the later input a.8xv.
      {"the output named after an input", "srcpack", {{"a.asm", SOURCE}, {"a.8xv", "x"}}, "-F a.asm a.8xv", "", 1,
       "a.8xv" + std::string(REPLACE), ""},
      {"incpack -o the input", "incpack", {{"g.inc", INCLUDE}}, "-o g.inc g.inc", "", 1, "g.inc" + std::string(REPLACE),
       ""},
      {"incpack output named after the input", "incpack", {{"G", INCLUDE}}, "-n G -o G G", "", 1,
       "G" + std::string(REPLACE), ""},
      {"srcunpack -o the input", "srcunpack", {{"h.8xv", image}}, "-F -o h.8xv h.8xv", "", 1,
       "h.8xv" + std::string(REPLACE), ""},
      // A source given to srcunpack is reported as what it is, before any question.
      {"srcunpack of a text", "srcunpack", {{"h.asm", SOURCE}}, "h.asm", "y\n", 2, "h.asm: not a valid 8xv file\n", ""},
      {"srcunpack of a text, forced", "srcunpack", {{"h.asm", SOURCE}}, "-F h.asm", "", 2,
       "h.asm: not a valid 8xv file\n", ""},
      // The output of the valid a.8xv would be the later input a.asm.
      {"srcunpack output named after an input", "srcunpack", {{"a.8xv", image}, {"a.asm", SOURCE}}, "-F a.8xv a.asm",
       "", 1, "a.asm" + std::string(REPLACE), ""},
      // Standard input and output are never the same file as a named one.
      {"standard input and output", "srcpack", {{"h.asm", SOURCE}}, "-F -o - -", SOURCE, 0, "", ""},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

// Options without an input ask for nothing ("-" is standard input), and two
// inputs that would give one output are refused before anything is written.
TEST_F(OutputsCli, NoInputOrOneOutputForTwoInputsIsRefused) {
  const std::string srcpack_usage = run_command("'" + program("srcpack") + "'", dir).err;
  const std::string srcunpack_usage = run_command("'" + program("srcunpack") + "'", dir).err;
  ASSERT_EQ(srcpack_usage.rfind("Usage: ", 0), 0u);
  ASSERT_EQ(srcunpack_usage.rfind("Usage: ", 0), 0u);
  const std::vector<std::pair<std::string, std::string>> olds = {
      {"notes.asm", OLD}, {"game.8xv", OLD}, {"game.asm", OLD}, {"a.8xv", OLD}, {"prog.asm", OLD}};
  auto with = [&](std::vector<std::pair<std::string, std::string>> files) {
    files.insert(files.end(), olds.begin(), olds.end());
    return files;
  };
  // clang-format off
  const Slip cases[] = {
      {"srcunpack -F -o", "srcunpack", olds, "-F -o notes.asm", "", 1, srcunpack_usage, ""},
      {"srcpack -F -o", "srcpack", olds, "-F -o game.8xv", "", 1, srcpack_usage, ""},
      {"srcunpack -o, y typed", "srcunpack", olds, "-o game.asm", "y\n", 1, srcunpack_usage, ""},
      {"srcpack -F alone", "srcpack", olds, "-F", "", 1, srcpack_usage, ""},
      {"srcpack, one base name", "srcpack", with({{"a.asm", SOURCE}, {"sub/a.asm", SOURCE}}), "-F a.asm sub/a.asm",
       "", 1, "srcpack: a.asm and sub/a.asm would both be written to a.8xv; use -o\n", ""},
      {"srcpack, asked", "srcpack", with({{"a.asm", SOURCE}, {"sub/a.s", SOURCE}}), "a.asm sub/a.s", "y\ny\n", 1,
       "srcpack: a.asm and sub/a.s would both be written to a.8xv; use -o\n", ""},
      {"srcpack, standard input and out.asm", "srcpack", with({{"out.asm", SOURCE}}), "-F - out.asm", SOURCE, 1,
       "srcpack: standard input and out.asm would both be written to out.8xv; use -o\n", ""},
      {"srcunpack, one base name", "srcunpack", with({{"x.8xv", image}, {"sub/prog.8xv", image}, {"prog.8xv", image}}),
       "-F prog.8xv x.8xv sub/prog.8xv", "", 1,
       "srcunpack: prog.8xv and sub/prog.8xv would both be written to prog.asm; use -o\n", ""},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

TEST_F(OutputsCli, AnOutputThatIsAnInputThroughALink) {
  fs::path work = dir / "links";
  fs::create_directory(work);
  write_file(work / "h.asm", SOURCE);
  fs::create_hard_link(work / "h.asm", work / "hard.asm");
  std::error_code no_symlinks;
  fs::create_symlink("h.asm", work / "soft.8xv", no_symlinks);
  for (const char* output : {"hard.asm", "soft.8xv"}) {
    if (!fs::exists(work / output)) continue;  // no symbolic links here
    RunResult r = run_command("'" + program("srcpack") + "' -F -o " + output + " h.asm", work);
    EXPECT_EQ(r.status, 1) << output;
    EXPECT_EQ(r.err, "h.asm" + std::string(REPLACE)) << output;
    EXPECT_EQ(read_file(work / "h.asm"), SOURCE) << output;
  }
}

#ifndef _WIN32
// Standard output redirected to an input is that input as well: it would
// get the output after it ('>>') or have been emptied by the shell ('>').
TEST_F(OutputsCli, StandardOutputRedirectedToAnInputIsRefused) {
  struct Case {
    const char* program;
    const char* args;
    const char* input;
    const std::string& contents;
    const char* redirection;
    const char* named;
  };
  const Case cases[] = {
      {"srcpack", "-o - h.asm", "h.asm", SOURCE, ">>", "h.asm"},
      {"srcpack", "-o - - <h.asm", "h.asm", SOURCE, ">>", "standard input"},
      {"srcunpack", "-o - h.8xv", "h.8xv", image, ">>", "h.8xv"},
      {"srcunpack", "h.8xv -o -", "h.8xv", image, "1<>", "h.8xv"},
      {"incpack", "-o - g.inc", "g.inc", INCLUDE, ">>", "g.inc"},
  };
  for (const Case& c : cases) {
    write_file(dir / c.input, c.contents);
    RunResult r =
        run_command("('" + program(c.program) + "' " + c.args + " " + c.redirection + c.input + ")", dir);
    EXPECT_EQ(r.status, 1) << c.program << " " << c.args;
    EXPECT_EQ(r.err, c.named + std::string(REPLACE)) << c.program << " " << c.args;
    EXPECT_EQ(read_file(dir / c.input), c.contents) << c.program << " " << c.args;
  }
  // Another file as standard output is written as before.
  write_file(dir / "h.asm", SOURCE);
  RunResult other = run_command("('" + program("srcpack") + "' -o - h.asm >>log.8xv)", dir);
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(read_file(dir / "log.8xv").size(), image.size());
}

// Two output names of one existing file (one a link to the other) would
// have the second result replace the first: refused before anything is
// written, as for one name.
TEST_F(OutputsCli, TwoOutputNamesOfOneFileAreRefused) {
  fs::path work = dir / "linked";
  fs::create_directory(work);
  write_file(work / "a.asm", SOURCE);
  write_file(work / "b.asm", "two:\tret\n");
  write_file(work / "a.8xv", OLD);
  std::error_code no_symlinks;
  fs::create_symlink("a.8xv", work / "b.8xv", no_symlinks);
  if (no_symlinks) GTEST_SKIP() << "no symbolic links here";
  RunResult packed = run_command("'" + program("srcpack") + "' -F a.asm b.asm", work);
  EXPECT_EQ(packed.status, 1);
  EXPECT_EQ(packed.err, "srcpack: a.asm and b.asm would both be written to b.8xv; use -o\n");
  EXPECT_EQ(read_file(work / "a.8xv"), OLD);
  write_file(work / "c.8xv", image);
  write_file(work / "d.8xv", image);
  write_file(work / "c.asm", OLD);
  fs::create_symlink("c.asm", work / "d.asm");
  RunResult printed = run_command("'" + program("srcunpack") + "' -F c.8xv d.8xv", work);
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err, "srcunpack: c.8xv and d.8xv would both be written to d.asm; use -o\n");
  EXPECT_EQ(read_file(work / "c.asm"), OLD);
  // Two links to /dev/null are no file replaced: both are written.
  fs::remove(work / "a.8xv");
  fs::remove(work / "b.8xv");
  fs::create_symlink("/dev/null", work / "a.8xv");
  fs::create_symlink("/dev/null", work / "b.8xv");
  RunResult nulls = run_command("'" + program("srcpack") + "' -F a.asm b.asm", work);
  EXPECT_EQ(nulls.status, 0) << nulls.err;
}
#endif

// srcunpack reads and checks every input before it asks or writes anything.
TEST_F(OutputsCli, SrcunpackChecksBeforeItAsks) {
  const std::string question = "The file a.asm already exists.  Overwrite? [y/N] \n";
  // clang-format off
  const Slip cases[] = {
      {"bad input", "srcunpack", {{"a.8xv", "*"}, {"a.asm", OLD}}, "a.8xv", "y\n", 2, "a.8xv: not a valid 8xv file\n",
       ""},
      {"bad input, forced", "srcunpack", {{"a.8xv", "*"}, {"a.asm", OLD}}, "-F a.8xv", "", 2,
       "a.8xv: not a valid 8xv file\n", ""},
      {"bad second input with -o", "srcunpack", {{"b.8xv", image}, {"c.8xv", "*"}, {"a.asm", OLD}},
       "-o a.asm b.8xv c.8xv", "y\n", 2, "c.8xv: not a valid 8xv file\n", ""},
      {"missing input with -o", "srcunpack", {{"b.8xv", image}, {"a.asm", OLD}}, "-F -o a.asm b.8xv c.8xv", "", 2,
       "c.8xv: No such file or directory\n", ""},
      {"good input, question declined", "srcunpack", {{"a.8xv", image}, {"a.asm", OLD}}, "a.8xv", "n\n", 0,
       question + "a.asm: kept\n", ""},
      {"good input, question accepted", "srcunpack", {{"a.8xv", image}, {"a.asm", OLD}}, "a.8xv", "y\n", 0, question,
       "a.asm"},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

// One line answers the question: yes when it begins with 'y' or 'Y' after
// blanks, no for anything else; what is left of a line answers nothing.
TEST_F(OutputsCli, TheOverwriteQuestionReadsOneLine) {
  const std::string qa = "The file a.8xv already exists.  Overwrite? [y/N] \n";
  const std::string qb = "The file b.8xv already exists.  Overwrite? [y/N] \n";
  const std::string ka = "a.8xv: kept\n";
  const std::vector<std::pair<std::string, std::string>> both = {
      {"a.asm", SOURCE}, {"b.asm", SOURCE}, {"a.8xv", OLD}, {"b.8xv", OLD}};
  // clang-format off
  const Slip cases[] = {
      {"maybe", "srcpack", both, "a.asm", "maybe\n", 0, qa + ka, ""},
      {"okay", "srcpack", both, "a.asm", "okay\n", 0, qa + ka, ""},
      {"empty line", "srcpack", both, "a.asm", "\ny\n", 0, qa + ka, ""},
      {"end of input", "srcpack", both, "a.asm", "", 0, qa + ka, ""},
      {"blanks, then Y", "srcpack", both, "a.asm", "  \tYes please\n", 0, qa, "a.8xv"},
      // The 'y' of the first line does not answer the second question.
      {"no, then n", "srcpack", both, "a.asm b.asm", "ny\nn\n", 0, qa + ka + qb + "b.8xv: kept\n", ""},
      {"yes | srcpack", "srcpack", both, "b.asm", "y\ny\ny\n", 0, qb, "b.8xv"},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

TEST_F(OutputsCli, NamesThatCannotBeUsed) {
  // clang-format off
  const Slip cases[] = {
      {"srcpack .asm", "srcpack", {{".asm", SOURCE}}, "-F .asm", "", 1,
       ".asm: the file name gives no variable name; name the variable with -n\n", ""},
      {"srcpack -o x.8xv dir/.asm", "srcpack", {{".asm", SOURCE}}, "-F -o x.8xv ./.asm", "", 1,
       "./.asm: the file name gives no variable name; name the variable with -n\n", ""},
      {"incpack .inc", "incpack", {{".inc", INCLUDE}}, ".inc", "", 1,
       ".inc: the file name gives no variable name; name the variable with -n\n", ""},
      {"incpack -n .inc", "incpack", {{".inc", INCLUDE}}, "-n KEYS .inc", "", 0, "", "KEYS.8xv"},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

// A name with control characters is escaped in messages and gives no names.
TEST_F(OutputsCli, ControlCharactersInFileNames) {
  if (windows) GTEST_SKIP() << "Windows file names hold no control characters";
  const std::string nl = "a\nb";
  // clang-format off
  const Slip cases[] = {
      // The shell's '?' stands for the newline.
      {"srcpack", "srcpack", {{nl + ".asm", SOURCE}}, "-F a?b.asm", "", 1,
       "a\\nb.asm: the file name holds control characters; name the output with -o and the variable with -n\n",
       ""},
      {"srcpack -o", "srcpack", {{nl + ".asm", SOURCE}}, "-F -o x.8xv a?b.asm", "", 1,
       "a\\nb.asm: the file name holds control characters; name the variable with -n\n", ""},
      {"srcunpack", "srcunpack", {{nl + ".8xv", image}}, "-F a?b.8xv", "", 1,
       "a\\nb.8xv: the file name holds control characters; name the output with -o\n", ""},
      {"srcunpack -o", "srcunpack", {{nl + ".8xv", "*"}}, "-F -o x.asm a?b.8xv", "", 2,
       "a\\nb.8xv: not a valid 8xv file\n", ""},
      {"incpack -n", "incpack", {{"k\x01\t.inc", "x y\n"}}, "-n K -o - k??.inc", "", 3,
       "k\\x01\\t.inc:1: syntax error\nk\\x01\\t.inc: no definitions\n", ""},
      {"missing", "srcpack", {}, "-F -o x.8xv 'dir\x1b[2J/x.asm'", "", 2,
       "dir\\x1b[2J/x.asm: No such file or directory\n", ""},
  };
  // clang-format on
  for (const Slip& c : cases) run_case(c);
}

#ifndef _WIN32
TEST_F(OutputsCli, ReplacingAFileKeepsOnlyItsPermissionBits) {
  fs::path work = dir / "modes";
  fs::create_directory(work);
  write_file(work / "a.asm", SOURCE);
  write_file(work / "a.8xv", OLD);
  ASSERT_EQ(chmod((work / "a.8xv").c_str(), 06751), 0);
  RunResult r = run_command("'" + program("srcpack") + "' -F a.asm", work);
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat info;
  ASSERT_EQ(stat((work / "a.8xv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
}
#endif

// Standard output is checked as a file is, to the end (its close).
TEST_F(OutputsCli, WriteErrorsOnStandardOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs a full device (/dev/full)";
  write_file(dir / "a.asm", SOURCE);
  write_file(dir / "k.inc", INCLUDE);
  write_file(dir / "a.8xv", image);
  const std::string full = "Error writing standard output: No space left on device\n";
  const std::pair<const char*, std::string> runs[] = {
      {"srcpack", " -o - a.asm"},         {"incpack", " -o - k.inc"}, {"srcunpack", " -o - a.8xv"},
      {"srcunpack", " -o - a.8xv a.8xv"}, {"srcpack", " --help"},
  };
  for (const auto& [name, args] : runs) {
    std::string command = "('" + program(name) + "'" + args + " >/dev/full)";
    RunResult r = run_command(command, dir);
    EXPECT_EQ(r.status, 4) << name << args;
    EXPECT_EQ(r.err, full) << name << args;
  }
}

#ifndef _WIN32
// Binary output on a terminal is refused; a pseudo-terminal from script(1).
TEST_F(OutputsCli, NoVariableFileOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs script(1)";
  write_file(dir / "a.asm", SOURCE);
  write_file(dir / "k.inc", INCLUDE);
  // Names of the terminal are refused as "-" is.
  for (std::string args : {"srcpack' -o - a.asm", "incpack' -o - k.inc", "srcpack' -o /dev/stdout a.asm",
                           "srcpack' -F -o /dev/tty a.asm", "incpack' -o /proc/self/fd/1 k.inc"}) {
    std::string inner = "'" + program("") + args;
    RunResult r = run_command("script -qec \"" + inner + "\" /dev/null", dir);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.out.find("refusing to write a variable file to a terminal; use -o FILE or a pipe"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("**TI83F*"), std::string::npos) << r.out;
  }
  // Through a pipe it is written.
  RunResult piped = run_command("script -qec \"'" + program("srcpack") + "' -o - a.asm | wc -c\" /dev/null", dir);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.find("refusing"), std::string::npos) << piped.out;
  piped = run_command("script -qec \"'" + program("srcpack") + "' -o /dev/stdout a.asm | wc -c\" /dev/null", dir);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.find("refusing"), std::string::npos) << piped.out;
}

// In a folder where no file can be made but the old output may be written,
// srcunpack says so and writes it in place, and only once the text is ready.
TEST_F(OutputsCli, WritingInPlaceOnlyWithTextReady) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  fs::path work = dir / "ro";
  fs::create_directory(work);
  write_file(work / "a.8xv", image);
  write_file(work / "bad.8xv", "*");
  write_file(work / "a.asm", OLD);
  write_file(work / "bad.asm", OLD);
  ASSERT_EQ(chmod((work / "a.asm").c_str(), 0666), 0);
  ASSERT_EQ(chmod((work / "bad.asm").c_str(), 0666), 0);
  ASSERT_EQ(chmod(work.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  const std::string as_nobody =
      "setpriv --reuid=nobody --regid=nogroup --clear-groups '" + program("srcunpack") + "' -F ";
  RunResult bad = run_command(as_nobody + "bad.8xv", work);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "bad.8xv: not a valid 8xv file\n");
  EXPECT_EQ(read_file(work / "bad.asm"), OLD);
  RunResult good = run_command(as_nobody + "a.8xv", work);
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err,
            "a.asm: warning: no temporary file can be made in its folder (Permission denied); writing the file in "
            "place\n");
  // The variable (TMP-SOUR) is not the one a.asm names: its marker comes first.
  EXPECT_EQ(read_file(work / "a.asm").rfind(";#VARIABLE \"TMP-SOUR\"\n\n;#SECTION \"MAIN\", CODE\n", 0), 0u);
  chmod(work.c_str(), 0755);
}
#endif

}  // namespace
