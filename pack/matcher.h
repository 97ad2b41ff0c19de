// Instruction matcher: mnemonics, operand templates and the equate encoder.
#pragma once
#include <cstdint>

#include "pack/expr.h"

struct PackContext;
struct SourcePosition;

/// Index of the first form of a lower-case mnemonic, or 0 (other spellings
/// are in the word table, pack/words.cpp).
int find_mnemonic(const char* word);
/// The first form from `first` on, among the forms of its mnemonic, whose
/// template accepts `operands` (slots filled from it), or 0 when none does.
int choose_instruction_form(int first, const ExprNode* operands, ExprPtr* slots, const SourcePosition& where);
/// True when `template_bytes` accepts `operands`; fills slots[0..2].
/// Messages (only of a broken template) point at `where`.
bool match_operand_list(const std::uint8_t* template_bytes, const ExprNode* operands, ExprPtr* slots,
                        const SourcePosition& where);
bool match_operand(const std::uint8_t* template_expr, const ExprNode* operand, ExprPtr* slots,
                   const SourcePosition& where);
bool is_plain_value(const ExprNode* node);
/// Append the equate record for `label` and `operands`; false on failure, after
/// a message (one that names `mnemonic` when the value does not fit).
bool encode_equate(PackContext* context, const char* label, const char* mnemonic, const ExprNode* operands,
                   unsigned flags);
