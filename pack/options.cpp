/*
 * Turns srcpack's command line into a PackOptions and holds the help text and the table of source
 * dialects. A dialect is just a set of flags, found by name through find_format, which serves both
 * the -f option and srcpack_dialect_flags. While options are read, the flags of the format are
 * kept apart from those set by single options and joined only at the end, so -f may stand before
 * or after the options that override it. The option table, its enum and the switch must be changed
 * together.
 */
#include "pack/options.h"

#include "common/ctype.h"
#include "common/diag.h"
#include "pack/context.h"

// Nothing ties this text to the tables below, so a new option, format or default has to be entered
// here by hand. -h and --version are listed although pack_options has no rows for them.
const ProgramText srcpack_text = {
    "srcpack",
    "[options] asm-file ...",
    "Options may include:\n"
    " -o, --output FILE:    write output to FILE\n"
    " -F, --force:          overwrite output file if it exists\n"
    " -a, --archive:        send variables to archive\n"
    " -f, --format NAME:    use the given source format\n"
    "                       (supported formats: tasm, spasm,\n"
    "                       zmasm, tpasm, miniasm)\n"
    " -b, --blank-lines:    include blank lines (as empty comments)\n"
    " -l, --long-comments:  do not wrap comments to fit calc screen\n"
    " -s, --case-sensitive: consider case when comparing symbols\n"
    "                       (default for all formats except spasm)\n"
    " -i, --preserve-case:  symbols that differ only in case are one, named as\n"
    "                       first written ('OP1' = 'op1'; default for spasm)\n"
    " -I, --fold-case:      convert all symbols to lowercase\n"
    " --no-precedence:      ignore operator precedence\n"
    "                       ('1+2*3' = 9; default for tasm/spasm)\n"
    " --normal-precedence:  use normal operator precedence\n"
    "                       ('1+2*3' = 7; default for other formats)\n",
    // The rest of --help.
    " -n, --name NAME:      name the variable NAME on the calculator (the first 8\n"
    "                       characters are kept); without it, each variable is\n"
    "                       named after its asm-file's base name in upper case\n"
    " --strict:             exit status 3 when a statement is kept as a comment\n"
    "                       for an error (the output is written all the same)\n"
    " -v, --verbose:        print every warning (else three of a kind per file)\n"
    " -j, --inline:         read each included file in place of its include line,\n"
    "                       marking where it begins and ends (srcunpack --split\n"
    "                       writes the files back)\n"
    " --include-dir DIR:    with -j, look for included files in DIR too, after the\n"
    "                       including file's folder (may be given again)\n"
    " -h, --help:           print this help text and exit\n"
    " --version:            print the version and exit\n"
    "More formats: quarn (Quarn's own syntax); short names t, s, z or zds, tp, m.\n"
    "Without -f, '@17' is octal, operators have normal precedence and symbols\n"
    "are case-sensitive. The asm-file '-' is standard input; '--' ends the options.\n"
    "srcunpack's text (first line ';#SECTION ...') is read back section by section.\n"
    "See srcpack(1) for what each format reads and what is kept as a comment.\n",
};

/// One source dialect: the names -f knows it by and the dialect flags it sets.
struct Dialect {
  // The first name must be set in each row: srcpack_dialect_names builds a string from it without
  // a null check.
  const char* names[3];  // unused names are null
  unsigned flags;
};

// The row order is the order in which srcpack_dialect_names lists the formats. A row with 0 is a
// format without special flags, which differs from giving no format at all: that selects
// DEFAULT_DIALECT_FLAGS.
static const Dialect dialects[] = {
    {{"tasm", "t"}, DIALECT_AT_OCTAL | DIALECT_NO_PRECEDENCE},
    {{"spasm", "s"},
     DIALECT_AT_OCTAL | DIALECT_NO_PRECEDENCE | DIALECT_ORG_IS_RORG | DIALECT_CASE_INSENSITIVE |
         DIALECT_REUSABLE_LABELS},
    {{"zmasm", "z", "zds"}, DIALECT_DOLLAR_LOCALS},
    {{"tpasm", "tp"}, 0},
    {{"miniasm", "m"}, 0},
    {{"quarn"}, 0},
};

/// The flags without -f.
constexpr unsigned DEFAULT_DIALECT_FLAGS = DIALECT_AT_OCTAL | DIALECT_SIGN_LABELS;

// Ignores case and knows the short names, so "ZDS" finds the zmasm row. `*bits` is written only on
// success; callers rely on this to keep their default otherwise.
static bool find_format(const char* name, unsigned* bits) {
  for (const Dialect& dialect : dialects) {
    for (const char* known : dialect.names) {
      // The null test has to come first, as most rows use fewer than three names.
      if (known != nullptr && ctype_equal_ignoring_case(name, known)) {
        *bits = dialect.flags;
        return true;
      }
    }
  }
  return false;
}

std::vector<std::string> srcpack_dialect_names() {
  std::vector<std::string> names;
  for (const Dialect& dialect : dialects) names.push_back(dialect.names[0]);
  return names;
}

// A null format gives the default flags and an unknown name gives nullopt. Formats such as quarn
// yield a present value of 0, so callers must test whether there is a value, not whether it is
// nonzero.
std::optional<unsigned> srcpack_dialect_flags(const char* format) {
  unsigned bits = DEFAULT_DIALECT_FLAGS;
  if (format != nullptr && !find_format(format, &bits)) return std::nullopt;
  return bits;
}

