// srcunpack run as a process: command line, output files, messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/varfile.h"

namespace {

namespace fs = std::filesystem;

// After "Usage: PROGRAM": what a command-line error shows, and what --help begins with.
const std::string USAGE_TAIL =
    " [options] 8xv-file ...\n"
    "Try 'srcunpack --help' for more information.\n";
const std::string HELP_TAIL =
    " [options] 8xv-file ...\n"
    "Options may include:\n"
    " -o, --output FILE:    write output to FILE\n"
    " -F, --force:          overwrite output file if it exists\n";

// An AppVar body holding `records` in one section, with no symbols.
std::string source_body(const std::string& records, const std::string& section_name) {
  int records_end = 20 + static_cast<int>(records.size());
  int regions = records_end + 1;  // after the one-byte name block
  std::string name = section_name;
  name.resize(8, '\0');
  std::string section = std::string(1, '\x01') + word_bytes(20) + word_bytes(records_end) + name;
  return std::string("QrnS\x01\x01\x00\x00", 8) + word_bytes(records_end) + word_bytes(records_end) +
         word_bytes(regions) + word_bytes(regions) + word_bytes(regions) + word_bytes(regions + 13) + records +
         std::string(1, '\0') + section;
}

TestVariable appvar(const std::string& body, const std::string& name = "SRC") { return test_appvar(body, name); }

// Two source variables and what srcunpack prints for each.
const std::string BODY_A = source_body(std::string("\x00\x90", 2), "MAIN");
const std::string TEXT_A = ";#SECTION \"MAIN\", CODE\n\n\tnop\n";
// Four record bytes move the offsets: records end at 24, the section entry starts at 25 and the
// body ends at 38.
const std::string BODY_B = source_body(std::string("\x00\xA9\x80\x00", 4), "OTHER");
const std::string TEXT_B = ";#SECTION \"OTHER\", CODE\n\n\tret\n\n;\n";

// The marker line before a variable whose name is not the one srcpack would
// give the output, or before each variable of an output that holds several.
std::string marker(const std::string& name) { return ";#VARIABLE \"" + name + "\"\n\n"; }
const std::string MARK_SRC = marker("SRC");

const std::string FILE_A = test_varfile({appvar(BODY_A)});
const std::string FILE_B = test_varfile({appvar(BODY_B)});

// The shell command running a built program with `args`.
std::string command_line(const char* name, const std::string& args) {
  // Only the program's path is put in single quotes, so a build directory with spaces works. The
  // arguments stay unquoted, and the shell splits them into words.
  std::string command = program(name);
  command.insert(0, 1, '\'');
  command += "' ";
  return command + args;
}

std::string srcunpack(const std::string& args) { return command_line("srcunpack", args); }

struct CliCase {
  const char* args;
  int status;
  // Compared in full when a case fails; for status 0 it is only the text that standard output must
  // begin with.
  std::string out;
  std::string err;
};

TEST(SrcunpackCli, UsageHelpVersionAndUnknownOptions) {
  const std::string prog = "srcunpack";  // messages name the program, not its path
  const std::string usage = "Usage: " + prog + USAGE_TAIL;
  const std::string help = "Usage: " + prog + HELP_TAIL;
  const CliCase cases[] = {
      {"", 1, "", usage},
      {"--help", 0, help, ""},
      {"--HELP", 0, help, ""},
      {"--help -x", 0, help, ""},
      {"-x --help", 1, "", prog + ": unknown option -x\n" + usage},
      {"--outputx", 1, "", prog + ": unknown option --outputx\n" + usage},
      {"-o", 1, "", prog + ": -o: requires an argument\n"},
      {"--Help=x", 1, "", prog + ": --help takes no value (--Help=x)\n"},
      {"-Fo x.asm", 1, "", prog + ": unknown option -Fo\n" + usage},
      {"-o '' x.8xv", 1, "", prog + ": the file name given with -o is empty\n"},
      {"--split= x.8xv", 1, "", prog + ": the folder name given with --split is empty\n"},
  };
  TempDir dir;
  for (const CliCase& c : cases) {
    RunResult r = run_command(srcunpack(c.args), dir);
    EXPECT_EQ(r.status, c.status) << c.args;
    if (c.status == 0) {
      // --help: the usage text unchanged, then the options it leaves out.
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args;
      const std::string more = r.out.substr(std::min(c.out.size(), r.out.size()));
      EXPECT_EQ(more.rfind(" --split DIR:", 0), 0u) << c.args << more;
      EXPECT_NE(more.find("\n -h, --help:"), std::string::npos) << c.args << more;
      EXPECT_NE(more.find("\n --version:"), std::string::npos) << c.args << more;
    } else {
      EXPECT_EQ(r.out, c.out) << c.args;
    }
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  RunResult version = run_command(srcunpack("--version"), dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("srcunpack (qrntools) " QRN_VERSION "\n", 0), 0u) << version.out;
  EXPECT_TRUE(fs::is_empty(dir));
}

// The directory part is dropped and only the last extension is replaced: a.b.8xv gives a.b.asm,
// and the dot in dir.old is not taken for an extension. The variable is named SRC, unlike any of
// these inputs, so the marker line is expected each time.
TEST(SrcunpackCli, OutputIsNamedAfterTheInputInTheCurrentDirectory) {
  struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"prog.8xv", "prog.asm"},
      {"dir/prog.8xv", "prog.asm"},
      {"dir.old/prog", "prog.asm"},
      {"a.b.8xv", "a.b.asm"},
  };
  for (const auto& c : cases) {
    // A new directory for each case: three of them write prog.asm, and one left by an earlier case
    // would bring up the overwrite question.
    TempDir dir;
    fs::create_directories((dir / c.input).parent_path());
    write_file(dir / c.input, FILE_A);
    RunResult r = run_command(srcunpack(c.input), dir);
    EXPECT_EQ(r.status, 0) << c.input << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / c.output), MARK_SRC + TEXT_A) << c.input;
    // The output must not appear beside an input in a subdirectory. The second condition exempts
    // inputs lying directly in the test directory, where that place is the right one.
    EXPECT_FALSE(fs::exists((dir / c.input).parent_path() / c.output) && (dir / c.input).parent_path() != dir)
        << c.input;
  }
}

