// The words of include files and what a line of code is: comments removed
// (C block comments may span lines), then the line classified as a
// definition, a directive that defines nothing or the start of a block.
#pragma once
#include <cstddef>
#include <string>

// What a directive word does; a word may do several things.
enum ReaderWordRole : unsigned {
  WORD_DIRECTIVE = 1,  // defines no constant, with or without a leading '.'
  WORD_HASH = 2,       // may follow '#' and a blank (after '#' and a blank anything else is a comment)
  WORD_MACRO_START = 4,
  WORD_MACRO_END = 8,
  WORD_IF_START = 16,
  WORD_IF_MIDDLE = 32,
  WORD_IF_END = 64,
};

/// Whether the directive word `key` (lower case, without '.' or '#') has `role`.
bool reader_word_has(const std::string& key, unsigned role);

enum ReaderBlock { BLOCK_NONE, BLOCK_MACRO, BLOCK_IF0, BLOCK_COMMENT_DIRECTIVE, BLOCK_C_COMMENT };

/// C block comments: whether one is open and where it opened.
struct ReaderComment {
  bool open = false;
  bool opened = false;  // one opened in the line being read
  bool enabled = true;  // false once an unclosed comment was read again
  long long start = 0;
  long long skipped = 0;
};

/// The code of a line: comments (';', "//", C block comments) removed outside
/// quotes; a block comment may go on over several lines.
std::string reader_code(ReaderComment* comment, const std::string& line);

enum ReaderLineKind {
  LINE_NOTHING,       // a comment after '#' and a blank
  LINE_DEFINITION,    // `name` takes the value `value`
  LINE_MACRO_DEFINE,  // #define or .define: a constant if `value` reads, else text to substitute
  LINE_SKIPPED,       // defines no constant: a directive, a label, a text macro
  LINE_ERROR,         // a syntax error
};

/// What a line of code is; `opens` is the block it opens, if any.
struct ReaderLine {
  ReaderLineKind kind = LINE_NOTHING;
  std::string name;
  std::string value;
  ReaderBlock opens = BLOCK_NONE;
};

/// A line of code outside blocks, not blank and not a simple equate.
ReaderLine reader_classify(const std::string& code);

/// `s` in lower case.
std::string reader_lower(const std::string& s);
/// Move `*pos` past blanks and control characters.
void reader_skip_blanks(const std::string& s, std::size_t* pos);
/// `s` without blanks and control characters at either end.
std::string reader_trim(const std::string& s);
/// A word at `*pos`: an optional leading '.' or '#' and a run of letters,
/// digits and '_'.
std::string reader_word(const std::string& s, std::size_t* pos);
/// A word's key: lower case, without its leading '.' or '#'.
std::string reader_key(const std::string& word);
