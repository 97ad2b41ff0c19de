#include "pack/parser.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "format/builtins.h"
#include "format/expr_code.h"
#include "pack/context.h"
#include "pack/lexer.h"
#include "pack/symtab.h"

namespace {

/// More binary operators than this in one expression cannot fit a record.
constexpr int PARSE_MAX_OPERATORS = 255;

/// Parse levels above those of the operator table: && and ||, then a whole
/// expression. Without precedence every operator is at level 1.
constexpr int LEVEL_LOGAND = 9;
constexpr int LEVEL_LOGOR = 10;
constexpr int LEVEL_TOP = 11;

struct ParseState {
  SymbolTable* symbols;
  unsigned flags;
  const SourcePosition& where;  // of the text parsed, for messages
  int depth = 0;                // parentheses and unary operators around the current operand
  int operators = 0;            // binary operators taken in the current expression
  // The last token looked at in operator position, kept so that the levels
  // which stop at it do not lex it again.
  const char* peek_at = nullptr;
  const char* peek_end = nullptr;
  int peek_kind = 0;
  bool hinted = false;  // the hint about another dialect was given: once per statement
};

int top_level(unsigned flags) { return (flags & DIALECT_NO_PRECEDENCE) ? 1 : LEVEL_TOP; }

/// Level of a binary operator token, or 0 when the token is none.
int binary_level(int kind, unsigned flags) {
  int level = 0;
  if (kind >= EX_MUL && kind <= EX_OR) level = binary_operators[kind - EX_MUL].level;
  else if (kind == TOK_LOGAND) level = LEVEL_LOGAND;
  else if (kind == TOK_LOGOR) level = LEVEL_LOGOR;
  if (level != 0 && (flags & DIALECT_NO_PRECEDENCE)) level = 1;
  return level;
}

bool nest(ParseState* state) {
  if (state->depth >= PARSE_MAX_NESTING) {
    error_at(state->where, "expression nested too deeply");
    return false;
  }
  state->depth++;
  return true;
}

/// Kind of the next token in operator position and, in *end, the cursor
/// behind it; -1 after a lexer diagnostic.
int peek_operator(const char* cursor, ParseState* state, const char** end) {
  if (state->peek_at == cursor) {
    *end = state->peek_end;
    return state->peek_kind;
  }
  const char* look = cursor;
  ExprPtr token = lex_token(&look, false, state->symbols, state->flags, state->where);
  if (!token) return -1;
  *end = look;
  int kind = token->kind;
  // Only punctuation and operators are kept: lexing them has no side effects.
  if ((kind >= EX_MUL && kind <= EX_OR) || (kind >= TOK_EOL && kind <= TOK_LOGOR)) {
    state->peek_at = cursor;
    state->peek_end = look;
    state->peek_kind = kind;
  }
  return kind;
}

ExprPtr parse_at(const char** cursor, int level, ParseState* state);

/// The value of constant arithmetic as a PC assembler computes it: `low` holds
/// its low 64 bits, and `exact` tells whether that is the whole value (no
/// intermediate went past 64 bits).
struct WideValue {
  std::uint64_t low = 0;
  bool exact = true;
};

/// The value of a constant leaf: a number, a character constant or a system
/// constant (the calculator uses its value as it uses any number); false for
/// names, strings, registers and the location.
bool leaf_value(const ExprNode* node, WideValue* value) {
  int kind = node->kind;
  if ((kind >= EX_DEC8 && kind <= EX_BYTE_DATA_LAST) || (kind >= EX_DEC16 && kind <= EX_ADDRESS) ||
      kind == EX_SMALL) {
    value->low = static_cast<std::uint64_t>(static_cast<long long>(node->value));
    return true;
  }
  if (kind == TOK_STRING && node->text.size() == 1) {
    value->low = static_cast<unsigned char>(node->text[0]);
    return true;
  }
  return false;
}

long long signed_low(const WideValue& v) { return static_cast<long long>(v.low); }

/// Whether the exact value `v` is one the calculator's 16 bits hold alike.
bool fits_word(const WideValue& v) { return v.exact && signed_low(v) <= 0xFFFF && signed_low(v) >= -0x8000; }

/// The value of a tree of constants and operators, computed as a PC assembler
/// computes it, however large; false when a name, a string, a register or the
/// location is in it, or a division by zero or a negative shift.
bool wide_value(const ExprNode* node, WideValue* value) {
  if (leaf_value(node, value)) return true;
  int kind = node->kind;
  WideValue a, b;
  if (kind == EX_NEG || kind == EX_NOT || kind == EX_LNOT || kind == EX_PAREN || kind == EX_LSB ||
      kind == EX_MSB) {
    if (!node->left || !wide_value(node->left.get(), &a)) return false;
    *value = a;
    switch (kind) {
      case EX_NEG:
        value->low = 0 - a.low;
        value->exact = a.exact && a.low != (std::uint64_t(1) << 63);
        break;
      case EX_NOT: value->low = ~a.low; break;
      case EX_LNOT: *value = WideValue{a.low == 0 && a.exact}; break;
      case EX_LSB: *value = WideValue{a.low & 0xFF}; break;
      case EX_MSB: *value = WideValue{(a.low >> 8) & 0xFF}; break;
      default: break;
    }
    return true;
  }
  if (kind < EX_MUL || kind > EX_OR || !node->left || !node->right) return false;
  if (!wide_value(node->left.get(), &a) || !wide_value(node->right.get(), &b)) return false;
  long long x = signed_low(a), y = signed_low(b), r = 0;
  bool exact = a.exact && b.exact;
  switch (kind) {
    case EX_MUL:
      // Zero times anything is zero, however wide the other side.
      if ((a.exact && x == 0) || (b.exact && y == 0)) return *value = WideValue{0}, true;
      exact = exact && !__builtin_mul_overflow(x, y, &r);
      *value = WideValue{a.low * b.low, exact};
      return true;
    case EX_ADD:
      exact = exact && !__builtin_add_overflow(x, y, &r);
      *value = WideValue{a.low + b.low, exact};
      return true;
    case EX_SUB:
      exact = exact && !__builtin_sub_overflow(x, y, &r);
      *value = WideValue{a.low - b.low, exact};
      return true;
    case EX_SHL:
      if (!b.exact || y < 0) return false;
      if (y >= 64) {
        *value = WideValue{0, exact && x == 0};
      } else {
        std::uint64_t shifted = a.low << y;
        *value = WideValue{shifted, exact && (static_cast<long long>(shifted) >> y) == x};
      }
      return true;
    case EX_AND:
      // A mask that is a known non-negative number bounds the result, whatever the other side.
      if ((a.exact && x >= 0) || (b.exact && y >= 0)) exact = true;
      *value = WideValue{a.low & b.low, exact};
      return true;
    case EX_XOR: *value = WideValue{a.low ^ b.low, exact}; return true;
    case EX_OR: *value = WideValue{a.low | b.low, exact}; return true;
    default: break;
  }
  // Division, remainder, right shift and comparisons: their operands are
  // refused before they get here unless they fit 16 bits.
  if (!exact) return false;
  switch (kind) {
    case EX_DIV:
    case EX_MOD:
      if (y == 0 || (x == std::numeric_limits<long long>::min() && y == -1)) return false;
      r = kind == EX_DIV ? x / y : x % y;
      break;
    case EX_SHR:
      if (y < 0) return false;
      r = y >= 64 ? (x < 0 ? -1 : 0) : x >> y;
      break;
    case EX_GT: r = x > y; break;
    case EX_LT: r = x < y; break;
    case EX_GE: r = x >= y; break;
    case EX_LE: r = x <= y; break;
    case EX_EQ: r = x == y; break;
    default: r = x != y; break;
  }
  *value = WideValue{static_cast<std::uint64_t>(r)};
  return true;
}

/// The calculator computes in 16 bits. A sum or product that leaves them only
/// to be cut when stored gives the same word; one that is divided, shifted
/// right, taken modulo or compared first gives another result there
/// ('320*256/64' is 1280 on the PC, 256 on the calculator): such an operand
/// is refused, whatever its constants and however large it is.
bool operand_fits(const ExprNode* operand, const SourcePosition& where) {
  WideValue v;
  if (!wide_value(operand, &v) || fits_word(v)) return true;
  if (!v.exact) {
    error_at(where, "value of more than 63 bits does not fit in 16 bits");
    return false;
  }
  long long s = signed_low(v);
  error_at(where, "value %s%llXh does not fit in 16 bits", s < 0 ? "-" : "", s < 0 ? 0ull - v.low : v.low);
  return false;
}

bool keeps_low_word(int kind) {
  return kind == EX_MUL || kind == EX_ADD || kind == EX_SUB || kind == EX_SHL || kind == EX_AND ||
         kind == EX_XOR || kind == EX_OR;
}

/// Level 0: one operand with its unary operators.
ExprPtr parse_operand(const char** cursor, ParseState* state) {
  ExprPtr token = lex_token(cursor, true, state->symbols, state->flags, state->where, &state->hinted);
  if (!token) return nullptr;
  int kind = token->kind;
  if (kind == TOK_LPAREN || kind == TOK_LBRACKET) {
    if (!nest(state)) return nullptr;
    ExprPtr inner = parse_at(cursor, top_level(state->flags), state);
    state->depth--;
    if (!inner) return nullptr;
    ExprPtr close = lex_token(cursor, true, state->symbols, state->flags, state->where);
    if (!close) return nullptr;
    int expected = kind == TOK_LPAREN ? TOK_RPAREN : TOK_RBRACKET;
    if (close->kind != expected) {
      error_at(state->where, "Unexpected %s (expected '%c')", token_name(close->kind),
               kind == TOK_LPAREN ? ')' : ']');
      return nullptr;
    }
    return expr_new_left(EX_PAREN, std::move(inner));
  }
  if ((kind >= EX_SYMBOL && kind < EX_UNARY_FIRST) || (kind >= EX_SMALL && kind <= EX_LAST) ||
      kind == TOK_STRING || kind == EX_REGISTER)
    return token;
  if (kind >= EX_UNARY_FIRST && kind <= EX_UNARY_LAST) {
    if (!nest(state)) return nullptr;
    token->left = parse_operand(cursor, state);
    state->depth--;
    if (!token->left) return nullptr;
    // '!' compares with zero: a wide operand is zero on the calculator when its low word is.
    if (kind == EX_LNOT && !operand_fits(token->left.get(), state->where)) return nullptr;
    return token;
  }
  error_at(state->where, "Unexpected %s (expected value or unary operator)", token_name(kind));
  return nullptr;
}

/// The operators of levels 1 to `level` with their operands, by precedence
/// climbing: after an operand, each operator up to `level` takes as its right
/// operand what binds more tightly, so a level's operators group left to
/// right, as one recursive call per level would group them.
ExprPtr parse_at(const char** cursor, int level, ParseState* state) {
  ExprPtr left = parse_operand(cursor, state);
  if (!left || level <= 0) return left;
  for (;;) {
    // Look at the next token without taking it; a stop token stays unread.
    const char* look = nullptr;
    int kind = peek_operator(*cursor, state, &look);
    if (kind < 0) return nullptr;
    if (kind == TOK_EOL || kind == TOK_COMMA || kind == TOK_LPAREN || kind == TOK_RPAREN || kind == TOK_RBRACKET)
      return left;
    int token_level = binary_level(kind, state->flags);
    if (token_level == 0) {
      error_at(state->where, "Unexpected %s (expected binary operator)", token_name(kind));
      return nullptr;
    }
    if (token_level > level) return left;
    *cursor = look;
    if (++state->operators > PARSE_MAX_OPERATORS) {
      error_at(state->where, "expression too complex");
      return nullptr;
    }
    ExprPtr right = parse_at(cursor, token_level - 1, state);
    if (!right) return nullptr;
    ExprPtr token = expr_new(kind == TOK_LOGAND ? EX_AND : kind == TOK_LOGOR ? EX_OR : kind);
    if (!keeps_low_word(token->kind) &&
        (!operand_fits(left.get(), state->where) || !operand_fits(right.get(), state->where)))
      return nullptr;
    token->left = std::move(left);
    token->right = std::move(right);
    left = std::move(token);
  }
}

}  // namespace