TEST(SrcunpackCli, StandardStreamsAndOneOutputForAllInputs) {
  TempDir dir;
  write_file(dir / "a.8xv", FILE_A);
  write_file(dir / "b.8xv", FILE_B);

  RunResult from_stdin = run_command(srcunpack("-"), dir, FILE_B);
  EXPECT_EQ(from_stdin.status, 0);
  EXPECT_EQ(from_stdin.out, TEXT_B);

  RunResult both = run_command(srcunpack("-o - a.8xv b.8xv"), dir);
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, MARK_SRC + TEXT_A + MARK_SRC + TEXT_B);
  EXPECT_FALSE(fs::exists(dir / "a.asm"));

  RunResult to_file = run_command(srcunpack("b.8xv --output=all.asm a.8xv"), dir);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(read_file(dir / "all.asm"), MARK_SRC + TEXT_B + MARK_SRC + TEXT_A);

  // Several variables in one file print in file order; others are passed over.
  write_file(dir / "many.8xv",
             test_varfile(
                 {appvar(BODY_B), {0x05, "PROG", std::string("\x02\x00\xC9\x00", 4)}, appvar(BODY_A, "SECOND")}));
  RunResult many = run_command(srcunpack("-o - many.8xv"), dir);
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out, MARK_SRC + TEXT_B + marker("SECOND") + TEXT_A);
}

