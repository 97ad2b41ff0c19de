// "#define" lines: a definition of one constant is an equate, a flag alone
// is refused, and a condition on a refused flag is reported.
#pragma once
#include <string>

#include "pack/expr.h"

struct PackContext;

/// "#define NAME" alone: a flag for the conditions, which is not stored.
/// Returns the name, or an empty string when the definition is no such flag.
std::string define_flag(const char* cursor);
/// "#undef NAME": the flag is undefined for the author's assembler as well,
/// so later conditions on it agree with the calculator again.
void define_forget_flag(PackContext* context, const char* cursor);
/// A condition on a flag whose "#define" was not stored takes, on the
/// calculator, the other branch than the author's assembler: said at the
/// condition. A condition before the definition (an include guard) tests the
/// flag where it is not yet defined, as the author's assembler does.
void define_report_refused_flag(PackContext* context, const ExprNode* operand);
/// "#define NAME value" whose value is one constant that does not use NAME:
/// the equate "NAME equ value". Returns the cursor after the value, or null
/// when the line is no such definition (it is then refused as before). An
/// equate that cannot be stored is kept whole, after its message. The
/// statement from `statement` to the value's end is kept as a comment then.
const char* define_translate(PackContext* context, bool has_label, const std::string& mnemonic,
                             const char* statement, const char* cursor, unsigned flags);
