// srcpack run as a process: command line, exit statuses and the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/run.h"
#include "tests/support/varfile.h"

namespace {

namespace fs = std::filesystem;

// After "Usage: PROGRAM": what a command-line error shows, and what --help begins with.
const std::string usage_tail =
    " [options] asm-file ...\n"
    "Try 'srcpack --help' for more information.\n";
const std::string help_tail =
    " [options] asm-file ...\n"
    "Options may include:\n"
    " -o, --output FILE:    write output to FILE\n"
    " -F, --force:          overwrite output file if it exists\n"
    " -a, --archive:        send variables to archive\n"
    " -f, --format NAME:    use the given source format\n"
    "                       (supported formats: tasm, spasm,\n"
    "                       zmasm, tpasm, miniasm)\n"
    " -b, --blank-lines:    include blank lines (as empty comments)\n"
    " -l, --long-comments:  do not wrap comments to fit calc screen\n"
    " -s, --case-sensitive: consider case when comparing symbols\n"
    "                       (default for all formats except spasm)\n"
    " -i, --preserve-case:  symbols that differ only in case are one, named as\n"
    "                       first written ('OP1' = 'op1'; default for spasm)\n"
    " -I, --fold-case:      convert all symbols to lowercase\n"
    " --no-precedence:      ignore operator precedence\n"
    "                       ('1+2*3' = 9; default for tasm/spasm)\n"
    " --normal-precedence:  use normal operator precedence\n"
    "                       ('1+2*3' = 7; default for other formats)\n";

// The body of a packed source variable for an input without records or symbols.
const std::string empty_body = std::string("QrnS\x01\x01\x00\x00", 8) +
                               std::string("\x14\x00\x14\x00\x15\x00\x15\x00\x15\x00\x22\x00", 12) +
                               std::string(1, '\0') + std::string("\x01\x14\x00\x14\x00MAIN\x00\x00\x00\x00", 13);

// An AppVar's data: its size word, then the body.
void expect_empty_source(const TestVariable& v) {
  EXPECT_EQ(v.type, 0x15);
  ASSERT_EQ(v.data.size(), 36u);
  EXPECT_EQ(word_at(v.data, 0), 34);
  EXPECT_EQ(v.data.substr(2), empty_body);
}

class SrcpackCli : public testing::Test {
 protected:
  TempDir dir;
  RunResult srcpack(const std::string& args, const std::string& input = "") {
    return run_command(program("srcpack") + " " + args, dir, input);
  }
  void touch(const std::string& name, const std::string& text = "") { write_file(dir / name, text); }
};

TEST_F(SrcpackCli, UsageHelpAndVersion) {
  RunResult r = srcpack("");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Usage: srcpack" + usage_tail);

  r = srcpack("--help");
  EXPECT_EQ(r.status, 0);
  // The options in their order, then the rest.
  const std::string help = "Usage: srcpack" + help_tail;
  ASSERT_EQ(r.out.substr(0, help.size()), help);
  const std::string more = r.out.substr(help.size());
  for (const char* named : {"\n -h, --help:", "\n --version:", " quarn ", "Without -f,", "srcunpack's text"}) {
    EXPECT_NE(("\n" + more).find(named), std::string::npos) << named << " in\n" << more;
  }
  EXPECT_EQ(r.err, "");

  r = srcpack("--VERSION");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(std::string("srcpack (qrntools) ") + QRN_VERSION + "\n", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  EXPECT_EQ(r.err, "");
}

TEST_F(SrcpackCli, CommandLineErrorsWriteNothing) {
  touch("x.asm");
  const std::string prog = "srcpack";  // messages name the program, not its path
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"-q x.asm", prog + ": unknown option -q\nUsage: " + prog + usage_tail},
      {"x.asm --outputx", prog + ": unknown option --outputx\nUsage: " + prog + usage_tail},
      {"-f nasm x.asm", prog + ": unknown format 'nasm'\n"},
      {"x.asm -o", prog + ": -o: requires an argument\n"},
      {"--help=3 x.asm", prog + ": --help takes no value (--help=3)\n"},
      {"--force=yes x.asm", prog + ": --force takes no value (--force=yes)\n"},
      {"-Fa x.asm", prog + ": unknown option -Fa\nUsage: " + prog + usage_tail},
      {"-o '' x.asm", prog + ": the file name given with -o is empty\n"},
      {"x.asm --output=", prog + ": the file name given with -o is empty\n"},
  };
  for (const Case& c : cases) {
    RunResult r = srcpack(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_FALSE(fs::exists(dir / "x.8xv")) << c.args;
  }
}

TEST_F(SrcpackCli, EmptyInputGivesTheEmptySourceVariable) {
  touch("empty.asm");
  RunResult r = srcpack("empty.asm");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "empty.8xv"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].name, "EMPTY");
  EXPECT_EQ(vars[0].flag, 0x00);
  expect_empty_source(vars[0]);
}