TEST(SrcunpackCli, InputsThatAreNotValid) {
  const std::string header = std::string("**TI83F*\x1A\x0A\x00", 11) + std::string(42, '\0');
  const std::string program_only = test_varfile({{0x05, "PROG", std::string("\x03\x00\xC9\x00\x00", 5)}});
  // A source variable of 22 data bytes is too short to be one.
  const std::string too_short = test_varfile({appvar(BODY_A.substr(0, 20))});
  std::string long_data = FILE_A;
  long_data[55 + 15] = '\x7F';  // data length (second copy, the one read) beyond the file
  struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty file", "", "not a valid 8xv file"},
      {"one byte", "*", "not a valid 8xv file"},
      {"52 header bytes", header.substr(0, 52), "not a valid 8xv file"},
      {"wrong signature", "**TI83P*" + header.substr(8) + word_bytes(0), "not a valid 8xv file"},
      {"no data length", header, "unexpected EOF: the file is cut short before the length of its data"},
      {"one byte of the data length", header + "\x11",
       "unexpected EOF: the file is cut short before the length of its data"},
      // 55 bytes: the data section is empty, and the two checksum bytes are missing
      {"data length 0", header + word_bytes(0),
       "warning: the file ends before its checksum (it may be cut short)\nin.8xv: not a valid Quarn source file"},
      {"no variables", header + word_bytes(0) + word_bytes(0), "not a valid Quarn source file"},
      {"program only", program_only, "not a valid Quarn source file"},
      {"22 data bytes", too_short, "not a valid Quarn source file"},
      {"entry header cut", header + word_bytes(30) + word_bytes(13) + "abc", "unexpected EOF"},
      // the changed length byte is part of the data section, so the checksum differs too
      {"data length past the end", long_data,
       "warning: checksum mismatch (the file may be damaged)\nin.8xv: unexpected EOF"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "in.8xv", c.bytes);
    RunResult r = run_command(srcunpack("in.8xv"), dir);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, std::string("in.8xv: ") + c.message + "\n") << c.what;
    // The input is examined before any output is made: none is.
    EXPECT_FALSE(fs::exists(dir / "in.asm")) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << c.what;
    // Standard output gets nothing of a bad input either.
    write_file(dir / "in.asm", "old");
    r = run_command(srcunpack("-F -o - in.8xv"), dir);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    r = run_command(srcunpack("-F in.8xv"), dir);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(read_file(dir / "in.asm"), "old") << c.what;
  }
}

// A file cut inside a later variable still gives back the variables before
// the cut, where that replaces no file: on standard output, or in an output
// that does not exist yet. The status says the file is damaged.
TEST(SrcunpackCli, ACutFileGivesBackItsIntactVariables) {
  std::string cut_second = test_varfile({appvar(BODY_A), appvar(BODY_B, "SECOND")});
  cut_second.resize(cut_second.size() - 10);
  std::string long_section = FILE_A;
  long_section[53] = '\x7F';  // more entries announced than there are
  const std::string kept =
      "in.asm: kept: the variables before the damage are not written over a file ('-o -' prints them)\n";
  for (const std::string& bytes : {cut_second, long_section}) {
    TempDir dir;
    write_file(dir / "in.8xv", bytes);
    write_file(dir / "b.8xv", FILE_B);
    RunResult out = run_command(srcunpack("-o - in.8xv"), dir);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.out, TEXT_A);
    EXPECT_EQ(out.err, "in.8xv: unexpected EOF\n");

    RunResult own = run_command(srcunpack("in.8xv"), dir);
    EXPECT_EQ(own.status, 2);
    EXPECT_EQ(own.err, "in.8xv: unexpected EOF\n");
    EXPECT_EQ(read_file(dir / "in.asm"), MARK_SRC + TEXT_A);

    // An existing file may hold more than the part: it is kept, -F or not.
    write_file(dir / "in.asm", "old");
    for (const char* args : {"in.8xv", "-F in.8xv", "-F -o in.asm b.8xv in.8xv"}) {
      RunResult r = run_command(srcunpack(args), dir, "y\n");
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_EQ(r.err, "in.8xv: unexpected EOF\n" + kept) << args;
      EXPECT_EQ(read_file(dir / "in.asm"), "old") << args;
    }
    // With -o, the inputs before the cut one are printed too, and nothing after it is read.
    RunResult all = run_command(srcunpack("-o all.asm b.8xv in.8xv missing.8xv"), dir);
    EXPECT_EQ(all.status, 2);
    EXPECT_EQ(all.err, "in.8xv: unexpected EOF\n");
    EXPECT_EQ(read_file(dir / "all.asm"), MARK_SRC + TEXT_B + MARK_SRC + TEXT_A);
  }
}

