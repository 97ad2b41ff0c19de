#include "incpack/incpack.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "common/exit_status.h"
#include "common/files.h"
#include "common/names.h"
#include "common/options.h"
#include "common/platform.h"
#include "common/text.h"
#include "common/varfile.h"
#include "format/builtins.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "format/symbol_names.h"

static const ProgramText incpack_text = {
    "incpack",
    "[-o 8xv-file] [-n name] [-v] [--strict] inc-file ...",
    "",
    // What the usage line leaves out.
    " -o, --output FILE:    write the library to FILE (- is standard output)\n"
    " -n, --name NAME:      name the variable NAME (the first 8 characters are kept)\n"
    " -v, --verbose:        print every warning (else three of a kind per file)\n"
    " --strict:             read only lines of the form 'name equ number' starting\n"
    "                       in the first column, as earlier versions did\n"
    " -h, --help:           print this help text and exit\n"
    " --version:            print the version and exit\n"
    "Each inc-file gives its own library. Without -n, the variable is named after\n"
    "the inc-file's base name in upper case; without -o, the library goes to that\n"
    "name with .8xv in the current directory, replacing an existing file. -o and\n"
    "-n name one library: they take one inc-file. The inc-file '-' is standard\n"
    "input, and '--' ends the options.\n"
    "On the calculator a library and a program source of the same name clash\n"
    "(mygame.inc and mygame.asm both give MYGAME): choose another name with -n.\n"
    "Exit status: 0 done, 1 command-line error, 2 inc-file unreadable, 3 a line\n"
    "could not be read (the library is still written) or no definition at all,\n"
    "4 the library could not be written. See incpack(1).\n",
};

// incpack's options, in the order they are tried; the enum follows the rows.
enum IncOption { INC_OPTION_OUTPUT, INC_OPTION_NAME, INC_OPTION_VERBOSE, INC_OPTION_STRICT };

static const OptionRow inc_options[] = {
    {'o', "output", true},
    {'n', "name", true},
    {'v', "verbose", false},
    {0, "strict", false},
};

CommandLine incpack_parse_args(int argc, char** argv, IncOptions* options) {
  CommandLine command_line = options_read(argc, argv, incpack_text, inc_options, [&](int row, const char* value) {
    switch (row) {
      case INC_OPTION_OUTPUT:
        if (!option_names_something(option_program_name(argc, argv, incpack_text.name), "-o", "file", value))
          return false;
        options->has_output = true;
        options->output = value;
        break;
      case INC_OPTION_NAME:
        options->has_name = true;
        options->name = value;
        break;
      case INC_OPTION_VERBOSE: options->verbose = true; break;
      case INC_OPTION_STRICT: options->strict = true; break;
    }
    return true;
  });
  if (!command_line.go_on) return command_line;
  if (command_line.inputs.empty()) return options_usage_error(command_line, incpack_text);
  if (!inputs_read_standard_input_once(command_line.program, command_line.inputs)) {
    command_line.go_on = false;
    command_line.status = STATUS_USAGE_ERROR;
    return command_line;
  }
  // One name for several libraries would give them one file or one name on the calculator.
  int count = static_cast<int>(command_line.inputs.size());
  if (count > 1 && (options->has_output || options->has_name)) {
    error_in(command_line.program, "%s names one library, but %d inc-files were given; run incpack once for each",
             options->has_output ? "-o" : "-n", count);
    command_line.go_on = false;
    command_line.status = STATUS_USAGE_ERROR;
    return command_line;
  }
  // Two inputs of one base name would write one file, the second replacing the first.
  for (int i = 0; !options->has_output && i < count; i++) {
    for (int j = 0; j < i; j++) {
      std::string first = output_variable_name(command_line.inputs[j]);
      if (first != output_variable_name(command_line.inputs[i])) continue;
      error_in(command_line.program, "%s and %s would both be written to %s.8xv; run incpack once for each",
               input_display_name(command_line.inputs[j]).c_str(),
               input_display_name(command_line.inputs[i]).c_str(), display_name(first.c_str()).c_str());
      command_line.go_on = false;
      command_line.status = STATUS_USAGE_ERROR;
      return command_line;
    }
  }
  return command_line;
}

