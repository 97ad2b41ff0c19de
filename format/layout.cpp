/*
 * Turns the header, section entries and symbol index entries of a source body into bytes, low byte
 * first, and reads the header back. The encoders write through bare pointers, so the caller
 * provides the room. Reads go through body_byte and body_word, which check each offset against the
 * body length and give 0 after reporting a bad one.
 */
#include "format/layout.h"

#include <cstdio>
#include <cstring>

#include "common/ctype.h"
#include "common/diag.h"

static void layout_put_word(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

char layout_name_key(unsigned char c) {
  char ch = static_cast<char>(c);
  if (ctype_is_digit(ch) || ctype_is_upper(ch) || ch == '.' || ch == '[') return ch;
  if (ctype_is_lower(ch)) return ctype_upper(ch);
  // '_' is ASCII 0x5F, above '[' (0x5B), so it becomes '!' (0x21) to sort first. Characters not
  // handled above share '*' (0x2A), between '_' and '.'.
  if (c == '_') return '!';
  return '*';
}

bool varref_read_picture(const char* text, std::size_t length, std::uint8_t name[2]) {
  const std::size_t prefix = sizeof VAR_PICTURE_PREFIX - 1;
  // The length test comes first, so strncmp and text[prefix] stay within the given characters. On
  // false, name is left untouched.
  if (length != prefix + 1 || std::strncmp(text, VAR_PICTURE_PREFIX, prefix) != 0) return false;
  char digit = text[prefix];
  if (digit < '0' || digit > '9') return false;
  name[0] = VAR_PICTURE_TOKEN;
  // '1' gives 0 and '9' gives 8, while '0' goes last as 9.
  name[1] = static_cast<std::uint8_t>(digit == '0' ? 9 : digit - '1');
  return true;
}

// Inverse of the mapping in varref_read_picture: 9 gives 0, 8 gives 9.
int varref_picture_digit(int number) { return number == 9 ? 0 : number + 1; }

void layout_encode_header(const SourceHeader& header, std::uint8_t* out) {
  std::memcpy(out, header.magic, 4);
  out[4] = header.version;
  out[5] = header.minorVersion;
  out[6] = header.kind;
  out[7] = header.reserved;
  layout_put_word(out + 8, header.indexStart);
  layout_put_word(out + 10, header.namesStart);
  layout_put_word(out + 12, header.constantsStart);
  layout_put_word(out + 14, header.importsStart);
  layout_put_word(out + 16, header.sectionsStart);
  layout_put_word(out + 18, header.sectionsEnd);
}

void layout_encode_variable_start(const SourceHeader& header, int body_length, std::uint8_t* data) {
  // Only the low 16 bits are stored, so a body length must not exceed 65535.
  layout_put_word(data, static_cast<std::uint16_t>(body_length));
  layout_encode_header(header, data + APPVAR_SIZE_WORD);
}

void layout_encode_section(const SectionEntry& section, std::uint8_t* out) {
  out[0] = section.flags;
  layout_put_word(out + 1, section.start);
  layout_put_word(out + 3, section.end);
  std::memcpy(out + 5, section.name, 8);
}

void layout_encode_index_entry(std::uint8_t* index, int id, const SymbolIndexEntry& entry) {
  std::uint8_t* out = index + static_cast<long>(id) * SYMBOL_INDEX_ENTRY_SIZE;
  layout_put_word(out, entry.nameOffset);
  out[2] = entry.refCount;
}

static void layout_report_bounds(unsigned long offset) {
  error("Input file corrupted (offset %x out of bounds)", static_cast<unsigned>(offset));
}

int body_byte(const std::uint8_t* body, long body_len, long offset) {
  if (offset < 0 || offset >= body_len) {
    layout_report_bounds(static_cast<unsigned long>(offset));
    return 0;
  }
  return body[offset];
}

int body_word(const std::uint8_t* body, long body_len, long offset) {
  // Both bytes must exist: in a 3-byte body, offset 1 is the last valid word. The report names the
  // high byte, so offset 2 is reported as 3.
  if (offset < 0 || offset >= body_len - 1) {
    layout_report_bounds(static_cast<unsigned long>(offset) + 1);
    return 0;
  }
  return body[offset] | body[offset + 1] << 8;
}

// Fields past the end of a short body become 0, each failed read with its own message, in offset
// order. The signature is not checked here.
SourceHeader layout_read_header(const std::uint8_t* body, long body_len) {
  SourceHeader header;
  for (int i = 0; i < 4; i++) header.magic[i] = static_cast<std::uint8_t>(body_byte(body, body_len, i));
  header.version = static_cast<std::uint8_t>(body_byte(body, body_len, 4));
  header.minorVersion = static_cast<std::uint8_t>(body_byte(body, body_len, 5));
  header.kind = static_cast<std::uint8_t>(body_byte(body, body_len, 6));
  header.reserved = static_cast<std::uint8_t>(body_byte(body, body_len, 7));
  header.indexStart = static_cast<std::uint16_t>(body_word(body, body_len, 8));
  header.namesStart = static_cast<std::uint16_t>(body_word(body, body_len, 10));
  header.constantsStart = static_cast<std::uint16_t>(body_word(body, body_len, 12));
  header.importsStart = static_cast<std::uint16_t>(body_word(body, body_len, 14));
  header.sectionsStart = static_cast<std::uint16_t>(body_word(body, body_len, 16));
  header.sectionsEnd = static_cast<std::uint16_t>(body_word(body, body_len, 18));
  return header;
}