TEST(SrcunpackCli, ChecksumMismatchIsReportedAndTheFileStillPrinted) {
  const std::string warning = ": warning: checksum mismatch (the file may be damaged)\n";
  const std::string cut = ": warning: the file ends before its checksum (it may be cut short)\n";
  std::string wrong_sum = FILE_A;
  wrong_sum.back() = static_cast<char>(wrong_sum.back() + 1);
  std::string renamed = FILE_A;  // a byte of the entry header, inside the summed data
  renamed[55 + 5] = 'T';
  std::string no_sum = FILE_A.substr(0, FILE_A.size() - 2);
  // Entries of another shape, in a file whose lengths and checksum agree with them.
  auto whole_file = [](const std::string& section) {
    int sum = 0;
    for (unsigned char c : section) sum += c;
    return FILE_A.substr(0, 53) + word_bytes(static_cast<int>(section.size())) + section +
           word_bytes(sum & 0xFFFF);
  };
  const std::string section = FILE_A.substr(55, FILE_A.size() - 57);
  const int data_length = static_cast<int>(BODY_A.size()) + 2;
  std::string signature = FILE_A;
  signature[9] = '\x0D';
  // Without the flag byte (offset 14 of the entry): 12 header bytes; without the version byte too: 11.
  std::string entry_12 = whole_file(word_bytes(12) + section.substr(2, 12) + section.substr(15));
  std::string entry_11 = whole_file(word_bytes(11) + section.substr(2, 11) + section.substr(15));
  std::string lengths = whole_file(section.substr(0, 2) + word_bytes(data_length + 1) + section.substr(4));
  struct {
    const char* what;
    std::string bytes;
    std::string warning;  // after the file's name
  } cases[] = {
      {"intact", FILE_A, ""},
      {"checksum changed", wrong_sum, warning},
      {"data changed", renamed, warning},
      {"checksum bytes missing", no_sum, cut},
      {"one checksum byte", FILE_A.substr(0, FILE_A.size() - 1), cut},
      {"bytes after the checksum", FILE_A + "xyz",
       ": warning: 3 bytes after the end of the variable data are not read\n"},
      {"one byte after the checksum", FILE_A + "z",
       ": warning: 1 byte after the end of the variable data is not read\n"},
      {"two files in one", FILE_A + FILE_B,
       ": warning: " + std::to_string(FILE_B.size()) + " bytes after the end of the variable data are not read\n"},
      {"signature", signature,
       ": warning: the signature does not end in the usual bytes 1A 0A 00 (the file may be damaged)\n"},
      {"entry header of 12 bytes", entry_12,
       ": warning: variable 1 ('SRC'): its entry header is 12 bytes long, not 11 or 13 (the file may be "
       "damaged)\n"},
      {"entry header of 11 bytes", entry_11, ""},
      {"two data lengths", lengths,
       ": warning: variable 1 ('SRC'): its entry gives two data lengths, " + std::to_string(data_length + 1) +
           " and " + std::to_string(data_length) + "; " + std::to_string(data_length) +
           " bytes are read (the file may be damaged)\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir / "in.8xv", c.bytes);
    RunResult r = run_command(srcunpack("-o - in.8xv"), dir);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, TEXT_A) << c.what;
    EXPECT_EQ(r.err, c.warning.empty() ? "" : "in.8xv" + c.warning) << c.what;
  }
  // each input is checked on its own, standard input too
  write_file(dir / "in.8xv", FILE_A);
  write_file(dir / "bad.8xv", wrong_sum);
  RunResult r = run_command(srcunpack("-o - bad.8xv in.8xv bad.8xv"), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, MARK_SRC + TEXT_A + MARK_SRC + TEXT_A + MARK_SRC + TEXT_A);
  EXPECT_EQ(r.err, "bad.8xv" + warning + "bad.8xv" + warning);
  r = run_command(srcunpack("-"), dir, wrong_sum);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, TEXT_A);
  EXPECT_EQ(r.err, "standard input" + warning);
}

