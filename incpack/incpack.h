// incpack: an include file of equates into a constants library.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/options.h"
#include "incpack/reader.h"

struct VarFile;

/// The command line after option handling.
struct IncOptions {
  bool has_output = false;
  std::string output;  // "-" is standard output
  bool has_name = false;
  std::string name;
  bool strict = false;   // read only the simple equate lines
  bool verbose = false;  // -v: every warning, not three of a kind
};

/// So many system equates with their built-in values are found only in a copy
/// of the calculator's system include (the calculator has about 1400).
constexpr long long INC_SYSTEM_EQUATES_SEEN = 200;

/// What one input line turned out to be.
enum IncLineKind { INC_LINE_EMPTY, INC_LINE_DEFINITION, INC_LINE_ERROR, INC_LINE_TOO_LONG };

/// Read the options; the inputs are the result's. `go_on` is false after
/// --help, --version and command-line errors: no input, or -o or -n with
/// several inputs, or two inputs that would write one file.
CommandLine incpack_parse_args(int argc, char** argv, IncOptions* options);
/// Read every line of `in` into `definitions`, in input order, and report on
/// standard error with `input_name`, as one input of common/diag (three
/// warnings of a kind, then a count); a line that could not be read is an
/// error. `strict` keeps to the simple equate lines only. Returns
/// STATUS_DONE; STATUS_INPUT_ERROR, after the message, when the stream could
/// not be read; STATUS_OUTPUT_ERROR when reading stopped because the
/// definitions already took more than INC_READING_BUDGET.
int incpack_read(std::FILE* in, const std::string& input_name, bool strict,
                 std::vector<IncDefinition>* definitions);
/// The simple equate line: classify it; for a definition, fill `*definition`.
IncLineKind incpack_parse_line(const std::string& line, IncDefinition* definition);
/// The value token forms of the simple equate line ($hex, %binary, hex h,
/// binary b, decimal); false when `token` is none of them.
bool incpack_parse_value(const std::string& token, long long* value);
/// Calculator name order: negative, zero or positive like strcmp.
int incpack_compare_labels(const std::string& a, const std::string& b);
/// Give each definition the name the calculator can hold, made as srcpack
/// makes a program's (a name longer than 32 characters is abbreviated and
/// counted, "_000" first, in input order), so that a program's name and the
/// library's meet; one note lists the names so stored. `input_name` is the
/// input as messages name it.
void incpack_store_names(std::vector<IncDefinition>* definitions, const std::string& input_name);
/// Sort definitions into calculator name order (duplicates keep input order).
void incpack_sort(std::vector<IncDefinition>* definitions);
/// A variable file holding one archived AppVar with the constants library of
/// the (sorted) definitions; labels that pack under 3 bytes are reported and left
/// out, as are those already reported (not `stored`).
std::unique_ptr<VarFile> incpack_build(const std::vector<IncDefinition>& definitions, const std::string& var_name,
                                       const std::string& path);
/// The whole program; returns the exit status.
int incpack_main(int argc, char** argv);
