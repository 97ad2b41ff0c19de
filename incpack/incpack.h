// incpack: an include file of equates into a constants library.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct VarFile;

/// One accepted equate: the label as written and its value (low 16 bits stored).
struct IncDefinition {
  std::string label;
  long value = 0;
};

/// The command line after option handling.
struct IncOptions {
  bool has_input = false;
  std::string input;       // "-" is standard input
  bool has_output = false;
  std::string output;      // "-" is standard output
  bool has_name = false;
  std::string name;
};

/// What one input line turned out to be.
enum IncLineKind { INC_LINE_EMPTY, INC_LINE_DEFINITION, INC_LINE_ERROR };

/// Read the options and the input name; 0, or exit status 1 after a message.
int incpack_parse_args(int argc, char** argv, IncOptions* options);
/// Read every line of `in` into `definitions`, in input order; each bad line is
/// reported with `input_name` and sets *syntax_error. False, after the
/// message, when the stream could not be read.
bool incpack_read(std::FILE* in, const std::string& input_name,
                  std::vector<IncDefinition>* definitions, bool* syntax_error);
/// Classify one line; for a definition, fill `*definition`.
IncLineKind incpack_parse_line(const std::string& line, IncDefinition* definition);
/// Calculator name order: negative, zero or positive like strcmp.
int incpack_compare_labels(const std::string& a, const std::string& b);
/// Sort definitions into calculator name order (duplicates keep input order).
void incpack_sort(std::vector<IncDefinition>* definitions);
/// A variable file holding one archived AppVar with the constants library of
/// the (sorted) definitions; labels that pack under 3 bytes are reported and left out.
std::unique_ptr<VarFile> incpack_build(const std::vector<IncDefinition>& definitions,
                                       const std::string& var_name, const std::string& path);
/// The whole program; returns the exit status.
int incpack_main(int argc, char** argv);
