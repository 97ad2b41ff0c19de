// Hostile inputs and outputs for the three programs run as processes: each run
// ends with a clear message and its exit status, never with a signal, and a
// failing run leaves an existing output file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/run.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string OLD = "old contents\n";

// The system's text for a path that runs through a regular file.
#ifdef _WIN32
const char* const NOT_A_DIRECTORY = "No such file or directory";
#else
const char* const NOT_A_DIRECTORY = "Not a directory";
#endif

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// Pseudo-random bytes, the same on every run.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// A small source packed by srcpack and its 8xv image, for the unpacker cases.
// The variable is named YES: a prompt that read this file as its answer would
// find a 'Y' before any 'n'.
std::string packed_example(const fs::path& dir) { return packed_image(dir, "yes", "start:\tld a, 1\n\tret\n"); }

struct Hostile {
  const char* what;
  const char* program;
  std::vector<std::pair<std::string, std::string>> files;  // a name ending in '/' is a directory
  std::string args;                                        // after the program name
  int status;
  std::vector<std::string> messages;  // each on standard error exactly once
  std::string kept;                   // an existing output that must stay as it was
  std::string printed;                // for srcpack's output: text srcunpack prints from it
  std::string closed = "";            // descriptors closed for the run, as "0<&-"
};

class HostileTest : public testing::Test {
 protected:
  TempDir dir;

  void run_case(const Hostile& c) {
    fs::path work = dir / "case";
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& file : c.files) {
      if (!file.first.empty() && file.first.back() == '/') fs::create_directory(work / file.first);
      else write_file(work / file.first, file.second);
    }
    if (!c.kept.empty()) write_file(work / c.kept, OLD);
    std::string command = "'" + program(c.program) + "' " + c.args;
    if (!c.closed.empty()) command = "(exec " + c.closed + "; " + command + ")";
    RunResult r = run_command(command, work);
    EXPECT_LT(r.status, 128) << c.what << ": ended by a signal";
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.substr(0, 2000);
    for (const std::string& message : c.messages)
      EXPECT_EQ(count_of(r.err, message), 1) << c.what << ": " << message << "\n" << r.err.substr(0, 2000);
    if (!c.kept.empty()) {
      EXPECT_EQ(read_file(work / c.kept), OLD) << c.what << ": " << c.kept << " changed";
    }
    if (!c.printed.empty()) {
      RunResult back = run_command("'" + program("srcunpack") + "' -o - out.8xv", work);
      EXPECT_EQ(back.status, 0) << c.what << "\n" << back.err;
      EXPECT_NE(back.out.find(c.printed), std::string::npos) << c.what << "\n" << back.out;
    }
    // Nothing but the inputs, the kept file and a successful output remains:
    // no temporary files are left behind.
    for (const auto& entry : fs::directory_iterator(work)) {
      std::string name = entry.path().filename().string();
      bool known = name == c.kept || name == "out.8xv" || name.rfind(".std", 0) == 0;
      for (const auto& file : c.files) known = known || file.first == name || file.first == name + "/";
      EXPECT_TRUE(known) << c.what << ": left " << name;
    }
  }
};