ExprPtr parse_level(const char** cursor, int level, SymbolTable* symbols, unsigned flags,
                    const SourcePosition& where) {
  ParseState state{symbols, flags, where};
  return parse_at(cursor, level, &state);
}

ExprPtr parse_expression_list(const char** cursor, SymbolTable* symbols, unsigned flags,
                              const SourcePosition& where) {
  // Iterative over the commas; `tail` is the link that holds the last item.
  ExprPtr list;
  ExprPtr* tail = &list;
  ParseState state{symbols, flags, where};
  for (;;) {
    state.depth = 0;
    state.operators = 0;
    ExprPtr item = parse_at(cursor, top_level(flags), &state);
    if (!item) return nullptr;
    if (!list) {
      list = std::move(item);
    } else {
      *tail = expr_new_left(TOK_COMMA, std::move(*tail));
      (*tail)->right = std::move(item);
      tail = &(*tail)->right;
    }
    const char* end = nullptr;
    int kind = peek_operator(*cursor, &state, &end);
    if (kind < 0) return nullptr;
    *cursor = end;
    if (kind == TOK_COMMA) continue;
    if (kind != TOK_EOL) {
      // A stray bracket: the field holds more than the list, so none of it is used.
      error_at(where, "Unexpected %s at end of expression", token_name(kind));
      return nullptr;
    }
    return list;
  }
}

