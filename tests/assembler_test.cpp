// An independent Z80 assembler, when installed, checks that packing and
// unpacking keep the machine code: the original source and the printed text
// must assemble to the same bytes.
#include <gtest/gtest.h>

#include <sstream>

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
    bool equate = at != std::string::npos && at > 0 && line[0] != ';' && line[0] != '\t' &&
                  line.find_first_of(" \t") == at;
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
  EXPECT_EQ(pack.err, "");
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
  EXPECT_EQ(a.size(), 45u + 2 + 2 + 3);
  EXPECT_EQ(a, b);
}

}  // namespace
