#include "unpack/print_expr.h"

#include <functional>

#include "common/diag.h"

#include "format/builtins.h"
#include "format/expr_code.h"
#include "format/instructions.h"

namespace {

const char* const INCOMPLETE = "{**INCOMPLETE**}";

// The context mask of an operand that binds tighter than every binary
// operator: a binary operator there is always parenthesised.
constexpr unsigned CONTEXT_TIGHTEST = 0xFF;

void print_binary_digits(std::FILE* out, unsigned value, int digits) {
  for (int bit = digits - 1; bit >= 0; bit--) std::fputc((value >> bit) & 1 ? '1' : '0', out);
  std::fputc('b', out);
}

// Spends the name's length from the table's print budget; false when it
// does not hold the name any more.
bool spend_name_budget(const NameTable* names, std::size_t length) {
  if (names->print_budget < 0) return true;
  if (names->print_budget == 0) return false;
  long long cost = static_cast<long long>(length);
  if (cost > names->print_budget) {
    names->print_budget = 0;
    error(
        "symbol names print more than the file can hold; the rest print as __Invalid_Sym_N (the file is damaged)");
    return false;
  }
  names->print_budget -= cost;
  return true;
}

void print_symbol(std::FILE* out, int id, const NameTable* names) {
  if (names != nullptr && id < static_cast<int>(names->names.size()) && names->names[id] &&
      spend_name_budget(names, names->names[id]->size())) {
    std::fputs(names->names[id]->c_str(), out);
  } else {
    std::fprintf(out, "__Invalid_Sym_%d", id);
  }
}

// Slot k of the record as (start, length); false for slot 3, which has no end
// position in the operand offset table.
bool record_slot(const ExprPrinter& p, int k, const std::uint8_t** start, int* length) {
  if (k > 2) return false;
  *start = p.record + p.offsets[k];
  *length = p.offsets[k + 1] - p.offsets[k];
  return true;
}

// True when `code` lies in the record's slots 0-2, that is when it is the
// content of a slot rather than template code.
bool inside_slots(const ExprPrinter& p, const std::uint8_t* code) {
  std::less_equal<const std::uint8_t*> at_or_before;
  return at_or_before(p.record + p.offsets[0], code) && !at_or_before(p.record + p.offsets[3], code);
}

// The same output and names, without the record: operand references in what
// it prints are not resolved again.
ExprPrinter without_record(const ExprPrinter& p) { return ExprPrinter{p.out, p.names, nullptr, nullptr}; }

void print_register(const ExprPrinter& p, const std::uint8_t* o, int m) {
  // A register form inside a slot is not resolved again, so that a slot that
  // names itself cannot send the printer round forever.
  if (m == 2 && o[0] == EX_OPERAND_REF && o[1] >= EX_SMALL && p.offsets != nullptr && !inside_slots(p, o)) {
    if (!record_slot(p, template_slot(o[1]), &o, &m)) {
      std::fputs(INCOMPLETE, p.out);
      return;
    }
  }
  if (m == 1 && o[0] >= EX_SMALL && register_name(expr_small_value(o[0])) != nullptr) {
    std::fputs(register_name(expr_small_value(o[0])), p.out);
    return;
  }
  // With the record and table, so that an operand reference in the slot is
  // resolved; that rule prints its slot without them.
  std::fputs("{**REGISTER**}(", p.out);
  print_expression(p, o, m);
  std::fputc(')', p.out);
}

void print_operand_ref(const ExprPrinter& p, const std::uint8_t* o, int m, ExprPlace place,
                       unsigned context_mask) {
  if (m == 1 && o[0] >= EX_SMALL && p.offsets != nullptr) {
    const std::uint8_t* slot;
    int slot_length;
    if (!record_slot(p, template_slot(o[0]), &slot, &slot_length)) {
      std::fputs(INCOMPLETE, p.out);
      return;
    }
    print_expression(without_record(p), slot, slot_length, place, context_mask);
    return;
  }
  std::fputc('#', p.out);
  print_expression(p, o, m, EXPR_OPERAND, CONTEXT_TIGHTEST);
}

void print_unary(const ExprPrinter& p, const std::uint8_t* code, int length, ExprPlace place,
                 unsigned context_mask) {
  std::uint8_t c = code[0];
  const std::uint8_t* o = code + 1;
  int m = expr_code_length_bounded(o, length - 1);
  switch (c) {
    case EX_LSB:
    case EX_MSB:
    case EX_PAREN:
      std::fputs(c == EX_LSB ? "lsb(" : c == EX_MSB ? "msb(" : "(", p.out);
      print_expression(p, o, m);
      std::fputc(')', p.out);
      break;
    case EX_NEG:
    case EX_NOT:
    case EX_LNOT:
      std::fputc(c == EX_NEG ? '-' : c == EX_NOT ? '~' : '!', p.out);
      print_expression(p, o, m, EXPR_OPERAND, CONTEXT_TIGHTEST);
      break;
    case EX_REGISTER: print_register(p, o, m); break;
    case EX_OPERAND_REF: print_operand_ref(p, o, m, place, context_mask); break;
    default:
      std::fprintf(p.out, "{**UNARY-%02X**}(", c);
      print_expression(p, o, m);
      std::fputc(')', p.out);
      break;
  }
}

void print_binary(const ExprPrinter& p, const std::uint8_t* code, int length, unsigned context_mask) {
  std::uint8_t c = code[0];
  const std::uint8_t* left = code + 1;
  int left_length = expr_code_length_bounded(left, length - 1);
  const std::uint8_t* right = left + left_length;
  int right_length = expr_code_length_bounded(right, length - 1 - left_length);
  if (c > EX_OR) {
    std::fprintf(p.out, "{**BINARY-%02X**}(", c);
    print_expression(p, left, left_length);
    std::fputs(", ", p.out);
    print_expression(p, right, right_length);
    std::fputc(')', p.out);
    return;
  }
  const BinaryOperator& op = binary_operators[c - EX_MUL];
  bool parenthesise = (context_mask & op.class_bit) != 0;
  if (parenthesise) std::fputc('(', p.out);
  print_expression(p, left, left_length, EXPR_OPERAND, op.left_mask);
  std::fprintf(p.out, " %s ", op.text);
  print_expression(p, right, right_length, EXPR_OPERAND, op.right_mask);
  if (parenthesise) std::fputc(')', p.out);
}

}  // namespace