namespace {

/// TI's spelling of the system name `text` (any case), a routine's with its
/// leading '_' (`_scrollUp` is `_ScrollUp`), or `text` itself.
std::string system_spelling(const char* text) {
  for (int set = 0; set < static_cast<int>(std::size(builtins_by_value)); set++) {
    const BuiltinTable& table = builtins_by_value[set];
    // The routines' names are kept without their '_'.
    bool routine = set == BUILTIN_SET_BCALL && text[0] == '_';
    for (int i = 0; i < table.count; i++) {
      if (ctype_equal_ignoring_case(table.rows[i].name, routine ? text + 1 : text))
        return std::string(routine ? "_" : "") + table.rows[i].name;
    }
  }
  return text;
}

/// The message for a label or equate that names a system equate: which name,
/// its value here, and that the file's own definition is not used.
void report_system_name(const char* text, int kind, int value, const LabelUse& use, const SourcePosition& where) {
  std::string spelling = system_spelling(text);
  char name[160];
  if (spelling == text) std::snprintf(name, sizeof name, "'%.64s' is a system name", text);
  else std::snprintf(name, sizeof name, "'%.64s' is the system name '%s'", text, spelling.c_str());
  if (!use.equate) {
    error_at(where, "%s; choose another label", name);
    return;
  }
  char here[32];
  if (kind == EX_SMALL) std::snprintf(here, sizeof here, "bit %d", value);
  else std::snprintf(here, sizeof here, "%Xh", static_cast<unsigned>(value));
  const ExprNode* v = use.value;
  bool constant = v != nullptr && ((v->kind >= EX_DEC8 && v->kind <= EX_BIN8) || v->kind == EX_SMALL ||
                                   (v->kind >= EX_DEC16 && v->kind <= EX_BIN16));
  if (constant) {
    error_at(where, "%s (%s here); this file's definition (%Xh) is kept as a comment", name, here,
             static_cast<unsigned>(v->value) & 0xFFFF);
  } else {
    error_at(where, "%s (%s here); this file's definition is kept as a comment", name, here);
  }
}

}  // namespace

