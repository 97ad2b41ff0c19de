/*
 * Reads a command line from tables of options and prints the version, help and usage texts.
 * options_read walks argv and sorts each argument into an input or an option; options_find tries
 * an option against the rows of a table, and match_option decides on a single row and fetches its
 * value. They share the index into argv, which moves on when a value is a separate argument. The
 * program's handler receives each of its own options as a row number, so the order of its table
 * matters.
 */
#include "common/options.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "common/ctype.h"
#include "common/diag.h"
#include "common/platform.h"

// Length of the common prefix of `text` and `name` compared ignoring case,
// or -1 when `text` does not begin with `name`.
static int options_prefix_length(const char* text, const char* name) {
  return ctype_starts_with_ignoring_case(text, name) ? static_cast<int>(std::strlen(name)) : -1;
}

// A null `value_out` marks an option that takes no value. Short letters are compared exactly, long
// names without regard to case.
OptionMatch match_option(int argc, char** argv, int* index, char short_letter, const char* long_name,
                         const char** value_out) {
  if (*index >= argc) return OPTION_NO_MATCH;
  const char* arg = argv[*index];
  if (arg == nullptr || arg[0] != '-') return OPTION_NO_MATCH;

  bool matched = false;
  const char* attached = nullptr;
  // The test for 0 matters for a lone "-": its arg[1] is the closing NUL, which would equal the
  // letter of a row that has none.
  if (short_letter != 0 && arg[1] == short_letter) {
    matched = true;
    // The value is all that follows the letter: "-ofile" gives "file", and "-o=file" gives
    // "=file".
    if (arg[2] != '\0') attached = arg + 2;
  } else if (arg[1] == '-' && long_name != nullptr) {
    const char* rest = arg + 2;
    int n = options_prefix_length(rest, long_name);
    // The name must end here or at '=', so "--helpx" is no "--help". For "--output=f", n is 6 and
    // the value starts at rest + 7; "--output=" gives an empty value, not a missing one.
    if (n >= 0 && rest[n] == '\0') {
      matched = true;
    } else if (n >= 0 && rest[n] == '=') {
      matched = true;
      attached = rest + n + 1;
    }
  }
  if (!matched) return OPTION_NO_MATCH;
  if (value_out == nullptr) {
    // "-Fx" is no -F; "--force=x" is --force given a value it cannot take.
    if (attached == nullptr) return OPTION_MATCHED;
    return arg[1] == '-' ? OPTION_UNWANTED_VALUE : OPTION_NO_MATCH;
  }
  if (attached != nullptr) {
    *value_out = attached;
    return OPTION_MATCHED;
  }
  // The next argument is the value whatever it looks like, even "-x" or "--".
  ++*index;
  if (*index >= argc) return OPTION_MISSING_VALUE;
  *value_out = argv[*index];
  // Cleared so that a later walk over argv does not take the value for an input or an option.
  argv[*index] = nullptr;
  return OPTION_MATCHED;
}

int options_find(int argc, char** argv, int* index, const OptionRow* rows, int count, const char** value,
                 std::string* error) {
  // Kept from before the search, because match_option may move the index past the option that the
  // messages quote.
  const char* arg = *index < argc ? argv[*index] : nullptr;
  for (int row = 0; row < count; row++) {
    const OptionRow& option = rows[row];
    OptionMatch match = match_option(argc, argv, index, option.short_letter, option.long_name,
                                     option.takes_value ? value : nullptr);
    if (match == OPTION_MATCHED) return row;
    if (match == OPTION_MISSING_VALUE) {
      *error = std::string(arg) + ": requires an argument";
      return OPTION_ERROR;
    }
    // Comes only from the "--" form, which needs a long name, so `long_name` is not null in the
    // message.
    if (match == OPTION_UNWANTED_VALUE) {
      *error = std::string("--") + option.long_name + " takes no value (" + arg + ")";
      return OPTION_ERROR;
    }
  }
  return OPTION_UNKNOWN;
}

bool option_is_option(const char* arg) { return arg != nullptr && arg[0] == '-' && arg[1] != '\0'; }

// A lone "-" counts as an input, since option_is_option wants a character after the dash.
bool option_is_input(const char* arg) { return arg != nullptr && !option_is_option(arg); }

