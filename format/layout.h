// Byte layout of a packed source variable body (the AppVar data after its
// size word): header, records, symbol index, names, constants, imports,
// section table.
#pragma once
#include <cstddef>
#include <cstdint>

/// The AppVar's data is its size word (the body length), then the body.
constexpr int APPVAR_SIZE_WORD = 2;
constexpr int SOURCE_HEADER_SIZE = 20;  // also the first record offset
constexpr int SYMBOL_INDEX_ENTRY_SIZE = 3;
constexpr int VAR_REF_SIZE = 9;
constexpr int SECTION_ENTRY_SIZE = 13;
constexpr std::uint8_t SOURCE_SIGNATURE[5] = {'Q', 'r', 'n', 'S', 1};  // magic and version
/// The name block begins with one zero byte; name offsets count from it.
constexpr int NAMES_LEAD_SIZE = 1;
/// The three bytes the constants block begins with; the reader skips them.
constexpr std::uint8_t CONSTANTS_HEAD[3] = {0x01, 0x01, 0x00};

/// What a body holds (header byte 6).
enum SourceKind { SOURCE_KIND_PROGRAM = 0, SOURCE_KIND_LIBRARY = 1 };

/// Calculator variable types, as the low five bits of a reference's type byte
/// (and the type byte of a variable file entry).
enum VarType : std::uint8_t {
  VAR_PROGRAM = 0x05,
  VAR_PROTECTED_PROGRAM = 0x06,
  VAR_PICTURE = 0x07,
  VAR_APPVAR = 0x15,
  VAR_TEMP_PROGRAM = 0x16,
};
constexpr std::uint8_t VAR_TYPE_MASK = 0x1F;
constexpr std::uint8_t APPVAR_TYPE = VAR_APPVAR;
/// In source text a program is named with this prefix ("prgmNAME").
constexpr char VAR_PROGRAM_PREFIX[] = "prgm";
/// A picture is named "Pic0" to "Pic9"; its two name bytes are this token and
/// the picture number: 0-8 for Pic1-Pic9, 9 for Pic0.
constexpr char VAR_PICTURE_PREFIX[] = "Pic";
constexpr std::uint8_t VAR_PICTURE_TOKEN = 0x60;

/// Section kinds in bits 0-1 of the flags; bit 7 disables the section.
enum SectionKind { SECTION_HEADER = 0, SECTION_CODE = 1, SECTION_DATA = 2, SECTION_FOOTER = 3 };
constexpr std::uint8_t SECTION_KIND_MASK = 0x03;
constexpr std::uint8_t SECTION_DISABLED = 0x80;

struct SourceHeader {
  std::uint8_t magic[4] = {SOURCE_SIGNATURE[0], SOURCE_SIGNATURE[1], SOURCE_SIGNATURE[2], SOURCE_SIGNATURE[3]};
  std::uint8_t version = SOURCE_SIGNATURE[4];
  std::uint8_t minorVersion = 1;
  std::uint8_t kind = SOURCE_KIND_PROGRAM;
  std::uint8_t reserved = 0;
  std::uint16_t indexStart = 0;
  std::uint16_t namesStart = 0;
  std::uint16_t constantsStart = 0;
  std::uint16_t importsStart = 0;
  std::uint16_t sectionsStart = 0;
  std::uint16_t sectionsEnd = 0;
};

struct SymbolIndexEntry {
  std::uint16_t nameOffset = 0;  // from namesStart
  std::uint8_t refCount = 0;     // capped at 255; 0 = no name
};

struct VarRef {
  std::uint8_t type = 0;
  std::uint8_t name[8] = {};
};

struct SectionEntry {
  std::uint8_t flags = 0;
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  std::uint8_t name[8] = {};
};

/// Sort key of one character of a calculator name. Names are in the
/// calculator's order (the symbol index and the constants block rely on it)
/// when their keys compare so, a shorter name first, and equal keys are
/// ordered by the names' bytes: '_' < '.' < digits < letters (either case) < '['.
char layout_name_key(unsigned char c);

/// True when the `length` characters at `text` are a picture name "Pic0" to
/// "Pic9"; `name` then gets its two name bytes.
bool varref_read_picture(const char* text, std::size_t length, std::uint8_t name[2]);
/// The digit after "Pic" in the name of picture number `number`.
int varref_picture_digit(int number);

/// Write the 20 header bytes at `out`.
void layout_encode_header(const SourceHeader& header, std::uint8_t* out);
/// Write the size word of a body of `body_length` bytes and its header at the
/// start of the AppVar's `data`.
void layout_encode_variable_start(const SourceHeader& header, int body_length, std::uint8_t* data);
/// Write the 13 bytes of a section entry at `out`.
void layout_encode_section(const SectionEntry& section, std::uint8_t* out);
/// Fill symbol index entry `id` of a body in place (`index` = body + indexStart).
void layout_encode_index_entry(std::uint8_t* index, int id, const SymbolIndexEntry& entry);

/// Guarded reads of a body: outside it they print
/// "Input file corrupted (offset %x out of bounds)" and yield 0.
int body_byte(const std::uint8_t* body, long body_len, long offset);
int body_word(const std::uint8_t* body, long body_len, long offset);
/// The header fields read through body_word/body_byte.
SourceHeader layout_read_header(const std::uint8_t* body, long body_len);