ExprPtr parse_label(const char* text, SymbolTable* symbols, unsigned flags, const SourcePosition& where,
                    const LabelUse& use) {
  if (text == nullptr) text = "";
  if (std::strcmp(text, "$$") == 0) {
    if (!(flags & DIALECT_DOLLAR_LOCALS)) warning_at(where, "this looks like ZMASM source (try -f zmasm)");
    return expr_new(EX_ANON_FWD);
  }
  if ((flags & DIALECT_REUSABLE_LABELS) && std::strcmp(text, "_") == 0) return expr_new(EX_ANON_FWD);
  // Brass's "-", "--", "+"...: one anonymous label; the value tells which run of signs names it.
  if ((flags & DIALECT_SIGN_LABELS) && (text[0] == '-' || text[0] == '+') &&
      std::strspn(text, text[0] == '-' ? "-" : "+") == std::strlen(text)) {
    int run = static_cast<int>(std::strlen(text));
    return expr_new_value(EX_ANON_FWD, text[0] == '-' ? -run : run);
  }
  const char* cursor = text;
  ExprPtr node = parse_expression_list(&cursor, symbols, flags, where);
  if (!node) return nullptr;
  if (node->kind == EX_SYMBOL || node->kind == EX_ANON_FWD) return node;
  if ((node->kind >= EX_BUILTIN_FIRST && node->kind <= EX_BYTE_DATA_LAST) || node->kind == EX_BCALL ||
      node->kind == EX_ADDRESS)
    report_system_name(text, node->kind, node->value, use, where);
  else if (int kind = 0, value = 0; node->kind == EX_SMALL && builtin_find(text, false, &kind, &value))
    report_system_name(text, kind, value, use, where);  // a flag bit name
  else error_at(where, "invalid label syntax");
  return nullptr;
}