void print_expression(const ExprPrinter& p, const std::uint8_t* code, int length, ExprPlace place,
                      unsigned context_mask) {
  std::FILE* out = p.out;
  if (length <= 0 || length < expr_lead_size(code[0])) {
    std::fputs(INCOMPLETE, out);
    return;
  }
  std::uint8_t c = code[0];
  unsigned v = length >= 3 ? code[1] + 256u * code[2] : 0;
  if (c <= EX_SYMBOL_LAST) {
    print_symbol(out, expr_symbol_id(c, code[1]), p.names);
  } else if (c == EX_PC) {
    std::fputs("$", out);
  } else if (c == EX_LPC) {
    std::fputs("$$", out);
  } else if (c == EX_ANON_BACK) {
    std::fputs("@B", out);
  } else if (c == EX_ANON_FWD) {
    std::fputs(place == EXPR_LABEL ? "@" : "@F", out);
  } else if (c < EX_BYTE_DATA_FIRST || (c >= EX_INVALID_FIRST && c < EX_UNARY_FIRST)) {
    std::fprintf(out, "{**EXPR-%02X**}", c);
  } else if (c == EX_DEC8) {
    std::fprintf(out, "%d", code[1]);
  } else if (c == EX_HEX8) {
    print_hex(out, code[1], 2);
  } else if (c == EX_OCT8) {
    std::fprintf(out, "%03oo", static_cast<unsigned>(code[1]));
  } else if (c == EX_BIN8) {
    print_binary_digits(out, code[1], 8);
  } else if (c == EX_CHAR) {
    std::fputc('\'', out);
    print_escaped_char(out, code[1], '\'');
    std::fputc('\'', out);
  } else if (c < EX_WORD_DATA_FIRST) {
    const char* name = builtin_name(c, code[1]);
    if (name != nullptr) std::fputs(name, out);
    else print_hex(out, code[1], 2);
  } else if (c == EX_DEC16) {
    std::fprintf(out, "%u", v);
  } else if (c == EX_HEX16) {
    print_hex(out, v, 4);
  } else if (c == EX_OCT16) {
    std::fprintf(out, "%06oo", v);
  } else if (c == EX_BIN16) {
    print_binary_digits(out, v, 16);
  } else if (c == EX_BCALL) {
    const char* name = builtin_name(c, v);
    if (name != nullptr) std::fprintf(out, "_%s", name);
    else print_hex(out, v, 4);
  } else if (c < EX_INVALID_FIRST) {
    const char* name = builtin_name(c, v);
    if (name != nullptr) std::fputs(name, out);
    else print_hex(out, v, 2);
  } else if (c < EX_BINARY_FIRST) {
    print_unary(p, code, length, place, context_mask);
  } else if (c < EX_SMALL) {
    print_binary(p, code, length, context_mask);
  } else {
    std::fprintf(out, "%d", expr_small_value(c));
  }
}

void print_hex(std::FILE* out, unsigned value, int min_width) {
  if (value >= 0xA000) std::fprintf(out, "%05Xh", value);
  else if (value >= 0xA00 || min_width == 4) std::fprintf(out, "%04Xh", value);
  else if (value < 0xA0) std::fprintf(out, "%02Xh", value);
  else std::fprintf(out, "%03Xh", value);
}

void print_escaped_char(std::FILE* out, std::uint8_t byte, char quote) {
  if (byte == static_cast<std::uint8_t>(quote)) std::fprintf(out, "\\%c", byte);
  else if (byte == '\\') std::fputs("\\\\", out);  // read back by srcpack as one backslash
  else if (byte < 0x20 || byte > 0x7E || byte == 0x5B) std::fprintf(out, "\\x%02x", byte);
  else std::fputc(byte, out);
}