TEST_F(HostileTest, HugeAndBrokenSourceLines) {
  // clang-format off
  const Hostile cases[] = {
      // A label of a million letters is abbreviated like any long name.
      {"1 MB label", "srcpack", {{"big.asm", repeat("x", 1000000) + "\n\tret\n"}}, "-F -o out.8xv big.asm", 0,
       {}, "", repeat("x", 27) + "_000:\n\tret\n"},
      // A million-character comment is kept whole, so the variable cannot hold it.
      {"1 MB comment", "srcpack", {{"big.asm", ";" + repeat("c", 1000000) + "\n"}}, "-F big.asm", 4,
       {"big.asm:1: warning: comment line too long\n", "Cannot write big.8xv: contents too large ("},
       "big.8xv", ""},
      // Standard output is named as such.
      {"1 MB comment to standard output", "srcpack", {{"big.asm", ";" + repeat("c", 1000000) + "\n"}},
       "-o - big.asm", 4,
       {"big.asm:1: warning: comment line too long\n", "Cannot write standard output: contents too large ("},
       "", ""},
      // Kept whole as a comment, which the variable cannot hold either.
      {"100 000 '(' after a label", "srcpack", {{"p.asm", "foo: " + repeat("(", 100000) + "\n"}},
       "-F -o out.8xv p.asm", 4,
       {"p.asm:1: Unexpected '(' in instruction\np.asm:1: warning: comment line too long\n",
        "Cannot write out.8xv: contents too large ("},
       "out.8xv", ""},
      {"100 000 '(' in an operand", "srcpack", {{"p.asm", "\tld a," + repeat("(", 100000) + "\n"}}, "-F p.asm",
       4, {"p.asm:1: expression nested too deeply\n", "Cannot write p.8xv: contents too large ("}, "p.8xv",
       ""},
      // A NUL ends a line; the rest of the physical line is the next line.
      {"NUL bytes inside lines", "srcpack",
       {{"zeros.asm", "\tld a,1\0\tret\n\tld b,\0" "2\n"s}}, "-F -o out.8xv zeros.asm", 0,
       {"zeros.asm:3: Unexpected end of line (expected value or unary operator)\n",
        "zeros.asm:4: invalid label syntax\n"},
       "", "\tld\ta, 1\n\tret\n"},
      // A line past the longest srcpack reads cannot be held by a variable,
      // even as a comment: reading stops and nothing is written.
      {"2 MB line", "srcpack", {{"big.asm", "\tret\n\tnop ; " + repeat("x", 2000000) + "\n\tret\n"}},
       "-F -o out.8xv big.asm", 4,
       {"big.asm:2: line longer than 1048576 characters; a variable cannot hold it, reading stopped\n"}, "out.8xv", ""},
      // Each name is kept whole: past 16 MiB of lines with new names reading stops.
      {"names of 1 MB", "srcpack", {{"names.asm", [] {
         std::string text;
         for (int i = 10; i < 40; i++) {
           text += 'n';
           text += std::to_string(i);
           text += repeat("x", 1000000);
           text += ":\n";
         }
         return text;
       }()}},
       "-F -o out.8xv names.asm", 4,
       {"names.asm:17: the lines with new names are more than 16 MiB long in all, more than a variable can need; "
        "reading stopped\n"},
       "", ""},
      {"100 KB include line", "incpack", {{"k.inc", "aaa equ 1\n" + repeat(";", 100000) + "\nbbb equ 2\n"}},
       "-o out.8xv k.inc", 3, {"k.inc:2: line longer than 65536 characters; it was not read\n"}, "", ""},
  };
  // clang-format on
  for (const Hostile& c : cases) run_case(c);
}

// Endless input: the program stops where its output can no longer fit (the
// timeout only keeps a faulty build from running for ever).
TEST_F(HostileTest, EndlessInputStopsWhenTheOutputCannotFit) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX shell for the pipe";
#endif
  struct Endless {
    const char* line;
    const char* program;
    const char* message;
  };
  const Endless cases[] = {
      {" nop", "srcpack", "Cannot write out.8xv: contents too large ("},
      {"; one comment line after another", "srcpack", "Cannot write out.8xv: contents too large ("},
      {"\t.db \"text\"", "srcpack", "Cannot write out.8xv: contents too large ("},
      {"ABCD equ 1", "incpack",
       "standard input: the definitions read so far take more than 12 MiB, more than any library needs; reading "
       "stopped at "
       "line "},
      {"ABCD equ 1+1", "incpack",
       "standard input: the definitions read so far take more than 12 MiB, more than any library needs; reading "
       "stopped at "
       "line "},
  };
  for (const Endless& c : cases) {
    // --strict reads the simple equate lines only.
    for (const char* options : {"", "--strict "}) {
      if (*options != '\0' && std::string(c.line) != "ABCD equ 1") continue;
      RunResult r = run_command(std::string("{ yes '") + c.line + "' | timeout 300 '" + program(c.program) + "' " +
                                    options + "-o out.8xv -; }",
                                dir);
      EXPECT_EQ(r.status, 4) << c.line << " " << options << r.err.substr(0, 500);
      EXPECT_EQ(count_of(r.err, c.message), 1) << c.line << " " << options << r.err.substr(0, 500);
      EXPECT_FALSE(fs::exists(dir / "out.8xv")) << c.line;
    }
  }
}

