// Per-file state of srcpack and the record appender.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/diag.h"
#include "common/varfile.h"
#include "format/expr_code.h"
#include "format/layout.h"
#include "pack/symtab.h"

/// Dialect flag word passed with every line: the rules of the source's
/// assembler, from -f and the precedence and case options.
enum DialectFlags : unsigned {
  DIALECT_DOLLAR_LOCALS = 0x008,
  DIALECT_AT_OCTAL = 0x010,
  DIALECT_NO_PRECEDENCE = 0x020,
  DIALECT_ORG_IS_RORG = 0x080,
  DIALECT_CASE_INSENSITIVE = 0x100,
  DIALECT_FOLD_CASE = 0x200,
  DIALECT_REUSABLE_LABELS = 0x400,  // spasm: '_' defines an anonymous label, -_, +_ and '_' refer to one
  DIALECT_PRINTED_TEXT = 0x800,     // srcunpack's text: no hint about other dialects
  DIALECT_SIGN_LABELS = 0x1000,     // Brass: '-:', '+:', '--:' are anonymous labels, {-}, {+}, {--} refer to them
};

/// What the translator adds to the dialect flags for the operands of one
/// statement; no option sets it.
enum StatementFlags : unsigned {
  STATEMENT_BCALL_OPERAND = 0x040,  // system routine names without their '_': the operand of bcall
};

/// What the comment options of the command line ask for; the same for every
/// dialect.
struct CommentOptions {
  bool blank_lines = false;  // -b: a blank line is an empty comment record
  bool wrap = true;          // -l clears it: comment lines are joined and wrapped to the screen
};

struct IncludeSearch;

/// Where a symbol was first defined, by a label or an equate; line 0: not yet.
/// The arm of one open condition: the condition's number in the file and
/// which arm (0 before its else, 1 after).
struct ConditionArm {
  int condition = 0;
  int arm = 0;
};

struct SymbolDefinition {
  long long line = 0;
  bool equate = false;
  std::vector<ConditionArm> arms;  // the open conditions where it stands, outermost first
};

/// State of one input file while it is packed.
struct PackContext {
  SymbolTablePtr symbols;   // the symbols of this input
  CommentOptions comments;  // how its comments and blank lines are stored
  SourcePosition position;  // the input and the line being translated
  std::vector<std::uint32_t> ref_counts = std::vector<std::uint32_t>(SYMBOL_ID_LIMIT);
  std::string pending_text;  // empty: no paragraph pending
  int pending_semicolons = 0;
  int pending_indent = 0;
  long long pending_line = 0;  // line of the paragraph's first comment
  bool last_was_empty_comment = false;
  VarEntry* var = nullptr;
  unsigned long other_data = 0;     // data-section bytes of the file's variables before this one
  std::size_t name_line_bytes = 0;  // length of the lines that brought new symbols
  int index_start = 0;              // body offsets, set at completion
  int names_start = 0;
  bool roundtrip = false;                     // the input is text printed by srcunpack
  std::vector<SectionEntry> sections;         // its headings, in file order
  std::vector<VarRef> imports;                // its ;#IMPORT lines, in file order
  std::vector<std::uint8_t> data_records;     // a data statement's records until all are encoded
  long long macro_line = 0;                   // line of a macro definition not yet ended; 0: none
  std::vector<SymbolDefinition> definitions;  // by symbol ID: its first label or equate
  bool precedence_told = false;               // the note on the precedence rule was given
  std::vector<ConditionArm> arms;             // the conditions open at this line
  int conditions = 0;                         // conditions begun so far
  // Flags set by "#define NAME" alone, which are not stored: the name in
  // calculator codes and the line of its first definition.
  std::vector<std::pair<std::string, long long>> refused_flags;
  long long comment_block_line = 0;  // line of a #comment block not yet ended; 0: none
  // Anonymous labels by the run of signs that names them in Brass source (-2
  // for "--", 1 for "+", 0 for '@' and the other dialects' ones): the last one
  // defined, and the references to a next one that is not defined yet.
  long long anon_line = 0;  // 0: none defined yet
  int anon_run = 0;
  std::vector<std::pair<int, long long>> anon_ahead;  // run, line of the reference
  // Comment characters without a calculator form, replaced as they were stored.
  long long replaced_characters = 0;
  long long replaced_first_line = 0;
  unsigned char replaced_first = 0;      // the first such character
  bool keeping_source = false;           // a '*' comment of source text is being stored
  bool system_include_noted = false;     // the include of the built-in system equates was told about
  bool other_calculator_warned = false;  // an include of another calculator's equates was warned about
  IncludeSearch* includes = nullptr;     // --inline: where included files are looked for; not owned
  long long diag_input = 0;              // its warnings are limited per kind until translate_end
  PackContext() = default;
  PackContext(const PackContext&) = delete;
  PackContext& operator=(const PackContext&) = delete;
  ~PackContext();
};

/// Create a context for a new file: symbol table in `mode`, counters zero,
/// `var` as output, comments stored as `comments` asks, and an input opened
/// for its warnings (diag_begin_input).
std::unique_ptr<PackContext> pack_context_new(SymbolCase mode, VarEntry* var,
                                              const CommentOptions& comments = CommentOptions());

/// Append one record (first byte = header) to context->var, dropping an empty
/// comment record that follows another, and count its symbol references.
void append_record(PackContext* context, const std::uint8_t* record);

/// The note, once per input, that lists the symbols stored under another name
/// than the source gives them (a '.' inside, a character no name holds, more
/// than 32 characters), each as written and as stored; nothing when none is.
void pack_report_renamed_symbols(const PackContext* context);

/// Body length of the variable so far (data length minus the size word).
int pack_body_length(const PackContext* context);

/// The longest source line read: a line's cost stays a few times this. A
/// longer line is reported, and reading the input stops there.
constexpr std::size_t PACK_LINE_LIMIT = std::size_t(1) << 20;

/// The symbol table keeps each name whole: reading stops when the lines that
/// brought new symbols are longer than this in all, far more than the names
/// of a variable of 64 KiB need.
constexpr std::size_t PACK_NAME_BUDGET = std::size_t(16) << 20;

/// A comment paragraph is written out once it is this long, so that comment
/// lines without end cost no more than this.
constexpr std::size_t PACK_PENDING_TEXT_LIMIT = 65536;

/// Whether the variable can no longer fit its file: the bytes written so far
/// and those its completion adds for certain (an index entry per symbol ID,
/// the name block's first byte, the section entry) are past what the file's
/// length word counts.
bool pack_variable_cannot_fit(const PackContext* context);
