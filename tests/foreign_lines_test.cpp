// Lines in the notations of the PC assemblers, each packed alone in every
// dialect and printed back. A line that is reported comes back whole: at most
// its label, then its text in '*' comments and the comment records after them,
// and no statement from any part of it. A line packed without an error prints
// no '*' comment: it is not turned into a comment unannounced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/text.h"

namespace {

const char* const LINES[] = {
    "start:\tld b,4(ix)",
    "\tld a,(ix+)",
    "\tld a,b,c ; three",
    ".echoln \"Page 0\" ; shown while assembling",
    "\t.echo \"Size: \", $ - start",
    "#macro swap(a, b)",
    "\tswap(hl, de)",
    "#define bcall(x) rst 28h \\ .dw x",
    "#include \"ti83plus.inc\" ; system equates",
    "\t.db '\\', kQuit",
    "\t.db \"unterminated ; not a comment",
    "\tdb 1)2 ; two",
    "name?: nop",
    "done:: ret",
    "textFlags: .db 1 ; own flags",
    "9lives: nop",
    "count equ 1,2",
    "limit = hl",
    "= 5",
    "\t.module Main",
    "\t#elif x > 1",
    "\tjp (de)",
    "\tld a,\xC3\xA9",
    "\t.echo \"a message that is longer than one comment record can hold, by far\" ; and a comment",
    "\tjr z,+_ ; spasm's next reusable label",
    "\tdjnz --_",
    "#macro m(a)",
    "\tdw 65536",
    "big equ ($ffff0000 >> 16)",
    "curRow equ 1234h",
    "kenter: ret",
    "\tdb a",
    ".again",
    "name?:\tld a,b ; why",
    "+:\tret",
    // lines that pack
    "\tout (c),0",
    "\trst 28h",
    "\tex af,af' ; swap 'em",
    "\tbcall(_PutS)",
    "\tb_call _PutS",
    "\tld a,(ix+-5)",
    "\tjp (hl)",
    "\tcp ';' ; semicolon",
    "\tld a,'\\\\'",
    "\t.db \"say \\\"hi\\\"\", 0",
    "loop:\tdjnz loop",
    "$$:\tdjnz $b",
    "\tld a,%1010 & $0F | 0x80",
    "\tld a,(hl) \\ inc hl",
    "label equ $ ; here",
    "_:\tdjnz -_",
    "\tsub a,(ix+2)",
    "\tcp a,'x'",
    "\tin f,(c)",
    "\tex hl,de",
    "\tdefs 3",
    "\tld a,48d",
    "#define W 96",
    "\tjr nz,_",
    "\tld a,0b1010",
    "\t.fill 10, 0FFh",
    "\tds 5, 0",
    ".fill 768,0",
    "\tadd c",
};

const char* const FORMATS[] = {"", "-f tasm ", "-f spasm ", "-f zmasm ", "-f tpasm ", "-f miniasm ", "-f quarn "};

// The text without white space, ';' and ':', with the characters that the
// calculator's comments cannot hold as they come back ('?' for bytes above
// ASCII).
std::string squash(const std::string& text) {
  std::string result;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || c == ';' || c == ':') continue;
    result += u > '~' ? '?' : c;
  }
  return result;
}

TEST(ForeignLines, ReportedLinesComeBackWholeInEveryDialect) {
  TempDir dir;
  std::string inputs;
  const int count = static_cast<int>(std::size(LINES));
  for (int i = 0; i < count; i++) {
    std::string name = "L";
    name += std::to_string(i) + ".asm";
    write_file(dir / name, std::string(LINES[i]) + (i % 2 ? "\r\n" : "\n"));
    inputs += " " + name;
  }
  for (const char* format : FORMATS) {
    std::string command = program("srcpack") + " -F ";
    command += format;
    command += "-o all.8xv" + inputs;
    RunResult pack = run_command(command, dir);
    ASSERT_EQ(pack.status, 0) << pack.err;
    RunResult print = run_command(program("srcunpack") + " -o - all.8xv", dir);
    ASSERT_EQ(print.status, 0) << print.err;

    // One section per line, in order.
    std::vector<std::vector<std::string>> sections;
    for (const std::string& line : split_lines(print.out)) {
      if (line.rfind(";#VARIABLE", 0) == 0) continue;  // one before each variable
      if (line.rfind(";#SECTION", 0) == 0) sections.emplace_back();
      else if (!line.empty() && !sections.empty()) sections.back().push_back(line);
    }
    ASSERT_EQ(static_cast<int>(sections.size()), count) << format;
    std::vector<bool> has_error(count, false);
    for (const std::string& message : split_lines(pack.err)) {
      int index = std::stoi(message.substr(1));
      std::string text = message.substr(message.find(": ") + 2);
      if (text.rfind("warning:", 0) != 0) has_error[index] = true;
    }

    int reported = 0;
    for (int i = 0; i < count; i++) {
      const std::vector<std::string>& out = sections[i];
      std::string where = std::string(format) + "'" + LINES[i] + "'";
      std::size_t first = 0;
      while (first < out.size() && out[first].rfind("; *", 0) != 0) first++;
      if (!has_error[i]) {
        EXPECT_EQ(first, out.size()) << where << ": kept as a comment without a message";
        continue;
      }
      reported++;
      ASSERT_LT(first, out.size()) << where << ": reported but not kept";
      std::string labels, kept;
      for (std::size_t k = 0; k < first; k++) {
        EXPECT_EQ(out[k].back(), ':') << where << ": '" << out[k] << "' before the '*' comment";
        labels += out[k];
      }
      for (std::size_t k = first; k < out.size(); k++) {
        EXPECT_EQ(out[k][0], ';') << where << ": '" << out[k] << "' made from part of it";
        kept += out[k].substr(out[k].rfind("; *", 0) == 0 ? 3 : 1);
      }
      EXPECT_EQ(squash(labels) + squash(kept), squash(LINES[i])) << where;
    }
    EXPECT_GE(reported, 25) << format;
  }
}

}  // namespace