TEST_F(HostileTest, DamagedVariableFiles) {
  std::string image = packed_example(dir);
  ASSERT_GT(image.size(), 80u);
  std::string section_past = image;  // data section length beyond the file
  section_past[53] = '\xFF';
  section_past[54] = '\xFF';
  std::string data_past = image;  // the variable's data length beyond the file
  data_past[55 + 15] = '\xFF';
  data_past[55 + 16] = '\x7F';
  std::string cut = image.substr(0, 60);  // ends inside the entry header
  // clang-format off
  const Hostile cases[] = {
      {"empty 8xv", "srcunpack", {{"in.8xv", ""}}, "-F in.8xv", 2, {"in.8xv: not a valid 8xv file\n"}, "in.asm", ""},
      {"1-byte 8xv", "srcunpack", {{"in.8xv", "*"}}, "-F in.8xv", 2, {"in.8xv: not a valid 8xv file\n"}, "in.asm",
       ""},
      {"section length past the end", "srcunpack", {{"in.8xv", section_past}}, "-F in.8xv", 2,
       {"in.8xv: unexpected EOF\n"}, "in.asm", ""},
      {"data length past the end", "srcunpack", {{"in.8xv", data_past}}, "-F in.8xv", 2,
       {"in.8xv: unexpected EOF\n"}, "in.asm", ""},
      {"cut inside an entry", "srcunpack", {{"in.8xv", cut}}, "-F in.8xv", 2, {"in.8xv: unexpected EOF\n"},
       "in.asm", ""},
      // One shared output: a bad second input keeps it as it was.
      {"bad second input with -o", "srcunpack", {{"a.8xv", image}, {"b.8xv", "*"}}, "-F -o all.asm a.8xv b.8xv",
       2, {"b.8xv: not a valid 8xv file\n"}, "all.asm", ""},
  };
  // clang-format on
  for (const Hostile& c : cases) run_case(c);
}

TEST_F(HostileTest, DirectoriesAndUnwritableOutputs) {
  std::string image = packed_example(dir);
  const std::string source = "\tret\n";
  const std::string include = "kEnter equ 5\n";
  // clang-format off
  const Hostile cases[] = {
      {"directory to srcpack", "srcpack", {{"d.asm/", ""}}, "-F d.asm", 2, {"d.asm: Is a directory\n"}, "d.8xv", ""},
      {"directory to srcunpack", "srcunpack", {{"d.8xv/", ""}}, "-F d.8xv", 2, {"d.8xv: Is a directory\n"},
       "d.asm", ""},
      {"directory to incpack", "incpack", {{"d.inc/", ""}}, "d.inc", 2, {"d.inc: Is a directory\n"}, "D.8xv", ""},
      {"srcpack into a missing directory", "srcpack", {{"a.asm", source}}, "-o nodir/x.8xv a.asm", 4,
       {"nodir/x.8xv: No such file or directory\n"}, "", ""},
      {"srcunpack into a missing directory", "srcunpack", {{"a.8xv", image}}, "-o nodir/x.asm a.8xv", 4,
       {"nodir/x.asm: No such file or directory\n"}, "", ""},
      {"incpack into a missing directory", "incpack", {{"k.inc", include}}, "-o nodir/x.8xv k.inc", 4,
       {"nodir/x.8xv: No such file or directory\n"}, "", ""},
      // Root may write anywhere, but not below a regular file or into /proc.
      {"srcpack below a file", "srcpack", {{"a.asm", source}, {"plain", "x"}}, "-o plain/x.8xv a.asm", 4,
       {"plain/x.8xv: "s + NOT_A_DIRECTORY + "\n"}, "", ""},
      {"srcunpack below a file", "srcunpack", {{"a.8xv", image}, {"plain", "x"}}, "-o plain/x.asm a.8xv", 4,
       {"plain/x.asm: "s + NOT_A_DIRECTORY + "\n"}, "", ""},
      {"incpack below a file", "incpack", {{"k.inc", include}, {"plain", "x"}}, "-o plain/x.8xv k.inc", 4,
       {"plain/x.8xv: "s + NOT_A_DIRECTORY + "\n"}, "", ""},
      {"srcpack into /proc", "srcpack", {{"a.asm", source}}, "-o /proc/x.8xv a.asm", 4,
       {"/proc/x.8xv: No such file or directory\n"}, "", ""},
      {"incpack into /proc", "incpack", {{"k.inc", include}}, "-o /proc/x.8xv k.inc", 4,
       {"/proc/x.8xv: No such file or directory\n"}, "", ""},
  };
  // clang-format on
  for (const Hostile& c : cases) run_case(c);
}

