// Command-line option matching shared by the programs. Nothing here prints or
// exits: what went wrong goes back to the program, which decides.
#pragma once
#include <string>

/// What matching one argument against one option gave.
enum OptionMatch { OPTION_NO_MATCH, OPTION_MATCHED, OPTION_MISSING_VALUE };

/// Try to match argv[*index] against one option (short letter 0: none; long
/// name null: none; value_out null: the option takes no value). A value taken
/// from the next argument advances *index onto it and sets that argv slot to
/// null. When the value is missing, *index is left past the last argument.
OptionMatch match_option(int argc, char** argv, int* index, char short_letter,
                         const char* long_name, const char** value_out);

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
/// message "PROGRAM: OPTION: requires an argument".
int options_find(int argc, char** argv, int* index, const OptionRow* rows, int count,
                 const char** value, std::string* error);

/// True for an argument that is an option: '-' and at least one more character.
bool option_is_option(const char* arg);
/// True for an argument that names an input: neither a consumed option value
/// (a null slot) nor an option; "-" alone is standard input.
bool option_is_input(const char* arg);
/// argv[0] as invoked, or `fallback` when there is none.
const char* option_program_name(int argc, char** argv, const char* fallback);
