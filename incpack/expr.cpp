/*
 * Parses the text of a constant expression into a flat list of nodes and later computes it from
 * the values of its names. The parser descends through the operator levels and appends operands
 * before the node that uses them, so evaluation is one pass forward and the last node holds the
 * result. Names are kept once, in order of first use, and the caller supplies their values in that
 * same order between the two steps. The first failure sets the message and its `false` is passed
 * straight up.
 */
#include "incpack/expr.h"

#include <climits>

#include "common/ctype.h"
#include "common/text.h"

// Deepest nesting of parentheses and unary operators the parser follows.
static const int EXPR_MAX_DEPTH = 200;

// Binary operators by level, loosest first; `<<` and `>>` are coded '<' and '>'.
static const char* const EXPR_LEVELS[] = {"|", "^", "&", "<>", "+-", "*/%"};
// The level just past the last one stands for a single operand, which ends the descent. An
// operator added to the table also needs a case in incexpr_eval, where an unknown one is computed
// as `|`.
static const int EXPR_LEVEL_COUNT = sizeof EXPR_LEVELS / sizeof EXPR_LEVELS[0];

// The state of one parse. `text` is a reference, so the string must outlive the parser; `depth` is
// lowered again only on success, since a failure ends the parse.
struct ExprParser {
  const std::string& text;
  std::size_t pos;
  IncExpr* expr;
  std::string* error;
  int depth;
};

static bool expr_is_name_start(char c) {
  return ctype_is_letter(c) || c == '_' || c == '.' || c == '@' || c == '?';
}
static bool expr_is_name_char(char c) { return expr_is_name_start(c) || ctype_is_digit(c); }

// The value of a digit of any base up to 36; 99 for a character that is none.
static int expr_digit_value(char c) {
  // 99 is above all bases, so the single test `d >= base` rejects bad digits and other characters
  // alike.
  int value = ctype_digit_value(c);
  return value < 0 ? 99 : value;
}

static void expr_skip_blanks(ExprParser* p) {
  while (p->pos < p->text.size() && ctype_is_blank(p->text[p->pos])) ++p->pos;
}

// The '\0' at the end of the text lets callers compare the character without checking the bounds
// first.
static char expr_peek(const ExprParser* p) { return p->pos < p->text.size() ? p->text[p->pos] : '\0'; }

static bool expr_fail(ExprParser* p, const std::string& message) {
  *p->error = message;
  return false;
}

/// A message for the character at the cursor, or for the end of the text.
static bool expr_unexpected(ExprParser* p, const char* at_end) {
  // `at_end` is used only when the text has run out; callers that know a character is left pass an
  // empty one.
  if (p->pos >= p->text.size()) return expr_fail(p, at_end);
  return expr_fail(p, std::string("unexpected '") + p->text[p->pos] + "'");
}

static int expr_append(ExprParser* p, const IncExprNode& node) {
  // Nodes refer to each other by index because the vector may move its contents as it grows.
  p->expr->nodes.push_back(node);
  return static_cast<int>(p->expr->nodes.size()) - 1;
}

/// All of `digits` in `base`; `token` is the number as written, for messages.
static bool expr_convert(ExprParser* p, const std::string& digits, int base, const std::string& token,
                         long long* value) {
  if (digits.empty()) return expr_fail(p, "number '" + token + "' has no digits");
  long long result = 0;
  for (char c : digits) {
    int d = expr_digit_value(c);
    if (d >= base) {
      return expr_fail(
          p, std::string("unexpected '") + c + "' in base-" + std::to_string(base) + " number '" + token + "'");
    }
    // The limit is that of long long: 0x7FFFFFFFFFFFFFFF converts, 0x8000000000000000 is too
    // large. A minus sign is applied later, so it does not help a number over the limit.
    if (__builtin_mul_overflow(result, base, &result) || __builtin_add_overflow(result, d, &result))
      return expr_fail(p, "number '" + token + "' is too large");
  }
  *value = result;
  return true;
}

