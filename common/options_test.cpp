#include "common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Command line whose argv slots can be written like the real ones.
struct Args {
  std::vector<std::string> storage;
  std::vector<char*> argv;
  explicit Args(std::vector<std::string> words) : storage(std::move(words)) {
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage.size()); }
};

TEST(MatchOption, ValueForms) {
  struct Case {
    std::vector<std::string> args;  // argv[1] is the option tried
    char letter;
    const char* long_name;
    const char* value;  // expected value, null for no match
    int index_after;
  };
  const Case cases[] = {
      {{"prog", "--OUTPUT=x.8xv"}, 'o', "output", "x.8xv", 1},
      {{"prog", "--output="}, 'o', "output", "", 1},
      {{"prog", "-oFILE"}, 'o', "output", "FILE", 1},
      {{"prog", "-o", "x"}, 'o', "output", "x", 2},
      {{"prog", "--Output", "y", "z"}, 'o', "output", "y", 2},
      {{"prog", "--output=a=b"}, 0, "output", "a=b", 1},
      {{"prog", "--outputx", "v"}, 'o', "output", nullptr, 1},
      {{"prog", "--outpu", "v"}, 'o', "output", nullptr, 1},
      {{"prog", "-O", "v"}, 'o', "output", nullptr, 1},
      {{"prog", "-o", "v"}, 0, "output", nullptr, 1},
      {{"prog", "--output", "v"}, 'o', nullptr, nullptr, 1},
      {{"prog", "output", "v"}, 'o', "output", nullptr, 1},
      {{"prog", "-", "v"}, 'o', "output", nullptr, 1},
  };
  for (const Case& c : cases) {
    Args a(c.args);
    int index = 1;
    const char* value = nullptr;
    bool matched = match_option(a.argc(), a.argv.data(), &index, c.letter, c.long_name, &value);
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(matched, c.value != nullptr);
    EXPECT_EQ(index, c.index_after);
    if (c.value != nullptr) {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
      if (c.index_after == 2) {
        // The consumed value's slot is cleared so a file-name pass skips it.
        EXPECT_EQ(a.argv[2], nullptr);
      } else {
        // An attached value points into the option argument itself.
        EXPECT_GE(value, a.argv[1]);
        EXPECT_LE(value, a.argv[1] + c.args[1].size());
      }
    }
  }
}

TEST(MatchOption, FlagsIgnoreAttachedText) {
  struct Case {
    const char* arg;
    bool matched;
  };
  const Case cases[] = {{"-F", true}, {"-Fx", true}, {"--fold", true}, {"--FOLD=1", true},
                        {"--foldx", false}, {"-f", false}, {"F", false}};
  for (const Case& c : cases) {
    Args a({"prog", c.arg, "next"});
    int index = 1;
    EXPECT_EQ(match_option(a.argc(), a.argv.data(), &index, 'F', "fold", nullptr), c.matched)
        << c.arg;
    EXPECT_EQ(index, 1) << c.arg;
    EXPECT_NE(a.argv[2], nullptr) << c.arg;
  }
}

TEST(MatchOption, IndexPastEndIsNoMatch) {
  Args a({"prog", "-o"});
  int index = 2;
  const char* value = nullptr;
  EXPECT_FALSE(match_option(a.argc(), a.argv.data(), &index, 'o', "output", &value));
}

TEST(MatchOptionDeathTest, MissingValueExitsWithStatusOne) {
  Args a({"./srcpack", "in.asm", "--output"});
  int index = 2;
  const char* value = nullptr;
  EXPECT_EXIT(match_option(a.argc(), a.argv.data(), &index, 'o', "output", &value),
              testing::ExitedWithCode(1), "^\\./srcpack: --output: requires an argument\n$");
  Args b({"prog", "-o"});
  index = 1;
  EXPECT_EXIT(match_option(b.argc(), b.argv.data(), &index, 'o', "output", &value),
              testing::ExitedWithCode(1), "^prog: -o: requires an argument\n$");
}

}  // namespace
