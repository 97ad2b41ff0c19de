#include "pack/comments.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "format/nibble.h"
#include "format/printed.h"
#include "format/records.h"
#include "pack/context.h"

namespace {

constexpr std::size_t MAX_COMMENT_CHARS = 64;
constexpr std::size_t MAX_PACKED_BYTES = 64;  // nibble text in one record
constexpr int WRAP_WIDTH = 90;                // pixels; a wrapped line stays below this

/// Working bytes: a local array holds those of an ordinary comment, a vector
/// those of a longer one.
struct ScratchBytes {
  std::uint8_t local[256];
  std::vector<std::uint8_t> large;
};

/// Room for `n` bytes in `scratch`.
std::uint8_t* scratch_room(ScratchBytes* scratch, std::size_t n) {
  if (n <= sizeof scratch->local) return scratch->local;
  scratch->large.resize(n);
  return scratch->large.data();
}

/// Nibble text of the first `length` characters of `text`, without trailing
/// spaces, into `out` (room for `length` bytes); the number of bytes. The
/// characters without a calculator form are counted, as of source line `line`.
std::size_t pack_text(PackContext* context, const char* text, std::size_t length, std::uint8_t* out,
                      long long line) {
  auto calc_of = [text](std::size_t i) {
    return static_cast<std::uint8_t>(ascii_to_calc_char(static_cast<unsigned char>(text[i])));
  };
  while (length > 0 && calc_of(length - 1) == ' ') length--;
  ScratchBytes scratch;
  std::uint8_t* calc = scratch_room(&scratch, length);
  for (std::size_t i = 0; i < length; i++) {
    calc[i] = calc_of(i);
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Source kept as a '*' comment has its own message; only comments are counted.
    if (!context->keeping_source && !comment_char_has_form(c)) {
      if (context->replaced_characters++ == 0) {
        context->replaced_first_line = line;
        context->replaced_first = c;
      }
    }
  }
  return nibble_pack_into(calc, length, comment_encoding_table, out);
}

/// The comment record of at most 64 bytes of nibble text.
void append_packed(PackContext* context, const std::uint8_t* packed, std::size_t size) {
  std::uint8_t record[1 + MAX_PACKED_BYTES] = {RECORD_EMPTY_COMMENT[0], RECORD_EMPTY_COMMENT[1]};
  if (size > 0) {
    record[0] = static_cast<std::uint8_t>(RECORD_KIND_COMMENT + size - 1);
    std::memcpy(record + 1, packed, size);
  }
  append_record(context, record);
}

/// One comment record of at most 64 characters of `text`.
void emit_piece(PackContext* context, const char* text, std::size_t length, long long line) {
  std::uint8_t packed[MAX_COMMENT_CHARS];
  append_packed(context, packed, pack_text(context, text, length, packed, line));
}

/// emit_comment on the first `length` characters of `text`, a comment that
/// begins on source line `line`.
void emit_text(PackContext* context, const char* text, std::size_t length, long long line) {
  if (length <= MAX_COMMENT_CHARS) {
    emit_piece(context, text, length, line);
    return;
  }
  warning_at(SourcePosition{context->position.file, line}, "comment line too long");
  for (std::size_t start = 0; start < length; start += MAX_COMMENT_CHARS) {
    std::size_t rest = length - start;
    emit_piece(context, text + start, rest < MAX_COMMENT_CHARS ? rest : MAX_COMMENT_CHARS, line);
  }
}

}  // namespace

bool comment_char_has_form(unsigned char c) {
  return c >= ' ' && c < 0x7F && c != '`' && c != '{' && c != '|' && c != '}' && c != '~';
}

void report_replaced_characters(const PackContext* context) {
  long long count = context->replaced_characters;
  if (count == 0) return;
  unsigned char c = context->replaced_first;
  // What the calculator shows instead: the character through the comment alphabet and back.
  std::uint8_t calc = static_cast<std::uint8_t>(ascii_to_calc_char(c));
  std::vector<std::uint8_t> packed = nibble_pack(&calc, 1, comment_encoding_table);
  std::string text = unpack_comment_text(packed.data(), static_cast<int>(packed.size()));
  char shown = text.empty() ? ' ' : text[0];
  char what[32];
  if (c == '\t') std::snprintf(what, sizeof what, "a tab");
  else if (c < ' ' || c == 0x7F) std::snprintf(what, sizeof what, "character %02Xh", c);
  else if (c > 0x7F) std::snprintf(what, sizeof what, "byte %02Xh", c);
  else std::snprintf(what, sizeof what, "'%c'", c);
  warning_at(SourcePosition{context->position.file, context->replaced_first_line},
             count == 1
                 ? "%lld character of comments has no calculator form and was replaced (%s shows as '%c')"
                 : "%lld characters of comments have no calculator form and were replaced (%s shows as '%c')",
             count, what, shown);
}

