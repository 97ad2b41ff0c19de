// The character classes and words of srcpack's line grammar, shared by the
// translator's files.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/ctype.h"
#include "pack/matcher.h"
#include "pack/words.h"

/// A character of a label field: a word character, '@', '$', '.' or any byte above 127.
inline bool line_is_label_char(unsigned char c) {
  return ctype_is_word_char(static_cast<char>(c)) || c == '@' || c == '$' || c == '.' || c >= 0x80;
}

inline bool line_is_mnemonic_char(unsigned char c) { return line_is_label_char(c) || c == '#'; }

/// Where a statement may end: a comment field, the next statement or the end.
inline bool line_ends_statement(char c) { return c == '\0' || c == ';' || c == '\\'; }

inline bool line_at_space(const char* p) { return ctype_is_space(*p); }

inline const char* line_skip_space(const char* p) {
  while (line_at_space(p)) p++;
  return p;
}

/// Copy of `length` bytes of `text` with only 'A'-'Z' lowered.
inline std::string line_lower_copy(const char* text, std::size_t length) {
  return ctype_lower_copy(std::string_view(text, length));
}

/// True when a lower-case word is an instruction's or a directive's, never a label.
inline bool line_is_keyword(const std::string& lower_word) {
  return find_mnemonic(lower_word.c_str()) != 0 || word_is_keyword(word_find(lower_word));
}

/// The lower-case word at `p` (mnemonic characters), and in *end where it ends.
inline std::string line_word_at(const char* p, const char** end) {
  *end = p;
  while (line_is_mnemonic_char(static_cast<unsigned char>(**end))) (*end)++;
  return line_lower_copy(p, static_cast<std::size_t>(*end - p));
}