/// True when `word` (lower case) stands at `pos` in any mix of case.
static bool inc_match_word(const std::string& text, std::size_t pos, const char* word) {
  return pos <= text.size() && ctype_starts_with_ignoring_case(std::string_view(text).substr(pos), word);
}

/// Convert all of `digits` in `base` the way strtoll does; a conversion that
/// takes no digit at all (as for "$" or "h") is refused too.
static bool inc_convert(const std::string& digits, int base, long long* value) {
  const char* start = digits.c_str();
  char* end = nullptr;
  errno = 0;
  long long result = std::strtoll(start, &end, base);
  if (end == start || *end != '\0') return false;
  *value = result;
  return true;
}

bool incpack_parse_value(const std::string& token, long long* value) {
  if (token.empty()) return false;
  char first = token.front();
  char last = token.back();
  if (first == '$') return inc_convert(token.substr(1), 16, value);
  if (first == '%') return inc_convert(token.substr(1), 2, value);
  if (last == 'h' || last == 'H') return inc_convert(token.substr(0, token.size() - 1), 16, value);
  if (last == 'b' || last == 'B') return inc_convert(token.substr(0, token.size() - 1), 2, value);
  if (ctype_is_digit(first)) return inc_convert(token, 10, value);
  return false;
}

IncLineKind incpack_parse_line(const std::string& raw, IncDefinition* definition) {
  std::string line = raw.substr(0, raw.find(';'));
  if (line.empty()) return INC_LINE_EMPTY;

  std::size_t pos = 0;
  while (pos < line.size() && ctype_is_word_char(line[pos])) ++pos;
  if (pos == 0 || ctype_is_digit(line[0])) return INC_LINE_ERROR;
  std::string label = line.substr(0, pos);

  while (pos < line.size() && ctype_is_blank(line[pos])) ++pos;
  if (pos < line.size() && line[pos] == '=') {
    pos += 1;
  } else if (inc_match_word(line, pos, "equ")) {
    pos += 3;
  } else if (inc_match_word(line, pos, ".equ")) {
    pos += 4;
  } else {
    return INC_LINE_ERROR;
  }

  while (pos < line.size() && ctype_is_blank(line[pos])) ++pos;
  std::size_t token_start = pos;
  while (pos < line.size() && !ctype_is_blank(line[pos])) ++pos;
  long long value = 0;
  if (!incpack_parse_value(line.substr(token_start, pos - token_start), &value)) return INC_LINE_ERROR;

  while (pos < line.size() && ctype_is_blank(line[pos])) ++pos;
  if (pos != line.size()) return INC_LINE_ERROR;

  definition->label = label;
  definition->value = value;
  return INC_LINE_DEFINITION;
}

