// End-to-end tests of the incpack program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "tests/support/bytes.h"
#include "tests/support/incpack.h"
#include "tests/support/run.h"
#include "tests/support/text.h"
#include "tests/support/varfile.h"

namespace fs = std::filesystem;

namespace {

// Standard example shared by several tests. The first three lines are stored and 'set' only draws
// a warning. That is not a matter of letter count, since 'foo' also has three letters and is
// stored in the last test.
const char* const FOUR_LINES = "kEnter equ 5\nOP1 equ $8478\n_GetKey equ 4972h\nset equ 1\n";

/// AppVar data of the four-line example: entries _GetKey, kEnter, OP1.
const Bytes FOUR_LINE_DATA = {
    0x2D, 0x00, 'Q',  'r',  'n',  'S',  0x01, 0x01, 0x01, 0x00, 0x14, 0x00, 0x14, 0x00, 0x15, 0x00,
    0x2D, 0x00, 0x2D, 0x00, 0x2D, 0x00, 0x00, 0x01, 0x01, 0x00, 0x72, 0x49, 0xBD, 0x73, 0xAD, 0xB3,
    0xFF, 0x00, 0x05, 0x00, 0xF7, 0xD5, 0x6A, 0x38, 0x00, 0x78, 0x84, 0xDF, 0xEF, 0xCE, 0x00,
};

// The second argument of incpack() is what the program reads as standard input. The same image
// must come out by three routes: the default file OUT.8xv, standard output, and standard output
// under --strict. The variable is called OUT in each of them, so its name does not depend on where
// the output goes.
TEST_F(IncpackCli, WritesTheWholeVariableFile) {
  RunResult r = incpack("-", FOUR_LINES);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "standard input:4: warning: symbol 'set' is too short\n");
  EXPECT_EQ(r.out, "");
  Bytes file = to_bytes(read_file(dir / "OUT.8xv"));

  // The expected file is built by hand, not with the program's own code, so that a change to any
  // header byte shows up here. Its parts are a 53-byte file header, a length word, the data
  // section and a checksum word.
  Bytes expected = to_bytes("**TI83F*");
  expected.insert(expected.end(), {0x1A, 0x0A, 0x00});
  // The signature and the three bytes after it take 11 bytes; this pads the comment field with 42
  // zeros up to offset 53, where the length word starts.
  expected.resize(53, 0);
  // The data section is the 17-byte entry header plus the data: 17 + 47 = 64, stored low byte
  // first as 40 00.
  std::size_t length = 17 + FOUR_LINE_DATA.size();
  expected.insert(expected.end(), {std::uint8_t(length), std::uint8_t(length >> 8)});
  // Entry header: 0x2F is the data length 47 and stands both near the start and at the end, so a
  // change in the size of FOUR_LINE_DATA must be made in both places. The name is padded with
  // zeros to eight bytes.
  expected.insert(expected.end(),
                  {0x0D, 0x00, 0x2F, 0x00, 0x15, 'O', 'U', 'T', 0, 0, 0, 0, 0, 0x00, 0x80, 0x2F, 0x00});
  expected.insert(expected.end(), FOUR_LINE_DATA.begin(), FOUR_LINE_DATA.end());
  unsigned sum = 0;
  // The checksum covers the data section only, which starts at 55, after the 53 header bytes and
  // the length word. Only the low 16 bits of the sum are kept.
  for (std::size_t i = 55; i < expected.size(); ++i) sum += expected[i];
  expected.insert(expected.end(), {std::uint8_t(sum), std::uint8_t(sum >> 8)});
  EXPECT_EQ(file, expected);

  RunResult to_stdout = incpack("-o - -", FOUR_LINES);
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_bytes(to_stdout.out), expected);

  // These four lines are simple enough for --strict, so both ways of reading must agree on the
  // warning as well as on the bytes.
  RunResult strict = incpack("--strict -o - -", FOUR_LINES);
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.err, r.err);
  EXPECT_EQ(to_bytes(strict.out), expected);
}

