// Printing sections and their statement records as assembly lines.
#pragma once
#include <cstdint>
#include <cstdio>

#include "unpack/print_expr.h"

/// Heading and records of the section whose 13-byte entry is at `entry_offset`.
void print_section(std::FILE* out, const std::uint8_t* body, long body_len, long entry_offset,
                   const NameTable* names);
/// Operands of the printer's record (an instruction or directive record)
/// through an operand template.
void print_operands(const ExprPrinter& printer, const std::uint8_t* template_bytes);
/// A calculator variable reference of `length` bytes, type byte first.
void print_var_ref(std::FILE* out, const std::uint8_t* bytes, int length);
