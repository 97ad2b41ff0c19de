#include "pack/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/charset.h"
#include "common/text.h"
#include "format/builtins.h"
#include "pack/context.h"
#include "pack/symtab.h"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_ident_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '.' ||
         c == '@';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Reserved words of expressions; kind 0x96 rows carry a register code.
struct Keyword {
  const char* name;
  int kind;
  int code;
};

constexpr Keyword keywords[] = {
    {"@", 0x43, 0},     {"@b", 0x42, 0},    {"@f", 0x43, 0},    {"a", 0x96, 7},
    {"af", 0x96, 22},   {"b", 0x96, 0},     {"bc", 0x96, 8},    {"c", 0x96, 1},
    {"d", 0x96, 2},     {"de", 0x96, 10},   {"e", 0x96, 3},     {"h", 0x96, 4},
    {"high", 0x91, 0},  {"hl", 0x96, 12},   {"i", 0x96, 24},    {"ix", 0x96, 16},
    {"ixh", 0x96, 28},  {"ixl", 0x96, 29},  {"iy", 0x96, 18},   {"iyh", 0x96, 36},
    {"iyl", 0x96, 37},  {"l", 0x96, 5},     {"low", 0x90, 0},   {"lpc", 0x41, 0},
    {"lsb", 0x90, 0},   {"m", 0x96, 47},    {"msb", 0x91, 0},   {"nc", 0x96, 42},
    {"nz", 0x96, 40},   {"p", 0x96, 46},    {"pc", 0x40, 0},    {"pe", 0x96, 45},
    {"po", 0x96, 44},   {"r", 0x96, 25},    {"sp", 0x96, 14},   {"z", 0x96, 41},
};

