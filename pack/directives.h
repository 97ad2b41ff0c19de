// Directive statements of the supported dialects and their records.
#pragma once
#include "pack/expr.h"

struct PackContext;

/// Append the records of a directive statement of directive code `code` (the
/// words that name the codes are in pack/words.cpp); false after a message.
bool translate_directive(PackContext* context, int code, const char* mnemonic, const ExprNode* operands,
                         unsigned flags);
void emit_string(PackContext* context, const ExprNode* string, bool zero_terminated);
