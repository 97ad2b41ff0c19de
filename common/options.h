// The command line of the three programs: option matching, and one loop over
// a program's option rows that hands each option to the program, prints the
// usage, --help and --version texts and gathers the inputs.
#pragma once
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/exit_status.h"

/// What matching one argument against one option gave.
enum OptionMatch { OPTION_NO_MATCH, OPTION_MATCHED, OPTION_MISSING_VALUE, OPTION_UNWANTED_VALUE };

/// Try to match argv[*index] against one option (short letter 0: none; long
/// name null: none; value_out null: the option takes no value). A value taken
/// from the next argument advances *index onto it and sets that argv slot to
/// null. When the value is missing, *index is left past the last argument.
/// An option without a value matches only alone: a short one with more
/// letters after it is no match, a long one with "=VALUE" OPTION_UNWANTED_VALUE.
OptionMatch match_option(int argc, char** argv, int* index, char short_letter, const char* long_name,
                         const char** value_out);

/// One option of a program's table.
struct OptionRow {
  char short_letter;      // 0: no one-letter form
  const char* long_name;  // null: no long form
  bool takes_value;
};

/// options_find's results besides a row index.
constexpr int OPTION_UNKNOWN = -1;
constexpr int OPTION_ERROR = -2;

/// Match argv[*index] against `rows` in order and return the index of the
/// first row that matches, its value (if it takes one) in *value. No match:
/// OPTION_UNKNOWN. A missing value: OPTION_ERROR with *error set to the
/// message "OPTION: requires an argument"; a value given to an option that
/// takes none: OPTION_ERROR and "--NAME takes no value (ARG)". The caller puts
/// the program's name in front.
int options_find(int argc, char** argv, int* index, const OptionRow* rows, int count, const char** value,
                 std::string* error);

/// True for an argument that is an option: '-' and at least one more character.
bool option_is_option(const char* arg);
/// True for an argument that names an input: neither a consumed option value
/// (a null slot) nor an option; "-" alone is standard input.
bool option_is_input(const char* arg);
/// The program's name for messages: argv[0] without its folder and without
/// ".exe" (in any case), as "srcpack" for "/usr/local/bin/srcpack" or
/// "Z:\\tools\\srcpack.exe"; `fallback` when argv[0] is missing or empty.
const char* option_program_name(int argc, char** argv, const char* fallback);

/// False, after the command-line error "PROGRAM: the WHAT name given with
/// OPTION is empty", when `value` is empty: no file or folder has that name,
/// and the message of a failed write could name none.
bool option_names_something(const char* program, const char* option, const char* what, const char* value);

/// What a program says about itself on the command line.
struct ProgramText {
  const char* name;      // its name when argv[0] is missing, in --version and in "Try 'NAME --help'"
  const char* synopsis;  // after "Usage: PROGRAM "
  const char* options;   // --help's lines under the usage line, each with its line end; may be ""
  const char* help;      // what --help prints after them, each line with its line end
};

/// The command line once its options are read.
struct CommandLine {
  const char* program = "";         // the name messages give the program (option_program_name)
  std::vector<const char*> inputs;  // in command-line order; "-" is standard input
  bool go_on = false;               // false: the program ends now with `status`
  ExitStatus status = STATUS_DONE;
};

/// A program's handling of one of its options: `row` is the option's index in
/// the program's rows, `value` its value (null for an option without one).
/// False after the handler reported a bad value: the command line is refused.
using OptionHandler = std::function<bool(int row, const char* value)>;

/// Read every option of argv in order and gather the other arguments as
/// inputs; after "--" every argument is an input. -h/--help and --version
/// print their text and end the reading (what comes after them is not looked
/// at). No arguments at all and an unknown option (with the usage line and
/// where to read more), an option without its value, a value given to an
/// option that takes none and a refused value are command-line errors,
/// reported on standard error.
CommandLine options_read(int argc, char** argv, const ProgramText& text, std::span<const OptionRow> rows,
                         const OptionHandler& handle);

/// What --version prints: the same two lines for every program, with the
/// version of the tool chain.
void options_print_version(std::FILE* stream, const ProgramText& text);
/// "Usage: PROGRAM SYNOPSIS", the option lines and the rest of the help.
void options_print_help(std::FILE* stream, const char* program, const ProgramText& text);
/// "Usage: PROGRAM SYNOPSIS" and "Try 'NAME --help' for more information.",
/// on standard error.
void options_print_usage(const char* program, const ProgramText& text);
/// A command-line error found after the options were read (an input is
/// missing, say): the usage line on standard error, and exit status 1.
CommandLine options_usage_error(const CommandLine& command_line, const ProgramText& text);