TEST_F(HostileTest, NoAnswerAtTheOverwriteQuestionKeepsTheFile) {
  std::string image = packed_example(dir);
  // Standard input at its end is a no; standard input closed altogether gives
  // no answer at all, which is an error (and no input file may take its place
  // as the source of the answer).
  for (const char* closed : {"", "0<&-"}) {
    bool none = closed[0] != '\0';
    auto said = [&](const std::string& name) {
      return std::vector<std::string>{
          "The file " + name + " already exists.  Overwrite? [y/N] \n",
          none ? "cannot read the answer from standard input: Bad file descriptor (it is closed); " + name +
                     " is kept\n"
               : name + ": kept\n"};
    };
    int status = none ? 1 : 0;
    // clang-format off
    const Hostile cases[] = {
        {"srcpack", "srcpack", {{"a.asm", "\tret\n"}}, "a.asm", status, said("a.8xv"), "a.8xv", "", closed},
        {"srcpack -o", "srcpack", {{"a.asm", "\tret\n"}}, "-o all.8xv a.asm", status, said("all.8xv"), "all.8xv", "",
         closed},
        {"srcunpack", "srcunpack", {{"a.8xv", image}}, "a.8xv", status, said("a.asm"), "a.asm", "", closed},
        {"srcunpack -o", "srcunpack", {{"a.8xv", image}}, "-o all.asm a.8xv", status, said("all.asm"), "all.asm", "",
         closed},
    };
    // clang-format on
    for (const Hostile& c : cases) run_case(c);
  }
}

