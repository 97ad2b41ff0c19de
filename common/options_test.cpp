/*
 * Checks option matching, row lookup, program names and the whole reading loop against tables of
 * command lines and expected results. Args supplies the writable argv that matching needs, since a
 * value taken from the next argument has its slot set to null. The loop's tests go through
 * read_tool, which runs options_read with both output streams captured and returns the result, the
 * texts and a record of the handled options as one ReadRun. That record keeps its Args alive,
 * because the inputs in the result point into them.
 */
#include "common/options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Command line whose argv slots can be written like the real ones.
struct Args {
  // Owns the characters that argv points into, so it must not change once argv is filled: growing
  // it could move the strings and leave those pointers dangling.
  std::vector<std::string> storage;
  std::vector<char*> argv;
  explicit Args(std::vector<std::string> words) : storage(std::move(words)) {
    for (std::string& s : storage) argv.push_back(s.data());
    // The real argv ends in a null pointer too; argc() leaves it out, so argv[argc()] may be read
    // and is null.
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage.size()); }
};

// Long names match in any case but only whole, while the short letter must match exactly. An
// attached value leaves the index at 1; a separate one moves it to 2.
TEST(MatchOption, ValueForms) {
  struct Case {
    std::vector<std::string> args;  // argv[1] is the option tried
    char letter;
    const char* long_name;
    // Also decides whether a match is expected at all, so an empty value is written "" and not
    // null: "--output=" matches and gives an empty string.
    const char* value;  // expected value, null for no match
    int index_after;
  };
  // In "--output=a=b" the first '=' ends the name and the rest, "a=b", is the value. A letter of 0
  // or a null long name switches that form off, so "-o" and "--output" then find no match.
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
    // Built anew for each case, because a match may clear a slot of argv.
    Args a(c.args);
    int index = 1;
    const char* value = nullptr;
    bool matched = match_option(a.argc(), a.argv.data(), &index, c.letter, c.long_name, &value) == OPTION_MATCHED;
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(matched, c.value != nullptr);
    EXPECT_EQ(index, c.index_after);
    if (c.value != nullptr) {
      // Asserted, not just expected: the pointer checks below mean nothing for a null value.
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
      if (c.index_after == 2) {
        // The consumed value's slot is cleared so a file-name pass skips it.
        EXPECT_EQ(a.argv[2], nullptr);
      } else {
        // An attached value points into the option argument itself.
        EXPECT_GE(value, a.argv[1]);
        // The end itself is allowed: the empty value of "--output=" points at the terminating
        // null, 9 characters in, which is the argument's full length.
        EXPECT_LE(value, a.argv[1] + c.args[1].size());
      }
    }
  }
}

// Passing null for the value pointer is what makes the option a flag. The argument "next" is there
// as bait: a flag that wrongly took a value would advance the index and clear argv[2].
TEST(MatchOption, FlagsTakeNoAttachedText) {
  struct Case {
    const char* arg;
    OptionMatch match;
  };
  // "-Fx" is no -F (another option, or an unknown one); "--fold=1" gives a
  // value to an option that takes none.
  const Case cases[] = {{"-F", OPTION_MATCHED},
                        {"-Fx", OPTION_NO_MATCH},
                        {"--fold", OPTION_MATCHED},
                        {"--FOLD=1", OPTION_UNWANTED_VALUE},
                        {"--fold=", OPTION_UNWANTED_VALUE},
                        {"--foldx", OPTION_NO_MATCH},
                        {"-f", OPTION_NO_MATCH},
                        {"F", OPTION_NO_MATCH}};
  for (const Case& c : cases) {
    Args a({"prog", c.arg, "next"});
    int index = 1;
    EXPECT_EQ(match_option(a.argc(), a.argv.data(), &index, 'F', "fold", nullptr), c.match) << c.arg;
    EXPECT_EQ(index, 1) << c.arg;
    EXPECT_NE(a.argv[2], nullptr) << c.arg;
  }
}

TEST(MatchOption, IndexPastEndIsNoMatch) {
  Args a({"prog", "-o"});
  // Equal to argc(), so the index is already on the closing null of argv, which must not be
  // matched as text.
  int index = 2;
  const char* value = nullptr;
  EXPECT_EQ(match_option(a.argc(), a.argv.data(), &index, 'o', "output", &value), OPTION_NO_MATCH);
}