// An entry header length changed alone shifts what follows, which then
// seems cut: the odd length is said before the cut, and a header too short
// to hold a data length gives no made-up second length.
TEST(SrcunpackCli, AnOddEntryHeaderLengthIsSaidWithTheCut) {
  auto with_header_length = [](int length) {
    std::string section = word_bytes(length) + FILE_A.substr(57, FILE_A.size() - 59);
    int sum = 0;
    for (unsigned char c : section) sum += c;
    return FILE_A.substr(0, 55) + section + word_bytes(sum & 0xFFFF);
  };
  const std::string odd = ": its entry header is ";
  const std::string damaged = " bytes long, not 11 or 13 (the file may be damaged)\n";
  TempDir dir;
  ASSERT_LT(FILE_A.size(), 255u + 59u);
  write_file(dir / "in.8xv", with_header_length(255));
  RunResult past_end = run_command(srcunpack("-o - in.8xv"), dir);
  EXPECT_EQ(past_end.status, 2);
  EXPECT_EQ(past_end.out, "");
  // The header is not all there: no name is known.
  EXPECT_EQ(past_end.err, "in.8xv: warning: variable 1 ('')" + odd + "255" + damaged + "in.8xv: unexpected EOF\n");
  for (int length : {12, 14}) {
    write_file(dir / "in.8xv", with_header_length(length));
    RunResult r = run_command(srcunpack("-o - in.8xv"), dir);
    EXPECT_EQ(r.status, 2) << length;
    EXPECT_EQ(r.err.rfind("in.8xv: warning: variable 1 ('SRC')" + odd + std::to_string(length) + damaged, 0), 0u)
        << length << "\n"
        << r.err;
  }
  for (int length : {0, 1}) {
    write_file(dir / "in.8xv", with_header_length(length));
    RunResult r = run_command(srcunpack("-o /dev/null in.8xv"), dir);
    EXPECT_EQ(r.err.rfind("in.8xv: warning: variable 1 ('')" + odd + std::to_string(length) + damaged, 0), 0u)
        << length << "\n"
        << r.err;
    EXPECT_EQ(r.err.find("-1"), std::string::npos) << length << "\n" << r.err;
  }
}

TEST(SrcunpackCli, FirstFailingInputStopsTheRun) {
  TempDir dir;
  write_file(dir / "bad.8xv", "nothing");
  write_file(dir / "a.8xv", FILE_A);
  // a.8xv has been written out before bad.8xv fails, and its output stays. Standard input carries
  // a valid file, so reading it would show up as text on standard output; b.8xv does not even
  // exist.
  RunResult bad = run_command(srcunpack("a.8xv bad.8xv - b.8xv"), dir, FILE_B);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "bad.8xv: not a valid 8xv file\n");
  EXPECT_EQ(read_file(dir / "a.asm"), MARK_SRC + TEXT_A);
  EXPECT_EQ(bad.out, "");  // standard input was not read

  // With -o the failing input comes first, and nothing of the valid a.8xv after it is printed.
  RunResult missing = run_command(srcunpack("-o - missing.8xv a.8xv"), dir);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "missing.8xv: No such file or directory\n");
  EXPECT_EQ(missing.out, "");

  RunResult from_stdin = run_command(srcunpack("-"), dir, "junk");
  EXPECT_EQ(from_stdin.status, 2);
  EXPECT_EQ(from_stdin.err, "standard input: not a valid 8xv file\n");
}