TEST_F(SrcpackCli, ArchiveFlagsEveryVariable) {
  touch("a.asm");
  touch("b.asm");
  RunResult r = srcpack("-a -o both.8xv a.asm b.asm");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "both.8xv"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].flag, 0x80);
  EXPECT_EQ(vars[1].flag, 0x80);
}

TEST_F(SrcpackCli, OneOutputCollectsInputsInCommandLineOrder) {
  touch("zeta.asm", "; last\n");
  touch("alpha.asm");
  fs::create_directory(dir / "src");
  touch("src/mid.s");
  RunResult r = srcpack("zeta.asm src/mid.s --output all.8xv alpha.asm");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "all.8xv"));
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].name, "ZETA");
  EXPECT_EQ(vars[1].name, "MID");
  EXPECT_EQ(vars[2].name, "ALPHA");
  expect_empty_source(vars[2]);
  EXPECT_FALSE(fs::exists(dir / "zeta.8xv"));
  EXPECT_FALSE(fs::exists(dir / "alpha.8xv"));
}

TEST_F(SrcpackCli, MissingInputStopsWithStatus2) {
  touch("a.asm");
  touch("b.asm");
  RunResult r = srcpack("-o all.8xv a.asm missing.asm b.asm");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "missing.asm: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "all.8xv"));

  // without -o the files written before the failure stay, later inputs are not packed
  r = srcpack("a.asm missing.asm b.asm");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(fs::exists(dir / "a.8xv"));
  EXPECT_FALSE(fs::exists(dir / "b.8xv"));
}

TEST_F(SrcpackCli, UnreadableInputIsReportedLikeAMissingOne) {
  fs::create_directory(dir / "sub");
  RunResult r = srcpack("sub");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sub: Is a directory\n");
  EXPECT_FALSE(fs::exists(dir / "sub.8xv"));

#ifndef _WIN32
  // standard input that opens but cannot be read (a POSIX shell makes it a directory)
  r = run_command("( " + program("srcpack") + " - < . )", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "standard input: Is a directory\n");
  EXPECT_FALSE(fs::exists(dir / "out.8xv"));
#endif
}

TEST_F(SrcpackCli, VariableFileIsRefusedAsSource) {
  const std::string refused = ": this is a calculator variable file (srcunpack prints it)\n";
  touch("a.asm", "\tnop\n");
  touch("b.asm", "\tnop\n");
  ASSERT_EQ(srcpack("-F a.asm").status, 0);
  const std::string variable_file = read_file(dir / "a.8xv");
  touch("prog.8xv", variable_file);
  // a program file of the older models has the same first bytes
  touch("old.83p", std::string("**TI83**\x1A\x0A\x00", 11) + std::string(44, '\0'));

  // Packing prog.8xv would write prog.8xv: what the input is is said first,
  // then it is not read, as -o with its name is not.
  for (const char* args : {"-F prog.8xv", "-F -o prog.8xv prog.8xv", "-F -o other.8xv prog.8xv"}) {
    RunResult r = srcpack(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "prog.8xv" + refused) << args;
    EXPECT_EQ(read_file(dir / "prog.8xv"), variable_file) << args;
    EXPECT_FALSE(fs::exists(dir / "other.8xv")) << args;
  }
  // A source of that name is still refused as its output.
  touch("src.8xv", "\tnop\n");
  RunResult r = srcpack("-F src.8xv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "src.8xv: the output would replace this input; choose another name with -o\n");

  r = srcpack("-F -o all.8xv a.asm old.83p b.asm");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "old.83p" + refused);
  EXPECT_FALSE(fs::exists(dir / "all.8xv"));

  // found before anything is read: no input is packed
  fs::remove(dir / "a.8xv");
  r = srcpack("-F a.asm old.83p b.asm");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "old.83p" + refused);
  EXPECT_FALSE(fs::exists(dir / "a.8xv"));
  EXPECT_FALSE(fs::exists(dir / "old.8xv"));
  EXPECT_FALSE(fs::exists(dir / "b.8xv"));

  r = srcpack("-F -", variable_file);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "standard input" + refused);
  EXPECT_FALSE(fs::exists(dir / "out.8xv"));

  // text that only resembles the signature is source
  for (const char* text : {"**TI", "**TI9\n", " **TI83F*\n", "; **TI83F*\n", "\n**TI83F*\n"}) {
    r = srcpack("-F -o - -", text);
    EXPECT_EQ(r.status, 0) << text;
    EXPECT_EQ(r.err.find("variable file"), std::string::npos) << text;
  }
}