// The option is the last argument, so no value can follow it. The caller gets a result to report
// and its value pointer stays null.
TEST(MatchOption, MissingValueIsReportedNotFatal) {
  for (const char* arg : {"--output", "-o"}) {
    Args a({"prog", "in.asm", arg});
    int index = 2;
    const char* value = nullptr;
    EXPECT_EQ(match_option(a.argc(), a.argv.data(), &index, 'o', "output", &value), OPTION_MISSING_VALUE) << arg;
    EXPECT_EQ(value, nullptr) << arg;
  }
}

// The rows of a small program, tried in order.
const OptionRow rows[] = {{'o', "output", true}, {'F', "force", false}, {0, "fold", false}};

TEST(OptionsFind, FirstMatchingRowAndItsValue) {
  struct Case {
    std::vector<std::string> args;  // argv[1] is the argument tried
    int row;
    const char* value;  // null: none expected
    int index_after;
  };
  // "--help" is unknown here because lookup sees just the given rows; options_read is what answers
  // it. "--FOLD" gives 2, the position of its row in the table.
  const Case cases[] = {
      {{"prog", "-o", "x"}, 0, "x", 2},
      {{"prog", "--OUT=y"}, OPTION_UNKNOWN, nullptr, 1},  // long names are never cut short
      {{"prog", "--output=y"}, 0, "y", 1},
      {{"prog", "-Fx"}, OPTION_UNKNOWN, nullptr, 1},
      {{"prog", "--FOLD"}, 2, nullptr, 1},
      {{"prog", "-f"}, OPTION_UNKNOWN, nullptr, 1},
      {{"prog", "--help"}, OPTION_UNKNOWN, nullptr, 1},
  };
  for (const Case& c : cases) {
    Args a(c.args);
    int index = 1;
    const char* value = nullptr;
    std::string error;
    SCOPED_TRACE(c.args[1]);
    // The 3 is the number of entries in `rows` and has to change with that table.
    EXPECT_EQ(options_find(a.argc(), a.argv.data(), &index, rows, 3, &value, &error), c.row);
    EXPECT_EQ(index, c.index_after);
    // An unknown option is no error at this level, so the message stays empty for OPTION_UNKNOWN
    // as well.
    EXPECT_EQ(error, "");
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    }
  }
}

TEST(OptionsFind, MissingValueNamesTheOption) {
  Args a({"./srcpack", "in.asm", "--Output"});
  int index = 2;
  const char* value = nullptr;
  std::string error;
  EXPECT_EQ(options_find(a.argc(), a.argv.data(), &index, rows, 3, &value, &error), OPTION_ERROR);
  // The option is quoted as the user typed it, capital included, and without the program's name,
  // which the caller adds.
  EXPECT_EQ(error, "--Output: requires an argument");
}

// Messages name the program as GNU programs do: its name, not the path it was
// started by.
TEST(OptionProgramName, WithoutFolderOrExe) {
  // Either kind of slash ends a folder, and ".exe" is cut only at the very end, so
  // "srcpack.exe.old" stays whole. A name that is nothing but ".exe" is kept, as cutting it would
  // leave nothing, while "bin/" has no last component and gives the fallback.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user/qrntools/build/bin/srcpack", "srcpack"},
      {"./incpack", "incpack"},
      {"srcunpack", "srcunpack"},
      {"Z:\\qrntools\\bin\\srcpack.exe", "srcpack"},
      {"C:/tools/SRCPACK.EXE", "SRCPACK"},
      {"srcpack.exe.old", "srcpack.exe.old"},
      {".exe", ".exe"},
      {"bin/", "fallback"},
      {"", "fallback"},
  };
  for (const auto& [argv0, name] : cases) {
    Args a({argv0});
    EXPECT_STREQ(option_program_name(a.argc(), a.argv.data(), "fallback"), name) << argv0;
  }
  // A name given out stays as it was when others are asked for.
  Args first({"/usr/bin/srcpack"});
  const char* kept = option_program_name(first.argc(), first.argv.data(), "fallback");
  // A result held in one shared buffer would be overwritten by these calls, and the check of
  // `kept` after the loop would fail.
  for (int i = 0; i < 100; i++) {
    Args other({"/bin/tool" + std::to_string(i) + ".exe"});
    EXPECT_EQ(option_program_name(other.argc(), other.argv.data(), ""), "tool" + std::to_string(i));
  }
  EXPECT_STREQ(kept, "srcpack");
  // With argc 0 there is no argv[0] to read, so even a null argv must give the fallback.
  EXPECT_STREQ(option_program_name(0, nullptr, "fallback"), "fallback");
}