constexpr bool keywords_sorted() {
  for (std::size_t i = 1; i < std::size(keywords); i++) {
    const char* a = keywords[i - 1].name;
    const char* b = keywords[i].name;
    while (*a != '\0' && *a == *b) a++, b++;
    if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(keywords_sorted(), "keyword table must be sorted for binary search");

/// Up to four characters of a word as one number, first character highest and
/// zero padded, so that numbers order as the words do.
constexpr std::uint32_t keyword_code(const char* word) {
  std::uint32_t code = 0;
  for (int i = 0; i < 4; i++) {
    code = code << 8 | static_cast<unsigned char>(*word);
    if (*word != '\0') word++;
  }
  return code;
}

constexpr std::array<std::uint32_t, std::size(keywords)> keyword_codes = [] {
  std::array<std::uint32_t, std::size(keywords)> codes{};
  for (std::size_t i = 0; i < std::size(keywords); i++) codes[i] = keyword_code(keywords[i].name);
  return codes;
}();

constexpr bool keywords_fit_codes() {
  for (const Keyword& k : keywords) {
    if (std::char_traits<char>::length(k.name) > 4) return false;
  }
  return true;
}
static_assert(keywords_fit_codes(), "keywords are looked up by their four-character code");

/// Keyword row for a lower-case token of at most four characters, or null.
const Keyword* find_keyword(const char* token) {
  std::uint32_t code = keyword_code(token);
  const std::uint32_t* end = keyword_codes.data() + keyword_codes.size();
  const std::uint32_t* at = std::lower_bound(keyword_codes.data(), end, code);
  return at != end && *at == code ? &keywords[at - keyword_codes.data()] : nullptr;
}

ExprPtr single(const char** cursor, int length, int kind) {
  *cursor += length;
  return expr_new(kind);
}

/// The identifier rules for a token of `length` characters at *cursor.
ExprPtr lex_identifier(const char** cursor, std::size_t length, SymbolTable* symbols, unsigned flags) {
  const char* start = *cursor;
  char c = start[0];
  if ((flags & DIALECT_AT_OCTAL) && c == '@' && length > 1 &&
      std::all_of(start + 1, start + length, [](char d) { return d >= '0' && d <= '7'; })) {
    *cursor = start + 1;
    return lex_number(cursor, 8, false);
  }
  if (c == '0' && length > 1) {
    char second = lower(start[1]);
    if (second == 'x' || second == 'h' || second == 'o') {
      *cursor = start + 2;
      return lex_number(cursor, second == 'o' ? 8 : 16, false);
    }
  }
  if (is_digit(c)) {
    switch (lower(start[length - 1])) {
      case 'h': return lex_number(cursor, 16, true);
      case 'o': return lex_number(cursor, 8, true);
      case 'b': return lex_number(cursor, 2, true);
      default: return lex_number(cursor, 10, false);
    }
  }
  if (length <= 4) {
    char key[5] = {};
    for (std::size_t i = 0; i < length; i++) key[i] = lower(start[i]);
    if (const Keyword* row = find_keyword(key)) {
      *cursor = start + length;
      if (row->kind != 0x96) return expr_new(row->kind);
      if (row->code == 22 && **cursor == '\'') {
        (*cursor)++;
        return expr_new_register(20);
      }
      return expr_new_register(row->code);
    }
  }
  *cursor = start + length;
  std::string token(start, length);
  if (ExprPtr builtin = lookup_builtin(token.c_str(), flags)) return builtin;
  if (symbols == nullptr) return nullptr;
  // A null symbol means the table refused the name and has said why.
  SymbolNode* symbol = symtab_map_name(symbols, ascii_to_calc(token).c_str());
  if (symbol == nullptr) return nullptr;
  ExprPtr node = expr_new(0);
  node->symbol = symbol;
  return node;
}

}  // namespace

ExprPtr lex_token(const char** cursor, bool operand_position, SymbolTable* symbols, unsigned flags) {
  while (is_white(**cursor)) (*cursor)++;
  const char* p = *cursor;
  char c = *p;
  switch (c) {
    case '\0':
    case ';':
    case '\\': return expr_new(TOK_EOL);
    case ',': return single(cursor, 1, TOK_COMMA);
    case '(': return single(cursor, 1, TOK_LPAREN);
    case ')': return single(cursor, 1, TOK_RPAREN);
    case '[': return single(cursor, 1, TOK_LBRACKET);
    case ']': return single(cursor, 1, TOK_RBRACKET);
    case '*': return single(cursor, 1, 0xA0);
    case '/': return single(cursor, 1, 0xA1);
    case '+': return single(cursor, 1, 0xA3);
    case '^': return single(cursor, 1, 0xAE);
    case '~': return single(cursor, 1, 0x93);
    case '!': return p[1] == '=' ? single(cursor, 2, 0xAC) : single(cursor, 1, 0x94);
    case '&': return p[1] == '&' ? single(cursor, 2, TOK_LOGAND) : single(cursor, 1, 0xAD);
    case '|': return p[1] == '|' ? single(cursor, 2, TOK_LOGOR) : single(cursor, 1, 0xAF);
    case '-': return single(cursor, 1, operand_position ? 0x92 : 0xA4);
    case '<':
      if (p[1] == '<') return single(cursor, 2, 0xA5);
      if (p[1] == '=') return single(cursor, 2, 0xAA);
      if (p[1] == '>') return single(cursor, 2, 0xAC);
      return single(cursor, 1, 0xA8);
    case '>':
      if (p[1] == '>') return single(cursor, 2, 0xA6);
      if (p[1] == '=') return single(cursor, 2, 0xA9);
      return single(cursor, 1, 0xA7);
    case '=': return single(cursor, p[1] == '=' ? 2 : 1, 0xAB);
    case '\'':
    case '"': return lex_quoted(cursor);
    case '$': {
      char d = p[1];
      if ((flags & DIALECT_DOLLAR_LOCALS) && (lower(d) == 'f' || lower(d) == 'b') && !is_hex_digit(p[2]))
        return single(cursor, 2, lower(d) == 'f' ? 0x43 : 0x42);
      if (is_hex_digit(d)) {
        *cursor = p + 1;
        return lex_number(cursor, 16, false);
      }
      if (d == '$') return single(cursor, 2, 0x41);
      return single(cursor, 1, 0x40);
    }
    case '%':
      if (operand_position && (p[1] == '0' || p[1] == '1')) {
        *cursor = p + 1;
        return lex_number(cursor, 2, false);
      }
      return single(cursor, 1, 0xA2);
    default: break;
  }
  if (!is_ident_char(c)) {
    report_at_line("Unexpected '%c' in expression", c);
    return nullptr;
  }
  std::size_t length = 1;
  while (is_ident_char(p[length])) length++;
  return lex_identifier(cursor, length, symbols, flags);
}

ExprPtr lex_number(const char** cursor, int base, bool suffixed) {
  char* end = nullptr;
  long v = std::strtol(*cursor, &end, base);
  if (suffixed) {
    // The conversion must end at the radix letter, the token's last character.
    if (*end != '\0' && is_ident_char(end[1])) {
      report_at_line("Unexpected '%c' in base-%d numeric constant", *end, base);
      return nullptr;
    }
    *cursor = *end != '\0' ? end + 1 : end;
  } else {
    if (is_ident_char(*end)) {
      report_at_line("Unexpected '%c' in base-%d numeric constant", *end, base);
      return nullptr;
    }
    *cursor = end;
  }
  int kind;
  switch (base) {
    case 16: kind = v <= 255 ? 0x51 : 0x61; break;
    case 8: kind = v <= 255 ? 0x52 : 0x62; break;
    case 2: kind = v <= 255 ? 0x53 : 0x63; break;
    default: kind = v <= 63 ? 0xC0 : v <= 255 ? 0x50 : 0x60; break;
  }
  return expr_new_value(kind, static_cast<int>(v));
}

ExprPtr lex_quoted(const char** cursor) {
  const char* p = *cursor;
  char delimiter = *p;
  if (delimiter != '\0') p++;
  // First pass: find the closing delimiter; an escaped character never closes.
  const char* end = p;
  while (*end != '\0' && *end != delimiter) end += (*end == '\\' && end[1] != '\0') ? 2 : 1;
  // A constant that runs into the end of the line is a guess, not data: no token.
  if (*end == '\0') {
    report_at_line("Unterminated character constant");
    return nullptr;
  }

  ExprPtr node = expr_new(TOK_STRING);
  std::string& text = node->text;
  text.reserve(static_cast<std::size_t>(end - p));
  while (p < end) {
    char c = *p++;
    if (c != '\\') {
      text += c;
      continue;
    }
    text += text_unescape(&p, end);  // a terminated constant has a character after every backslash
  }
  node->value = static_cast<int>(text.size());
  *cursor = end + 1;
  return node;
}

const char* token_name(int kind) {
  switch (kind) {
    case 0x00: case 0x42: case 0x43: case 0x55: case 0x56: case 0x58: case 0x59: case 0x5A:
    case 0x64: case 0x65:
      return "symbol";
    case 0x40: case 0x41: case 0x96: return "register name";
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x60: case 0x61: case 0x62: case 0x63:
    case 0xC0:
      return "numeric constant";
    case 0x54: return "character constant";
    case 0x90: return "'lsb'";
    case 0x91: return "'msb'";
    case 0x92: case 0xA4: return "'-'";
    case 0x93: return "'~'";
    case 0x94: return "'!'";
    case 0xA0: return "'*'";
    case 0xA1: return "'/'";
    case 0xA2: return "'%'";
    case 0xA3: return "'+'";
    case 0xA5: return "'<<'";
    case 0xA6: return "'>>'";
    case 0xA7: return "'>'";
    case 0xA8: return "'<'";
    case 0xA9: return "'>='";
    case 0xAA: return "'<='";
    case 0xAB: return "'='";
    case 0xAC: return "'!='";
    case 0xAD: return "'&'";
    case 0xAE: return "'^'";
    case 0xAF: return "'|'";
    case TOK_EOL: return "end of line";
    case TOK_LPAREN: return "'('";
    case TOK_RPAREN: return "')'";
    case TOK_LBRACKET: return "'['";
    case TOK_RBRACKET: return "']'";
    case TOK_COMMA: return "','";
    case TOK_LOGAND: return "'&&'";
    case TOK_LOGOR: return "'||'";
    case TOK_STRING: return "string constant";
    default: return "unknown token";
  }
}

ExprPtr lookup_builtin(const char* name, unsigned flags) {
  int kind = 0;
  int value = 0;
  if (!builtin_find(name, (flags & DIALECT_BCALL_OPERAND) != 0, &kind, &value)) return nullptr;
  return expr_new_value(kind, value);
}