TEST(SrcunpackCli, OutputsThatCannotBeWritten) {
  TempDir dir;
  write_file(dir / "prog.8xv", FILE_A);
  RunResult no_dir = run_command(srcunpack("-o nodir/x.asm prog.8xv"), dir);
  EXPECT_EQ(no_dir.status, 4);
  EXPECT_EQ(no_dir.err, "cannot write nodir/x.asm: No such file or directory\n");

  // A directory is refused before anything is asked or written.
  fs::create_directory(dir / "prog.asm");
  RunResult is_dir = run_command(srcunpack("prog.8xv"), dir, "y\n");
  EXPECT_EQ(is_dir.status, 1);
  EXPECT_EQ(is_dir.err, "prog.asm: is a directory\n");

  if (fs::exists("/dev/full")) {
    RunResult full = run_command(srcunpack("-F -o /dev/full prog.8xv"), dir);
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "Error writing /dev/full: No space left on device\n");
    // Standard output is checked as a file is.
    std::string to_full = srcunpack("-o - prog.8xv");
    to_full.insert(0, 1, '(');
    full = run_command(to_full + " >/dev/full)", dir);
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "Error writing standard output: No space left on device\n");
  }
}

TEST(SrcunpackCli, OverwriteQuestion) {
  TempDir dir;
  write_file(dir / "prog.8xv", FILE_A);
  write_file(dir / "prog.asm", "old");
  const std::string question = "The file prog.asm already exists.  Overwrite? [y/N] \n";

  RunResult declined = run_command(srcunpack("prog.8xv"), dir, "n\n");
  EXPECT_EQ(declined.status, 0);
  EXPECT_EQ(declined.err, question + "prog.asm: kept\n");
  EXPECT_EQ(read_file(dir / "prog.asm"), "old");

  RunResult accepted = run_command(srcunpack("prog.8xv"), dir, "y\n");
  EXPECT_EQ(accepted.status, 0);
  EXPECT_EQ(accepted.err, question);
  EXPECT_EQ(read_file(dir / "prog.asm"), MARK_SRC + TEXT_A);

  // The inputs are read and checked before the question: a bad one leaves
  // nothing to ask about.
  write_file(dir / "prog.asm", "old");
  RunResult missing = run_command(srcunpack("-o prog.asm prog.8xv missing.8xv"), dir, "y\n");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "missing.8xv: No such file or directory\n");
  EXPECT_EQ(read_file(dir / "prog.asm"), "old");
  RunResult declined_o = run_command(srcunpack("-o prog.asm prog.8xv"), dir, "N\n");
  EXPECT_EQ(declined_o.status, 0);
  EXPECT_EQ(declined_o.err, question + "prog.asm: kept\n");
  EXPECT_EQ(read_file(dir / "prog.asm"), "old");

  RunResult forced = run_command(srcunpack("-F -o prog.asm prog.8xv prog.8xv"), dir);
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(read_file(dir / "prog.asm"), MARK_SRC + TEXT_A + MARK_SRC + TEXT_A);
}

TEST(SrcunpackCli, DamagedBodyIsReportedAndPrintingGoesOn) {
  // sectionsEnd 1000 in a 100-byte body: the section at 87 still prints.
  std::string body = std::string("QrnS\x01\x01\x00\x00", 8) + word_bytes(22) + word_bytes(22) + word_bytes(87) +
                     word_bytes(87) + word_bytes(87) + word_bytes(1000) + std::string("\x00\x90", 2);
  body.resize(87, '\0');
  body += std::string(1, '\x01') + word_bytes(20) + word_bytes(22) + std::string("MAIN\0\0\0\0", 8);
  TempDir dir;
  write_file(dir / "prog.8xv", test_varfile({appvar(body)}));
  RunResult r = run_command(srcunpack("-o - prog.8xv"), dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - TEXT_A.size()), TEXT_A);
  EXPECT_EQ(r.err.rfind("Input file corrupted (offset 64 out of bounds)\n", 0), 0u);
  std::size_t lines = 0, reports = 0;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) {
    lines++;
    reports += line.rfind("Input file corrupted (offset ", 0) == 0;
  }
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(reports, lines);
}

