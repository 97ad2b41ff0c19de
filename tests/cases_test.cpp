// Behaviour cases as files, one case a name in tests/cases/:
//   NAME.asm        the source, packed as `srcpack FLAGS -F -o NAME.8xv NAME.asm`
//   NAME.err        the exact messages srcpack gives (an empty file for none)
//   NAME.flags      optional: srcpack's options, on one line
//   NAME.status     optional: the exit status, when it is not 0
//   NAME.meant.asm  optional: what srcunpack prints of the variable; that text
//                   must pack back to the same variable file
// A new case is a set of files; nothing is compiled for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path CASES = fs::path(QRN_SOURCE_DIR) / "tests" / "cases";

/// Each case's name: its source, NAME.asm, without the printed texts NAME.meant.asm.
std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(CASES, error)) {
    std::string file = entry.path().filename().string();
    const std::string suffix = ".asm";
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string name = file.substr(0, file.size() - suffix.size());
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".meant") == 0) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// A file of the case, with Windows line ends read as '\n'; "" when absent.
std::string case_text(const std::string& file) {
  std::string text = read_file(CASES / file);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Packs one case and checks what it gives against its files.
void check_case(const std::string& name) {
  SCOPED_TRACE("tests/cases/" + name + ".asm");
  ASSERT_TRUE(fs::exists(CASES / (name + ".err"))) << name << ".err is missing: every case states its messages";
  TempDir dir;
  fs::copy_file(CASES / (name + ".asm"), dir / (name + ".asm"));
  const std::string flags = first_line(case_text(name + ".flags"));
  const std::string status_text = first_line(case_text(name + ".status"));
  const int status = status_text.empty() ? 0 : std::stoi(status_text);

  RunResult packed =
      run_command(quoted(program("srcpack")) + " " + flags + " -F -o " + name + ".8xv " + name + ".asm", dir);
  EXPECT_EQ(without_cr(packed.err), case_text(name + ".err")) << name;
  EXPECT_EQ(packed.status, status) << name;
  if (!fs::exists(CASES / (name + ".meant.asm"))) return;

  RunResult printed = run_command(quoted(program("srcunpack")) + " -o - " + name + ".8xv", dir);
  EXPECT_EQ(printed.status, 0) << name << printed.err;
  EXPECT_EQ(without_cr(printed.out), case_text(name + ".meant.asm")) << name;

  // The printed text is srcpack's own: it packs back to the same variable file.
  fs::create_directory(dir / "back");
  write_file(dir / "back" / (name + ".asm"), printed.out);
  RunResult back =
      run_command(quoted(program("srcpack")) + " -F -o " + name + ".8xv " + name + ".asm", dir / "back");
  EXPECT_EQ(back.status, 0) << name << back.err;
  EXPECT_EQ(read_file(dir / "back" / (name + ".8xv")), read_file(dir / (name + ".8xv"))) << name;
}

}  // namespace

// The cases are listed when the test runs, so that a new one needs neither
// compiling nor configuring.
TEST(BehaviourCases, EachPacksWithItsMessagesAndPrintsAsMeant) {
  std::vector<std::string> names = case_names();
  ASSERT_FALSE(names.empty()) << "no case in " << CASES;
  for (const std::string& name : names) check_case(name);
}
