// Printing expression code back as source text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

/// Decoded symbol names of a variable, indexed by symbol ID (none: no name).
struct NameTable {
  std::vector<std::optional<std::string>> names;
  /// Characters of names that may still be printed (negative: no bound);
  /// beyond it names print as unknown, after one message.
  mutable long long print_budget = -1;
};

/// Where expressions are printed, with the names of the variable and, for
/// the operand templates of a record, the record and its operand offset table.
struct ExprPrinter {
  std::FILE* out = nullptr;
  const NameTable* names = nullptr;
  const std::uint8_t* record = nullptr;  // null: operand references are not resolved
  const int* offsets = nullptr;          // the record's operand offset table
};

/// The place of an expression: an operand, or the name of a label or equate,
/// where the anonymous label prints as "@" rather than "@F".
enum ExprPlace { EXPR_OPERAND, EXPR_LABEL };

/// Print one expression of `length` bytes. `context_mask` holds the classes
/// of binary operators that must be parenthesised here (0 at the top).
void print_expression(const ExprPrinter& printer, const std::uint8_t* code, int length,
                      ExprPlace place = EXPR_OPERAND, unsigned context_mask = 0);
/// Upper-case hexadecimal with trailing 'h', always starting with a digit.
void print_hex(std::FILE* out, unsigned value, int min_width);
/// One character of a quoted string or character constant, escaped as needed.
void print_escaped_char(std::FILE* out, std::uint8_t byte, char quote);
