// incpack: an include file of equates into a constants library.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/options.h"

struct VarFile;

/// One accepted equate: the label as written and its value (low 16 bits stored).
struct IncDefinition {
  std::string label;
  long long value = 0;  // 64 bits on every platform
  long long line = 0;   // input line, for messages
  bool stored = true;   // false: the name cannot be stored, and was reported so
};

/// One message about a line, without the "file:line: " in front.
struct IncMessage {
  long long line = 0;
  std::string text;
  bool error = false;  // an error, which the exit status counts; otherwise a note
};

/// What reading a whole include file found.
struct IncReading {
  std::vector<IncDefinition> definitions;  // in input order, each with its value
  std::vector<IncMessage> messages;        // in line order
  bool error = false;                      // a line could not be read: exit status 3
  long long skipped = 0;                   // lines that define no constant
  long long messages_left_out = 0;         // messages past what is kept, counted only
};

/// The command line after option handling.
struct IncOptions {
  bool has_output = false;
  std::string output;  // "-" is standard output
  bool has_name = false;
  std::string name;
  bool strict = false;  // read only the simple equate lines
};

/// What one input line turned out to be.
enum IncLineKind { INC_LINE_EMPTY, INC_LINE_DEFINITION, INC_LINE_ERROR, INC_LINE_TOO_LONG };

/// Read the options; the inputs are the result's. `go_on` is false after
/// --help, --version and command-line errors: no input, or -o or -n with
/// several inputs, or two inputs that would write one file.
CommandLine incpack_parse_args(int argc, char** argv, IncOptions* options);
/// Read every line of `in` into `definitions`, in input order, and report on
/// standard error with `input_name`; a line that could not be read sets
/// *syntax_error. `strict` keeps to the simple equate lines only. Returns
/// STATUS_DONE; STATUS_INPUT_ERROR, after the message, when the stream could
/// not be read; STATUS_OUTPUT_ERROR when reading stopped because the
/// definitions already took more than INC_READING_BUDGET.
int incpack_read(std::FILE* in, const std::string& input_name, bool strict,
                 std::vector<IncDefinition>* definitions, bool* syntax_error);
/// The simple equate line: classify it; for a definition, fill `*definition`.
IncLineKind incpack_parse_line(const std::string& line, IncDefinition* definition);
/// Reading the lines of an include file in every common form, one line at a
/// time: definitions, with expressions computed at the end, and messages.
struct IncReader;
struct IncReaderFree {
  void operator()(IncReader* reader) const;
};
using IncReaderPtr = std::unique_ptr<IncReader, IncReaderFree>;
IncReaderPtr incpack_reader_new();
/// The next line; false when the definitions kept take more than
/// INC_READING_BUDGET, and reading must stop.
bool incpack_reader_feed(IncReader* reader, const std::string& line);
/// What reading may keep of the definitions (with their expressions) before it
/// stops: far more than any library needs, which holds at most about 13000.
constexpr std::size_t INC_READING_BUDGET = std::size_t(12) << 20;
/// The longest include-file line read.
constexpr std::size_t INC_LINE_LIMIT = 65536;
/// The next line was longer than INC_LINE_LIMIT: an error, and the line
/// read as empty. False as for incpack_reader_feed.
bool incpack_reader_feed_too_long(IncReader* reader);
/// After the last line: the definitions with their values, and the messages
/// in line order.
void incpack_reader_finish(IncReaderPtr reader, IncReading* reading);
/// All of `lines`, fed one by one.
void incpack_read_lines(const std::vector<std::string>& lines, IncReading* reading);
/// The value token forms of the simple equate line ($hex, %binary, hex h,
/// binary b, decimal); false when `token` is none of them.
bool incpack_parse_value(const std::string& token, long long* value);
/// Calculator name order: negative, zero or positive like strcmp.
int incpack_compare_labels(const std::string& a, const std::string& b);
/// Sort definitions into calculator name order (duplicates keep input order).
void incpack_sort(std::vector<IncDefinition>* definitions);
/// A variable file holding one archived AppVar with the constants library of
/// the (sorted) definitions; labels that pack under 3 bytes are reported and left
/// out, as are those already reported (not `stored`).
std::unique_ptr<VarFile> incpack_build(const std::vector<IncDefinition>& definitions, const std::string& var_name,
                                       const std::string& path);
/// The whole program; returns the exit status.
int incpack_main(int argc, char** argv);