/// A number that starts with a decimal digit: the 0x, 0h, 0o and 0b prefixes,
/// the h, b, o, q and d suffixes, else decimal; `written` is the whole token.
static bool expr_number(ExprParser* p, const std::string& written, long long* value) {
  std::string token = written;
  std::string t = ctype_lower_copy(token);
  // C's integer suffixes, as in a header shared with C code: 0x10u, 100L.
  std::size_t digits_end = t.find_last_not_of("ul") + 1;
  // For `0x10u`, `digits_end` is 4 and one suffix character is dropped. It is dropped only when
  // all before it is a plain decimal or 0x number; in `101bu` it stays, and the conversion reports
  // the 'b'.
  if (digits_end < t.size() && t.size() - digits_end <= 3) {
    bool hex = digits_end > 2 && t[0] == '0' && t[1] == 'x';
    bool decimal = t.find_first_not_of("0123456789") == digits_end;
    bool hex_digits = hex && t.find_first_not_of("0123456789abcdef", 2) == digits_end;
    if (decimal || hex_digits) {
      token.resize(digits_end);
      t.resize(digits_end);
    }
  }
  std::size_t n = t.size();
  char last = t[n - 1];
  auto all_binary = [&](std::size_t from) {
    for (std::size_t i = from; i < n; ++i)
      if (t[i] != '0' && t[i] != '1') return false;
    return true;
  };
  // The order of these tests settles tokens that fit several forms. 0x comes first, so `0x1b` is
  // 27 and not a binary number with a suffix.
  if (n > 1 && t[0] == '0' && t[1] == 'x') return expr_convert(p, token.substr(2), 16, token, value);
  // `0h1F` is 31. A bare `0h` is too short for the prefix and is read by the suffix rule as 0.
  if (n > 2 && t[0] == '0' && t[1] == 'h' && last != 'h')
    return expr_convert(p, token.substr(2), 16, token, value);
  if (n > 2 && t[0] == '0' && t[1] == 'o' && last != 'o') return expr_convert(p, token.substr(2), 8, token, value);
  // Comes before the 0b prefix, so that `0b1h` is hexadecimal B1, which is 177; `0b101` still
  // reaches the next test and gives 5.
  if (last == 'h') return expr_convert(p, token.substr(0, n - 1), 16, token, value);
  if (n > 2 && t[0] == '0' && t[1] == 'b' && all_binary(2))
    return expr_convert(p, token.substr(2), 2, token, value);
  if (last == 'b') return expr_convert(p, token.substr(0, n - 1), 2, token, value);
  if (last == 'o' || last == 'q') return expr_convert(p, token.substr(0, n - 1), 8, token, value);
  if (last == 'd') return expr_convert(p, token.substr(0, n - 1), 10, token, value);
  return expr_convert(p, token, 10, token, value);
}

/// The run of letters and digits at the cursor.
static std::string expr_alnum_run(ExprParser* p) {
  // Takes letters that are not digits of the number too, so that `12x` is reported as one bad
  // number and not as 12 followed by something else.
  std::size_t start = p->pos;
  while (p->pos < p->text.size() && ctype_is_letter_or_digit(p->text[p->pos])) ++p->pos;
  return p->text.substr(start, p->pos - start);
}

/// A quoted constant of one character, with the usual backslash escapes.
static bool expr_character(ExprParser* p, long long* value) {
  char quote = p->text[p->pos++];
  std::string bytes;
  while (true) {
    if (p->pos >= p->text.size()) return expr_fail(p, "unterminated character constant");
    char c = p->text[p->pos++];
    if (c == quote) break;
    // A backslash that ends the text has nothing to escape; it is kept as it is, and the next turn
    // reports the missing quote.
    if (c != '\\' || p->pos >= p->text.size()) {
      bytes += c;
      continue;
    }
    const char* at = p->text.c_str() + p->pos;
    bytes += text_unescape(&at, p->text.c_str() + p->text.size());
    // The unescaping moves `at` past what it used, and the cursor follows it.
    p->pos = static_cast<std::size_t>(at - p->text.c_str());
  }
  // Bytes are counted, so a character that UTF-8 writes in two bytes is refused. The byte is taken
  // as unsigned, giving 0 to 255.
  if (bytes.size() != 1) {
    return expr_fail(p, bytes.empty()
                            ? "empty character constant"
                            : "a character constant holds one character, not " + std::to_string(bytes.size()));
  }
  *value = static_cast<unsigned char>(bytes[0]);
  return true;
}

// Declared ahead because a parenthesis in an operand starts again at the loosest level.
static bool expr_level(ExprParser* p, int level, int* node);

