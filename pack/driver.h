// srcpack's command line, input loop and completion of each variable.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "common/options.h"

struct PackContext;

/// What srcpack's options decided.
struct PackOptions {
  const char* output_path = nullptr;    // -o; null: one file per input
  const char* variable_name = nullptr;  // -n; null: each variable named after its input
  bool force = false;                   // -F
  bool archive = false;                 // -a
  bool verbose = false;                 // -v: every warning, not three of a kind per file
  unsigned flags = 0;                   // dialect flags passed with every line; symtab_case_for
                                        // reads the symbol case from them
};

/// The dialect flags srcpack passes with every line after `-f format` (any
/// case, short names too) and no other option; null: without -f. 0 for a
/// format srcpack does not know.
unsigned srcpack_dialect_flags(const char* format);

/// Read all options of argv into `options`, and the inputs into the result;
/// its `go_on` is false after --help, --version and command-line errors.
CommandLine srcpack_read_options(int argc, char** argv, PackOptions* options);

/// What srcpack does at a `;#VARIABLE "NAME"` marker of srcunpack's text:
/// given the variable so far (`fresh` when no line went into it yet), return
/// the context that the lines after the marker go into, a new variable of that
/// name or the same one renamed; null refuses the marker after a message, and
/// it is read as an ordinary line.
using VariableStart = std::function<PackContext*(PackContext* current, const std::string& name, bool fresh)>;

/// Translate every line of `stream` into `context`, as srcunpack's text when its
/// first line that is not blank is a section heading; false (after the message)
/// on a read error and for a calculator variable file, which is refused. In
/// text whose first line that is not blank is a heading or a variable marker,
/// each marker goes to `start` (none: markers are ordinary lines), and the text
/// after it is read as a file of its own would be. False with `too_large` set
/// in the context of the line after which its variable can no longer fit, or
/// with `past_limit` set for a line past PACK_LINE_LIMIT or lines with new
/// names past PACK_NAME_BUDGET. `named_by_file` is called
/// before anything is read into the input's own variable, unless its first
/// line is a marker (which names the variable instead).
bool srcpack_translate_stream(PackContext* context, std::FILE* stream, unsigned flags,
                              const VariableStart& start = nullptr,
                              const std::function<void()>& named_by_file = nullptr);

/// Complete the variable of `context` after its last record: symbol index,
/// name block, imports, the section entries ("MAIN" alone for an ordinary
/// source), header and size word.
void srcpack_complete_variable(PackContext* context);

/// The whole program; returns the exit status.
int srcpack_main(int argc, char** argv);