// srcpack's options, in the order they are tried; the enum follows the rows.
enum PackOption {
  // Each enumerator is the index of its row in pack_options, counted from 0.
  PACK_OPTION_OUTPUT,
  PACK_OPTION_FORMAT,
  PACK_OPTION_FORCE,
  PACK_OPTION_ARCHIVE,
  PACK_OPTION_BLANK_LINES,
  PACK_OPTION_LONG_COMMENTS,
  PACK_OPTION_NO_PRECEDENCE,
  PACK_OPTION_NORMAL_PRECEDENCE,
  PACK_OPTION_CASE_SENSITIVE,
  PACK_OPTION_PRESERVE_CASE,
  PACK_OPTION_FOLD_CASE,
  PACK_OPTION_VERBOSE,
  PACK_OPTION_NAME,
  PACK_OPTION_INLINE,
  PACK_OPTION_INCLUDE_DIR,
  PACK_OPTION_STRICT,
};

// Each row has the short letter (0 for none), the long name and whether a value follows. A row
// inserted here without its enumerator at the same place would send every later option to the
// wrong case, and it would still compile.
static const OptionRow pack_options[] = {
    {'o', "output", true},         {'f', "format", true},           {'F', "force", false},
    {'a', "archive", false},       {'b', "blank-lines", false},     {'l', "long-comments", false},
    {0, "no-precedence", false},   {0, "normal-precedence", false}, {'s', "case-sensitive", false},
    {'i', "preserve-case", false}, {'I', "fold-case", false},       {'v', "verbose", false},
    {'n', "name", true},           {'j', "inline", false},          {0, "include-dir", true},
    {0, "strict", false},
};

// Starts from fresh defaults, so nothing already in `*options` survives. For options that exclude
// each other the last one given wins.
CommandLine srcpack_read_options(int argc, char** argv, PackOptions* options) {
  *options = PackOptions();
  const char* program = option_program_name(argc, argv, srcpack_text.name);
  // The flags of the format, and what the other options set and keep from it.
  unsigned format_bits = DEFAULT_DIALECT_FLAGS;
  unsigned base = 0;
  // A set bit means that the format still decides this flag. An option that settles a flag clears
  // it here and puts its own choice into `base`.
  unsigned mask = 0xFFFFFFFFu;
  // The three case options are alternatives over these two flags, so each clears both before
  // setting its own. After "-I -s" neither is left.
  const unsigned case_bits = DIALECT_CASE_INSENSITIVE | DIALECT_FOLD_CASE;
  CommandLine command_line = options_read(argc, argv, srcpack_text, pack_options, [&](int row, const char* value) {
    switch (row) {
      case PACK_OPTION_OUTPUT:
        if (!option_names_something(program, "-o", "file", value)) return false;
        options->output_path = value;
        break;
      case PACK_OPTION_FORMAT:
        // A second -f replaces the flags of the first as a whole; they are not combined.
        if (!find_format(value, &format_bits)) {
          error_in(program, "unknown format '%s'", value);
          return false;
        }
        break;
      case PACK_OPTION_FORCE: options->force = true; break;
      case PACK_OPTION_ARCHIVE: options->archive = true; break;
      case PACK_OPTION_BLANK_LINES: options->comments.blank_lines = true; break;
      case PACK_OPTION_LONG_COMMENTS: options->comments.wrap = false; break;
      case PACK_OPTION_NO_PRECEDENCE:
        mask &= ~DIALECT_NO_PRECEDENCE;
        base |= DIALECT_NO_PRECEDENCE;
        break;
      case PACK_OPTION_NORMAL_PRECEDENCE:
        // Clearing the mask bit is what overrides the format: with "-f tasm",
        // DIALECT_NO_PRECEDENCE is dropped and DIALECT_AT_OCTAL stays. Clearing it in `base`
        // undoes an earlier --no-precedence.
        mask &= ~DIALECT_NO_PRECEDENCE;
        base &= ~DIALECT_NO_PRECEDENCE;
        break;
      case PACK_OPTION_CASE_SENSITIVE:
        mask &= ~case_bits;
        base &= ~case_bits;
        break;
      case PACK_OPTION_PRESERVE_CASE:
        mask &= ~case_bits;
        base = (base & ~case_bits) | DIALECT_CASE_INSENSITIVE;
        break;
      case PACK_OPTION_FOLD_CASE:
        mask &= ~case_bits;
        base = (base & ~case_bits) | DIALECT_FOLD_CASE;
        break;
      case PACK_OPTION_VERBOSE: options->verbose = true; break;
      case PACK_OPTION_NAME: options->variable_name = value; break;
      case PACK_OPTION_INLINE: options->inline_includes = true; break;
      // Unlike the other options with a value, this one adds up, and the folders keep their
      // command-line order.
      case PACK_OPTION_INCLUDE_DIR: options->include_folders.push_back(value); break;
      case PACK_OPTION_STRICT: options->strict = true; break;
    }
    return true;
  });
  // Joined only after all options are read, which makes the place of -f irrelevant: "-I -f spasm"
  // and "-f spasm -I" both lose spasm's DIALECT_CASE_INSENSITIVE and gain DIALECT_FOLD_CASE.
  options->flags = base | (format_bits & mask);
  return command_line;
}
