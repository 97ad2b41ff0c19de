/*
 * Checks the stored form of names and the exact text of the warnings built on it. Both warning
 * tests capture standard error around one call per table row, then hold the text and the returned
 * flag against the same expected string, so an empty string stands for silence and false. Derived
 * names expect the input at the head of the message, given names the program.
 */
#include "common/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Names, StoredNameIsTheCalculatorFormCutToEight) {
  // Ten characters go in and eight come out: the final "L1" is dropped.
  EXPECT_EQ(names_stored("GAMELEVEL1"), "GAMELEVE");
  EXPECT_EQ(names_stored("HELLO"), "HELLO");
  EXPECT_EQ(names_stored("A@B"),
            "A\x5B"
            "B");  // '@' has calculator code 5Bh
  // The two-byte letter becomes two question marks, one for each byte, so six bytes give six codes
  // and nothing is cut.
  EXPECT_EQ(names_stored("\xC3\xBC"
                         "BUNG"),
            "??BUNG");
}

TEST(Names, DerivedNamesTheCalculatorCannotShowAsWritten) {
  struct Case {
    const char* input;
    std::string derived;
    std::string err;  // empty: no warning
  };
  const std::string tail = "; choose another name with -n NAME\n";
  // The rows take the three reasons one at a time, then other characters together with a wrong
  // first letter, which pins the order of those two in the text.
  const Case cases[] = {
      {"hello.asm", "HELLO", ""},
      {"game2.asm", "GAME2", ""},
      {"abcdefgh.asm", "ABCDEFGH", ""},  // exactly 8 characters
      {"gamelevel1.asm", "GAMELEVEL1",
       "gamelevel1.asm: warning: the variable is named 'GAMELEVE', cut from 'GAMELEVEL1' to 8 characters" + tail},
      {"1game.asm", "1GAME",
       "1game.asm: warning: the variable is named '1GAME', not beginning with a letter" + tail},
      {"my prog.asm", "MY PROG",
       "my prog.asm: warning: the variable is named 'MY PROG', with characters other than letters and digits" +
           tail},
      {"my_prog.asm", "MY_PROG",
       "my_prog.asm: warning: the variable is named 'MY_PROG', with characters other than letters and digits" +
           tail},
      {"\xC3\xBC"
       "bung.asm",
       "\xC3\xBC"
       "BUNG",
       "\xC3\xBC"
       "bung.asm: warning: the variable is named '??BUNG', with characters other than letters and "
       "digits, not beginning with a letter" +
           tail},
      // Only what is stored counts: the space past the eighth character is cut off.
      {"longname1 x.asm", "LONGNAME1 X",
       "longname1 x.asm: warning: the variable is named 'LONGNAME', cut from 'LONGNAME1 X' to 8 characters" +
           tail},
      {"-", "OUT", ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    bool warned = names_warn_derived(c.input, c.derived);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.input;
    // The result has to agree with the output: true exactly when a warning was printed.
    EXPECT_EQ(warned, !c.err.empty()) << c.input;
  }
}

// A name given with -n keeps its case and gets the same warnings, on the program.
TEST(NamesWarnGiven, SameReasonsAsADerivedName) {
  const std::string tail = "; choose another name with -n NAME\n";
  // Lower case alone is no reason to warn, so "Level1" passes silently, while "LongLevelName" is
  // cut from 13 characters to 8.
  const std::pair<const char*, std::string> cases[] = {
      {"Level1", ""},
      {"my level",
       "srcpack: warning: the variable is named 'my level', with characters other than letters and digits" + tail},
      {"LongLevelName",
       "srcpack: warning: the variable is named 'LongLeve', cut from 'LongLevelName' to 8 characters" + tail},
      {"_x",
       "srcpack: warning: the variable is named '_x', with characters other than letters and digits, not "
       "beginning with a letter" +
           tail},
  };
  for (const auto& [given, err] : cases) {
    testing::internal::CaptureStderr();
    bool warned = names_warn_given("srcpack", given);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), err) << given;
    EXPECT_EQ(warned, !err.empty()) << given;
  }
}

}  // namespace
