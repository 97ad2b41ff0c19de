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
};

/// Print one expression of `length` bytes. `record`/`offsets` (may be null)
/// resolve operand references of templates.
void print_expression(std::FILE* out, const std::uint8_t* code, int length, bool label_context,
                      unsigned context_mask, const std::uint8_t* record, const int* offsets,
                      const NameTable* names);
/// Upper-case hexadecimal with trailing 'h', always starting with a digit.
void print_hex(std::FILE* out, unsigned value, int min_width);
/// One character of a quoted string or character constant, escaped as needed.
void print_escaped_char(std::FILE* out, std::uint8_t byte, char quote);