// Standard input is compared with the output like any other input, a closed
// standard stream that is to be read or written is an error, and a source read
// from standard input cannot also answer the overwrite question.
TEST_F(HostileTest, StandardStreamsClosedOrTheOutputOrTheAnswer) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX shell for the redirections";
#endif
  std::string image = packed_example(dir);
  const std::string replace = "standard input: the output would replace this input; choose another name with -o\n";
  const std::string closed_in = "standard input: Bad file descriptor (it is closed)\n";
  const std::string closed_out = "cannot write standard output: Bad file descriptor (it is closed)\n";
  auto unanswerable = [](const std::string& name) {
    return name +
           ": the file exists, and standard input, read as the source, cannot also answer whether to replace it; "
           "use "
           "-F to replace it, or -o to choose another name\n";
  };
  // clang-format off
  const Hostile cases[] = {
      {"srcpack < the output", "srcpack", {}, "-F -o mine.asm -", 1, {replace}, "mine.asm", "", "0<mine.asm"},
      {"srcunpack < the output", "srcunpack", {}, "-F -o mine.8xv -", 1, {replace}, "mine.8xv", "", "0<mine.8xv"},
      {"incpack < the output", "incpack", {}, "-o mine.inc -", 1, {replace}, "mine.inc", "", "0<mine.inc"},
      {"srcpack < another file", "srcpack", {{"a.asm", "\tret\n"}}, "-F -o out.8xv -", 0, {}, "", "\tret\n", "0<a.asm"},
      {"srcpack <&-", "srcpack", {}, "-F -o kept.8xv -", 2, {closed_in}, "kept.8xv", "", "0<&-"},
      {"srcunpack <&-", "srcunpack", {}, "-", 2, {closed_in}, "", "", "0<&-"},
      {"incpack <&-", "incpack", {}, "-o kept.8xv -", 2, {closed_in}, "kept.8xv", "", "0<&-"},
      {"srcunpack >&-", "srcunpack", {{"a.8xv", image}}, "-o - a.8xv", 4, {closed_out}, "", "", "1>&-"},
      {"srcpack >&-", "srcpack", {{"a.asm", "\tret\n"}}, "-o - a.asm", 4, {closed_out}, "", "", "1>&-"},
      {"incpack >&-", "incpack", {{"k.inc", "abc equ 1\n"}}, "-o - k.inc", 4, {closed_out}, "", "", "1>&-"},
      {"srcpack -", "srcpack", {}, "-", 1, {unanswerable("out.8xv")}, "out.8xv", "", ""},
      {"srcpack a.asm -", "srcpack", {{"a.asm", "\tret\n"}}, "a.asm -", 1, {unanswerable("a.8xv")}, "a.8xv", "", ""},
      {"srcunpack -o all.asm -", "srcunpack", {}, "-o all.asm -", 1, {unanswerable("all.asm")}, "all.asm", "", ""},
      {"srcunpack a.8xv -", "srcunpack", {{"a.8xv", image}}, "a.8xv -", 1, {unanswerable("a.asm")}, "a.asm", "", ""},
      // The files of --split are known once the source is read: refused then.
      {"srcunpack --split d -", "srcunpack", {{"a.8xv", image}, {"d/", ""}}, "--split d -", 1,
       {unanswerable("d/YES.asm")}, "d/YES.asm", "", "0<a.8xv"},
  };
  // clang-format on
  for (const Hostile& c : cases) run_case(c);
}

// With standard error closed, the output file must not take its descriptor and
// collect the diagnostics.
TEST_F(HostileTest, ClosedStandardErrorKeepsDiagnosticsOutOfTheOutput) {
  std::string image = packed_example(dir);
  const std::size_t body = 55 + 17 + 2;
  image[body + 18] = '\xE8';  // sectionsEnd 1000, far past the body
  image[body + 19] = '\x03';
  write_file(dir / "in.8xv", image);
  RunResult open_err = run_command("'" + program("srcunpack") + "' -F in.8xv", dir);
  EXPECT_EQ(open_err.status, 0);
  ASSERT_NE(open_err.err.find("Input file corrupted (offset"), std::string::npos);
  std::string expected = read_file(dir / "in.asm");
  fs::remove(dir / "in.asm");

  // -o opens the output before the input, so it would get descriptor 2.
  RunResult closed = run_command("(exec 2>&-; '" + program("srcunpack") + "' -F -o in.asm in.8xv)", dir);
  EXPECT_EQ(closed.status, 0);
  std::string text = read_file(dir / "in.asm");
  EXPECT_EQ(count_of(text, "Input file corrupted"), 0);
  EXPECT_TRUE(text == expected) << text.substr(0, 2000);
}

