/*
 * Parses the lines srcunpack prints and feeds them, one at a time, into a PackContext that gathers
 * sections, imports and records. The recognisers for headings, imports and variable markers report
 * nothing themselves and just return false, which lets a caller treat the line some other way.
 * roundtrip_begin has to come before the first roundtrip_line, and roundtrip_close_section after
 * the last one, because a section's end is otherwise set only when the next heading arrives.
 */
#include "pack/roundtrip.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/charset.h"
#include "common/ctype.h"
#include "format/layout.h"
#include "format/printed.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/expr.h"
#include "pack/lexer.h"
#include "pack/symtab.h"
#include "pack/translate.h"

namespace {

constexpr std::size_t NAME_SIZE = sizeof(VarRef{}.name);

/// The kind named by `word` (0-3), or -1.
int kind_of(const char* word) {
  for (int kind = 0; kind < 4; kind++) {
    // The whole word has to match, so lower case or a trailing blank after the kind refuses the
    // heading. The index found is the number stored in the section flags.
    if (std::strcmp(word, PRINTED_SECTION_KINDS[kind]) == 0) return kind;
  }
  return -1;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool roundtrip_is_blank(const char* line) {
  while (ctype_is_space(*line)) line++;
  return *line == '\0';
}

bool roundtrip_read_heading(const char* line, SectionEntry* entry) {
  const std::size_t start_length = sizeof PRINTED_SECTION_START - 1;
  if (std::strncmp(line, PRINTED_SECTION_START, start_length) != 0) return false;
  // The name is printed without escapes and may hold quotes: it ends at the
  // last '", ' of the line.
  const char* name = line + start_length;
  const char* separator = nullptr;
  for (const char* p = std::strstr(name, PRINTED_SECTION_SEPARATOR); p != nullptr;
       p = std::strstr(p + 1, PRINTED_SECTION_SEPARATOR)) {
    separator = p;
  }
  if (separator == nullptr) return false;
  const char* kind_word = separator + sizeof PRINTED_SECTION_SEPARATOR - 1;
  const std::size_t disabled_length = sizeof PRINTED_DISABLED - 1;
  bool disabled = std::strncmp(kind_word, PRINTED_DISABLED, disabled_length) == 0;
  int kind = kind_of(disabled ? kind_word + disabled_length : kind_word);
  std::size_t name_length = static_cast<std::size_t>(separator - name);
  // The limit is checked before anything is written, as the copy below has no bound of its own.
  if (kind < 0 || name_length > NAME_SIZE) return false;
  if (entry != nullptr) {
    *entry = SectionEntry();
    // The kind sits in the low bits beside the disabled bit: DISABLED_DATA gives 2 | 0x80 = 0x82.
    entry->flags = static_cast<std::uint8_t>(kind | (disabled ? SECTION_DISABLED : 0));
    std::string calc = ascii_to_calc(std::string(name, name_length));
    // Shorter names keep the zero padding of the fresh entry; a name of 8 characters fills the
    // field and has no terminator.
    std::memcpy(entry->name, calc.data(), calc.size());
  }
  return true;
}

namespace {

/// The bytes of a quoted string that is all the rest of the line.
bool read_quoted_rest(const char* text, std::string* bytes) {
  if (*text != '"') return false;
  // Find the closing quote as the lexer does, so that it never reports.
  const char* end = text + 1;
  while (*end != '\0' && *end != '"') end += (*end == '\\' && end[1] != '\0') ? 2 : 1;
  // In "FOO\" the last quote is escaped, so the scan reaches the end of the line and the text is
  // refused before the lexer sees it.
  if (*end != '"' || !roundtrip_is_blank(end + 1)) return false;
  const char* cursor = text;
  ExprPtr quoted = lex_quoted(&cursor, SourcePosition());
  if (!quoted) return false;
  *bytes = quoted->text;
  return true;
}

}  // namespace

// The word must be followed by white space or the end of the line, so a longer word that merely
// begins with it does not count.
bool roundtrip_looks_like_variable(const char* line) {
  const std::size_t word_length = sizeof PRINTED_VARIABLE_WORD - 1;
  return std::strncmp(line, PRINTED_VARIABLE_START, word_length) == 0 &&
         (line[word_length] == '\0' || ctype_is_space(line[word_length]));
}

bool roundtrip_read_variable(const char* line, VariableMarker* marker) {
  const std::size_t start_length = sizeof PRINTED_VARIABLE_START - 1;
  if (std::strncmp(line, PRINTED_VARIABLE_START, start_length) != 0) return false;
  // The name's characters as the calculator stores them, its escapes as they are.
  std::string quoted;
  for (const char* p = line + start_length; *p != '\0'; p++) {
    // An escape is copied as a pair, which keeps an escaped '@' or '[' from being converted below.
    if (*p == '\\' && p[1] != '\0') {
      quoted += *p++;
      quoted += *p;
    } else if (*p == '@' || *p == '[') {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(ascii_to_calc_char(*p)));
      quoted += code;
    } else {
      quoted += *p;
    }
  }
  // " archived" after the closing quote, or nothing.
  bool archived = false;
  const std::size_t archived_length = sizeof PRINTED_ARCHIVED - 1;
  std::size_t end = quoted.find_last_not_of(" \t\r");
  // The length test keeps the subtraction from wrapping below zero. A name that itself ends in "
  // archived" is not mistaken for the suffix, since its closing quote comes last.
  if (end != std::string::npos && end + 1 > archived_length &&
      quoted.compare(end + 1 - archived_length, archived_length, PRINTED_ARCHIVED) == 0) {
    archived = true;
    quoted.erase(end + 1 - archived_length);
  }
  std::string bytes;
  if (!read_quoted_rest(quoted.c_str(), &bytes)) return false;
  // The size counts decoded bytes, so an escape such as \x5b takes one of the 8. The marker is
  // written only once every check has passed.
  if (bytes.empty() || bytes.size() > NAME_SIZE || bytes.find('\0') != std::string::npos) return false;
  marker->name = bytes;
  marker->archived = archived;
  return true;
}

bool roundtrip_read_import(const char* text, VarRef* ref) {
  std::string name;
  if (!read_quoted_rest(text, &name)) return false;
  *ref = VarRef();
  std::uint8_t picture[2];
  // The prefix is tested first, and "prgm" alone is accepted as a program with an empty name.
  // "Pic0" becomes the bytes 60 09, while "Pic10" is no picture and falls through to an AppVar of
  // that name.
  if (starts_with(name, VAR_PROGRAM_PREFIX)) {
    ref->type = VAR_PROGRAM;
    name.erase(0, sizeof VAR_PROGRAM_PREFIX - 1);
  } else if (varref_read_picture(name.data(), name.size(), picture)) {
    ref->type = VAR_PICTURE;
    name.assign(picture, picture + 2);
  } else {
    ref->type = VAR_APPVAR;
  }
  // Checked after the prefix is removed, so "prgmLONGNAME" fits. By now the type is already set in
  // `*ref`, which is therefore meaningful only when the result is true.
  if (name.size() > NAME_SIZE) return false;
  std::memcpy(ref->name, name.data(), name.size());
  return true;
}

void roundtrip_begin(PackContext* context) {
  context->roundtrip = true;
  // Replaces whatever table the context had, so the case mode chosen by the caller's options no
  // longer applies.
  context->symbols = symtab_new(SymbolCase::SENSITIVE);
}

void roundtrip_close_section(PackContext* context) {
  if (!context->sections.empty()) {
    context->sections.back().end = static_cast<std::uint16_t>(pack_body_length(context));
  }
}

void roundtrip_line(PackContext* context, const char* line, long long line_number, unsigned flags) {
  context->position.line = line_number;
  if (roundtrip_is_blank(line)) return;
  SectionEntry entry;
  if (roundtrip_read_heading(line, &entry)) {
    // A pending comment must become a record before the body length is taken, or it would be
    // counted in the new section instead of the one it was written in.
    flush_comment(context);
    roundtrip_close_section(context);
    entry.start = static_cast<std::uint16_t>(pack_body_length(context));
    // Empty until closed: a section opened at 28 and followed directly by another heading stays
    // 28..28, and the next one starts at 28 too.
    entry.end = entry.start;
    context->sections.push_back(entry);
    // Records of another section never follow this one's directly.
    context->last_was_empty_comment = false;
    return;
  }
  if (std::strncmp(line, PRINTED_IMPORT_START, sizeof PRINTED_IMPORT_START - 1) == 0) {
    VarRef ref;
    if (roundtrip_read_import(line + sizeof PRINTED_IMPORT_START - 1, &ref)) {
      context->imports.push_back(ref);
      return;
    }
    // No return here: after the message the line goes on to translate_line and is kept as a
    // comment.
    error_at(context->position, "cannot read import reference");
  }
  translate_line(context, line, line_number, flags);
}