int incpack_compare_labels(const std::string& a, const std::string& b) {
  for (std::size_t i = 0;; ++i) {
    int ka = i < a.size() ? layout_name_key(static_cast<unsigned char>(a[i])) : 0;
    int kb = i < b.size() ? layout_name_key(static_cast<unsigned char>(b[i])) : 0;
    if (ka != kb) return ka < kb ? -1 : 1;
    if (i >= a.size() && i >= b.size()) break;
  }
  int exact = a.compare(b);
  return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

void incpack_store_names(std::vector<IncDefinition>* definitions, const std::string& input_name) {
  // The names kept as they are come first, as in a program, where a name the
  // calculator holds is never given to another.
  std::set<std::string> taken;
  for (const IncDefinition& d : *definitions) {
    if (symbol_name_is_legal(d.label.c_str(), static_cast<int>(d.label.size()))) taken.insert(d.label);
  }
  std::string list;
  int renamed = 0;
  for (IncDefinition& d : *definitions) {
    int length = static_cast<int>(d.label.size());
    if (length == 0 || symbol_name_is_legal(d.label.c_str(), length)) continue;
    char stored[SYMBOL_NAME_BUFFER];
    int base_length = symbol_name_base(d.label.c_str(), length, stored);
    int counter = 0;
    for (; counter < SYMBOL_NAME_COUNTERS; counter++) {
      symbol_name_set_counter(stored, base_length, counter);
      if (taken.insert(stored).second) break;
    }
    if (counter == SYMBOL_NAME_COUNTERS) {
      error_at(SourcePosition{input_name.c_str(), d.line}, "can't generate a unique name for '%s'",
               d.label.c_str());
      d.stored = false;
      continue;
    }
    if (counter > 0) {
      // A program that uses this name alone stores it with "_000".
      warning_at(SourcePosition{input_name.c_str(), d.line},
                 "'%s' is stored as '%s', as another name of this file took '%.*s_000'; a program that uses "
                 "only this one stores it as '%.*s_000', which does not meet the library's name",
                 d.label.c_str(), stored, base_length, stored, base_length, stored);
    }
    if (!list.empty()) list += ", ";
    list.append(1, '\'').append(d.label).append("' as '").append(stored).append(1, '\'');
    d.label = stored;
    renamed++;
  }
  if (renamed == 1) {
    note_in(input_name.c_str(), "note: 1 name is stored under another name, as srcpack stores it in a program: %s",
            list.c_str());
  } else if (renamed > 1) {
    note_in(input_name.c_str(),
            "note: %d names are stored under other names, as srcpack stores them in a program: %s", renamed,
            list.c_str());
  }
}

void incpack_sort(std::vector<IncDefinition>* definitions) {
  std::stable_sort(definitions->begin(), definitions->end(), [](const IncDefinition& x, const IncDefinition& y) {
    return incpack_compare_labels(x.label, y.label) < 0;
  });
}

std::unique_ptr<VarFile> incpack_build(const std::vector<IncDefinition>& definitions, const std::string& var_name,
                                       const std::string& path) {
  std::unique_ptr<VarFile> file = varfile_new(path.c_str());
  VarEntry* entry = varfile_add(file.get(), APPVAR_TYPE, names_stored(var_name).c_str(), true);
  // Size word and header, filled in last; then the empty name block and the
  // head of the constants block.
  varentry_append(entry, nullptr, APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE);
  varentry_append(entry, nullptr, NAMES_LEAD_SIZE);
  varentry_append(entry, CONSTANTS_HEAD, sizeof CONSTANTS_HEAD);

  for (const IncDefinition& definition : definitions) {
    if (!definition.stored) continue;
    std::vector<std::uint8_t> packed = pack_name_text(definition.label);
    if (packed.size() < 3) continue;
    unsigned long long bits = static_cast<unsigned long long>(definition.value);
    std::uint8_t value[2] = {static_cast<std::uint8_t>(bits & 0xFF),
                             static_cast<std::uint8_t>((bits >> 8) & 0xFF)};
    varentry_append(entry, value, 2);
    varentry_append(entry, packed.data(), packed.size());
  }

  std::uint16_t body_len = static_cast<std::uint16_t>(entry->data.size() - APPVAR_SIZE_WORD);
  SourceHeader header;
  header.kind = SOURCE_KIND_LIBRARY;
  header.indexStart = SOURCE_HEADER_SIZE;
  header.namesStart = SOURCE_HEADER_SIZE;
  header.constantsStart = SOURCE_HEADER_SIZE + NAMES_LEAD_SIZE;
  header.importsStart = body_len;
  header.sectionsStart = body_len;
  header.sectionsEnd = body_len;
  layout_encode_variable_start(header, body_len, entry->data.data());
  return file;
}

/// Report what the whole-file reading found, in line order, and close the
/// input with the summary of each kind of warning cut; then the count of
/// lines that define nothing.
static void inc_report(const std::string& input_name, const IncReading& reading) {
  for (const IncMessage& m : reading.messages) {
    SourcePosition where{input_name.c_str(), m.line};
    if (m.error) error_at(where, "%s", m.text.c_str());
    else warning_at_kind(where, m.kind, "%s", m.text.c_str());
  }
  diag_end_input();
  if (reading.skipped == 1) {
    note_in(input_name.c_str(), "1 line defines no constant and was skipped (macros, directives)");
  } else if (reading.skipped > 1) {
    note_in(input_name.c_str(), "%lld lines define no constant and were skipped (macros, directives)",
            reading.skipped);
  }
  if (reading.messages_left_out > 0)
    note_in(input_name.c_str(), "%lld more messages were left out", reading.messages_left_out);
}

int incpack_read(std::FILE* in, const std::string& input_name, bool strict,
                 std::vector<IncDefinition>* definitions) {
  std::string line;
  bool too_long = false;
  long long line_number = 0;
  IncReaderPtr reader = strict ? nullptr : incpack_reader_new();
  std::size_t kept = 0;
  bool stopped = false;
  diag_begin_input();
  errno = 0;
  while (!stopped && read_text_line(in, &line, INC_LINE_LIMIT, &too_long)) {
    ++line_number;
    if (!strict) {
      stopped = !(too_long ? incpack_reader_feed_too_long(reader.get()) : incpack_reader_feed(reader.get(), line));
      errno = 0;
      continue;
    }
    IncDefinition definition;
    switch (too_long ? INC_LINE_TOO_LONG : incpack_parse_line(line, &definition)) {
      case INC_LINE_EMPTY: break;
      case INC_LINE_DEFINITION:
        definition.line = line_number;
        // Read, but not stored: it still counts as a definition.
        if (!incpack_name_storable(definition.label)) {
          warning_at(SourcePosition{input_name.c_str(), line_number}, INC_NAME_TOO_SHORT,
                     definition.label.c_str());
          definition.stored = false;
        }
        kept += sizeof definition + definition.label.size();
        stopped = kept > INC_READING_BUDGET;
        definitions->push_back(std::move(definition));
        break;
      case INC_LINE_ERROR: error_at(SourcePosition{input_name.c_str(), line_number}, "syntax error"); break;
      case INC_LINE_TOO_LONG:
        error_at(SourcePosition{input_name.c_str(), line_number},
                 "line longer than %zu characters; it was not read", INC_LINE_LIMIT);
        break;
    }
    errno = 0;
  }
  // The simple rules gave their messages as they read; the summaries close
  // the input. The full reading gives its messages, then closes, in inc_report.
  if (strict || std::ferror(in) != 0 || stopped) diag_end_input();
  // A read failure (a directory, say) is reported like an input that cannot be opened.
  if (std::ferror(in) != 0) {
    error_in(input_name.c_str(), "%s", std::strerror(errno != 0 ? errno : EIO));
    return STATUS_INPUT_ERROR;
  }
  if (stopped) {
    error_in(input_name.c_str(),
             "the definitions read so far take more than %zu MiB, more than any library needs; reading stopped at "
             "line %lld",
             INC_READING_BUDGET >> 20, line_number);
    return STATUS_OUTPUT_ERROR;
  }
  if (!strict) {
    IncReading reading;
    incpack_reader_finish(std::move(reader), &reading);
    inc_report(input_name, reading);
    definitions->insert(definitions->end(), reading.definitions.begin(), reading.definitions.end());
  }
  return STATUS_DONE;
}

// The variable's name of `input` and the file its library goes to.
static std::string incpack_variable_name(const char* input, const IncOptions& options) {
  return options.has_name ? options.name : output_variable_name(input);
}
static std::string incpack_output_path(const char* input, const IncOptions& options) {
  return options.has_output ? options.output : incpack_variable_name(input, options) + ".8xv";
}

// The name of the first program source variable in the variable file at
// `path` (`name` empty: of any name, else of that name); empty when there is
// none or the file cannot be read as a variable file.
static std::string incpack_program_in(const std::string& path, const std::string& name) {
  std::FILE* stream = platform_fopen(path.c_str(), "rb");
  if (stream == nullptr) return "";
  VarFileRead read = varfile_read(stream);
  std::fclose(stream);
  for (const std::unique_ptr<VarEntry>& entry : read.file.entries) {
    const std::vector<std::uint8_t>& data = entry->data;
    if (entry->type != APPVAR_TYPE || data.size() <= APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE) continue;
    const std::uint8_t* body = data.data() + APPVAR_SIZE_WORD;
    if (std::memcmp(body, SOURCE_SIGNATURE, sizeof SOURCE_SIGNATURE) != 0) continue;
    if (layout_read_header(body, static_cast<long>(data.size() - APPVAR_SIZE_WORD)).kind != SOURCE_KIND_PROGRAM)
      continue;
    if (name.empty() || name == entry->name) return entry->name;
  }
  return "";
}

// An existing output that holds a program source (srcpack's) is not replaced
// by a library; false after the message.
static bool incpack_spares_program(const char* out_path) {
  if (!output_replaces_file(out_path)) return true;
  std::string program = incpack_program_in(out_path, "");
  if (program.empty()) return true;
  error_in(display_name(out_path).c_str(),
           "this file holds the program source %s, which a library would replace; choose another output "
           "with -o",
           display_name(calc_to_ascii(program).c_str()).c_str());
  return false;
}

// On the calculator a library and a program source of one name are one
// variable: warn when a variable file beside the output holds a program
// source of the library's name.
static void incpack_warn_name_clash(const char* out_path, const std::string& stored) {
  if (std::strcmp(out_path, "-") == 0) return;
  // The output's folder as written ("" for the current folder), then each file's name.
  std::string prefix(out_path, platform_file_name(out_path));
  std::u8string spelled_folder =
      prefix.empty() ? std::u8string(u8".") : std::u8string(prefix.begin(), prefix.end());
  std::error_code error;
  std::filesystem::directory_iterator folder(std::filesystem::path(spelled_folder), error);
  for (; !error && folder != std::filesystem::directory_iterator(); folder.increment(error)) {
    const std::filesystem::path& path = folder->path();
    std::u8string extension = path.extension().u8string();
    std::string lower = ctype_lower_copy(std::string(extension.begin(), extension.end()));
    // A variable file is at most a header, 64 KiB of data and its checksum.
    std::error_code size_error;
    if (lower != ".8xv" || !folder->is_regular_file(size_error) || folder->file_size(size_error) > 70000) continue;
    std::u8string spelled = path.filename().u8string();
    std::string name = prefix + std::string(spelled.begin(), spelled.end());
    if (platform_same_file(platform_file_id(name.c_str()), platform_file_id(out_path))) continue;
    if (incpack_program_in(name, stored).empty()) continue;
    warning_in(display_name(out_path).c_str(),
               "%s beside it holds the program source %s; on the calculator a library and a program source of "
               "one name replace each other (choose another name with -n)",
               display_name(name.c_str()).c_str(), display_name(calc_to_ascii(stored).c_str()).c_str());
    return;
  }
}

// Whether the names that `input` gives can be used; false after the message.
static bool incpack_names_usable(const char* input, const IncOptions& options, const CommandLine& command_line) {
  std::string var_name = incpack_variable_name(input, options);
  std::string out_path = incpack_output_path(input, options);
  // Without -n both names come from the input's name (the output's through the variable's).
  unsigned derived = options.has_name ? 0 : DERIVE_VARIABLE | (options.has_output ? 0 : DERIVE_OUTPUT);
  if (!derived_names_usable(input, derived)) return false;
  if (var_name.empty()) {
    error_in(command_line.program, "the variable name given with -n is empty");
    return false;
  }
  if (options.has_name) names_warn_given(command_line.program, var_name);
  return output_spares_terminal(out_path.c_str()) && output_spares_inputs(out_path.c_str(), command_line.inputs) &&
         incpack_spares_program(out_path.c_str());
}

// How many of `definitions` are system equates of the calculator: names
// srcpack knows built in, each with its built-in value.
static long long incpack_count_system_equates(const std::vector<IncDefinition>& definitions) {
  long long count = 0;
  for (const IncDefinition& definition : definitions) {
    int kind = 0, value = 0;
    if (builtin_find(definition.label.c_str(), false, &kind, &value) &&
        (static_cast<unsigned long long>(definition.value) & 0xFFFF) == static_cast<unsigned>(value))
      ++count;
  }
  return count;
}

// Whether `input` is the calculator's system include: named so (in any case)
// with at least half of its names system equates, or whatever its name with
// more system equates than anyone's own file holds.
static bool incpack_is_system_include(const char* input, long long system, std::size_t definitions) {
  if (system >= INC_SYSTEM_EQUATES_SEEN) return true;
  if (std::strcmp(input, "-") == 0 || system * 2 < static_cast<long long>(definitions)) return false;
  std::string name = ctype_lower_copy(platform_file_name(input));
  return name == "ti83plus.inc" || name == "ti84plus.inc";
}

// Make the library of one input; the exit status of that input, an error of
// a line being read from the count of errors.
static int incpack_one(const char* input, const IncOptions& options) {
  std::FILE* in = open_input_file(input, "r");
  if (in == nullptr) return STATUS_INPUT_ERROR;
  if (!options.has_name) names_warn_derived(input, output_variable_name(input));

  std::string input_name = input_display_name(input);
  long long errors = diag_counts().errors;
  std::vector<IncDefinition> definitions;
  int read_status = incpack_read(in, input_name, options.strict, &definitions);
  close_input_file(in);
  if (read_status != STATUS_DONE) return read_status;
  if (definitions.empty()) error_in(input_name.c_str(), "no definitions");
  int status = diag_counts().errors > errors ? STATUS_LINE_ERROR : STATUS_DONE;
  if (definitions.empty()) return status;

  incpack_store_names(&definitions, input_name);
  incpack_sort(&definitions);
  std::string var_name = incpack_variable_name(input, options);
  std::string out_path = incpack_output_path(input, options);
  incpack_warn_name_clash(out_path.c_str(), names_stored(var_name));
  std::unique_ptr<VarFile> file = incpack_build(definitions, var_name, out_path);
  if (varfile_save(file.get()) != 0) return STATUS_OUTPUT_ERROR;
  long long system = incpack_count_system_equates(definitions);
  if (incpack_is_system_include(input, system, definitions.size()))
    note_in(input_name.c_str(),
            "note: these are the calculator's system equates: %lld of its %zu names are built in (in srcpack and "
            "on the "
            "calculator), so a library of them is not needed; it was written all the same",
            system, definitions.size());
  return status;
}

// Each input gives its own library. The names of all are checked before any
// is read; an input that cannot be read or a library that cannot be written
// stops the run, lines with errors do not.
int incpack_main(int argc, char** argv) {
  IncOptions options;
  CommandLine command_line = incpack_parse_args(argc, argv, &options);
  if (!command_line.go_on) return command_line.status;
  diag_set_verbose(options.verbose);
  for (const char* input : command_line.inputs) {
    if (!incpack_names_usable(input, options, command_line)) return STATUS_USAGE_ERROR;
  }
  int status = STATUS_DONE;
  for (const char* input : command_line.inputs) {
    int result = incpack_one(input, options);
    if (result == STATUS_INPUT_ERROR || result == STATUS_OUTPUT_ERROR) return result;
    if (result != STATUS_DONE) status = result;
  }
  return status;
}
