// Reading text printed by srcunpack back into the variable it came from:
// section headings, imports and one comment record per comment line.
#pragma once
#include <string>

#include "format/layout.h"
#include "pack/context.h"

/// Dialect flags of the text srcunpack prints: normal precedence, no '@'
/// octal constants (a name may begin with '@'), case-sensitive symbols.
constexpr unsigned ROUNDTRIP_FLAGS = DIALECT_PRINTED_TEXT;

/// True for a line of nothing but white space.
bool roundtrip_is_blank(const char* line);
/// A heading exactly as srcunpack prints it, `;#SECTION "NAME", KIND` with KIND
/// one of HEADER, CODE, DATA, FOOTER, optionally after DISABLED_, and a name of
/// at most 8 characters: fills the flags and name of `*entry` (may be null).
bool roundtrip_read_heading(const char* line, SectionEntry* entry);
/// The reference after ";#IMPORT ": "prgmNAME" (type 5), "PicN" (type 7) or
/// "NAME" (type 21), with the escapes of quoted constants and at most 8 name bytes.
bool roundtrip_read_import(const char* text, VarRef* ref);
/// What a variable marker says.
struct VariableMarker {
  std::string name;       // as stored: calculator codes
  bool archived = false;  // the variable goes to archive memory
};
/// A variable marker exactly as srcunpack prints it, `;#VARIABLE "NAME"` or
/// `;#VARIABLE "NAME" archived`, with the escapes of quoted constants and 1 to
/// 8 name bytes, none of them zero. The name is stored as -n stores one ('@'
/// and '[' in calculator codes); an escaped byte is stored as it is.
bool roundtrip_read_variable(const char* line, VariableMarker* marker);
/// True for a line that begins as a variable marker, whether or not it is one.
bool roundtrip_looks_like_variable(const char* line);
/// Switch `context`, before its first record, to srcunpack's text: the mode
/// flag set and a case-sensitive symbol table.
void roundtrip_begin(PackContext* context);
/// Pack one line of srcunpack's text: headings open sections, imports are
/// collected, blank lines are skipped, everything else is translated; messages
/// point at `line_number`.
void roundtrip_line(PackContext* context, const char* line, long long line_number, unsigned flags);
/// Set the end of the open section to the body length now.
void roundtrip_close_section(PackContext* context);
