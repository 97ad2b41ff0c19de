// An independent Z80 assembler, when installed, checks that packing and
// unpacking keep the machine code: the original source and the printed text
// must assemble to the same bytes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "tests/support/run.h"

namespace {

bool have_assembler() { return std::system("command -v z80asm >/dev/null 2>&1") == 0; }

// The printed text writes equates as "name equ value"; that assembler wants a
// colon after the name. Nothing else is changed.
std::string colon_equates(const std::string& text) {
  std::istringstream in(text);
  std::string result, line;
  while (std::getline(in, line)) {
    std::size_t at = line.find(" equ\t");
    bool equate =
        at != std::string::npos && at > 0 && line[0] != ';' && line[0] != '\t' && line.find_first_of(" \t") == at;
    result += equate ? line.substr(0, at) + ":" + line.substr(at) : line;
    result += '\n';
  }
  return result;
}

TEST(Assembler, PackedAndPrintedSourceAssemblesToTheSameBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "the independent assembler is a program of the build machine, run by the POSIX build";
#endif
  if (!have_assembler()) GTEST_SKIP() << "z80asm is not installed";
  TempDir dir;
  std::string source = std::string(QRN_SOURCE_DIR) + "/tests/data/oracle.asm";

  RunResult pack = run_command(program("srcpack") + " -F -o o.8xv '" + source + "'", dir);
  ASSERT_EQ(pack.status, 0) << pack.err;
  // Only the note that the usual precedence decided '1+2*3'.
  EXPECT_EQ(pack.err,
            source +
                ":37: note: the usual operator precedence reads this as 1 + (2 * 3); TASM and spasm group from "
                "left to right, as (1 + 2) * 3, which -f tasm, -f spasm or --no-precedence chooses (said "
                "once per input)\n");
  RunResult unpack = run_command(program("srcunpack") + " -F -o back.asm o.8xv", dir);
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  write_file(dir / "back2.asm", colon_equates(read_file(dir / "back.asm")));

  RunResult original = run_command("z80asm -i '" + source + "' -o a.bin", dir);
  ASSERT_EQ(original.status, 0) << original.err;
  RunResult printed = run_command("z80asm -i back2.asm -o b.bin", dir);
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::string a = read_file(dir / "a.bin"), b = read_file(dir / "b.bin");
  EXPECT_GT(a.size(), 300u);
  EXPECT_EQ(a, b);
}

// The spellings of other assemblers are stored as the plain instruction: the
// printed text assembles to the bytes of the plain forms written by hand.
TEST(Assembler, OtherSpellingsPrintAsThePlainInstructions) {
#ifdef _WIN32
  GTEST_SKIP() << "the independent assembler is a program of the build machine, run by the POSIX build";
#endif
  if (!have_assembler()) GTEST_SKIP() << "z80asm is not installed";
  TempDir dir;
  std::string data = std::string(QRN_SOURCE_DIR) + "/tests/data/";

  RunResult pack = run_command(program("srcpack") + " -F -n SPELLS -o o.8xv '" + data + "spellings.asm'", dir);
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  RunResult unpack = run_command(program("srcunpack") + " -F -o back.asm o.8xv", dir);
  ASSERT_EQ(unpack.status, 0) << unpack.err;

  RunResult plain = run_command("z80asm -i '" + data + "spellings_plain.asm' -o a.bin", dir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  RunResult printed = run_command("z80asm -i back.asm -o b.bin", dir);
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::string a = read_file(dir / "a.bin"), b = read_file(dir / "b.bin");
  EXPECT_EQ(a.size(), 45u + 6 + 2 + 2 + 2 + 3 + 2);
  EXPECT_EQ(a, b);
}

// The printed text in the notation of the independent assembler: the
// reusable labels '@' named anon0, anon1 ... in order, bcall written out,
// rorg as org, 'in (c)' as 'in f,(c)', a colon after an equate's name.
// 'ifdef' becomes 'if 0': the one name these programs test is defined by a
// line that srcpack reports, so the block is out on the calculator.
std::string plain_notation(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(colon_equates(text));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::size_t> anon;
  for (std::size_t i = 0; i < lines.size(); i++)
    if (lines[i] == "@:") anon.push_back(i);
  std::string result;
  for (std::size_t i = 0; i < lines.size(); i++) {
    std::string line = lines[i];
    if (line.rfind(";", 0) == 0) continue;
    std::size_t next = 0;  // reusable labels after line i
    while (next < anon.size() && anon[next] <= i) next++;
    if (line == "@:") line = "anon" + std::to_string(next - 1) + ":";
    for (const char* ref : {"@B", "@F"}) {
      std::size_t at = line.find(ref);
      if (at == std::string::npos) continue;
      std::size_t n = ref[1] == 'B' ? next - 1 : next;
      line = line.substr(0, at) + "anon" + std::to_string(n) + line.substr(at + 2);
    }
    if (line.rfind("\tB_CALL\t", 0) == 0) line = "\trst\t28h\n\tdw\t" + line.substr(8);
    if (line.rfind("\trorg\t", 0) == 0) line = "\torg\t" + line.substr(6);
    if (line == "\tin\t(c)") line = "\tin\tf,(c)";
    if (line.rfind("\tifdef\t", 0) == 0) line = "\tif\t0";
    result += line + "\n";
  }
  return result;
}

// Lines that srcpack reports as errors (not warnings), by number.
std::set<int> error_lines(const std::string& messages) {
  std::set<int> lines;
  std::istringstream in(messages);
  for (std::string line; std::getline(in, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.find(": warning:") != std::string::npos) continue;
    int n = std::atoi(line.c_str() + colon + 1);
    if (n > 0) lines.insert(n);
  }
  return lines;
}

// Programs as their authors wrote them for three PC assemblers. Each line
// srcpack does not report must pack to the code its author meant: the printed
// text assembles to the bytes of a hand translation of the source into the
// independent assembler's notation (the reported lines left out). The lines
// reported are the ones listed in that translation, and printing what was
// read back again gives the same text.
TEST(Assembler, ProgramsOfThreeDialectsKeepTheirCode) {
#ifdef _WIN32
  GTEST_SKIP() << "the independent assembler is a program of the build machine, run by the POSIX build";
#endif
  if (!have_assembler()) GTEST_SKIP() << "z80asm is not installed";
  struct Program {
    const char* name;
    const char* format;
    std::size_t code_bytes;  // size of the meant program
  };
  const Program programs[] = {
      {"game_spasm", "-f spasm", 356}, {"shell_brass", "", 360}, {"mathlib_tasm", "-f tasm", 175}};
  std::string data = std::string(QRN_SOURCE_DIR) + "/tests/data/";
  std::string equates = read_file(data + "z80asm_equates.asm");
  for (const Program& p : programs) {
    TempDir dir;
    std::string source = data + p.name + ".asm";
    RunResult pack = run_command(program("srcpack") + " -v " + p.format + " -o o.8xv '" + source + "'", dir);
    ASSERT_EQ(pack.status, 0) << p.name << "\n" << pack.err;
    RunResult unpack = run_command(program("srcunpack") + " -o back.asm o.8xv", dir);
    ASSERT_EQ(unpack.status, 0) << p.name << "\n" << unpack.err;

    std::string meant = read_file(data + p.name + "_meant.asm");
    std::set<int> listed;
    std::size_t at = meant.find("; lines ");
    ASSERT_NE(at, std::string::npos) << p.name;
    for (std::istringstream in(meant.substr(at + 8, meant.find('\n', at) - at - 8)); in;) {
      int n = 0;
      char separator = 0;
      if (in >> n) listed.insert(n);
      in >> separator;
    }
    EXPECT_EQ(error_lines(pack.err), listed) << p.name << "\n" << pack.err;

    write_file(dir / "meant.asm", equates + meant);
    write_file(dir / "printed.asm", equates + plain_notation(read_file(dir / "back.asm")));
    RunResult a = run_command("z80asm -i meant.asm -o a.bin", dir);
    ASSERT_EQ(a.status, 0) << p.name << "\n" << a.err;
    RunResult b = run_command("z80asm -i printed.asm -o b.bin", dir);
    ASSERT_EQ(b.status, 0) << p.name << "\n" << b.err;
    EXPECT_EQ(read_file(dir / "a.bin").size(), p.code_bytes) << p.name;
    EXPECT_EQ(read_file(dir / "a.bin"), read_file(dir / "b.bin")) << p.name;

    // The text printed is a fixpoint: packed and printed again, it is the same.
    RunResult again = run_command(program("srcpack") + " " + p.format + " -o o2.8xv back.asm", dir);
    ASSERT_EQ(again.status, 0) << p.name << "\n" << again.err;
    ASSERT_EQ(run_command(program("srcunpack") + " -o back2.asm o2.8xv", dir).status, 0) << p.name;
    EXPECT_EQ(read_file(dir / "back2.asm"), read_file(dir / "back.asm")) << p.name;
  }
}

}  // namespace
