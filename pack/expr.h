// Expression trees built by the lexer and parser and encoded as expression code.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

struct SymbolNode;

/// Punctuation token kinds of the lexer (beyond the expression-code lead bytes).
// clang-format off
enum TokenKind {
  TOK_EOL = 0x400, TOK_LPAREN = 0x401, TOK_RPAREN = 0x402, TOK_LBRACKET = 0x403,
  TOK_RBRACKET = 0x404, TOK_COMMA = 0x405, TOK_LOGAND = 0x406, TOK_LOGOR = 0x407,
  TOK_STRING = 0x408,
};
// clang-format on

struct ExprNode;
using ExprPtr = std::unique_ptr<ExprNode>;

/// One node: an expression-code lead byte 0x00-0xFF or a token kind 0x400-0x408.
struct ExprNode {
  int kind = 0;
  std::string text;              // bytes of a string constant (TOK_STRING)
  int value = 0;                 // constant, builtin value, string length, or a {-} reference's run of signs
  SymbolNode* symbol = nullptr;  // kind 0; not owned
  bool double_quoted = false;    // TOK_STRING written in '"' (srcunpack's string data)
  ExprPtr left;                  // operand, or first item of a list
  ExprPtr right;                 // right operand, or rest of a list
  ExprNode() = default;
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;
  /// Frees the subtrees without recursion, so long lists and chains are safe.
  ~ExprNode();
  /// Nodes come from a cache of freed nodes before the allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* node) noexcept;
};

ExprPtr expr_new(int kind);
ExprPtr expr_new_left(int kind, ExprPtr left);
ExprPtr expr_new_value(int kind, int value);
/// Register node: kind 0x96 whose left is a small constant holding code % 64.
ExprPtr expr_new_register(int code);
/// Deep copy (string bytes duplicated, symbol reference shared).
ExprPtr copy_expr(const ExprNode* node);
