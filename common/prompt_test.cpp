#include "common/prompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"

namespace {

// A temporary existing file and a file holding the typed answer.
class ConfirmOverwrite : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path.empty());
    write_file(existing_, "");
  }
  void TearDown() override { std::freopen("/dev/null", "r", stdin); }
  // Make `typed` the content of standard input.
  void type(const std::string& typed) {
    write_file(answer_path_, typed);
    ASSERT_NE(std::freopen(answer_path_.c_str(), "rb", stdin), nullptr);
  }
  TempDir dir_;
  std::string existing_ = (dir_ / "existing").string();
  std::string answer_path_ = existing_ + ".answer";
};

TEST_F(ConfirmOverwrite, NoQuestionForStandardOutputOrMissingFile) {
  type("n\n");
  std::string missing = existing_ + ".missing";
  testing::internal::CaptureStderr();
  EXPECT_EQ(confirm_overwrite("-"), OVERWRITE_YES);
  EXPECT_EQ(confirm_overwrite(missing.c_str()), OVERWRITE_YES);
  EXPECT_FALSE(overwrite_asks("-"));
  EXPECT_FALSE(overwrite_asks(missing.c_str()));
  EXPECT_TRUE(overwrite_asks(existing_.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Standard input was not touched.
  EXPECT_EQ(std::getc(stdin), 'n');
}

// One line answers: yes when its first non-blank character is 'y' or 'Y'.
TEST_F(ConfirmOverwrite, AnswersOneLineFromStandardInput) {
  struct Case {
    const char* typed;
    bool answer;
    int next_char;     // what stays unread in standard input: the next line
    bool input_ended;  // the prompt line is then ended on standard error
  };
  const Case cases[] = {
      {"ok\nN\nrest", false, 'N', false},
      {"maybe\ny\n", false, 'y', false},  // the first 'y' of the line does not count
      {"okay\n", false, EOF, false},
      {"yes\nno\n", true, 'n', false},
      {"  \tY\r\nx", true, 'x', false},
      {"\ny\n", false, 'y', false},  // an empty line is no
      {"n\n", false, EOF, false},
      {" no y\n", false, EOF, false},
      {"Y", true, EOF, true},
      {"", false, EOF, true},
      {"what?", false, EOF, true},
  };
  for (const Case& c : cases) {
    type(c.typed);
    testing::internal::CaptureStderr();
    OverwriteAnswer answer = confirm_overwrite(existing_.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer ? OVERWRITE_YES : OVERWRITE_NO) << c.typed;
    // A refusal is said, so that a question that scrolled away is not taken for a yes.
    // Standard input here is a file, which shows no echo: the program ends the question's line.
    EXPECT_EQ(err, "The file " + existing_ + " already exists.  Overwrite? [y/N] \n" +
                       (c.answer ? "" : existing_ + ": kept\n"))
        << c.typed;
    EXPECT_EQ(std::getc(stdin), c.next_char) << c.typed;
  }
}

// A failed read is no answer and no refusal: the caller stops with an error.
TEST_F(ConfirmOverwrite, AnAnswerThatCannotBeReadIsReported) {
  if (windows) GTEST_SKIP() << "a directory cannot be opened as a stream on Windows";
  // Reading a directory fails (EISDIR) where opening it does not.
  ASSERT_NE(std::freopen(dir_.path.string().c_str(), "rb", stdin), nullptr);
  testing::internal::CaptureStderr();
  OverwriteAnswer answer = confirm_overwrite(existing_.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, OVERWRITE_UNREADABLE);
  EXPECT_EQ(err, "The file " + existing_ + " already exists.  Overwrite? [y/N] \n" +
                     "cannot read the answer from standard input: Is a directory; " + existing_ + " is kept\n");
}

}  // namespace