TEST(OptionArguments, OptionsInputsAndConsumedValues) {
  struct Case {
    const char* arg;
    bool option;
    bool input;
  };
  // An empty argument counts as an input, unlike a null slot, which is a value some option has
  // already taken.
  const Case cases[] = {{"-o", true, false},    {"--x", true, false}, {"-", false, true},
                        {"a.asm", false, true}, {"", false, true},    {nullptr, false, false}};
  for (const Case& c : cases) {
    const char* what = c.arg ? c.arg : "(consumed)";
    EXPECT_EQ(option_is_option(c.arg), c.option) << what;
    EXPECT_EQ(option_is_input(c.arg), c.input) << what;
  }
}

// A small program for the command-line loop.
const ProgramText tool_text = {"tool", "[options] file ...", "Options:\n -o FILE\n", "More help.\n"};

// One run of options_read over "tool" and `words`: what it returned, what
// it printed and which options it handed over (row=value, or row alone).
struct ReadRun {
  // Held on the heap so that its address stays the same when a ReadRun is returned or moved.
  std::unique_ptr<Args> args;  // the result points into its argv
  CommandLine result;
  // Copies of result.inputs as strings, so that the tests compare text and not pointers.
  std::vector<std::string> inputs;
  std::vector<std::string> handled;
  std::string out, err;
};

// Puts "tool" in front as argv[0], so `words` holds just what the user would type. The handler
// refuses an option whose value equals `refused_value`; with null it accepts everything.
ReadRun read_tool(std::vector<std::string> words, const char* refused_value = nullptr) {
  words.insert(words.begin(), "tool");
  ReadRun run;
  run.args = std::make_unique<Args>(words);
  Args& a = *run.args;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.result = options_read(a.argc(), a.argv.data(), tool_text, rows, [&](int row, const char* value) {
    // Recorded before the answer is given, so a refused option still counts as handled: "-o bad"
    // leaves "0=bad".
    run.handled.push_back(std::to_string(row) + (value ? std::string("=") + value : std::string()));
    return refused_value == nullptr || value == nullptr || std::string(value) != refused_value;
  });
  run.err = testing::internal::GetCapturedStderr();
  run.out = testing::internal::GetCapturedStdout();
  for (const char* input : run.result.inputs) run.inputs.push_back(input);
  return run;
}

TEST(OptionsRead, OptionsAnywhereInputsInOrder) {
  ReadRun run = read_tool({"a.asm", "-o", "x.8xv", "-", "--FOLD", "b.asm", "-F"});
  EXPECT_TRUE(run.result.go_on);
  EXPECT_EQ(run.result.status, STATUS_DONE);
  EXPECT_STREQ(run.result.program, "tool");
  // The value of -o is no input; "-" alone is one.
  EXPECT_EQ(run.inputs, (std::vector<std::string>{"a.asm", "-", "b.asm"}));
  // In the order of the command line, not of the rows: -o is row 0, --FOLD row 2 and -F row 1.
  EXPECT_EQ(run.handled, (std::vector<std::string>{"0=x.8xv", "2", "1"}));
  EXPECT_EQ(run.out + run.err, "");
}

