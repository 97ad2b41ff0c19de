#include "pack/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "common/text.h"
#include "format/builtins.h"
#include "format/expr_code.h"
#include "pack/context.h"
#include "pack/symtab.h"

namespace {

/// A character of a name in an expression: a word character, '.' or '@'.
bool is_ident_char(char c) { return ctype_is_word_char(c) || c == '.' || c == '@'; }

/// Reserved words of expressions; EX_REGISTER rows carry a register code.
struct Keyword {
  const char* name;
  int kind;
  int code;
};

constexpr Keyword keywords[] = {
    {"@", EX_ANON_FWD, 0},
    {"@b", EX_ANON_BACK, 0},
    {"@f", EX_ANON_FWD, 0},
    {"a", EX_REGISTER, REG_A},
    {"af", EX_REGISTER, REG_AF},
    {"b", EX_REGISTER, REG_B},
    {"bc", EX_REGISTER, REG_BC},
    {"c", EX_REGISTER, REG_C},
    {"d", EX_REGISTER, REG_D},
    {"de", EX_REGISTER, REG_DE},
    {"e", EX_REGISTER, REG_E},
    {"h", EX_REGISTER, REG_H},
    {"high", EX_MSB, 0},
    {"hl", EX_REGISTER, REG_HL},
    {"i", EX_REGISTER, REG_I},
    {"ix", EX_REGISTER, REG_IX},
    {"ixh", EX_REGISTER, REG_IXH},
    {"ixl", EX_REGISTER, REG_IXL},
    {"iy", EX_REGISTER, REG_IY},
    {"iyh", EX_REGISTER, REG_IYH},
    {"iyl", EX_REGISTER, REG_IYL},
    {"l", EX_REGISTER, REG_L},
    {"low", EX_LSB, 0},
    {"lpc", EX_LPC, 0},
    {"lsb", EX_LSB, 0},
    {"m", EX_REGISTER, COND_M},
    {"msb", EX_MSB, 0},
    {"nc", EX_REGISTER, COND_NC},
    {"nz", EX_REGISTER, COND_NZ},
    {"p", EX_REGISTER, COND_P},
    {"pc", EX_PC, 0},
    {"pe", EX_REGISTER, COND_PE},
    {"po", EX_REGISTER, COND_PO},
    {"r", EX_REGISTER, REG_R},
    {"sp", EX_REGISTER, REG_SP},
    {"z", EX_REGISTER, COND_Z},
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

/// The `length` characters at `start` as a terminated string, in calculator
/// codes when `to_calc`: in `local` (64 bytes) when they fit, else in `spill`.
const char* name_copy(const char* start, std::size_t length, bool to_calc, char* local, std::string* spill) {
  char* out = local;
  if (length >= 64) {
    spill->assign(length, '\0');
    out = spill->data();
  }
  for (std::size_t i = 0; i < length; i++) {
    out[i] = to_calc ? ascii_to_calc_char(static_cast<unsigned char>(start[i])) : start[i];
  }
  out[length] = '\0';
  return out;
}

/// The identifier rules for a token of `length` characters at *cursor.
ExprPtr lex_identifier(const char** cursor, std::size_t length, SymbolTable* symbols, unsigned flags,
                       const SourcePosition& where) {
  const char* start = *cursor;
  char c = start[0];
  if ((flags & DIALECT_AT_OCTAL) && c == '@' && length > 1 &&
      std::all_of(start + 1, start + length, ctype_is_octal_digit)) {
    *cursor = start + 1;
    return lex_number(cursor, 8, false, where);
  }
  if (c == '0' && length > 1) {
    char second = ctype_lower(start[1]);
    // "0b1010" is binary; with an 'h' at its end ("0B11h") the token is hexadecimal.
    bool binary = second == 'b' && length > 2 && ctype_lower(start[length - 1]) != 'h';
    if (second == 'x' || second == 'h' || second == 'o' || binary) {
      *cursor = start + 2;
      return lex_number(cursor, binary ? 2 : second == 'o' ? 8 : 16, false, where);
    }
  }
  if (ctype_is_digit(c)) {
    switch (ctype_lower(start[length - 1])) {
      case 'h': return lex_number(cursor, 16, true, where);
      case 'o': return lex_number(cursor, 8, true, where);
      case 'b': return lex_number(cursor, 2, true, where);
      case 'd': return lex_number(cursor, 10, true, where);
      default: return lex_number(cursor, 10, false, where);
    }
  }
  // spasm reads a bare '_' operand as its next reusable label, as "+_".
  if ((flags & DIALECT_REUSABLE_LABELS) && length == 1 && c == '_') {
    *cursor = start + 1;
    return expr_new(EX_ANON_FWD);
  }
  if (length <= 4) {
    char key[5] = {};
    for (std::size_t i = 0; i < length; i++) key[i] = ctype_lower(start[i]);
    if (const Keyword* row = find_keyword(key)) {
      *cursor = start + length;
      if (row->kind != EX_REGISTER) return expr_new(row->kind);
      if (row->code == REG_AF && **cursor == '\'') {
        (*cursor)++;
        return expr_new_register(REG_AF_ALT);
      }
      return expr_new_register(row->code);
    }
  }
  *cursor = start + length;
  char local_token[64];
  std::string long_token;
  if (ExprPtr builtin = lookup_builtin(name_copy(start, length, false, local_token, &long_token), flags))
    return builtin;
  if (symbols == nullptr) return nullptr;
  // A null symbol means the table refused the name and has said why.
  SymbolNode* symbol = symtab_map_name(symbols, name_copy(start, length, true, local_token, &long_token), where);
  if (symbol == nullptr) return nullptr;
  ExprPtr node = expr_new(0);
  node->symbol = symbol;
  return node;
}

/// A reference to a reusable label at *cursor: a run of '-' or '+' and then
/// '_' alone. Null when the text is no such reference, or, with *failed set,
/// after a message. Under DIALECT_REUSABLE_LABELS `-_` is the previous
/// anonymous label and `+_` the next; elsewhere the text is only noticed.
ExprPtr lex_reusable(const char** cursor, unsigned flags, const SourcePosition& where, bool* failed,
                     bool* hinted) {
  const char* p = *cursor;
  char sign = *p;
  int count = 0;
  while (p[count] == sign) count++;
  if (p[count] != '_' || is_ident_char(p[count + 1])) return nullptr;
  if (!(flags & DIALECT_REUSABLE_LABELS)) {
    // Once for "--_": the last sign before the '_' gives the hint.
    if (count == 1 && !(flags & DIALECT_PRINTED_TEXT) && !(hinted != nullptr && *hinted)) {
      warning_at(where, "this looks like spasm source (try -f spasm)");
      if (hinted != nullptr) *hinted = true;
    }
    return nullptr;
  }
  if (count > 1) {
    error_at(where, "'%.*s_' refers to the reusable label %d %s; only the nearest one (-_ or +_) can be stored",
             count, p, count, sign == '-' ? "back" : "ahead");
    *failed = true;
    return nullptr;
  }
  *cursor = p + 2;
  return expr_new(sign == '-' ? EX_ANON_BACK : EX_ANON_FWD);
}

/// A reference to a Brass-style reusable label at *cursor: '{', a run of '-'
/// (the last such label before) or of '+' (the next one after), '}'. The
/// node's value is the length of the run, which names the label. Null when
/// the text is no such reference.
ExprPtr lex_sign_label(const char** cursor) {
  const char* p = *cursor;
  char sign = p[1];
  if (sign != '-' && sign != '+') return nullptr;
  int count = 0;
  while (p[1 + count] == sign) count++;
  if (p[1 + count] != '}') return nullptr;
  *cursor = p + count + 2;
  return expr_new_value(sign == '-' ? EX_ANON_BACK : EX_ANON_FWD, count);
}

}  // namespace

ExprPtr lex_token(const char** cursor, bool operand_position, SymbolTable* symbols, unsigned flags,
                  const SourcePosition& where, bool* hinted) {
  while (ctype_is_space(**cursor)) (*cursor)++;
  const char* p = *cursor;
  char c = *p;
  bool failed = false;
  switch (c) {
    case '\0':
    case ';':
    case '\\': return expr_new(TOK_EOL);
    case ',': return single(cursor, 1, TOK_COMMA);
    case '(': return single(cursor, 1, TOK_LPAREN);
    case ')': return single(cursor, 1, TOK_RPAREN);
    case '[': return single(cursor, 1, TOK_LBRACKET);
    case ']': return single(cursor, 1, TOK_RBRACKET);
    case '*': return single(cursor, 1, EX_MUL);
    case '/': return single(cursor, 1, EX_DIV);
    case '+':
      if (operand_position) {
        if (ExprPtr reusable = lex_reusable(cursor, flags, where, &failed, hinted)) return reusable;
        if (failed) return nullptr;
      }
      return single(cursor, 1, EX_ADD);
    case '^': return single(cursor, 1, EX_XOR);
    case '~': return single(cursor, 1, EX_NOT);
    case '!': return p[1] == '=' ? single(cursor, 2, EX_NE) : single(cursor, 1, EX_LNOT);
    case '&': return p[1] == '&' ? single(cursor, 2, TOK_LOGAND) : single(cursor, 1, EX_AND);
    case '|': return p[1] == '|' ? single(cursor, 2, TOK_LOGOR) : single(cursor, 1, EX_OR);
    case '-':
      if (operand_position) {
        if (ExprPtr reusable = lex_reusable(cursor, flags, where, &failed, hinted)) return reusable;
        if (failed) return nullptr;
      }
      return single(cursor, 1, operand_position ? EX_NEG : EX_SUB);
    case '<':
      if (p[1] == '<') return single(cursor, 2, EX_SHL);
      if (p[1] == '=') return single(cursor, 2, EX_LE);
      if (p[1] == '>') return single(cursor, 2, EX_NE);
      return single(cursor, 1, EX_LT);
    case '>':
      if (p[1] == '>') return single(cursor, 2, EX_SHR);
      if (p[1] == '=') return single(cursor, 2, EX_GE);
      return single(cursor, 1, EX_GT);
    case '=': return single(cursor, p[1] == '=' ? 2 : 1, EX_EQ);
    case '\'':
    case '"': return lex_quoted(cursor, where);
    case '$': {
      char d = p[1];
      if ((flags & DIALECT_DOLLAR_LOCALS) && (ctype_lower(d) == 'f' || ctype_lower(d) == 'b') &&
          !ctype_is_hex_digit(p[2]))
        return single(cursor, 2, ctype_lower(d) == 'f' ? EX_ANON_FWD : EX_ANON_BACK);
      if (ctype_is_hex_digit(d)) {
        *cursor = p + 1;
        return lex_number(cursor, 16, false, where);
      }
      if (d == '$') return single(cursor, 2, EX_LPC);
      return single(cursor, 1, EX_PC);
    }
    case '{':
      if (operand_position && (flags & DIALECT_SIGN_LABELS)) {
        if (ExprPtr reusable = lex_sign_label(cursor)) return reusable;
      }
      break;
    case '%':
      if (operand_position && (p[1] == '0' || p[1] == '1')) {
        *cursor = p + 1;
        return lex_number(cursor, 2, false, where);
      }
      return single(cursor, 1, EX_MOD);
    default: break;
  }
  if (!is_ident_char(c)) {
    error_at(where, "Unexpected '%c' in expression", c);
    return nullptr;
  }
  std::size_t length = 1;
  while (is_ident_char(p[length])) length++;
  return lex_identifier(cursor, length, symbols, flags, where);
}

ExprPtr lex_number(const char** cursor, int base, bool suffixed, const SourcePosition& where) {
  char* end = nullptr;
  // 64 bits on every platform (long has 32 on WebAssembly and Windows), so
  // that a number too wide for a word is cut alike everywhere.
  // Some C libraries take a "0b" prefix in base 2 as strtoll reads "0x" in
  // base 16; "0b1" after another prefix or a '%' is no number on any of them.
  long long v = 0;
  if (base == 2 && (*cursor)[0] == '0' && ctype_lower((*cursor)[1]) == 'b') end = const_cast<char*>(*cursor + 1);
  else v = std::strtoll(*cursor, &end, base);
  if (suffixed) {
    // The conversion must end at the radix letter, the token's last character.
    if (*end != '\0' && is_ident_char(end[1])) {
      error_at(where, "Unexpected '%c' in base-%d numeric constant", *end, base);
      return nullptr;
    }
    *cursor = *end != '\0' ? end + 1 : end;
  } else {
    if (is_ident_char(*end)) {
      error_at(where, "Unexpected '%c' in base-%d numeric constant", *end, base);
      return nullptr;
    }
    *cursor = end;
  }
  // The format stores 16-bit constants; a wider one would be stored cut.
  if (v > 0xFFFF || v < -0x8000) {
    error_at(where, "value %s%llXh does not fit in 16 bits", v < 0 ? "-" : "",
             v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
    return nullptr;
  }
  int kind;
  switch (base) {
    // A negative value (as strtoll reads "0h-1") below -128 needs the word form.
    case 16: kind = v <= 255 && v >= -128 ? EX_HEX8 : EX_HEX16; break;
    case 8: kind = v <= 255 && v >= -128 ? EX_OCT8 : EX_OCT16; break;
    case 2: kind = v <= 255 && v >= -128 ? EX_BIN8 : EX_BIN16; break;
    default: kind = v <= EX_SMALL_MASK ? EX_SMALL : v <= 255 ? EX_DEC8 : EX_DEC16; break;
  }
  return expr_new_value(kind, static_cast<int>(v));
}

ExprPtr lex_quoted(const char** cursor, const SourcePosition& where) {
  const char* p = *cursor;
  char delimiter = *p;
  if (delimiter != '\0') p++;
  // First pass: find the closing delimiter; an escaped character never closes.
  const char* end = p;
  while (*end != '\0' && *end != delimiter) end += (*end == '\\' && end[1] != '\0') ? 2 : 1;
  // A constant that runs into the end of the line is a guess, not data: no token.
  if (*end == '\0') {
    error_at(where, delimiter == '"' ? "Unterminated string constant" : "Unterminated character constant");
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
  node->double_quoted = delimiter == '"';
  *cursor = end + 1;
  return node;
}

const char* token_name(int kind) {
  // clang-format off
  switch (kind) {
    case EX_SYMBOL: case EX_ANON_BACK: case EX_ANON_FWD:
    case EX_BUILTIN_FIRST: case 0x56: case 0x58: case 0x59: case EX_BUILTIN_LAST:  // builtin classes
    case EX_BCALL: case EX_ADDRESS:
      return "symbol";
    case EX_PC: case EX_LPC: case EX_REGISTER: return "register name";
    case EX_DEC8: case EX_HEX8: case EX_OCT8: case EX_BIN8:
    case EX_DEC16: case EX_HEX16: case EX_OCT16: case EX_BIN16:
    case EX_SMALL:
      return "numeric constant";
    case EX_CHAR: return "character constant";
    case EX_LSB: return "'lsb'";
    case EX_MSB: return "'msb'";
    case EX_NEG: case EX_SUB: return "'-'";
    case EX_NOT: return "'~'";
    case EX_LNOT: return "'!'";
    case EX_MUL: return "'*'";
    case EX_DIV: return "'/'";
    case EX_MOD: return "'%'";
    case EX_ADD: return "'+'";
    case EX_SHL: return "'<<'";
    case EX_SHR: return "'>>'";
    case EX_GT: return "'>'";
    case EX_LT: return "'<'";
    case EX_GE: return "'>='";
    case EX_LE: return "'<='";
    case EX_EQ: return "'='";
    case EX_NE: return "'!='";
    case EX_AND: return "'&'";
    case EX_XOR: return "'^'";
    case EX_OR: return "'|'";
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
  // clang-format on
}

ExprPtr lookup_builtin(const char* name, unsigned flags) {
  int kind = 0;
  int value = 0;
  if (!builtin_find(name, (flags & STATEMENT_BCALL_OPERAND) != 0, &kind, &value)) return nullptr;
  return expr_new_value(kind, value);
}