namespace {

bool is_binary(const ExprNode* node) { return node != nullptr && node->kind >= EX_MUL && node->kind <= EX_OR; }

/// Whether binary operators of two precedence levels occur in the tree: only
/// then can the two rules group it otherwise.
bool mixes_levels(const ExprNode* root) {
  // Most operands are a name, a number or a register: a local stack, and a
  // vector only for what a long expression adds.
  const ExprNode* near[32];
  std::size_t near_count = 0;
  std::vector<const ExprNode*> far;
  auto push = [&](const ExprNode* node) {
    if (node == nullptr) return;
    if (near_count < std::size(near)) near[near_count++] = node;
    else far.push_back(node);
  };
  push(root);
  int seen = 0;
  while (near_count > 0 || !far.empty()) {
    const ExprNode* node;
    if (!far.empty()) {
      node = far.back();
      far.pop_back();
    } else {
      node = near[--near_count];
    }
    if (is_binary(node)) {
      int level = binary_operators[node->kind - EX_MUL].level;
      if (seen != 0 && level != seen) return true;
      seen = level;
    }
    push(node->left.get());
    push(node->right.get());
  }
  return false;
}

bool same_tree(const ExprNode* a, const ExprNode* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->kind == b->kind && a->value == b->value && a->symbol == b->symbol && a->text == b->text &&
         same_tree(a->left.get(), b->left.get()) && same_tree(a->right.get(), b->right.get());
}

/// An expression as text, every binary operand that is itself an operation in
/// parentheses, so that the grouping shows.
void render(const ExprNode* node, std::string* out) {
  if (node == nullptr) return;
  int kind = node->kind;
  char number[40];
  if (is_binary(node)) {
    for (const ExprNode* side : {node->left.get(), node->right.get()}) {
      if (side != node->left.get()) out->append(" ").append(binary_operators[kind - EX_MUL].text).append(" ");
      if (is_binary(side)) out->append("(");
      render(side, out);
      if (is_binary(side)) out->append(")");
    }
    return;
  }
  switch (kind) {
    case EX_SYMBOL:
      if (node->symbol != nullptr) out->append(calc_to_ascii(node->symbol->source_name));
      return;
    case EX_PC: out->append("$"); return;
    case EX_LPC: out->append("$$"); return;
    case EX_ANON_BACK: out->append("@b"); return;
    case EX_ANON_FWD: out->append("@f"); return;
    case EX_PAREN:
      out->append("(");
      render(node->left.get(), out);
      out->append(")");
      return;
    case EX_REGISTER:
      if (node->left && register_name(node->left->value) != nullptr) out->append(register_name(node->left->value));
      return;
    case EX_NEG: out->append("-"); break;
    case EX_NOT: out->append("~"); break;
    case EX_LNOT: out->append("!"); break;
    case EX_LSB:
    case EX_MSB:
      out->append(kind == EX_LSB ? "lsb(" : "msb(");
      render(node->left.get(), out);
      out->append(")");
      return;
    case TOK_STRING:
    case EX_CHAR:
      out->append("'").append(kind == TOK_STRING ? node->text : std::string(1, static_cast<char>(node->value)));
      out->append("'");
      return;
    case TOK_COMMA:
      render(node->left.get(), out);
      out->append(", ");
      render(node->right.get(), out);
      return;
    default:
      if (kind == EX_HEX8 || kind == EX_HEX16) {
        std::snprintf(number, sizeof number, "%Xh", static_cast<unsigned>(node->value) & 0xFFFF);
        if (!ctype_is_digit(number[0])) out->append("0");
      } else if (const char* name = builtin_name(kind, static_cast<unsigned>(node->value));
                 name != nullptr && kind != EX_SMALL) {
        std::snprintf(number, sizeof number, "%s%s", kind == BUILTIN_BCALL ? "_" : "", name);
      } else {
        std::snprintf(number, sizeof number, "%d", node->value);
      }
      out->append(number);
      return;
  }
  // The unary operators above: their operand follows.
  render(node->left.get(), out);
}

}  // namespace

