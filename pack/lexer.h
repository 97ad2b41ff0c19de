// Expression lexer: one token at a time from an operand field.
#pragma once
#include "pack/expr.h"

struct SourcePosition;
struct SymbolTable;

/// Next token at *cursor (advanced past it; end of line does not advance).
/// `operand_position`: an operand or unary operator is expected. Null after a
/// diagnostic at `where`.
/// `hinted`, when given, is set once a hint about another dialect has been
/// given, and no such hint is given again while it is set.
ExprPtr lex_token(const char** cursor, bool operand_position, SymbolTable* symbols, unsigned flags,
                  const SourcePosition& where, bool* hinted = nullptr);
ExprPtr lex_number(const char** cursor, int base, bool suffixed, const SourcePosition& where);
/// A quoted constant; null after "Unterminated character constant".
ExprPtr lex_quoted(const char** cursor, const SourcePosition& where);
/// Words naming a token kind in the parser's messages.
const char* token_name(int kind);
/// Builtin constant node for an identifier, or null (pack-side wrapper of builtin_find).
ExprPtr lookup_builtin(const char* name, unsigned flags);
