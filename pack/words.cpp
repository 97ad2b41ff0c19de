/*
 * Classifies a lower-case word of an assembler dialect: a directive, a refused word, a block
 * marker or another spelling of an instruction. The rows are written grouped by subject, sorted by
 * word while compiling, and checked by a static_assert, so lookups work on constant data and need
 * no set-up call. word_find takes off a prefix, searches the sorted rows and returns a Word that
 * points into them. The remaining functions answer questions from that Word and accept one without
 * a row.
 */
#include "pack/words.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "format/directive_table.h"
#include "format/records.h"
#include "pack/context.h"

namespace {

// The text is fixed: include, .include and #include share one row, so each carries this message
// with its '#', however it was written.
constexpr const char* INCLUDE_REFUSED = "#INCLUDE directive is not supported";
constexpr const char* DEFINE_REFUSED = "#DEFINE directive is not supported";
constexpr const char* ECHO_REFUSED =
    "'%s' prints a message while a PC assembler runs, which the calculator cannot; the statement is kept as a "
    "comment";

// Every word of the dialects that is not an instruction mnemonic, and the
// instruction words that other assemblers spell differently. A word with two
// meanings by its prefix has a row for each.
// clang-format off
constexpr WordRow rows[] = {
    // Coded directives: the operands are read as the code's row of DIRECTIVES says.
    {"align",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_ALIGN},
    {"ascii",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_STRING},
    {"asciz",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_STRING_ZERO},
    {"assert",     PREFIX_ANY,  WORD_DIRECTIVE, DIR_ASSERT},
    {"b_call",     PREFIX_ANY,  WORD_BCALL,     DIR_BCALL},
    {"b_jump",     PREFIX_ANY,  WORD_BCALL,     DIR_BJUMP},
    {"bcall",      PREFIX_ANY,  WORD_BCALL,     DIR_BCALL},
    {"bjump",      PREFIX_ANY,  WORD_BCALL,     DIR_BJUMP},
    {"block",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_DS},
    {"break",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_BREAK},
    {"byte",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DB},
    {"db",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_DB},
    {"defb",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DB},
    {"defm",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DB},
    {"defs",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DS},
    {"defw",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DW},
    {"ds",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_DS},
    {"dm",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_DB},
    {"dw",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_DW},
    {"fill",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DS},
    {"else",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_ELSE},
    {"endif",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_ENDIF},
    {"if",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_IF},
    {"ifdef",      PREFIX_ANY,  WORD_DIRECTIVE, DIR_IFDEF},
    {"ifndef",     PREFIX_ANY,  WORD_DIRECTIVE, DIR_IFNDEF},
    {"incbin",     PREFIX_ANY,  WORD_DIRECTIVE, DIR_INCBIN},
    {"jq",         PREFIX_ANY,  WORD_DIRECTIVE, DIR_JQ},
    {"org",        PREFIX_ANY,  WORD_DIRECTIVE, DIR_ORG},
    {"rorg",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_RORG},
    {"text",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_STRING},
    {"word",       PREFIX_ANY,  WORD_DIRECTIVE, DIR_DW},
    // Words that store nothing.
    {"end",        PREFIX_ANY,  WORD_END},
    {"list",       PREFIX_ANY,  WORD_IGNORED},
    {"nolist",     PREFIX_ANY,  WORD_IGNORED},
    {"processor",  PREFIX_ANY,  WORD_IGNORED},
    // Refused, with their message.
    {"define",     PREFIX_NONE | PREFIX_DOT, WORD_REFUSED, 0, UNKNOWN_INSTRUCTION},
    {"elif",       PREFIX_ANY,  WORD_REFUSED,      0, UNKNOWN_INSTRUCTION},
    {"echo",       PREFIX_ANY,  WORD_REFUSED,      0, ECHO_REFUSED},
    {"echoln",     PREFIX_ANY,  WORD_REFUSED,      0, ECHO_REFUSED},
    {"include",    PREFIX_ANY,  WORD_INCLUDE,      0, INCLUDE_REFUSED},
    {"defcont",    PREFIX_HASH, WORD_REFUSED_LINE, 0, DEFINE_REFUSED},
    {"define",     PREFIX_HASH, WORD_DEFINE,       0, DEFINE_REFUSED},
    // Equates.
    {"equ",        PREFIX_NONE | PREFIX_DOT, WORD_EQUATE, 0, nullptr, SPELL_NONE, true},
    {"set",        PREFIX_DOT,  WORD_SET,         0, nullptr, SPELL_NONE, true},
    // Blocks of lines that are kept as comments.
    {"macro",      PREFIX_ANY,  WORD_MACRO_START},
    {"endm",       PREFIX_ANY,  WORD_MACRO_END},
    {"endmacro",   PREFIX_ANY,  WORD_MACRO_END,   0, nullptr, SPELL_NONE, true},
    {"comment",    PREFIX_HASH, WORD_BLOCK_START},
    {"endcomment", PREFIX_HASH, WORD_BLOCK_END},
    // Other spellings of instructions.
    {"sl1",        PREFIX_NONE, WORD_SPELLING, 0, "slia", SPELL_MNEMONIC},
    {"sli",        PREFIX_NONE, WORD_SPELLING, 0, "slia", SPELL_MNEMONIC},
    {"sll",        PREFIX_NONE, WORD_SPELLING, 0, "slia", SPELL_MNEMONIC},
    {"and",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR},
    {"cp",         PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR},
    {"or",         PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR},
    {"sub",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR},
    {"xor",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR},
    {"adc",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR_LEFT_OUT},
    {"add",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR_LEFT_OUT},
    {"sbc",        PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_ACCUMULATOR_LEFT_OUT},
    {"ex",         PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_EX_HL_DE},
    {"in",         PREFIX_NONE, WORD_SPELLING, 0, nullptr, SPELL_IN_FLAGS},
};
// clang-format on

constexpr bool word_before(const WordRow& a, const WordRow& b) { return std::string_view(a.word) < b.word; }

/// The rows sorted by word, by the compiler, for binary search.
constexpr std::array<WordRow, std::size(rows)> sorted_rows = [] {
  // The array starts value-initialized and is then overwritten in full. Running std::copy and
  // std::sort in a constant expression needs C++20.
  std::array<WordRow, std::size(rows)> all{};
  std::copy(std::begin(rows), std::end(rows), all.begin());
  // Only the word is compared and std::sort is not stable, so the two "define" rows may end up in
  // either order. word_find does not depend on it, because it tests the prefixes of each row with
  // an equal word.
  std::sort(all.begin(), all.end(), word_before);
  return all;
}();

/// Rows of one word take different prefixes; a directive row has a code that srcpack reads.
constexpr bool rows_are_sound() {
  // Sorting has put equal words side by side, so neighbours are compared. The two "define" rows
  // pass: their masks are 1 | 2 = 3 and 4, and 3 & 4 is 0.
  for (std::size_t i = 1; i < sorted_rows.size(); i++) {
    const WordRow& a = sorted_rows[i - 1];
    const WordRow& b = sorted_rows[i];
    if (std::string_view(a.word) == b.word && (a.prefixes & b.prefixes) != 0) return false;
  }
  for (const WordRow& row : sorted_rows) {
    // Rows of other roles do not use their code, so there is nothing to look up for them.
    if (row.role != WORD_DIRECTIVE && row.role != WORD_BCALL) continue;
    // Searched here, not through directive_row: under the undefined-behaviour
    // sanitizer g++ cannot compare the pointer it returns while compiling.
    bool read = false;
    // A code that DIRECTIVES lists, but with OPERANDS_NOT_READ, does not count as found.
    for (const DirectiveRow& directive : DIRECTIVES)
      read = read || (directive.code == row.code && directive.operands != OPERANDS_NOT_READ);
    if (!read) return false;
  }
  return true;
}
static_assert(rows_are_sound(), "a word and its prefix name one row; a directive word names a code srcpack reads");

// The result is one bit of a row's prefix mask. Having no prefix is a bit of its own (1, not 0),
// so a row can refuse a bare word, as "comment" does by taking only '#'.
unsigned prefix_of(char c) {
  if (c == '.') return PREFIX_DOT;
  if (c == '#') return PREFIX_HASH;
  return PREFIX_NONE;
}

}  // namespace