bool parse_groups_otherwise(const char* start, const char* end, const ExprNode* list, SymbolTable* symbols,
                            unsigned flags, const SourcePosition& where, std::string* as_read,
                            std::string* other) {
  if (list == nullptr || !mixes_levels(list)) return false;
  std::string text(start, end);
  const char* cursor = text.c_str();
  ExprPtr again;
  {
    DiagMute quiet;
    again = parse_expression_list(&cursor, symbols, flags ^ DIALECT_NO_PRECEDENCE, where);
  }
  if (!again) return false;
  // The first item of the list that the two rules group otherwise.
  const ExprNode* a = list;
  const ExprNode* b = again.get();
  while (a != nullptr && b != nullptr) {
    bool a_more = a->kind == TOK_COMMA, b_more = b->kind == TOK_COMMA;
    if (a_more != b_more) return false;
    const ExprNode* item_a = a_more ? a->left.get() : a;
    const ExprNode* item_b = b_more ? b->left.get() : b;
    if (!same_tree(item_a, item_b)) {
      as_read->clear();
      other->clear();
      render(item_a, as_read);
      render(item_b, other);
      return true;
    }
    if (!a_more) return false;
    a = a->right.get();
    b = b->right.get();
  }
  return false;
}

void parse_note_precedence(PackContext* context, const char* start, const char* end, const ExprNode* operands,
                           unsigned flags) {
  if (context->precedence_told || context->roundtrip || (flags & DIALECT_PRINTED_TEXT)) return;
  std::string as_read, other;
  if (!parse_groups_otherwise(start, end, operands, context->symbols.get(), flags, context->position, &as_read,
                              &other))
    return;
  context->precedence_told = true;
  if (flags & DIALECT_NO_PRECEDENCE) {
    note_at(
        context->position,
        "note: operators group from left to right in this format, so this reads as %s; by the usual precedence it "
        "is %s, which --normal-precedence chooses (said once per input)",
        as_read.c_str(), other.c_str());
  } else {
    note_at(
        context->position,
        "note: the usual operator precedence reads this as %s; TASM and spasm group from left to right, as %s, "
        "which -f tasm, -f spasm or --no-precedence chooses (said once per input)",
        as_read.c_str(), other.c_str());
  }
}