// Symbol IDs are 14 bits: the first name past 16384 is refused once, and the
// run still succeeds when the variable fits. The first 16384 names only occur
// in `nolist` operands, which store nothing, so they take index entries but no
// names; the refused ones go out as one '*' comment.
TEST_F(HostileTest, SymbolsPastTheIdLimitAreRefusedOnce) {
  std::string source;
  for (int i = 0; i < 16384; i++) {
    source += (i % 100 == 0 ? "\tnolist s" : ",s") + std::to_string(i);
    if (i % 100 == 99 || i == 16383) source += "\n";
  }
  // 164 lines so far; line 165 names 3616 more short symbols.
  source += "\tnolist ";
  int extra = 0;
  for (char a = 'a'; a <= 'z' && extra < 3616; a++)
    for (char b = 'a'; b <= 'z' && extra < 3616; b++)
      for (char c = 'a'; c <= 'z' && extra < 3616; c++, extra++)
        source += std::string(extra == 0 ? "" : ",") + "q" + a + b + c;
  source += "\n";
  write_file(dir / "syms.asm", source);
  RunResult r = run_command("'" + program("srcpack") + "' -F -o out.8xv syms.asm", dir);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(count_of(r.err, "too many symbols"), 1) << r.err.substr(0, 2000);
  EXPECT_EQ(count_of(r.err, "syms.asm:165: too many symbols (at most 16384 in one file)\n"), 1);
  std::string file = read_file(dir / "out.8xv");
  ASSERT_GT(file.size(), 74u + 20u);
  const std::size_t body = 55 + 17 + 2;
  EXPECT_EQ(word_at(file, body + 10) - word_at(file, body + 8), 3 * 16384) << "one index entry per ID";
  RunResult back = run_command("'" + program("srcunpack") + "' -o - out.8xv", dir);
  EXPECT_EQ(back.status, 0);
  EXPECT_NE(back.out.find("; *nolist qaaa,qaab,"), std::string::npos);

  // With every symbol defined the variable cannot hold them all: reading
  // stops where it can no longer fit, long before the symbol limit.
  std::string equates;
  for (int i = 0; i < 20000; i++) equates += "sym" + std::to_string(i) + " equ " + std::to_string(i) + "\n";
  write_file(dir / "equ.asm", equates);
  write_file(dir / "equ.8xv", OLD);
  RunResult big = run_command("'" + program("srcpack") + "' -F equ.asm", dir);
  EXPECT_EQ(big.status, 4);
  EXPECT_EQ(count_of(big.err, "too many symbols"), 0);
  EXPECT_EQ(count_of(big.err, "Cannot write equ.8xv: contents too large ("), 1);
  EXPECT_EQ(read_file(dir / "equ.8xv"), OLD);
}

// Input that is not assembly text at all: every diagnostic is a line report,
// and the variable written reads back.
TEST_F(HostileTest, BinaryAndForeignEncodingsPackToReadableVariables) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("start:\tld a, 1\r\n\tret ; done\r\n")) utf16 += std::string{c, '\0'};
  const struct {
    const char* what;
    std::string bytes;
  } inputs[] = {
      {"random bytes", noise(16384, 1)},
      {"random bytes with line ends", noise(8192, 7) + "\n\n" + noise(8192, 8)},
      {"UTF-16 text", utf16},
  };
  for (const auto& input : inputs) {
    write_file(dir / "bin.asm", input.bytes);
    RunResult r = run_command("'" + program("srcpack") + "' -F -o out.8xv bin.asm", dir);
    EXPECT_EQ(r.status, 0) << input.what << "\n" << r.err.substr(0, 2000);
    std::size_t start = 0;
    while (start < r.err.size()) {
      std::size_t end = r.err.find('\n', start);
      ASSERT_NE(end, std::string::npos) << input.what << ": unterminated message";
      std::string line = r.err.substr(start, end - start);
      EXPECT_EQ(line.rfind("bin.asm:", 0), 0u) << input.what << ": " << line;
      start = end + 1;
    }
    RunResult back = run_command("'" + program("srcunpack") + "' -o - out.8xv", dir);
    EXPECT_EQ(back.status, 0) << input.what << "\n" << back.err.substr(0, 2000);
    EXPECT_EQ(back.out.rfind(";#SECTION \"MAIN\", CODE\n", 0), 0u) << input.what;
  }
}

}  // namespace
