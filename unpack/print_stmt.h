// Printing sections and their statement records as assembly lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "unpack/print_expr.h"

/// The parts of the records area that the sections printed so far span, so
/// that sections that overlap (damage) print no record twice.
struct PrintedRanges {
  std::map<long, long> spans;  // start -> end, disjoint and apart
  struct Section {
    long start, end;
    int number;
  };
  std::vector<Section> sections;  // in printing order, to name the one overlapped
  bool overlap_reported = false;
};

/// Heading and records of the section whose 13-byte entry is at `entry_offset`,
/// number `number` (1 for the first entry of the table). Records that begin
/// inside a section printed before are left out; the first overlap is reported.
void print_section(std::FILE* out, const std::uint8_t* body, long body_len, long entry_offset,
                   const NameTable* names, int number, PrintedRanges* printed);
/// Operands of the printer's record (an instruction or directive record)
/// through an operand template.
void print_operands(const ExprPrinter& printer, const std::uint8_t* template_bytes);
/// A calculator variable reference of `length` bytes, type byte first.
void print_var_ref(std::FILE* out, const std::uint8_t* bytes, int length);
