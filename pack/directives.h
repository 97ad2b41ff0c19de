// Directive keywords of the supported dialects and their translation.
#pragma once
#include "pack/expr.h"

struct PackContext;

enum DirectiveKindSpecial { DIRECTIVE_IGNORED = -1, DIRECTIVE_UNSUPPORTED = -2, DIRECTIVE_NONE = 0 };

/// Kind of a lower-case word (one leading '.' or '#' ignored).
int directive_kind(const char* word);
/// True for the end directive in any of its spellings (end, .end, #end).
bool directive_is_end(const char* word);
/// Append the records of a directive statement; false after a message.
bool translate_directive(PackContext* context, int kind, const char* mnemonic, const ExprNode* operands,
                         unsigned flags);
void emit_string(PackContext* context, const ExprNode* string, bool zero_terminated);
