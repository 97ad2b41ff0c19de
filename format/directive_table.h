// The directive codes of directive records, one row each: the name srcunpack
// prints, how srcpack reads the operands and how srcunpack prints the payload,
// and the words srcpack reads as the directive.
#pragma once
#include <cstddef>

#include "format/records.h"

/// How srcpack reads a directive's operands into its records.
enum DirectiveOperands {
  OPERANDS_NOT_READ,   // no word gives this code directly
  OPERANDS_NONE,       // no operands
  OPERANDS_ONE_VALUE,  // one expression, matched by the one-value template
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

constexpr std::size_t DIRECTIVE_MAX_KEYWORDS = 4;

struct DirectiveRow {
  int code;          // DirectiveCode
  const char* name;  // printed by srcunpack
  DirectiveOperands operands;
  DirectivePrint print;
  bool ends_flow;                                // an empty line follows it when printed
  const char* keywords[DIRECTIVE_MAX_KEYWORDS];  // lower case, without a leading '.' or '#'
};

/// Every directive code with a meaning. Equates are read by the statement
/// grammar (`name equ value`), so their row has no keyword.
inline constexpr DirectiveRow DIRECTIVES[] = {
    {DIR_BCALL, "B_CALL", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_ONE_VALUE, false, {"bcall", "b_call"}},
    {DIR_BJUMP, "B_JUMP", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_ONE_VALUE, true, {"bjump", "b_jump"}},
    {DIR_BREAK, "break", OPERANDS_BREAK, DIRECTIVE_PRINT_NAME, false, {"break"}},
    {DIR_BREAK_COND, "break", OPERANDS_NOT_READ, DIRECTIVE_PRINT_CONDITION, false, {}},
    {DIR_EQUATE, "equ", OPERANDS_NOT_READ, DIRECTIVE_PRINT_EQUATE, false, {}},
    {DIR_JQ, "jq", OPERANDS_JQ, DIRECTIVE_PRINT_ONE_VALUE, true, {"jq"}},
    {DIR_JQ_COND, "jq", OPERANDS_NOT_READ, DIRECTIVE_PRINT_SHORT_COND_VALUE, false, {}},
    {DIR_ALIGN, "align", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"align"}},
    {DIR_ASSERT, "assert", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"assert"}},
    {DIR_DS, "ds", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"ds", "block", "defs"}},
    {DIR_DB, "db", OPERANDS_DATA_LIST, DIRECTIVE_PRINT_LIST, false, {"db", "byte", "defb", "defm"}},
    {DIR_ELSE, "else", OPERANDS_NONE, DIRECTIVE_PRINT_LIST, false, {"else"}},
    {DIR_ENDIF, "endif", OPERANDS_NONE, DIRECTIVE_PRINT_LIST, false, {"endif"}},
    {DIR_IF, "if", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"if"}},
    {DIR_IFDEF, "ifdef", OPERANDS_SYMBOL, DIRECTIVE_PRINT_LIST, false, {"ifdef"}},
    {DIR_IFNDEF, "ifndef", OPERANDS_SYMBOL, DIRECTIVE_PRINT_LIST, false, {"ifndef"}},
    {DIR_ORG, "org", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"org"}},
    {DIR_RORG, "rorg", OPERANDS_ONE_VALUE, DIRECTIVE_PRINT_LIST, false, {"rorg"}},
    {DIR_DW, "dw", OPERANDS_DATA_LIST, DIRECTIVE_PRINT_LIST, false, {"dw", "word", "defw"}},
    {DIR_STRING, "db", OPERANDS_STRING, DIRECTIVE_PRINT_STRING, false, {"ascii", "text"}},
    {DIR_STRING_ZERO, "db", OPERANDS_STRING, DIRECTIVE_PRINT_STRING_ZERO, false, {"asciz"}},
    {DIR_BYTES, "db", OPERANDS_NOT_READ, DIRECTIVE_PRINT_BYTES, false, {}},
    {DIR_INCBIN, "incbin", OPERANDS_VAR_REF, DIRECTIVE_PRINT_VAR_REF, false, {"incbin"}},
};

/// The row of a directive code, or null for a code without a meaning.
constexpr const DirectiveRow* directive_row(int code) {
  for (const DirectiveRow& row : DIRECTIVES) {
    if (row.code == code) return &row;
  }
  return nullptr;
}
