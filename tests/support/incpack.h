// incpack's process tests: the fixture that runs it in a folder of its own,
// and the constants of the library it writes, read by the library's layout.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

/// Runs incpack in a folder of its own.
class IncpackCli : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  RunResult incpack(const std::string& args, const std::string& input = "") {
    return run_command(program("incpack") + " " + args, dir, input);
  }

  /// Names of the files in the test directory.
  std::vector<std::string> files() { return file_names(dir); }

  TempDir dir;
};

/// The constants of a library body: name -> values, in body order in `order`.
inline std::multimap<std::string, unsigned> library_constants(const Bytes& data, std::vector<std::string>* order) {
  std::multimap<std::string, unsigned> constants;
  const std::uint8_t* body = data.data() + 2;
  int end = body[14] | (body[15] << 8);
  int p = (body[12] | (body[13] << 8)) + 3;
  while (p + 2 < end) {
    unsigned value = body[p] | (body[p + 1] << 8);
    std::string name = unpack_name_text(body + p + 2, end - (p + 2));
    constants.emplace(name, value);
    order->push_back(name);
    p += 2 + name_text_length(body + p + 2, end - (p + 2));
  }
  return constants;
}