// The file name and the variable name are chosen separately: -o changes only the file, while -n
// changes the variable and, without -o, the file too.
TEST_F(IncpackCli, NamesTheVariableAndOutput) {
  struct Case {
    const char* args;
    const char* output;
    std::string name;  // without its zero padding
  };
  // Without options the input's last suffix and directory are dropped and the rest is put in
  // capitals. The variable name is cut to eight characters, but the file name is not: Longername9
  // gives Longername9.8xv holding Longerna. A value may be attached to its option, so -output.8xv
  // means -o with utput.8xv.
  const Case cases[] = {
      {"inc/keys.old.inc", "KEYS.OLD.8xv", "KEYS.OLD"},
      {"-n myconst inc/keys.old.inc", "myconst.8xv", "myconst"},
      {"-", "OUT.8xv", "OUT"},
      {"-n Longername9 inc/keys.old.inc", "Longername9.8xv", "Longerna"},
      {"-output.8xv inc/keys.old.inc", "utput.8xv", "KEYS.OLD"},
      {"-o lib.8xv -nLIB inc/keys.old.inc", "lib.8xv", "LIB"},
  };
  fs::create_directory(dir / "inc");
  write_file(dir / "inc" / "keys.old.inc", "abc equ 1\n");
  for (const Case& c : cases) {
    // The typed text matters only to the case that reads '-'; the others read the file in inc, yet
    // their output lands in the working directory.
    RunResult r = incpack(c.args, "abc equ 1\n");
    ASSERT_EQ(r.status, 0) << c.args << r.err;
    fs::path out = dir / c.output;
    ASSERT_TRUE(fs::exists(out)) << c.args;
    TestVariable var = test_read_one_variable(read_file(out));
    EXPECT_EQ(var.name, c.name) << c.args;
    EXPECT_EQ(var.type, 0x15) << c.args;
    EXPECT_EQ(var.flag, 0x80) << c.args;
    fs::remove(out);
  }
}

// Status 1 stands for a refused command line. In the tests below, 2 is an input that cannot be
// read, 3 is source with errors or without definitions, and 4 is output that cannot be written.
TEST_F(IncpackCli, CommandLineErrors) {
  const std::string p = "incpack";  // messages name the program, not its path
  const std::string usage = "Usage: " + p +
                            " [-o 8xv-file] [-n name] [-v] [--strict] inc-file ...\n"
                            "Try 'incpack --help' for more information.\n";
  write_file(dir / "a.inc", "abc equ 1\n");
  write_file(dir / "b.inc", "abc equ 2\n");
  // Arguments are taken from left to right, so -x before --help is an error, while --help before
  // -x succeeds in the next test. Long options match in any case but not by prefix. The last case
  // shows that outputs are compared after the directory is dropped and the name capitalised: a.inc
  // and ./A.inc both give A.8xv.
  const std::pair<const char*, std::string> cases[] = {
      {"", usage},
      {"-o lib.8xv", usage},
      {"--strict", usage},
      {"-o", p + ": -o: requires an argument\n"},
      {"a.inc -n", p + ": -n: requires an argument\n"},
      {"a.inc --output", p + ": --output: requires an argument\n"},
      {"-q a.inc", p + ": unknown option -q\n" + usage},
      {"--outputx=x a.inc", p + ": unknown option --outputx=x\n" + usage},
      {"-H", p + ": unknown option -H\n" + usage},
      {"-x --help", p + ": unknown option -x\n" + usage},
      {"--help=3", p + ": --help takes no value (--help=3)\n"},
      {"--STRICT=yes a.inc", p + ": --strict takes no value (--STRICT=yes)\n"},
      {"-o '' a.inc", p + ": the file name given with -o is empty\n"},
      {"-o lib.8xv a.inc b.inc",
       p + ": -o names one library, but 2 inc-files were given; run incpack once for each\n"},
      {"a.inc b.inc -n LIB",
       p + ": -n names one library, but 2 inc-files were given; run incpack once for each\n"},
      {"a.inc b.inc ./A.inc",
       p + ": a.inc and ./A.inc would both be written to A.8xv; run incpack once for each\n"},
  };
  for (const auto& [args, err] : cases) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, err) << args;
    // Even where a.inc is a valid input, the refusal must come before anything is written.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.inc", "b.inc"})) << args;
  }
}

TEST_F(IncpackCli, HelpAndVersion) {
  const std::string p = "incpack";  // messages name the program, not its path
  const std::string usage = "Usage: " + p + " [-o 8xv-file] [-n name] [-v] [--strict] inc-file ...\n";
  write_file(dir / "a.inc", "abc equ 1\n");
  for (const char* args : {"--help", "--HELP a.inc", "a.inc --help -x", "-h"}) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
    // The usage line as it is, then a line for each option it leaves out.
    ASSERT_EQ(r.out.rfind(usage, 0), 0u) << args << r.out;
    std::string more = r.out.substr(usage.size());
    // The added newline lets the search for a newline plus the option text also find an option on
    // the very first line after the usage.
    more.insert(0, 1, '\n');
    for (const char* option : {" -o, --output FILE:", " -n, --name NAME:", " -v, --verbose:", " --strict:",
                               " -h, --help:", " --version:"})
      EXPECT_NE(more.find(std::string("\n") + option), std::string::npos) << option << "\n" << more;
  }
  RunResult r = incpack("--version a.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("incpack (qrntools) " QRN_VERSION "\n", 0), 0u) << r.out;
  // Asking for the version ends the run, so the a.inc named after it is not packed.
  EXPECT_EQ(files(), std::vector<std::string>{"a.inc"});
}