TEST_F(SrcpackCli, OutputIsNamedAfterTheInputsLastComponent) {
  fs::create_directories(dir / "dir\\sub");  // on Windows: dir, then sub inside it
  touch("dir\\sub/name.test.asm");
  RunResult r = srcpack("'dir\\sub/name.test.asm'");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "name.test.8xv"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].name, "NAME.TES");
  EXPECT_FALSE(fs::exists(dir / "dir\\sub" / "name.test.8xv"));
}

// A path as a Windows user gives it (absolute, there with a drive letter and
// '\\'), to a file whose name is not ASCII: the output is named after the
// last component and written to the current folder; messages name the path
// as given.
TEST_F(SrcpackCli, AbsoluteAndNonAsciiPaths) {
  const std::string name = "pr\xC3\xB6g";  // UTF-8
  fs::create_directory(dir / "sub");
  fs::path source = dir / "sub" / utf8_path(name + ".asm");
  write_file(source, "\tret\n");
  const std::string absolute = path_utf8(fs::absolute(source).make_preferred());
  RunResult r = srcpack("-F '" + absolute + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string packed = read_file(dir / utf8_path(name + ".8xv"));
  ASSERT_EQ(test_read_varfile(packed).size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "sub" / utf8_path(name + ".8xv")));

  r = srcpack("-F -o '" + name + "-all.8xv' 'sub/" + name + ".asm'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / utf8_path(name + "-all.8xv")), packed);

  r = srcpack("'" + name + "-missing.asm'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, name + "-missing.asm: No such file or directory\n");

  r = run_command(program("srcunpack") + " '" + name + ".8xv'", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / utf8_path(name + ".asm")), ";#SECTION \"MAIN\", CODE\n\n\tret\n\n");
}

// Every byte of standard input reaches srcpack, and the .8xv written to
// standard output is every byte of it: CR LF and Ctrl-Z (which ends text in
// Windows' text mode) included.
TEST_F(SrcpackCli, StandardStreamsPassEveryByte) {
  const std::string text = "\tld a,1\r\n\x1A\tret\r\n";
  touch("out.asm", text);
  RunResult by_name = srcpack("-o - out.asm");
  RunResult piped = srcpack("-o - -", text);
  EXPECT_EQ(by_name.status, 0);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, by_name.out);
  touch("short.asm", "\tld a,1\r\n");
  EXPECT_NE(srcpack("-o - short.asm").out, by_name.out);
  // The checksum covers all of it: nothing was added or lost on the way out.
  const std::string& out = piped.out;
  ASSERT_GT(out.size(), 57u);
  int sum = 0;
  for (std::size_t i = 55; i + 2 < out.size(); i++) sum += static_cast<unsigned char>(out[i]);
  EXPECT_EQ(word_at(out, out.size() - 2), sum & 0xFFFF);
  EXPECT_EQ(word_at(out, 53), static_cast<int>(out.size()) - 57);
}

// Wildcards give every matching input in name order: the shell expands them
// on POSIX systems, the program itself on Windows.
TEST_F(SrcpackCli, WildcardsNameEveryMatchingInput) {
  touch("b.asm");
  touch("a.asm");
  touch("c.inc");
  touch(".hidden.asm");
  fs::create_directory(dir / "sub");
  touch("sub/d1.asm");
  RunResult r = srcpack("-F -o all.8xv *.asm sub/d?.asm");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "all.8xv"));
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].name, "A");
  EXPECT_EQ(vars[1].name, "B");
  EXPECT_EQ(vars[2].name, "D1");

  r = srcpack("-F x*.asm");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("x*.asm: ", 0), 0u) << r.err;
}

