/*
 * Measures expression code and holds the register names and operator table. An operator comes
 * before its operands, so both length functions keep a count of expressions still owed and stop
 * when it reaches zero. They share expr_code_step and differ in how they treat an invalid lead
 * byte or a short buffer.
 */
#include "format/expr_code.h"

namespace {

// Bytes taken by the lead byte `c` itself and its data bytes, and the change
// in the count of expressions still owed; false for an invalid lead byte.
bool expr_code_step(std::uint8_t c, int* advance, int* owed_change) {
  // The outputs stay unwritten here, so callers must test the result first.
  if (c >= EX_INVALID_FIRST && c < EX_UNARY_FIRST) return false;
  *advance = expr_lead_size(c);
  // Each lead byte settles one owed expression and adds its operands: 0 for unary, +1 for binary,
  // -1 for a leaf.
  if (c >= EX_UNARY_FIRST && c < EX_BINARY_FIRST) *owed_change = 0;
  else if (c >= EX_BINARY_FIRST && c < EX_SMALL) *owed_change = 1;
  else *owed_change = -1;
  return true;
}

// Names by register code; codes without a register are null.
const char* const register_names[64] = {
    "b",     "c",     "d",     "e",     "h",   "l",     "(hl)",  "a",      // 0-7
    "bc",    nullptr, "de",    nullptr, "hl",  nullptr, "sp",    nullptr,  // 8-15
    "ix",    nullptr, "iy",    nullptr, "af'", nullptr, "af",    nullptr,  // 16-23
    "i",     "r",     nullptr, nullptr, "ixh", "ixl",   nullptr, nullptr,  // 24-31
    nullptr, nullptr, nullptr, nullptr, "iyh", "iyl",   nullptr, nullptr,  // 32-39
    "nz",    "z",     "nc",    "c",     "po",  "pe",    "p",     "m",      // 40-47
};

}  // namespace

int expr_lead_size(std::uint8_t lead) {
  if (lead <= EX_SYMBOL_LAST) return 2;
  if (lead >= EX_BYTE_DATA_FIRST && lead <= EX_BYTE_DATA_LAST) return 2;
  if (lead >= EX_WORD_DATA_FIRST && lead < EX_INVALID_FIRST) return 3;
  return 1;
}

int expr_code_length(const std::uint8_t* bytes) {
  int position = 0;
  int owed = 1;
  // For A3 C1 C2 the count goes 1, 2, 1, 0 and the length is 3. There is no end check, so the
  // bytes must hold a whole expression or an invalid lead byte.
  while (owed > 0) {
    int advance = 0;
    int owed_change = 0;
    if (!expr_code_step(bytes[position], &advance, &owed_change)) return EXPR_INVALID_LENGTH;
    position += advance;
    owed += owed_change;
  }
  return position;
}

int expr_code_length_bounded(const std::uint8_t* bytes, int left) {
  if (left <= 0) return 0;
  int position = 0;
  int owed = 1;
  while (owed > 0) {
    // Tested before the read, so a missing operand never reads past the end.
    if (position >= left) return left;
    int advance = 0;
    int owed_change = 0;
    if (!expr_code_step(bytes[position], &advance, &owed_change)) return left;
    position += advance;
    owed += owed_change;
  }
  // Data bytes can carry the position past the end: 61 34 with 2 left reaches 3 and returns 2.
  return position < left ? position : left;
}

const char* register_name(int code) {
  if (code < 0 || code >= 64) return nullptr;
  return register_names[code];
}

// Indexed by lead byte minus 0xA0, so the order must follow ExprLead.
const BinaryOperator binary_operators[16] = {
    {"*", 1, 0x80, 0x7F, 0xFF},  {"/", 1, 0x40, 0x7F, 0xFF},  {"%", 1, 0x40, 0x7F, 0xFF},
    {"+", 2, 0x20, 0x1F, 0x3F},  {"-", 2, 0x20, 0x1F, 0x3F},  {"<<", 3, 0x10, 0x3F, 0x3F},
    {">>", 3, 0x10, 0x3F, 0x3F}, {">", 4, 0x08, 0x0F, 0x0F},  {"<", 4, 0x08, 0x0F, 0x0F},
    {">=", 4, 0x08, 0x0F, 0x0F}, {"<=", 4, 0x08, 0x0F, 0x0F}, {"==", 5, 0x08, 0x0F, 0x0F},
    {"!=", 5, 0x08, 0x0F, 0x0F}, {"&", 6, 0x04, 0xFB, 0xFF},  {"^", 7, 0x02, 0xFD, 0xFF},
    {"|", 8, 0x01, 0xFE, 0xFF},
};
