// Character classes of source text, one home for each: ASCII only, the same
// whatever the locale, and no byte above 127 in any of them. Where one part of
// the tool chain reads a different set, its name here says how it differs.
#pragma once
#include <string>
#include <string_view>

/// Space or tab: what stands between the fields of a line.
constexpr bool ctype_is_blank(char c) { return c == ' ' || c == '\t'; }

/// Blank, line ends and form feed: white space in assembler source (the C
/// library's set without the vertical tab).
constexpr bool ctype_is_space(char c) { return ctype_is_blank(c) || c == '\n' || c == '\r' || c == '\f'; }

/// Blank, and the control bytes an include file may hold inside a line: CR,
/// form feed, vertical tab and the Ctrl-Z that ends a file of old DOS editors.
constexpr bool ctype_is_blank_or_control(char c) {
  return ctype_is_blank(c) || c == '\r' || c == '\f' || c == '\v' || c == '\x1A';
}

constexpr bool ctype_is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool ctype_is_octal_digit(char c) { return c >= '0' && c <= '7'; }
constexpr bool ctype_is_hex_digit(char c) {
  return ctype_is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr bool ctype_is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool ctype_is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool ctype_is_letter(char c) { return ctype_is_upper(c) || ctype_is_lower(c); }
constexpr bool ctype_is_letter_or_digit(char c) { return ctype_is_letter(c) || ctype_is_digit(c); }

/// Letter, digit or '_': a word of C and of the equate files.
constexpr bool ctype_is_word_char(char c) { return ctype_is_letter_or_digit(c) || c == '_'; }

/// 'A'-'Z' lowered, 'a'-'z' raised; every other byte stays as it is.
constexpr char ctype_lower(char c) { return ctype_is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ctype_upper(char c) { return ctype_is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

/// A copy with only 'A'-'Z' lowered (or 'a'-'z' raised).
inline std::string ctype_lower_copy(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = ctype_lower(c);
  return copy;
}
inline std::string ctype_upper_copy(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = ctype_upper(c);
  return copy;
}

/// True when `a` and `b` are equal but for the case of 'A'-'Z'.
constexpr bool ctype_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++) {
    if (ctype_lower(a[i]) != ctype_lower(b[i])) return false;
  }
  return true;
}
/// True when `text` begins with `prefix` but for the case of 'A'-'Z'.
constexpr bool ctype_starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ctype_equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}
/// strcmp of the two texts with 'A'-'Z' lowered: the bytes in unsigned order,
/// a text before the longer ones it begins.
constexpr int ctype_compare_ignoring_case(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); i++) {
    unsigned char x = static_cast<unsigned char>(ctype_lower(a[i]));
    unsigned char y = static_cast<unsigned char>(ctype_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

/// The value of a digit or letter as a digit of a number: 0-9, then a-z and
/// A-Z for 10-35; -1 for any other byte.
constexpr int ctype_digit_value(char c) {
  if (ctype_is_digit(c)) return c - '0';
  if (ctype_is_lower(c)) return c - 'a' + 10;
  if (ctype_is_upper(c)) return c - 'A' + 10;
  return -1;
}