static bool expr_operand(ExprParser* p, int* node) {
  expr_skip_blanks(p);
  char c = expr_peek(p);
  IncExprNode leaf;
  if (c == '-' || c == '~' || c == '+' || c == '(') {
    // Parentheses and signs recurse, so without this limit a long run of '(' or '-' could exhaust
    // the stack.
    if (++p->depth > EXPR_MAX_DEPTH) return expr_fail(p, "expression nested too deeply");
    ++p->pos;
    int inner = -1;
    if (c == '(') {
      if (!expr_level(p, 0, &inner)) return false;
      expr_skip_blanks(p);
      if (expr_peek(p) != ')') return expr_unexpected(p, "missing ')'");
      ++p->pos;
      *node = inner;
    } else {
      // A sign takes just the next operand, so `-1+2` is (-1)+2. Parentheses add no node of their
      // own; the inner node stands for them.
      if (!expr_operand(p, &inner)) return false;
      IncExprNode unary;
      unary.kind = INCEXPR_UNARY;
      unary.op = c;
      unary.left = inner;
      *node = expr_append(p, unary);
    }
    --p->depth;
    return true;
  }
  if (ctype_is_digit(c)) {
    if (!expr_number(p, expr_alnum_run(p), &leaf.value)) return false;
  } else if (c == '$') {
    ++p->pos;
    // A '$' is a hexadecimal prefix only with a digit right after it: `$1F` is 31, while `$+2`
    // fails here.
    if (expr_digit_value(expr_peek(p)) >= 16)
      return expr_fail(p, "'$' (the current address) has no value in an include file");
    std::string digits = expr_alnum_run(p);
    if (!expr_convert(p, digits, 16, "$" + digits, &leaf.value)) return false;
  } else if (c == '%' && p->pos + 1 < p->text.size() &&
             (p->text[p->pos + 1] == '0' || p->text[p->pos + 1] == '1')) {
    // A '%' where a value is expected is a binary prefix; between values expr_operator takes it as
    // the remainder. So `5%%10` is 5 % 2, which is 1.
    ++p->pos;
    std::string digits = expr_alnum_run(p);
    if (!expr_convert(p, digits, 2, "%" + digits, &leaf.value)) return false;
  } else if (c == '\'' || c == '"') {
    if (!expr_character(p, &leaf.value)) return false;
  } else if (expr_is_name_start(c)) {
    std::size_t start = p->pos;
    while (p->pos < p->text.size() && expr_is_name_char(p->text[p->pos])) ++p->pos;
    std::string name = p->text.substr(start, p->pos - start);
    std::string key = ctype_lower_copy(name);
    std::size_t after = p->pos;
    while (after < p->text.size() && ctype_is_blank(p->text[after])) ++after;
    bool is_byte_of = key == "low" || key == "lsb" || key == "high" || key == "msb";
    // Without a parenthesis `low` is an ordinary name. The operand read is the parenthesis alone,
    // so `low(x)+1` adds 1 to the low byte.
    if (is_byte_of && after < p->text.size() && p->text[after] == '(') {
      // low(x) and high(x): the low and the high byte of a 16-bit value.
      if (++p->depth > EXPR_MAX_DEPTH) return expr_fail(p, "expression nested too deeply");
      int inner = -1;
      if (!expr_operand(p, &inner)) return false;
      IncExprNode unary;
      unary.kind = INCEXPR_UNARY;
      unary.op = key == "low" || key == "lsb" ? 'L' : 'H';
      unary.left = inner;
      *node = expr_append(p, unary);
      --p->depth;
      return true;
    }
    std::vector<std::string>& names = p->expr->names;
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    // Names are compared with their case. `a+b+a` stores `a` and `b` once and its leaves hold 0, 1
    // and 0.
    if (index == names.size()) names.push_back(name);
    leaf.kind = INCEXPR_NAME;
    leaf.name = static_cast<int>(index);
  } else {
    return expr_unexpected(p, "a value is missing");
  }
  *node = expr_append(p, leaf);
  // A number or name runs straight into what cannot follow it: `12x`, `a$`.
  if (p->pos < p->text.size() && (expr_is_name_char(p->text[p->pos]) || p->text[p->pos] == '$'))
    return expr_unexpected(p, "");
  return true;
}

/// The operator of `level` at the cursor, or 0.
static char expr_operator(ExprParser* p, int level) {
  expr_skip_blanks(p);
  char c = expr_peek(p);
  if (c == '\0') return 0;
  for (const char* op = EXPR_LEVELS[level]; *op != '\0'; ++op) {
    if (c != *op) continue;
    if (c == '<' || c == '>') {
      // A single '<' or '>' is no operator; the cursor stays on it, so that it is reported as
      // unexpected.
      if (p->pos + 1 >= p->text.size() || p->text[p->pos + 1] != c) return 0;
      p->pos += 2;
    } else {
      ++p->pos;
    }
    return c;
  }
  return 0;
}