void emit_comment(PackContext* context, const char* text) {
  emit_text(context, text, std::strlen(text), context->position.line);
}

void emit_comment_record(PackContext* context, const char* text) {
  std::size_t length = std::strlen(text);
  ScratchBytes scratch;
  std::uint8_t* packed = scratch_room(&scratch, length);
  std::size_t size = pack_text(context, text, length, packed, context->position.line);
  if (size <= MAX_PACKED_BYTES) append_packed(context, packed, size);
  else emit_text(context, text, length, context->position.line);
}

void emit_source_comment(PackContext* context, const char* text, int length) {
  std::string comment(1, COMMENT_KEPT_MARK);
  comment.append(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  flush_comment(context);
  context->keeping_source = true;
  emit_text(context, comment.data(), comment.size(), context->position.line);
  context->keeping_source = false;
}

void flush_comment(PackContext* context) {
  if (context->pending_text.empty()) return;
  const std::string& text = context->pending_text;
  std::size_t length = text.size();
  std::size_t start = 0;
  while (start < length) {
    // Cut before the last white space at or before the character with which
    // the width first reaches 90 pixels; no cut when the rest fits.
    std::size_t cut = length;
    int width = 0;
    for (std::size_t i = start; i < length; i++) {
      if (ctype_is_space(text[i])) cut = i;
      width += char_width(static_cast<unsigned char>(ascii_to_calc_char(static_cast<unsigned char>(text[i]))));
      if (width >= WRAP_WIDTH) break;
      if (i + 1 == length) cut = length;
    }
    if (cut > start) emit_text(context, text.data() + start, cut - start, context->pending_line);
    start = cut;
    while (start < length && ctype_is_space(text[start])) start++;
  }
  context->pending_text.clear();
  context->pending_semicolons = 0;
  context->pending_indent = 0;
  context->pending_line = 0;
}

void take_comment(PackContext* context, const char* field) {
  if (context->roundtrip) {
    // Text printed by srcunpack: one record per line, as the printer wrote it.
    flush_comment(context);
    const char* text = field + (*field == ';');
    if (*text == ' ') text++;
    // A comment of the source set apart from the statements srcpack kept.
    const char* marked = field + sizeof PRINTED_MARKED_COMMENT - 1;
    if (std::strncmp(field, PRINTED_MARKED_COMMENT, sizeof PRINTED_MARKED_COMMENT - 1) == 0 &&
        *marked == COMMENT_KEPT_MARK && !printed_is_kept_statement(marked))
      text = marked;
    emit_comment_record(context, text);
    return;
  }
  bool has_tab = std::strchr(field, '\t') != nullptr;
  const char* text = field;
  int semicolons = 0;
  while (*text == ';') {
    semicolons++;
    text++;
  }
  int indent = 0;
  while (ctype_is_space(*text)) {
    indent++;
    text++;
  }
  if (*text == '\0') {
    flush_comment(context);
    emit_comment(context, "");
    return;
  }
  std::size_t length = std::strlen(text);
  while (length > 0 && ctype_is_space(text[length - 1])) length--;
  if (context->comments.wrap && !has_tab) {
    if (semicolons != context->pending_semicolons || indent < context->pending_indent || text[0] == '-' ||
        text[0] == '*') {
      flush_comment(context);
    }
    context->pending_semicolons = semicolons;
    context->pending_indent = indent;
    if (context->pending_text.empty()) context->pending_line = context->position.line;
    else context->pending_text += ' ';
    context->pending_text.append(text, length);
    if (context->pending_text.size() > PACK_PENDING_TEXT_LIMIT) flush_comment(context);
    return;
  }
  flush_comment(context);
  emit_text(context, text, length, context->position.line);
}

void take_blank_line(PackContext* context) {
  flush_comment(context);
  if (context->comments.blank_lines) emit_comment(context, "");
}

bool comment_is_one_record(const char* text) {
  for (const char* p = text; *p != '\0'; p++) {
    if (!comment_char_has_form(static_cast<unsigned char>(*p))) return false;
  }
  return pack_comment_text(ascii_to_calc(text)).size() <= MAX_PACKED_BYTES;
}