// Source text exercising most record kinds, operators and notations.
const char* const ROUND_TRIP_SOURCE = R"(; Round trip sample
	.org $9D93
WIDTH	.equ 96
HEIGHT	= WIDTH / 2 - (3 * 4)
MASK	.equ (1 << 3) | $0F & %1010
start:
	ld a, 'A'
	ld b, '\''
	ld hl, -WIDTH + HEIGHT * 2
	ld de, lsb(start) + msb(start)
	ld bc, 017o
	add a, (ix - 5)
	set trigDeg, (iy + kbdFlags)
	bit 3, (iy + 5)
	res 2, a, (ix + 7)
	jp nz, start
	jr c, @f
	call _GetKey
	ld a, (OP1)
	cp kEnter
@:
	djnz @b
	jp (hl)
	out (c), 0
	ex af, af'
	.db "Q\"uote\\d", 0
	.db 1, 2, $FF, 'z'
	.dw start, $ + 2, $$
	.ds 10
	ret nc
)";

// Packs `source` and unpacks it; the printed text must pack and unpack to
// itself.
void expect_round_trip(const std::string& source, const char* what,
                       const std::vector<std::string>& printed_lines = {}) {
  // The ASSERT macros below return from this function only, so after a failure in one sample the
  // calling test still goes on to the next.
  TempDir dir;
  write_file(dir / "first.asm", source);
  RunResult pack1 = run_command(command_line("srcpack", "-o first.8xv first.asm"), dir);
  ASSERT_EQ(pack1.status, 0) << what << pack1.err;
  RunResult unpack1 = run_command(srcunpack("-o - first.8xv"), dir);
  ASSERT_EQ(unpack1.status, 0) << what << unpack1.err;
  for (const std::string& line : printed_lines) {
    // The newlines on both sides make this match whole lines, not parts of longer ones.
    EXPECT_NE(unpack1.out.find("\n" + line + "\n"), std::string::npos) << what << ": " << line;
  }
  write_file(dir / "second.asm", unpack1.out);
  RunResult pack2 = run_command(command_line("srcpack", "-o second.8xv second.asm"), dir);
  ASSERT_EQ(pack2.status, 0) << what << pack2.err;
  RunResult unpack2 = run_command(srcunpack("-o - second.8xv"), dir);
  ASSERT_EQ(unpack2.status, 0) << what << unpack2.err;

  const std::string heading = ";#SECTION \"MAIN\", CODE\n\n";
  // The text must open with the section heading, with no marker line before it.
  ASSERT_EQ(unpack1.out.rfind(heading, 0), 0u) << what << unpack1.out;
  // The two printed texts are compared with each other, not with the source, because the first
  // pass already changes notation: .db becomes db, @f becomes @F and operands are separated by
  // tabs.
  EXPECT_EQ(unpack2.out, unpack1.out) << what;
}

TEST(SrcunpackCli, PrintedTextPacksBackToTheSameText) {
  expect_round_trip(read_file(fs::path(QRN_SOURCE_DIR) / "examples" / "hello.asm"), "hello.asm");
  // The listed lines pin down the printed form, which the round trip alone would not: a spelling
  // that is wrong but stable would still reproduce itself. The newline ending the jp entry
  // additionally requires a blank line after it.
  expect_round_trip(
      ROUND_TRIP_SOURCE, "sample",
      {"\tset\ttrigDeg, (iy + kbdFlags)", "\tbit\t3, (iy + 5)", "\tdb\t\"Q\\\"uote\\\\d\", 0", "\tld\tb, '\\''",
       "\tjr\tc, @F", "@:", "\tjp\t(hl)\n", "\tcall\t_GetKey", "\tdw\tstart, $ + 2, $$"});
}

}  // namespace