static bool expr_level(ExprParser* p, int level, int* node) {
  if (level == EXPR_LEVEL_COUNT) return expr_operand(p, node);
  int left = -1;
  if (!expr_level(p, level + 1, &left)) return false;
  while (char op = expr_operator(p, level)) {
    int right = -1;
    if (!expr_level(p, level + 1, &right)) return false;
    IncExprNode binary;
    binary.kind = INCEXPR_BINARY;
    binary.op = op;
    binary.left = left;
    binary.right = right;
    // The result becomes the left side of the next operator, so `8-3-2` is (8-3)-2, or 3. In
    // `1+2*3` the tighter level has already taken `2*3` as the right side.
    left = expr_append(p, binary);
  }
  *node = left;
  return true;
}

bool incexpr_parse(const std::string& text, IncExpr* expr, std::string* error) {
  *expr = IncExpr();
  ExprParser p{text, 0, expr, error, 0};
  int root = -1;
  if (!expr_level(&p, 0, &root)) return false;
  expr_skip_blanks(&p);
  // Text left over, as in `1 2`, is an error. On failure `expr` may hold part of the nodes and
  // must not be evaluated. The root needs no storing, since it is the last node.
  if (p.pos < text.size()) return expr_unexpected(&p, "");
  return true;
}

static bool expr_overflow(std::string* error) {
  *error = "the value is too large to compute";
  return false;
}

// `values` must hold a value for each entry of `expr.names`, in that order, as the index is not
// checked. `*result` is written only on success.
bool incexpr_eval(const IncExpr& expr, const std::vector<long long>& values, long long* result,
                  std::string* error) {
  std::vector<long long> v(expr.nodes.size());
  for (std::size_t i = 0; i < expr.nodes.size(); ++i) {
    const IncExprNode& n = expr.nodes[i];
    // Operands stand earlier in the list, so their results are ready; a negative index means there
    // is no operand.
    long long l = n.left >= 0 ? v[n.left] : 0;
    long long r = n.right >= 0 ? v[n.right] : 0;
    long long out = 0;
    switch (n.kind) {
      case INCEXPR_NUMBER: out = n.value; break;
      case INCEXPR_NAME: out = values[n.name]; break;
      case INCEXPR_UNARY:
        if (n.op == '-') {
          // The smallest long long has no positive counterpart.
          if (l == LLONG_MIN) return expr_overflow(error);
          out = -l;
        } else if (n.op == 'L' || n.op == 'H') {
          // For 0x1234 this gives 0x34 for 'L' and 0x12 for 'H'; higher bits are dropped, so the
          // high byte of -1 is 0xFF.
          out = n.op == 'L' ? l & 0xFF : (l >> 8) & 0xFF;
        } else {
          out = n.op == '~' ? ~l : l;
        }
        break;
      case INCEXPR_BINARY:
        switch (n.op) {
          case '+':
            if (__builtin_add_overflow(l, r, &out)) return expr_overflow(error);
            break;
          case '-':
            if (__builtin_sub_overflow(l, r, &out)) return expr_overflow(error);
            break;
          case '*':
            if (__builtin_mul_overflow(l, r, &out)) return expr_overflow(error);
            break;
          case '/':
          case '%':
            if (r == 0) {
              *error = "division by zero";
              return false;
            }
            // The one quotient that does not fit; the remainder is refused with it, as C++ leaves
            // both undefined.
            if (l == LLONG_MIN && r == -1) return expr_overflow(error);
            out = n.op == '/' ? l / r : l % r;
            break;
          case '<':
          case '>':
            if (r < 0) {
              *error = "negative shift count " + std::to_string(r);
              return false;
            }
            if (n.op == '>') {
              // C++ does not define a shift by 64 or more, so the result is given directly: -1 for
              // a negative value, else 0.
              out = r >= 64 ? (l < 0 ? -1 : 0) : l >> r;
            } else {
              out = l;
              // Doubling step by step finds the overflow: `1<<62` fits, `1<<63` fails. A huge
              // count cannot keep the loop running, since 0 stops it at once and other values soon
              // overflow.
              for (long long k = 0; k < r && out != 0; ++k)
                if (__builtin_mul_overflow(out, 2LL, &out)) return expr_overflow(error);
            }
            break;
          case '&': out = l & r; break;
          case '^': out = l ^ r; break;
          default: out = l | r; break;
        }
        break;
    }
    v[i] = out;
  }
  *result = v.empty() ? 0 : v.back();
  return true;
}
