// Expression parser: operand fields and labels into ExprNode trees.
#pragma once
#include <string>

#include "pack/expr.h"

struct PackContext;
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

/// Whether the operand field from `start` to `end`, read as `list` under
/// `flags`, groups its operators otherwise under the other precedence rule
/// (with or without DIALECT_NO_PRECEDENCE), as '1+2*3' does. Then `*as_read`
/// and `*other` show the first item that differs as each rule groups it
/// ("1 + (2 * 3)", "(1 + 2) * 3"). The field is read again without messages.
bool parse_groups_otherwise(const char* start, const char* end, const ExprNode* list, SymbolTable* symbols,
                            unsigned flags, const SourcePosition& where, std::string* as_read, std::string* other);

/// The first stored expression of an input that the other precedence rule
/// groups otherwise decides a value by the rule chosen: a note says so once,
/// with how to choose the other. `start` to `end` is its operand field, read
/// under `flags`. srcunpack's text is printed for the rule it is read by.
void parse_note_precedence(PackContext* context, const char* start, const char* end, const ExprNode* operands,
                           unsigned flags);
