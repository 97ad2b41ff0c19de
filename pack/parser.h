// Expression parser: operand fields and labels into ExprNode trees.
#pragma once
#include "pack/expr.h"

struct SourcePosition;
struct SymbolTable;

constexpr int PARSE_MAX_NESTING = 64;

/// Messages of all three point at `where`.
ExprPtr parse_level(const char** cursor, int level, SymbolTable* symbols, unsigned flags,
                    const SourcePosition& where);
/// One expression or a comma list; stops in front of ';', '\\' or the end.
/// Null after a message, also when a stray '(', ')' or ']' follows a complete
/// expression.
ExprPtr parse_expression_list(const char** cursor, SymbolTable* symbols, unsigned flags,
                              const SourcePosition& where);
/// What a label defines: a place (a label), or the value of an equate.
struct LabelUse {
  bool equate = false;
  const ExprNode* value = nullptr;  // the equate's value, for messages
};
/// A symbol node (kind 0) or the anonymous label (0x43), or null after a message.
ExprPtr parse_label(const char* text, SymbolTable* symbols, unsigned flags, const SourcePosition& where,
                    const LabelUse& use = {});
