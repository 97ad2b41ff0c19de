// The README's examples run as it says: each command on the bundled examples
// gives the messages and text that the guide shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

std::string readme() { return read_file(fs::path(QRN_SOURCE_DIR) / "README.md"); }

// The README with every run of blanks and line ends as one blank, so that a
// message wrapped over two lines of the guide is found.
std::string readme_flat() {
  std::string flat;
  for (char c : readme()) {
    bool blank = c == ' ' || c == '\n';
    if (blank && !flat.empty() && flat.back() == ' ') continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

// The block of text that the README shows after `command`, in the code block
// that follows the one holding the command.
std::string readme_output_of(const std::string& command) {
  const std::string text = readme();
  std::size_t at = text.find(command + "\n```\n\n```\n");
  if (at == std::string::npos) return "(the README shows no output of " + command + ")";
  const std::string between = "```\n\n```\n";
  std::size_t begin = text.find(between, at) + between.size();
  return text.substr(begin, text.find("```", begin) - begin);
}

class ReadmeExamples : public testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    fs::create_directory(dir / "examples");
    for (const char* name : {"rewrite.asm", "rewritten.asm", "mygame.inc"})
      fs::copy_file(fs::path(QRN_SOURCE_DIR) / "examples" / name, dir / "examples" / name);
  }
  RunResult run(const char* name, const std::string& args) { return run_command(program(name) + " " + args, dir); }
};

TEST_F(ReadmeExamples, WhatIsKeptAsACommentAndTheSourceRewritten) {
  RunResult r = run("srcpack", "-F examples/rewrite.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, readme_output_of("srcpack -F examples/rewrite.asm"));

  // The rewritten source has no error; its one warning is about its name.
  r = run("srcpack", "-F examples/rewritten.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "examples/rewritten.asm: warning: the variable is named 'REWRITTE', cut from 'REWRITTEN' to 8 "
            "characters; choose another name with -n NAME\n");
  r = run("srcpack", "-F -n REWRITE examples/rewritten.asm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(readme_flat().find("`examples/rewritten.asm` is `examples/rewrite.asm` rewritten so, and packs "
                               "without an error"),
            std::string::npos);
}

TEST_F(ReadmeExamples, ThePrecedenceNoteAndTheParenthesesPrinted) {
  write_file(dir / "prec.asm", " ld a,1+2*3\n");
  const std::string flat = readme_flat();
  struct Case {
    const char* options;
    const char* printed;  // the instruction srcunpack prints
    const char* note;     // as the README quotes it
  };
  const Case cases[] = {
      {"-f tasm", "\tld\ta, (1 + 2) * 3\n",
       "prec.asm:1: note: operators group from left to right in this format, so this reads as (1 + 2) * 3; by the "
       "usual "
       "precedence it is 1 + (2 * 3), which --normal-precedence chooses (said once per input)"},
      {"", "\tld\ta, 1 + 2 * 3\n",
       "note: the usual operator precedence reads this as 1 + (2 * 3); TASM and spasm group from left to right, "},
  };
  for (const Case& c : cases) {
    RunResult r = run("srcpack", std::string("-F ") + c.options + " prec.asm");
    EXPECT_EQ(r.status, 0) << c.options;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << c.options << ": " << r.err;
    EXPECT_NE(flat.find(c.note), std::string::npos) << c.note;
    r = run("srcunpack", "-o - prec.8xv");
    EXPECT_EQ(r.out, std::string(";#SECTION \"MAIN\", CODE\n\n") + c.printed) << c.options;
  }
  EXPECT_NE(flat.find("prints `ld a, (1 + 2) * 3`; without `-f tasm` it prints `ld a, 1 + 2 * 3`"),
            std::string::npos);
}

TEST_F(ReadmeExamples, TheLinesIncpackSkips) {
  RunResult r = run("incpack", "examples/mygame.inc");
  EXPECT_EQ(r.status, 0);
  const std::string skipped =
      "examples/mygame.inc: 8 lines define no constant and were skipped (macros, directives)";
  EXPECT_EQ(r.err, skipped + "\n");
  EXPECT_NE(readme().find("  " + skipped + "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "MYGAME.8xv"));
}

}  // namespace