TEST_F(IncpackCli, InputThatCannotBeOpened) {
  RunResult r = incpack("nosuch.inc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "nosuch.inc: No such file or directory\n");
  EXPECT_TRUE(files().empty());

  // A directory opens but cannot be read.
  fs::create_directory(dir / "sub");
  r = incpack("sub");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sub: Is a directory\n");
  EXPECT_FALSE(fs::exists(dir / "SUB.8xv"));

  // Each input in turn, up to the one that cannot be read.
  write_file(dir / "a.inc", "abc equ 1\n");
  r = incpack("nosuch.inc a.inc");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "nosuch.inc: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "A.8xv"));
  // A failure on a later input does not take back the library already written for an earlier one.
  r = incpack("a.inc nosuch.inc");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(fs::exists(dir / "A.8xv"));
}

// Lines that the simple line rules refuse, among simple equates.
const char* const BAD_LINES =
    "\tkEnter equ 5\n"
    "kEnter equ 5\n"
    "foo: equ 1\n"
    "; only a comment\n"
    "\n"
    "OP1 equ $8478\n"
    "foo equ bar\n"
    "foo equ 5 6\n"
    "_GetKey equ 4972h ; comment\n"
    "neg equ -1\n"
    "set equ 1";

TEST_F(IncpackCli, SyntaxErrorsAreReportedAndTheRestWritten) {
  write_file(dir / "bad.inc", BAD_LINES);
  RunResult r = incpack("--strict -o lib.8xv bad.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "bad.inc:1: syntax error\n"
            "bad.inc:3: syntax error\n"
            "bad.inc:7: syntax error\n"
            "bad.inc:8: syntax error\n"
            "bad.inc:10: syntax error\n"
            "bad.inc:11: warning: symbol 'set' is too short\n");
  EXPECT_EQ(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), FOUR_LINE_DATA);

  r = incpack("--strict -o lib.8xv -", "x\nkEnter equ 5\r\n\r\ny\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "standard input:1: syntax error\nstandard input:4: syntax error\n");
}

TEST_F(IncpackCli, NoDefinitionsWritesNothing) {
  write_file(dir / "lib.8xv", "old library");
  write_file(dir / "empty.inc", "; comments\n\n;only\n");
  write_file(dir / "zero.inc", "");
  const std::pair<const char*, const char*> cases[] = {
      {"-o lib.8xv empty.inc", "empty.inc: no definitions\n"},
      {"-o lib.8xv zero.inc", "zero.inc: no definitions\n"},
      {"empty.inc", "empty.inc: no definitions\n"},
  };
  for (const auto& [args, err] : cases) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 3) << args;
    EXPECT_EQ(r.err, err) << args;
  }
  // An input without definitions must not replace an existing library with an empty one.
  EXPECT_EQ(read_file(dir / "lib.8xv"), "old library");
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.inc", "lib.8xv", "zero.inc"}));

  // Only errors, or only lines that define nothing: the messages, still no output.
  RunResult r = incpack("--strict -", " abc equ 1\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "standard input:1: syntax error\nstandard input: no definitions\n");
  // All six lines are counted as skipped, the macro's body and its endm included. Skipped lines
  // are not errors in themselves; status 3 comes from the lack of definitions.
  r = incpack("-", "#ifndef X\n\t.nolist\nm macro\n\tnop\n\tendm\n#endif\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "standard input: 6 lines define no constant and were skipped (macros, directives)\n"
            "standard input: no definitions\n");
  EXPECT_FALSE(fs::exists(dir / "OUT.8xv"));
}