TEST(OptionsRead, DoubleDashEndsTheOptions) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> inputs;
    std::vector<std::string> handled;
  };
  // Only the first "--" that is not an option's value ends the options. A later one is an input
  // like "--help" after it, and one at the very end adds no input.
  const Case cases[] = {
      {{"-F", "--", "-o", "--", "-", "--help"}, {"-o", "--", "-", "--help"}, {"1"}},
      {{"-o", "--", "--", "-x.asm"}, {"-x.asm"}, {"0=--"}},  // the first "--" is the value of -o
      {{"a.asm", "--"}, {"a.asm"}, {}},
  };
  for (const Case& c : cases) {
    ReadRun run = read_tool(c.words);
    // The second word labels a failure, so each case needs at least two words.
    EXPECT_TRUE(run.result.go_on) << c.words[1];
    EXPECT_EQ(run.inputs, c.inputs) << c.words[1];
    EXPECT_EQ(run.handled, c.handled) << c.words[1];
    EXPECT_EQ(run.out + run.err, "") << c.words[1];
  }
}

TEST(OptionsRead, TextsAndCommandLineErrors) {
  // A command-line error shows the usage line and where to read more; --help all of it.
  const std::string usage = "Usage: tool [options] file ...\nTry 'tool --help' for more information.\n";
  const std::string help = "Usage: tool [options] file ...\nOptions:\n -o FILE\nMore help.\n";
  struct Case {
    std::vector<std::string> words;
    ExitStatus status;
    std::string out, err;
    size_t handled;  // options handed to the program before the reading ended
  };
  // The first argument that ends the reading decides: "--help -Q" prints the help and succeeds,
  // "-Q --help" fails on -Q. The usage lines appear for an empty command line and an unknown
  // option, but not for a missing, unwanted or refused value. The unwanted-value message names the
  // option as "--version" and quotes the typed "--Version=" in brackets.
  const Case cases[] = {
      {{}, STATUS_USAGE_ERROR, "", usage, 0},
      {{"--help", "-Q"}, STATUS_DONE, help, "", 0},
      {{"-h", "-Q"}, STATUS_DONE, help, "", 0},
      {{"-F", "--Version", "--help"},
       STATUS_DONE,
       "tool (qrntools) " QRN_VERSION
       "\nFree software: you may copy, change and pass it on; it comes with no warranty.\n",
       "",
       1},
      {{"-Q", "--help"}, STATUS_USAGE_ERROR, "", "tool: unknown option -Q\n" + usage, 0},
      {{"--hel", "a"}, STATUS_USAGE_ERROR, "", "tool: unknown option --hel\n" + usage, 0},
      {{"a", "-o"}, STATUS_USAGE_ERROR, "", "tool: -o: requires an argument\n", 0},
      {{"--help=3"}, STATUS_USAGE_ERROR, "", "tool: --help takes no value (--help=3)\n", 0},
      {{"-F", "--Version=", "a"}, STATUS_USAGE_ERROR, "", "tool: --version takes no value (--Version=)\n", 1},
      {{"-hx"}, STATUS_USAGE_ERROR, "", "tool: unknown option -hx\n" + usage, 0},
      // A value the program refuses ends the reading; it reported the reason itself.
      {{"-o", "bad", "-F", "a"}, STATUS_USAGE_ERROR, "", "", 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    // All words are joined for the label, since the first case has none to pick from.
    for (const std::string& w : c.words) shown += w + " ";
    // "bad" is refused in every run, but only the last case contains it.
    ReadRun run = read_tool(c.words, "bad");
    EXPECT_FALSE(run.result.go_on) << shown;
    EXPECT_EQ(run.result.status, c.status) << shown;
    EXPECT_EQ(run.out, c.out) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(run.handled.size(), c.handled) << shown;
  }
}

TEST(OptionsRead, UsageErrorAfterTheOptions) {
  ReadRun run = read_tool({"-F"});
  ASSERT_TRUE(run.result.go_on);
  // read_tool has already ended its own capture, so a new one is needed for this call.
  testing::internal::CaptureStderr();
  // Stands for a program that accepts its options and then finds an input missing. The successful
  // result goes in and a refused one comes back, with just the usage lines printed.
  CommandLine refused = options_usage_error(run.result, tool_text);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Usage: tool [options] file ...\nTry 'tool --help' for more information.\n");
  EXPECT_FALSE(refused.go_on);
  EXPECT_EQ(refused.status, STATUS_USAGE_ERROR);
}

}  // namespace
