// The directive codes of directive records, one row each: the name srcunpack
// prints, how srcpack reads the operands and how srcunpack prints the payload.
#pragma once
#include <cstddef>

#include "format/records.h"

/// How srcpack reads a directive's operands into its records.
enum DirectiveOperands {
  OPERANDS_NOT_READ,   // no word gives this code directly
  OPERANDS_NONE,       // no operands
  OPERANDS_ONE_VALUE,  // one expression, matched by the one-value template
  OPERANDS_FILL,       // a count, and a fill byte after it: then the bytes, as data
  OPERANDS_SYMBOL,     // one symbol
  OPERANDS_DATA_LIST,  // expressions (and strings for db), in as many records as they need
  OPERANDS_STRING,     // one string constant, as string data records
  OPERANDS_VAR_REF,    // a calculator variable name, as a string
  OPERANDS_BREAK,      // none, or a condition: then DIR_BREAK_COND
  OPERANDS_JQ,         // a target, or a short condition and a target: then DIR_JQ_COND
};

/// How srcunpack prints a directive record's payload after the name.
enum DirectivePrint {
  DIRECTIVE_PRINT_NAME,              // the name alone; a payload is not shown
  DIRECTIVE_PRINT_LIST,              // every expression of the payload
  DIRECTIVE_PRINT_ONE_VALUE,         // slot 0 through the one-value template
  DIRECTIVE_PRINT_CONDITION,         // slot 0 through the condition template
  DIRECTIVE_PRINT_SHORT_COND_VALUE,  // through the short condition and value template
  DIRECTIVE_PRINT_EQUATE,            // slot 0, the name, slot 1: "start equ\t7"
  DIRECTIVE_PRINT_STRING,            // the raw payload as a quoted string
  DIRECTIVE_PRINT_STRING_ZERO,       // the same, then ", 0"
  DIRECTIVE_PRINT_BYTES,             // the raw payload as hexadecimal bytes
  DIRECTIVE_PRINT_VAR_REF,           // the raw payload as a variable reference
};

struct DirectiveRow {
  int code;          // DirectiveCode
  const char* name;  // printed by srcunpack
  DirectiveOperands operands;
  DirectivePrint print;
  bool ends_flow;  // an empty line follows it when printed
};

/// Every directive code with a meaning.
inline constexpr DirectiveRow DIRECTIVES[] = {
    {DIR_BCALL, "B_CALL", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_ONE_VALUE, false},
    {DIR_BJUMP, "B_JUMP", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_ONE_VALUE, true},
    {DIR_BREAK, "break", OPERANDS_BREAK, DIRECTIVE_PRINT_NAME, false},
    {DIR_BREAK_COND, "break", OPERANDS_NOT_READ, DIRECTIVE_PRINT_CONDITION, false},
    {DIR_EQUATE, "equ", OPERANDS_NOT_READ, DIRECTIVE_PRINT_EQUATE, false},
    {DIR_JQ, "jq", OPERANDS_JQ, DIRECTIVE_PRINT_ONE_VALUE, true},
    {DIR_JQ_COND, "jq", OPERANDS_NOT_READ, DIRECTIVE_PRINT_SHORT_COND_VALUE, false},
    {DIR_ALIGN, "align", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false},
    {DIR_ASSERT, "assert", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false},
    {DIR_DS, "ds", OPERANDS_FILL, DIRECTIVE_PRINT_LIST, false},
    {DIR_DB, "db", OPERANDS_DATA_LIST, DIRECTIVE_PRINT_LIST, false},
    {DIR_ELSE, "else", OPERANDS_NONE, DIRECTIVE_PRINT_LIST, false},
    {DIR_ENDIF, "endif", OPERANDS_NONE, DIRECTIVE_PRINT_LIST, false},
    {DIR_IF, "if", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false},
    {DIR_IFDEF, "ifdef", OPERANDS_SYMBOL, DIRECTIVE_PRINT_LIST, false},
    {DIR_IFNDEF, "ifndef", OPERANDS_SYMBOL, DIRECTIVE_PRINT_LIST, false},
    {DIR_ORG, "org", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false},
    {DIR_RORG, "rorg", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false},
    {DIR_DW, "dw", OPERANDS_DATA_LIST, DIRECTIVE_PRINT_LIST, false},
    {DIR_STRING, "db", OPERANDS_STRING, DIRECTIVE_PRINT_STRING, false},
    {DIR_STRING_ZERO, "db", OPERANDS_STRING, DIRECTIVE_PRINT_STRING_ZERO, false},
    {DIR_BYTES, "db", OPERANDS_NOT_READ, DIRECTIVE_PRINT_BYTES, false},
    {DIR_INCBIN, "incbin", OPERANDS_VAR_REF, DIRECTIVE_PRINT_VAR_REF, false},
};

/// The row of a directive code, or null for a code without a meaning.
constexpr const DirectiveRow* directive_row(int code) {
  for (const DirectiveRow& row : DIRECTIVES) {
    if (row.code == code) return &row;
  }
  return nullptr;
}