// Every message about standard input calls it so, as srcpack's and srcunpack's do.
TEST_F(IncpackCli, StandardInputIsNamedSoInEveryMessage) {
  const std::string long_name = "PORT4_w_HARDWARE_TIMER_FREQ_MODE3_gc";
  struct Case {
    const char* args;
    std::string typed;
    int status;
    std::string err;
  };
  // In the third case out.inc does not exist, yet the message is about the clash over OUT.8xv:
  // output names are compared before any input is opened. The last case is only a note, so the
  // status stays 0; the long name's words are shortened, as HARDWARE to H, and _000 is added.
  const Case cases[] = {
      {"-o - -", "x equ 1\n", 0, "standard input:1: warning: symbol 'x' is too short\n"},
      {"-o - -", "", 3, "standard input: no definitions\n"},
      {"- out.inc", "", 1,
       "incpack: standard input and out.inc would both be written to OUT.8xv; run incpack once for each\n"},
      {"-o - -", long_name + " equ 1\n", 0,
       "standard input: note: 1 name is stored under another name, as srcpack stores it in a program: '" +
           long_name + "' as 'P_4_w_H_T_F_M_3_gc_000'\n"},
  };
  for (const Case& c : cases) {
    RunResult r = incpack(c.args, c.typed);
    EXPECT_EQ(r.status, c.status) << c.args << " " << c.typed;
    EXPECT_EQ(r.err, c.err) << c.args << " " << c.typed;
  }
}

// An empty library is still a success here, unlike an input without definitions, which gives
// status 3. The 26 bytes are what is left of the 47 in FOUR_LINE_DATA without its three entries of
// 8, 7 and 6 bytes.
TEST_F(IncpackCli, OnlyNamesTooShortWriteAnEmptyLibrary) {
  // The definition is read, so the file is not empty; its name cannot be stored.
  RunResult strict = incpack("--strict -o - -", "set equ 1\n");
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.err, "standard input:1: warning: symbol 'set' is too short\n");
  RunResult full = incpack("-o - -", "set equ 1\n");
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.err, strict.err);
  EXPECT_EQ(full.out, strict.out);
  // Size word, header, name block byte and constants head: no entry.
  EXPECT_EQ(to_bytes(test_read_one_variable(full.out).data).size(), 26u);
}

TEST_F(IncpackCli, OutputFailures) {
  write_file(dir / "a.inc", "abc equ 1\n");
  RunResult r = incpack("-o nodir/x.8xv a.inc");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "cannot write nodir/x.8xv: No such file or directory\n");

  // 10000 labels Q0000..Q9999 of 6 packed bytes each: 24 + 80000 body bytes,
  // 80026 data bytes, 80043 in the data section.
  std::string big;
  char line[32];
  // An entry is a two-byte value and six bytes of name, so 10000 of them take 80000 bytes. The
  // limit of 65518 follows from the length word: with the 17-byte entry header it makes 65535, the
  // most that 16 bits hold.
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(line, sizeof line, "Q%04d equ %d\n", i, i);
    big += line;
  }
  write_file(dir / "big.inc", big);
  write_file(dir / "lib.8xv", "old library");
  r = incpack("-o lib.8xv big.inc");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "Cannot write lib.8xv: contents too large (80026 bytes; a variable holds at most 65 518)\n");
  EXPECT_EQ(read_file(dir / "lib.8xv"), "old library");
  // The full listing also proves that the failed write left no temporary file behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"a.inc", "big.inc", "lib.8xv"}));
}

TEST_F(IncpackCli, ReadInFullTheSameLinesDefineMore) {
  write_file(dir / "bad.inc", BAD_LINES);
  RunResult r = incpack("-o lib.8xv bad.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "bad.inc:7: unknown name 'bar' in the value of 'foo'\n"
            "bad.inc:8: cannot read the value '5 6' of 'foo': unexpected '6'\n"
            "bad.inc:11: warning: symbol 'set' is too short\n");
  // kEnter twice with one value is written twice, as the simple rules write it.
  std::vector<std::string> order;
  // A multimap keeps both kEnter entries, but it sorts by its own rule, so the order in the file
  // is collected separately.
  std::multimap<std::string, unsigned> constants =
      library_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order);
  EXPECT_EQ(constants,
            (std::multimap<std::string, unsigned>{
                {"_GetKey", 0x4972}, {"foo", 1}, {"kEnter", 5}, {"kEnter", 5}, {"neg", 0xFFFF}, {"OP1", 0x8478}}));
  // Entries are sorted without regard to case: OP1 follows neg, although a plain byte comparison
  // would put the capital first.
  EXPECT_EQ(order, (std::vector<std::string>{"_GetKey", "foo", "kEnter", "kEnter", "neg", "OP1"}));
}

}  // namespace
