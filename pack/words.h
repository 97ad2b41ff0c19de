// The words of the dialects that srcpack knows besides the instruction
// mnemonics: one row each, with what the translator does with it.
#pragma once
#include <string_view>

/// What a word does in a statement's mnemonic field.
enum WordRole {
  WORD_DIRECTIVE,     // a coded directive: `code`, read as its row of DIRECTIVES says
  WORD_BCALL,         // the same, its operand a system routine named without '_' (`code`)
  WORD_IGNORED,       // dropped without a message
  WORD_END,           // dropped; an entry point after it is kept as a comment
  WORD_REFUSED,       // `text`, the message (the word as written for its %s); the statement is kept
  WORD_REFUSED_LINE,  // `text`, the message; the line is kept from the word on
  WORD_INCLUDE,       // an include: as WORD_REFUSED_LINE, but a note for the system equates' file
  WORD_DEFINE,        // a one-constant definition is an equate; any other is WORD_REFUSED_LINE
  WORD_EQUATE,        // NAME equ VALUE
  WORD_SET,           // NAME .set VALUE: stored as an equate, with a warning
  WORD_MACRO_START,   // the lines up to the macro's end are its text, kept as comments
  WORD_MACRO_END,     // the end of a macro's text
  WORD_BLOCK_START,   // the lines up to the block's end are comments
  WORD_BLOCK_END,     // the end of a comment block
  WORD_SPELLING,      // another spelling of an instruction, rewritten as `spelling` says
};

/// How a WORD_SPELLING row rewrites its statement into the plain form.
enum Spelling {
  SPELL_NONE,
  SPELL_MNEMONIC,              // the mnemonic `text` in its place ("sll b" is "slia b")
  SPELL_ACCUMULATOR,           // the accumulator written out, when no form takes it: "sub a,b" is "sub b"
  SPELL_ACCUMULATOR_LEFT_OUT,  // the accumulator left out, when no form takes that: "add c" is "add a,c"
  SPELL_EX_HL_DE,              // the pair in the other order: "ex hl,de" is "ex de,hl"
  SPELL_IN_FLAGS,              // the flags register as destination: "in f,(c)" is "in (c)"
};

/// The prefixes a word takes: none, '.' or '#'.
enum WordPrefix : unsigned { PREFIX_NONE = 1, PREFIX_DOT = 2, PREFIX_HASH = 4, PREFIX_ANY = 7 };

/// The message of a mnemonic that no row and no instruction knows.
inline constexpr const char* UNKNOWN_INSTRUCTION = "Unknown instruction '%s'";

struct WordRow {
  const char* word;  // lower case, without its prefix
  unsigned prefixes;
  WordRole role;
  int code = 0;                    // WORD_DIRECTIVE, WORD_BCALL: the directive code
  const char* text = nullptr;      // the message of a refused word; SPELL_MNEMONIC: the plain mnemonic
  Spelling spelling = SPELL_NONE;  // WORD_SPELLING
  bool may_be_label = false;       // at the start of a line, the word may be a label's name
};

/// A word as the translator found it: its row, or null, and whether it had a prefix.
struct Word {
  const WordRow* row = nullptr;
  bool prefixed = false;
};

/// The word without one leading '.' or '#'.
std::string_view word_without_prefix(std::string_view word);
/// The row of a lower-case word: one leading '.' or '#' is taken off, and the
/// rest must be a row's word and the prefix one that the row takes.
Word word_find(std::string_view lower_word);
/// True when the role is `role`.
inline bool word_is(const Word& word, WordRole role) { return word.row != nullptr && word.row->role == role; }
/// The dialect flags that reading the word's operands adds.
unsigned word_operand_flags(const Word& word);
/// True when a word at the start of a line is this word, never a label (for
/// instruction mnemonics, ask the matcher).
bool word_is_keyword(const Word& word);
