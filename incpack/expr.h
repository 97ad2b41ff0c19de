// Constant expressions in include files: parsed once when the line is read,
// evaluated after the whole file is read, so that names may be defined later.
#pragma once
#include <string>
#include <vector>

enum IncExprKind { INCEXPR_NUMBER, INCEXPR_NAME, INCEXPR_UNARY, INCEXPR_BINARY };

/// Binary operators, one code each; '<' is `<<` and '>' is `>>`.
/// Unary operators: '-', '~', '+', and 'L' and 'H' for low(x) and high(x).
struct IncExprNode {
  IncExprKind kind = INCEXPR_NUMBER;
  char op = 0;
  long long value = 0;  // number
  int name = -1;        // index into IncExpr::names
  int left = -1;        // operand of a unary operator, left operand of a binary one
  int right = -1;
};

/// Nodes come after the nodes they use, so one pass in order evaluates them;
/// the root is the last node.
struct IncExpr {
  std::vector<IncExprNode> nodes;
  std::vector<std::string> names;  // each name once, in order of first use
};

/// Parse all of `text` as a constant expression; false with a message that
/// names what is wrong.
bool incexpr_parse(const std::string& text, IncExpr* expr, std::string* error);
/// Evaluate with `values[i]` as the value of `expr.names[i]`; false with a
/// message on division by zero, a bad shift or a result beyond 64 bits.
bool incexpr_eval(const IncExpr& expr, const std::vector<long long>& values, long long* result,
                  std::string* error);