// At most one character goes: "..db" becomes ".db", which no row has, and "." becomes empty. The
// result views the caller's characters, so they must outlive it.
std::string_view word_without_prefix(std::string_view word) {
  if (!word.empty() && prefix_of(word[0]) != PREFIX_NONE) word.remove_prefix(1);
  return word;
}

// The comparison is exact, so the caller must lower the case first: "DB" finds nothing.
Word word_find(std::string_view lower_word) {
  // The prefix is read before the next statement strips it. The empty check comes first because an
  // empty view has no word[0] to read.
  const unsigned prefix = lower_word.empty() ? PREFIX_NONE : prefix_of(lower_word[0]);
  lower_word = word_without_prefix(lower_word);
  // This finds the first row whose word is not less than the one sought, which need not be equal:
  // "d" stops at "db". The loop below therefore compares the word again before using a row.
  const WordRow* at = std::lower_bound(sorted_rows.begin(), sorted_rows.end(), lower_word,
                                       [](const WordRow& row, std::string_view w) { return row.word < w; });
  // For "#define" the prefix bit is 4: the row with mask 3 is passed over and the one with mask 4
  // is returned. For "#equ" the single row has mask 3, so the loop runs out and the result has a
  // null row.
  for (; at != sorted_rows.end() && at->word == lower_word; ++at) {
    if ((at->prefixes & prefix) != 0) return Word{at, prefix != PREFIX_NONE};
  }
  return Word{};
}

// "bcall" and "b_jump" give the flag, "#bcall" gives 0, and so does a word without a row, since
// word_is is false for it.
unsigned word_operand_flags(const Word& word) {
  // The system routine rule holds for the words as the calculator's own sources write them.
  return word_is(word, WORD_BCALL) && !word.prefixed ? STATEMENT_BCALL_OPERAND : 0u;
}

// A word without a row gives false, so bare "set" is no keyword here; "equ" has a row but may be a
// label, and gives false too. A spelling row such as "sll" gives true.
bool word_is_keyword(const Word& word) { return word.row != nullptr && !word.row->may_be_label; }
