/*
 * Writes an expression tree in prefix order by recursion: an operator's byte first, then its left
 * operand, then its right. The write pointer and the remaining room are passed down by address, so
 * one budget covers the whole tree and, in a slot record, all three slots together. The first
 * failure prints its message and returns 1, which callers hand straight up; bytes already written
 * stay in the buffer.
 */
#include "pack/encode.h"

#include "format/expr_code.h"
#include "format/records.h"
#include "pack/context.h"
#include "pack/symtab.h"

namespace {

int encode_byte(std::uint8_t** out, int* room, int byte, const SourcePosition& where) {
  if (*room <= 0) {
    error_at(where, "expression too complex");
    return 1;
  }
  **out = static_cast<std::uint8_t>(byte);
  (*out)++;
  (*room)--;
  return 0;
}

}  // namespace

int encode_expression(std::uint8_t** out, int* room, const ExprNode* node, const SourcePosition& where) {
  if (node == nullptr) {
    error_at(where, "INTERNAL ERROR: null expression");
    return 1;
  }
  int kind = node->kind;
  // Must come before the range check: a string's kind, 0x408, is no lead byte. One character
  // becomes a constant, so 'A' gives 54 41.
  if (kind == TOK_STRING) {
    if (node->text.size() != 1) {
      error_at(where, "cannot use string constants in an expression");
      return 1;
    }
    if (encode_byte(out, room, EX_CHAR, where)) return 1;
    return encode_byte(out, room, static_cast<unsigned char>(node->text[0]), where);
  }
  if (kind < 0 || kind > EX_LAST || kind == EX_REGISTER || kind == EX_OPERAND_REF) {
    error_at(where, "INTERNAL ERROR: bad expression type");
    return 1;
  }
  // Leaves no byte, as prefix order already holds the grouping: (1+2)*3 is A0 A3 C1 C2 C3.
  if (kind == EX_PAREN) return encode_expression(out, room, node->left.get(), where);
  // From here the ranges are tested from the top down, each by its lower bound alone, so their
  // order matters.
  if (kind >= EX_SMALL) return encode_byte(out, room, (node->value | EX_SMALL) & 0xFF, where);
  if (kind >= EX_BINARY_FIRST) {
    if (encode_byte(out, room, kind, where)) return 1;
    if (encode_expression(out, room, node->left.get(), where)) return 1;
    return encode_expression(out, room, node->right.get(), where);
  }
  if (kind >= EX_UNARY_FIRST) {
    if (encode_byte(out, room, kind, where)) return 1;
    return encode_expression(out, room, node->left.get(), where);
  }
  if (kind >= EX_WORD_DATA_FIRST) {
    if (encode_byte(out, room, kind, where)) return 1;
    // Low byte first: 256 gives 60 00 01.
    if (encode_byte(out, room, node->value & 0xFF, where)) return 1;
    return encode_byte(out, room, (node->value >> 8) & 0xFF, where);
  }
  if (kind >= EX_BYTE_DATA_FIRST) {
    if (encode_byte(out, room, kind, where)) return 1;
    return encode_byte(out, room, node->value & 0xFF, where);
  }
  if (kind > EX_SYMBOL_LAST) return encode_byte(out, room, kind, where);
  // Symbol reference: the ID is read now, as the table may still move it.
  if (node->symbol == nullptr) {
    error_at(where, "INTERNAL ERROR: symbol value undefined");
    return 1;
  }
  int id = node->symbol->id;
  // High byte first, unlike constants, and with no lead byte: ID 300 gives 01 2C.
  if (encode_byte(out, room, (id >> 8) & 0xFF, where)) return 1;
  return encode_byte(out, room, id & 0xFF, where);
}

int encode_slot_record(std::uint8_t* record, int kind_bits, int code, const ExprPtr* slots,
                       const SourcePosition& where) {
  std::uint8_t* out = record + 2;
  int room = RECORD_MAX_PAYLOAD;
  if (slots != nullptr) {
    for (int slot = 0; slot < 3; slot++) {
      if (!slots[slot]) continue;
      if (encode_expression(&out, &room, slots[slot].get(), where)) return 1;
    }
  }
  // Set last, once the length is known: 5 bytes under kind 0xC0 give 0xC5.
  record[0] = static_cast<std::uint8_t>(kind_bits | (RECORD_MAX_PAYLOAD - room));
  record[1] = static_cast<std::uint8_t>(code);
  return 0;
}
