/*
 * Runs the message functions with standard error captured and compares both the printed text and
 * the counts with values written out by hand. Two of the tests walk a table whose rows hold a
 * lambda and its expected result; the other two follow one fixed sequence of calls. Since the
 * counts, the open input, -v and the mute belong to the whole process, what one test leaves behind
 * reaches the next. The tests therefore either compare counts taken before and after a call, or
 * first put the state back with diag_reset or diag_start_over.
 */
#include "common/diag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One message and its effect. The counts are given as growth, not totals, so a row holds whatever
// was counted before it, by earlier rows or other tests.
struct DiagCase {
  const char* what;
  std::function<void()> print;
  const char* text;  // what goes to standard error
  long long errors;  // how each count grows
  long long warnings;
};

TEST(Diag, EachFormPrintsItsPrefixAndLineEndAndCountsItsKind) {
  const SourcePosition line12{"standard input", 12};
  // The lambdas that capture by reference use `line12`, which must outlive the table; both stay
  // alive until the loop below has run them.
  const DiagCase cases[] = {
      {"error at a line", [&] { error_at(line12, "unknown directive '%s' (%d)", "foo", 3); },
       "standard input:12: unknown directive 'foo' (3)\n", 1, 0},
      {"warning at a line", [&] { warning_at(line12, "comment line too long"); },
       "standard input:12: warning: comment line too long\n", 0, 1},
      {"note at a line",
       [&] {
         note_at(SourcePosition{"k.inc", 3}, "value %d changed", 7);
       },
       "k.inc:3: value 7 changed\n", 0, 0},
      // A position without a line yet still names line 0, as the line counter stands.
      {"error before the first line",
       [] {
         error_at(SourcePosition{"a.asm", 0}, "x");
       },
       "a.asm:0: x\n", 1, 0},
      {"line past 32 bits",
       [] {
         // 4294967297 is 2^32 + 1: a line number cut to 32 bits on its way to the output would be
         // printed as 1.
         error_at(SourcePosition{"big.asm", 4294967297LL}, "x");
       },
       "big.asm:4294967297: x\n", 1, 0},
      {"error in a file", [] { error_in("h.8xv", "not a valid %s file", "8xv"); }, "h.8xv: not a valid 8xv file\n",
       1, 0},
      {"warning in a file", [] { warning_in("h.8xv", "checksum mismatch"); },
       "h.8xv: warning: checksum mismatch\n", 0, 1},
      {"note in a file", [] { note_in("k.inc", "%d lines skipped", 2); }, "k.inc: 2 lines skipped\n", 0, 0},
      {"plain error", [] { error("Error writing %s", "out.8xv"); }, "Error writing out.8xv\n", 1, 0},
      {"plain note", [] { note("symbol '%s' is too short", "on"); }, "symbol 'on' is too short\n", 0, 0},
      // The message is a format: a '%' in a file name is printed as it is.
      {"file name with %", [] { error_in("100%s.asm", "x"); }, "100%s.asm: x\n", 1, 0},
      // Source text quoted in a message cannot drive the terminal or forge a line.
      {"control characters quoted", [&] { error_at(line12, "Unexpected '%c' in %s", '\x1a', "a\tb\nc\x1b[0m"); },
       "standard input:12: Unexpected '\\x1a' in a\\tb\\nc\\x1b[0m\n", 1, 0},
      {"NUL quoted", [] { warning_in("k.inc", "'%c'", '\0'); }, "k.inc: warning: '\\x00'\n", 0, 1},
  };
  for (const DiagCase& c : cases) {
    // diag_counts returns the record by value, so `before` keeps the old numbers while the message
    // changes the live ones.
    DiagCounts before = diag_counts();
    testing::internal::CaptureStderr();
    c.print();
    // Fetching the text also ends the capture, so it has to happen once per CaptureStderr.
    // `c.text` is compared up to its first NUL byte; the row that quotes a NUL still works because
    // the expected output spells it as the four characters \x00.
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
  // Ends the capture and throws the text away: this test looks at the counts alone.
  testing::internal::GetCapturedStderr();
  // Only "more than zero" can be expected here, as tests run earlier in the same process may have
  // added errors of their own.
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

// No input open, -v off, counts zero.
void diag_start_over() {
  // diag_begin_input closes an input left open without its summary, and the one it opens is
  // dropped at once by its number, so nothing is printed and none stays open. The other two calls
  // are needed as well, because diag_reset touches neither the open input nor -v.
  diag_drop_input(diag_begin_input());
  diag_set_verbose(false);
  diag_reset();
}

// One sequence of calls and its outcome. Unlike in DiagCase the counts are totals, which holds
// because the loop starts over before each row. Errors have no field; a row about them shows them
// through its text.
struct LimitCase {
  const char* what;
  std::function<void()> print;
  const char* text;
  long long warnings;  // all given, shown or not
  long long hidden;    // of those, the ones only counted
};

// Warnings of a kind (a format) past the third in an open input are only
// counted, and its end names how many with the first of them; the expected
// texts are written out by hand.
TEST(Diag, AnOpenInputShowsThreeWarningsOfEachKindThenSummarisesTheRest) {
  // All calls share one format and so one kind, whatever file or line they name.
  const auto warn = [](const char* file, long long line) {
    warning_at(SourcePosition{file, line}, "comment line too long");
  };
  const LimitCase cases[] = {
      {"three of a kind: all shown, no summary",
       [&] {
         diag_begin_input();
         for (int line = 1; line <= 3; line++) warn("a.asm", line);
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\n",
       3, 0},
      {"the fourth is counted and named at the end",
       [&] {
         diag_begin_input();
         for (int line = 1; line <= 4; line++) warn("a.asm", line);
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\n"
       "a.asm: 1 more warning like 'comment line too long' (first at line 4)\n",
       4, 1},
      {"a kind is its format; the summary quotes the first hidden message",
       [] {
         diag_begin_input();
         for (int value = 10; value <= 15; value++)
           warning_at(SourcePosition{"v.asm", value * 2}, "value %d", value);
         diag_end_input();
       },
       "v.asm:20: warning: value 10\nv.asm:22: warning: value 11\nv.asm:24: warning: value 12\n"
       "v.asm: 3 more warnings like 'value 13' (first at line 26)\n",
       6, 3},
      {"a text made earlier is of the kind it is given, not of its \"%s\"",
       [] {
         diag_begin_input();
         for (const char* name : {"set", "res", "ret", "ab"}) {
           // `text` is gone after each round, yet the summary printed at the end must still quote
           // the one made from "ab", so the hidden message has to be kept as a copy.
           std::string text = std::string("symbol '") + name + "' is too short";
           warning_at_kind(SourcePosition{"k.inc", 7}, "symbol '%s' is too short", "%s", text.c_str());
           warning_at_kind(SourcePosition{"k.inc", 8}, "value %lld does not fit", "%s", "value 7 does not fit");
         }
         // The fifth of this kind, after four from the loop, so two are hidden. Its format is a
         // separate literal with equal characters, and the language does not promise that such
         // literals share an address: kinds have to match by content.
         warning_at(SourcePosition{"k.inc", 9}, "symbol '%s' is too short", "x");  // the same kind
         diag_end_input();
       },
       "k.inc:7: warning: symbol 'set' is too short\nk.inc:8: warning: value 7 does not fit\n"
       "k.inc:7: warning: symbol 'res' is too short\nk.inc:8: warning: value 7 does not fit\n"
       "k.inc:7: warning: symbol 'ret' is too short\nk.inc:8: warning: value 7 does not fit\n"
       "k.inc: 2 more warnings like 'symbol 'ab' is too short' (first at line 7)\n"
       "k.inc: 1 more warning like 'value 7 does not fit' (first at line 8)\n",
       9, 3},
      {"kinds are counted apart and summarised in the order they first came",
       [] {
         diag_begin_input();
         for (int line = 1; line <= 5; line++) {
           warning_at(SourcePosition{"k.asm", line}, "second kind");
           if (line >= 2) warning_at(SourcePosition{"k.asm", line}, "first kind");
         }
         warning_at(SourcePosition{"k.asm", 9}, "third kind");
         diag_end_input();
       },
       "k.asm:1: warning: second kind\n"
       "k.asm:2: warning: second kind\nk.asm:2: warning: first kind\n"
       "k.asm:3: warning: second kind\nk.asm:3: warning: first kind\n"
       "k.asm:4: warning: first kind\n"
       "k.asm:9: warning: third kind\n"
       "k.asm: 2 more warnings like 'second kind' (first at line 4)\n"
       "k.asm: 1 more warning like 'first kind' (first at line 5)\n",
       10, 3},
      {"each input counts from the start",
       [&] {
         diag_begin_input();
         for (int line = 1; line <= 5; line++) warn("a.asm", line);
         diag_end_input();
         diag_begin_input();
         // Had the five warnings of a.asm still counted against the limit, these two would be
         // hidden.
         for (int line = 1; line <= 2; line++) warn("b.asm", line);
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\n"
       "a.asm: 2 more warnings like 'comment line too long' (first at line 4)\n"
       "b.asm:1: warning: comment line too long\nb.asm:2: warning: comment line too long\n",
       7, 2},
      {"-v shows every one",
       [&] {
         // Stays on after this row; diag_start_over turns it off before the next one.
         diag_set_verbose(true);
         diag_begin_input();
         for (int line = 1; line <= 4; line++) warn("a.asm", line);
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\na.asm:4: warning: comment line too long\n",
       4, 0},
      {"no input open: every one is shown",
       [&] {
         for (int line = 1; line <= 4; line++) warn("a.asm", line);
         // With no input open this call must print nothing.
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\na.asm:4: warning: comment line too long\n",
       4, 0},
      {"errors are never summarised",
       [] {
         diag_begin_input();
         for (int line = 1; line <= 4; line++) error_at(SourcePosition{"e.asm", line}, "Unknown instruction 'x'");
         diag_end_input();
       },
       "e.asm:1: Unknown instruction 'x'\ne.asm:2: Unknown instruction 'x'\ne.asm:3: Unknown instruction 'x'\n"
       "e.asm:4: Unknown instruction 'x'\n",
       0, 0},
      {"a warning about a whole file is not a warning at a line: never cut",
       [] {
         diag_begin_input();
         for (int i = 0; i < 4; i++) warning_in("n.asm", "name");
         diag_end_input();
       },
       "n.asm: warning: name\nn.asm: warning: name\nn.asm: warning: name\nn.asm: warning: name\n", 4, 0},
      {"an input dropped before its end gives no summary, and the next shows its own",
       [&] {
         long long first = diag_begin_input();
         for (int line = 1; line <= 4; line++) warn("a.asm", line);
         diag_drop_input(first);
         diag_end_input();
         long long second = diag_begin_input();
         warn("b.asm", 1);
         diag_drop_input(first);  // long closed: the open input stays open
         for (int line = 2; line <= 4; line++) warn("b.asm", line);
         diag_drop_input(second);
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\n"
       "b.asm:1: warning: comment line too long\nb.asm:2: warning: comment line too long\n"
       "b.asm:3: warning: comment line too long\n",
       8, 2},
      {"a new input drops what the one before did not end",
       [&] {
         diag_begin_input();
         for (int line = 1; line <= 4; line++) warn("a.asm", line);
         // Closes a.asm's input without a summary and starts a new tally, so the b.asm warning is
         // shown although three of its kind already were. The totals run on across both: five
         // given, one hidden.
         diag_begin_input();
         warn("b.asm", 1);
         diag_end_input();
       },
       "a.asm:1: warning: comment line too long\na.asm:2: warning: comment line too long\n"
       "a.asm:3: warning: comment line too long\nb.asm:1: warning: comment line too long\n",
       5, 1},
  };
  for (const LimitCase& c : cases) {
    // Must come before the row runs, since the totals below are compared from zero and a row may
    // leave an input open or -v set.
    diag_start_over();
    testing::internal::CaptureStderr();
    c.print();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text) << c.what;
    EXPECT_EQ(diag_counts().warnings, c.warnings) << c.what;
    EXPECT_EQ(diag_counts().warnings_hidden, c.hidden) << c.what;
  }
  diag_start_over();
}

// Text read only to see whether it is an expression says nothing: its errors
// and warnings are neither printed, counted nor taken into an input's tally.
TEST(Diag, MuteScopeSilencesMessagesAtALineUntilItEnds) {
  diag_start_over();
  // The open input makes a leak visible: if the muted warnings entered its tally, the later ones
  // of the same kind would be cut.
  diag_begin_input();
  testing::internal::CaptureStderr();
  {
    // Needs a name: an unnamed object would be destroyed at the end of its own statement and mute
    // nothing after it.
    DiagMute quiet;
    for (int line = 1; line <= 4; line++) {
      error_at(SourcePosition{"m.asm", line}, "Unexpected ')'");
      warning_at(SourcePosition{"m.asm", line}, "comment line too long");
    }
    {
      DiagMute nested;
      error_at(SourcePosition{"m.asm", 5}, "nested");
    }
    {
      DiagMute loud(false);  // a message that must be given whatever is read
      error_at(SourcePosition{"m.asm", 6}, "too many symbols");
    }
    // The scope that lifted the mute has ended, so `quiet` is the innermost again and this warning
    // is dropped.
    warning_at(SourcePosition{"m.asm", 7}, "still quiet");
    note_at(SourcePosition{"m.asm", 7}, "a note is not muted");
  }
  // Exactly three, the limit for one kind. With the four muted ones tallied, all of these would be
  // hidden and a summary line printed.
  for (int line = 8; line <= 10; line++) warning_at(SourcePosition{"m.asm", line}, "comment line too long");
  error_at(SourcePosition{"m.asm", 11}, "heard again");
  diag_end_input();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "m.asm:6: too many symbols\nm.asm:7: a note is not muted\n"
            "m.asm:8: warning: comment line too long\nm.asm:9: warning: comment line too long\n"
            "m.asm:10: warning: comment line too long\nm.asm:11: heard again\n");
  EXPECT_EQ(diag_counts().errors, 2);
  EXPECT_EQ(diag_counts().warnings, 3);
  EXPECT_EQ(diag_counts().warnings_hidden, 0);
  diag_start_over();
}

}  // namespace
