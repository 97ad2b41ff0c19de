#include "common/diag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct DiagCase {
  const char* what;
  std::function<void()> print;
  const char* text;  // what goes to standard error
  long long errors;  // how each count grows
  long long warnings;
};

TEST(Diag, EachFormPrintsItsPrefixAndLineEndAndCountsItsKind) {
  const SourcePosition line12{"standard input", 12};
  const DiagCase cases[] = {
      {"error at a line", [&] { error_at(line12, "unknown directive '%s' (%d)", "foo", 3); },
       "standard input:12: unknown directive 'foo' (3)\n", 1, 0},
      {"warning at a line", [&] { warning_at(line12, "comment line too long"); },
       "standard input:12: warning: comment line too long\n", 0, 1},
      {"note at a line", [&] { note_at(SourcePosition{"k.inc", 3}, "value %d changed", 7); },
       "k.inc:3: value 7 changed\n", 0, 0},
      // A position without a line yet still names line 0, as the line counter stands.
      {"error before the first line", [] { error_at(SourcePosition{"a.asm", 0}, "x"); }, "a.asm:0: x\n", 1, 0},
      {"line past 32 bits", [] { error_at(SourcePosition{"big.asm", 4294967297LL}, "x"); },
       "big.asm:4294967297: x\n", 1, 0},
      {"error in a file", [] { error_in("h.8xv", "not a valid %s file", "8xv"); }, "h.8xv: not a valid 8xv file\n",
       1, 0},
      {"warning in a file", [] { warning_in("h.8xv", "checksum mismatch"); }, "h.8xv: warning: checksum mismatch\n",
       0, 1},
      {"note in a file", [] { note_in("k.inc", "%d lines skipped", 2); }, "k.inc: 2 lines skipped\n", 0, 0},
      {"plain error", [] { error("Error writing %s", "out.8xv"); }, "Error writing out.8xv\n", 1, 0},
      {"plain note", [] { note("symbol '%s' is too short", "on"); }, "symbol 'on' is too short\n", 0, 0},
      // The message is a format: a '%' in a file name is printed as it is.
      {"file name with %", [] { error_in("100%s.asm", "x"); }, "100%s.asm: x\n", 1, 0},
  };
  for (const DiagCase& c : cases) {
    DiagCounts before = diag_counts();
    testing::internal::CaptureStderr();
    c.print();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text) << c.what;
    DiagCounts after = diag_counts();
    EXPECT_EQ(after.errors - before.errors, c.errors) << c.what;
    EXPECT_EQ(after.warnings - before.warnings, c.warnings) << c.what;
  }
}

TEST(Diag, ResetStartsBothCountsAgain) {
  testing::internal::CaptureStderr();
  error("a");
  warning_in("f", "b");
  testing::internal::GetCapturedStderr();
  EXPECT_GT(diag_counts().errors, 0);
  diag_reset();
  EXPECT_EQ(diag_counts().errors, 0);
  EXPECT_EQ(diag_counts().warnings, 0);
  testing::internal::CaptureStderr();
  warning_at(SourcePosition{"f", 1}, "c");
  warning_at(SourcePosition{"f", 2}, "c");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag_counts().warnings, 2);
  EXPECT_EQ(diag_counts().errors, 0);
}

}  // namespace