TEST_F(SrcpackCli, StandardInputBecomesOut) {
  RunResult r = srcpack("-", "; from a pipe\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "out.8xv"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].name, "OUT");

  // -o - writes the variable file to standard output
  r = srcpack("-o - -", "");
  EXPECT_EQ(r.status, 0) << r.err;
  vars = test_read_varfile(r.out);
  ASSERT_EQ(vars.size(), 1u);
  expect_empty_source(vars[0]);
}

TEST_F(SrcpackCli, AsksBeforeOverwriting) {
  touch("p.asm");
  touch("p.8xv", "old");
  const std::string question = "The file p.8xv already exists.  Overwrite? [y/N] \n";

  RunResult r = srcpack("p.asm", "n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, question + "p.8xv: kept\n");
  EXPECT_EQ(read_file(dir / "p.8xv"), "old");

  r = srcpack("p.asm", "y\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, question);
  EXPECT_EQ(read_file(dir / "p.8xv").size(), 55u + 17 + 36 + 2);

  touch("p.8xv", "old");
  r = srcpack("-F p.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "p.8xv").size(), 55u + 17 + 36 + 2);

  // a declined file is skipped and the next input is still packed
  touch("p.8xv", "old");
  touch("q.asm");
  r = srcpack("p.asm q.asm", "n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir / "p.8xv"), "old");
  EXPECT_TRUE(fs::exists(dir / "q.8xv"));
}

// Lines in the notations of other assemblers: each one that is reported comes
// back whole from srcunpack (label, then '*' comment), and none of them gives
// an instruction or data line built from part of it.
// Three warnings of a kind per input file, then one line for the rest of that
// kind; errors are all printed; -v prints every warning.
TEST_F(SrcpackCli, WarningsOfAKindAreSummarisedPerFile) {
  const std::string ruler = "; " + std::string(77, '-') + "\n";
  std::string text;
  for (int i = 0; i < 5; i++) text += ruler;                      // lines 1-5
  text += "s1 .set 1\ns2 .set 2\n\tfoo\ns3 .set 3\ns4 .set 4\n";  // lines 6-10
  text += "\tbar\n" + ruler;                                      // lines 11-12
  touch("w.asm", text);
  touch("v.asm", ruler + ruler);
  const std::string set = ".SET directive is not supported (using .EQU instead)";
  const std::string too_long = "warning: comment line too long\n";
  RunResult r = srcpack("-F -l -o w.8xv w.asm v.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "w.asm:1: " + too_long + "w.asm:2: " + too_long + "w.asm:3: " + too_long +
                       "w.asm:6: warning: " + set + "\nw.asm:7: warning: " + set +
                       "\nw.asm:8: Unknown instruction 'foo'\nw.asm:9: warning: " + set +
                       "\nw.asm:11: Unknown instruction 'bar'\n"
                       "w.asm: 3 more warnings like 'comment line too long' (first at line 4)\n"
                       "w.asm: 1 more warning like '" +
                       set +
                       "' (first at line 10)\n"
                       // a file of its own counts from the start
                       "v.asm:1: " +
                       too_long + "v.asm:2: " + too_long);

  RunResult all = srcpack("-F -l -v -o w.8xv w.asm");
  EXPECT_EQ(all.status, 0);
  for (int line : {1, 2, 3, 4, 5, 12})
    EXPECT_NE(all.err.find("w.asm:" + std::to_string(line) + ": " + too_long), std::string::npos) << line;
  EXPECT_NE(all.err.find("w.asm:10: warning: " + set), std::string::npos);
  EXPECT_EQ(all.err.find("more warning"), std::string::npos);
  EXPECT_EQ(srcpack("-F -l --verbose -o w.8xv w.asm").err, all.err);
}

// Comment characters that the calculator shows otherwise: one warning per
// file with the count and the first; srcunpack prints what was stored.
TEST_F(SrcpackCli, ReplacedCommentCharactersAreCountedOncePerFile) {
  touch("c.asm", "\tnop ; plain\n\tnop ; {x} | `y` ~\n; caf\xC3\xA9\tbar\n\tld a,'{'\n");
  RunResult r = srcpack("-F c.asm");
  EXPECT_EQ(r.status, 0);
  // { } | ` ` ~, the two bytes of the UTF-8 letter and the tab; the quoted '{' is data
  EXPECT_EQ(r.err,
            "c.asm:2: warning: 9 characters of comments have no calculator form and were replaced "
            "('{' shows as '[')\n");
  RunResult back = run_command(program("srcunpack") + " -o - c.8xv", dir);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("; [x] ! 'y' ^\n"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("; caf?? bar\n"), std::string::npos) << back.out;
  EXPECT_EQ(srcpack("-F -o d.8xv -", "; a\tb\n").err,
            "standard input:1: warning: 1 character of comments has no calculator form and was replaced "
            "(a tab shows as ' ')\n");
}

TEST_F(SrcpackCli, ReportedLinesComeBackWhole) {
  touch("foreign.asm",
        "; foreign lines\n"
        "start:\tld b,4(ix)\n"
        ".echoln \"Page 0\" ; shown while assembling\n"
        "#macro swap()\n"
        "\tld a,b\n"
        "#endmacro\n"
        "name?:\n"
        "\t.db '\\', 1, 2\n"
        "\tdb 1)2\n"
        "\tld a,b \\ db 'ab \\ nop\n"
        "textFlags:\t.db 1 ; own flags\n"
        "count equ 1,2\n"
        "\tnop\n");
  RunResult r = srcpack("-F foreign.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "foreign.asm:2: Unexpected '(' at end of expression\n"
      "foreign.asm:3: '.echoln' prints a message while a PC assembler runs, which the calculator cannot; the "
      "statement is kept as a comment\n"
      "foreign.asm:4: macro definitions are not supported; the definition is kept as comments\n"
      "foreign.asm:7: 'name?' cannot be a label: a name holds letters, digits, '_', '.', '@' and '$', not '?'; "
      "rename the label\n"
      "foreign.asm:8: Unterminated character constant\n"
      "foreign.asm:9: Unexpected ')' at end of expression\n"
      "foreign.asm:10: Unterminated character constant\n"
      "foreign.asm:11: 'textFlags' is a system name; choose another label\n"
      "foreign.asm:12: Invalid arguments to 'equ'\n");
  RunResult back = run_command(program("srcunpack") + " -o - foreign.8xv", dir);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out,
            ";#SECTION \"MAIN\", CODE\n"
            "\n"
            "; foreign lines\n"
            "start:\n"
            "; *ld b,4(ix)\n"
            "; *.echoln \"Page 0\"\n"
            "; shown while assembling\n"
            "; *#macro swap()\n"
            "; *ld a,b\n"
            "; *#endmacro\n"
            "; *name?:\n"
            "; *.db '\\', 1, 2\n"
            "; *db 1)2\n"
            "\tld\ta, b\n"
            "; *db 'ab \\ nop\n"
            "; *textFlags: .db 1\n"
            "; own flags\n"
            "; *count\n"
            "; *equ 1,2\n"
            "\tnop\n");
}

// Some editors begin a file with a UTF-8 byte order mark: the first line is
// read without it, a later line with it.
TEST_F(SrcpackCli, ByteOrderMarkOfTheFileIsNoText) {
  const std::string plain = srcpack("-F -o - -", "start: ld a,b\n\tnop\n").out;
  RunResult marked = srcpack("-F -o - -", "\xEF\xBB\xBFstart: ld a,b\n\tnop\n");
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.err, "");
  EXPECT_EQ(marked.out, plain);
  RunResult later = srcpack("-F -o - -", "start: ld a,b\n\xEF\xBB\xBF\tnop\n");
  EXPECT_EQ(later.err, "standard input:2: Unexpected '\xEF' in expression\n");
}

// The first line of nearly every program names the system equates, which are
// built in: a note, once per input, not an error; another calculator's
// equates are warned about; any other include is refused.
TEST_F(SrcpackCli, IncludeOfTheSystemEquatesIsANote) {
  touch("hello.asm", "#include \"ti83plus.inc\"\n\tbcall(_ClrLCDFull)\n#include \"TI83PLUS.INC\"\n\tret\n");
  touch("game.asm", ".include <..\\..\\ti84plus.inc>\n#include \"game.inc\"\n\tret\n");
  touch("cse.asm", "#include \"ti84pcse.inc\"\n\tld a,(flags)\n");
  RunResult r = srcpack("-F -o all.8xv hello.asm game.asm cse.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.err,
      "hello.asm:1: note: the system equates of ti83plus.inc are built in; the line is kept as a comment\n"
      "game.asm:1: note: the system equates of ti84plus.inc are built in; the line is kept as a comment\n"
      "game.asm:2: #INCLUDE directive is not supported\n"
      "cse.asm:1: warning: ti84pcse.inc holds the equates of the TI-84 Plus C SE: this source is for another "
      "calculator, and its system names take their TI-83 Plus values here; the line is kept as a comment\n");
  RunResult text = run_command(program("srcunpack") + " -o - all.8xv", dir);
  EXPECT_NE(text.out.find("; *#include \"ti83plus.inc\"\n\tB_CALL\t_ClrLCDFull\n; *#include \"TI83PLUS.INC\"\n"),
            std::string::npos)
      << text.out;
}

// Lines kept as comments leave the status 0, on which callers rely; with
// --strict an error in a line gives 3, and the variable is the same.
TEST_F(SrcpackCli, StrictGivesStatus3ForAnErrorInALine) {
  struct Case {
    std::string source;
    int strict_status;
  };
  const Case cases[] = {
      {"\tnop\n\tfrobnicate 1\n\tret\n", 3},      // kept as a comment
      {"\tld a,(\n", 3},                          // a syntax error
      {"#include \"mine.inc\"\n", 3},             // a refused include
      {"#include \"ti83plus.inc\"\n\tret\n", 0},  // a note
      {"#include \"ti84pcse.inc\"\n\tret\n", 0},  // a warning
      {"; " + std::string(70, 'x') + "\n", 0},    // a warning too
      {"\tret\n", 0},
  };
  for (const Case& c : cases) {
    touch("p.asm", c.source);
    RunResult plain = srcpack("-o - p.asm");
    RunResult strict = srcpack("--strict -o - p.asm");
    EXPECT_EQ(plain.status, 0) << c.source;
    EXPECT_EQ(strict.status, c.strict_status) << c.source;
    EXPECT_EQ(strict.out, plain.out) << c.source;
    EXPECT_EQ(strict.err, plain.err) << c.source;
  }
  // With several inputs, an error in any of them; each file is written.
  touch("good.asm", "\tret\n");
  touch("bad.asm", "\tfrobnicate\n");
  RunResult r = srcpack("-F --strict bad.asm good.asm");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "bad.asm:1: Unknown instruction 'frobnicate'\n");
  EXPECT_TRUE(fs::exists(dir / "bad.8xv"));
  EXPECT_TRUE(fs::exists(dir / "good.8xv"));
  EXPECT_EQ(srcpack("-F --strict good.asm").status, 0);
}

// A control character of a line is quoted escaped, as in file names: raw, a
// Ctrl-Z would show as '' on a terminal and an ESC would drive it.
TEST_F(SrcpackCli, ControlCharactersInMessagesAreEscaped) {
  struct Case {
    std::string line;
    std::string err;
  };
  const Case cases[] = {
      {"foo: \x1a", "standard input:1: Unexpected '\\x1a' in instruction\n"},
      {" ld a,\x01", "standard input:1: Unexpected '\\x01' in expression\n"},
      {" \x1b[31m", "standard input:1: Unexpected '\\x1b' in instruction\n"},
      {" ld a,b\x7f", "standard input:1: Unexpected '\\x7f' in expression\n"},
  };
  for (const Case& c : cases) {
    RunResult r = srcpack("-o - -", c.line + "\n");
    EXPECT_EQ(r.status, 0) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // incpack's messages quote the source the same way.
  touch("k.inc", "xyz equ 2\x1b\nabc equ 1\n");
  RunResult inc = run_command(program("incpack") + " -o - k.inc", dir);
  EXPECT_EQ(inc.status, 3);
  EXPECT_EQ(inc.err, "k.inc:1: cannot read the value '2\\x1b' of 'xyz': unexpected '\\x1b'\n");
}

TEST_F(SrcpackCli, WriteFailureGivesStatus4) {
  touch("a.asm");
  RunResult r = srcpack("-o nodir/all.8xv a.asm");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "cannot write nodir/all.8xv: No such file or directory\n");

  // An output that is a directory is refused before any input is read.
  fs::create_directory(dir / "a.8xv");
  touch("b.asm");
  r = srcpack("-F b.asm a.asm");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.8xv: is a directory\n");
  EXPECT_FALSE(fs::exists(dir / "b.8xv"));
}

}  // namespace
