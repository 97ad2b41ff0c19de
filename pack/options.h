// srcpack's command line: the help text, the dialects of -f and the option rows.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/options.h"
#include "pack/context.h"

/// What srcpack's options decided.
struct PackOptions {
  const char* output_path = nullptr;         // -o; null: one file per input
  const char* variable_name = nullptr;       // -n; null: each variable named after its input
  bool force = false;                        // -F
  bool archive = false;                      // -a
  bool verbose = false;                      // -v: every warning, not three of a kind per file
  bool strict = false;                       // --strict: an error in a line gives exit status 3
  bool inline_includes = false;              // -j, --inline: included files are read in place of their lines
  std::vector<const char*> include_folders;  // --include-dir, in the order given
  unsigned flags = 0;                        // dialect flags passed with every line; symtab_case_for
                                             // reads the symbol case from them
  CommentOptions comments;                   // -b and -l
};

/// The dialect flags srcpack passes with every line after `-f format` (any
/// case, short names too) and no other option; null: without -f. None for a
/// format srcpack does not know.
std::optional<unsigned> srcpack_dialect_flags(const char* format);
/// The first name of each dialect of -f, in the table's order: the names the
/// help, the manual, the page and the completion offer.
std::vector<std::string> srcpack_dialect_names();

/// Read all options of argv into `options`, and the inputs into the result;
/// its `go_on` is false after --help, --version and command-line errors.
CommandLine srcpack_read_options(int argc, char** argv, PackOptions* options);

/// srcpack's name, usage and help text.
extern const ProgramText srcpack_text;