const char* option_program_name(int argc, char** argv, const char* fallback) {
  if (argc <= 0 || argv[0] == nullptr) return fallback;
  std::string name = platform_file_name(argv[0]);
  // The tail has just four characters, so a prefix match there means the whole ending, in either
  // case: "asm.EXE" becomes "asm". A name that is only ".exe" stays.
  if (name.size() > 4 && options_prefix_length(name.c_str() + name.size() - 4, ".exe") == 4)
    name.resize(name.size() - 4);
  if (name.empty()) return fallback;
  // The names given out stay for the whole run: messages keep pointers to them.
  static std::deque<std::string> names;
  for (const std::string& known : names)
    if (known == name) return known.c_str();
  // Adding at the end of a deque leaves its other strings where they are, so pointers given out
  // earlier stay valid; a growing vector would move them.
  return names.emplace_back(std::move(name)).c_str();
}

bool option_names_something(const char* program, const char* option, const char* what, const char* value) {
  if (value[0] != '\0') return true;
  error_in(program, "the %s name given with %s is empty", what, option);
  return false;
}

void options_print_version(std::FILE* stream, const ProgramText& text) {
  std::fprintf(stream, "%s (qrntools) %s\n", text.name, QRN_VERSION);
  std::fputs("Free software: you may copy, change and pass it on; it comes with no warranty.\n", stream);
}

void options_print_help(std::FILE* stream, const char* program, const ProgramText& text) {
  std::fprintf(stream, "Usage: %s %s\n", program, text.synopsis);
  std::fputs(text.options, stream);
  std::fputs(text.help, stream);
}

void options_print_usage(const char* program, const ProgramText& text) {
  std::fprintf(stderr, "Usage: %s %s\nTry '%s --help' for more information.\n", program, text.synopsis, text.name);
}

// Starts from a fresh result, so inputs collected before the error are not handed on.
CommandLine options_usage_error(const CommandLine& command_line, const ProgramText& text) {
  options_print_usage(command_line.program, text);
  CommandLine refused;
  refused.program = command_line.program;
  refused.status = STATUS_USAGE_ERROR;
  return refused;
}

// The options every program has, tried after the program's own.
enum CommonOption { COMMON_OPTION_HELP, COMMON_OPTION_VERSION };
// options_find returns the row number, so the rows must stand in the order of CommonOption.
static const OptionRow common_options[] = {
    {'h', "help", false},
    {0, "version", false},
};

CommandLine options_read(int argc, char** argv, const ProgramText& text, std::span<const OptionRow> rows,
                         const OptionHandler& handle) {
  CommandLine command_line;
  command_line.program = option_program_name(argc, argv, text.name);
  if (argc < 2) return options_usage_error(command_line, text);
  // Every way out of the loop but its end is a command-line error or a text printed.
  command_line.status = STATUS_USAGE_ERROR;
  bool options_ended = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;  // the value of the option before it
    // Only the first "--" ends the options; a second one is taken as an input.
    if (!options_ended && std::strcmp(arg, "--") == 0) {
      options_ended = true;
      continue;
    }
    if (options_ended || option_is_input(arg)) {
      command_line.inputs.push_back(arg);
      continue;
    }
    const char* value = nullptr;
    std::string message;
    int row = options_find(argc, argv, &i, rows.data(), static_cast<int>(rows.size()), &value, &message);
    if (row >= 0) {
      // Nothing is printed here when the handler refuses an option, so any message has to come
      // from the handler.
      if (!handle(row, rows[row].takes_value ? value : nullptr)) return command_line;
      continue;
    }
    // The index has not moved when no row matched, so the same argument can be tried again. Coming
    // second lets a program's own row take over "-h" or "--version".
    if (row == OPTION_UNKNOWN) row = options_find(argc, argv, &i, common_options, 2, &value, &message);
    switch (row) {
      case OPTION_ERROR: error_in(command_line.program, "%s", message.c_str()); return command_line;
      case OPTION_UNKNOWN:
        error_in(command_line.program, "unknown option %s", arg);
        return options_usage_error(command_line, text);
      case COMMON_OPTION_HELP: options_print_help(stdout, command_line.program, text); break;
      case COMMON_OPTION_VERSION: options_print_version(stdout, text); break;
    }
    // Reached only after help or version was printed; the arguments after it are not read, and
    // `go_on` is not set.
    command_line.status = STATUS_DONE;
    return command_line;
  }
  command_line.status = STATUS_DONE;
  command_line.go_on = true;
  return command_line;
}
