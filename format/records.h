// Framing of statement records: header byte with the kind in bits 7-6 and the
// length in bits 5-0; directive codes; the operand offset table.
#pragma once
#include <cstdint>

enum RecordKind { RECORD_INSTRUCTION = 0, RECORD_LABEL = 1, RECORD_COMMENT = 2, RECORD_DIRECTIVE = 3 };
constexpr std::uint8_t RECORD_KIND_INSTRUCTION = 0x00;
constexpr std::uint8_t RECORD_KIND_LABEL = 0x40;
constexpr std::uint8_t RECORD_KIND_COMMENT = 0x80;
constexpr std::uint8_t RECORD_KIND_DIRECTIVE = 0xC0;
/// The comment record without text: a header of length 0 and one zero byte.
constexpr std::uint8_t RECORD_EMPTY_COMMENT[2] = {RECORD_KIND_COMMENT, 0x00};
/// The first character of a comment record that keeps a statement srcpack
/// could not convert, in front of the statement's text.
constexpr char COMMENT_KEPT_MARK = '*';
constexpr int RECORD_MAX_PAYLOAD = 63;  // operand bytes after the code byte
constexpr int RECORD_MAX_LENGTH = 65;

// clang-format off
enum DirectiveCode {
  DIR_BCALL = 5, DIR_BJUMP = 6, DIR_BREAK = 7, DIR_BREAK_COND = 8, DIR_EQUATE = 9,
  DIR_JQ = 10, DIR_JQ_COND = 11, DIR_ALIGN = 12, DIR_ASSERT = 13, DIR_DS = 14,
  DIR_DB = 15, DIR_ELSE = 16, DIR_ENDIF = 17, DIR_IF = 18, DIR_IFDEF = 19,
  DIR_IFNDEF = 20, DIR_ORG = 21, DIR_RORG = 22, DIR_DW = 23,
  DIR_RAW_FIRST = 0x80,  // codes from here hold raw bytes, not expression code
  DIR_STRING = 0x81, DIR_STRING_ZERO = 0x82, DIR_BYTES = 0x83, DIR_INCBIN = 0x84,
};
// clang-format on

/// Total record length, header included: (h & 0x3F) + 2.
inline int record_length(std::uint8_t h) { return (h & 0x3F) + 2; }
/// Record kind (RecordKind) from the header byte.
inline int record_kind(std::uint8_t h) { return h >> 6; }
/// True when the record's payload is expression code that may hold symbol
/// references (label, instruction, directive codes below 0x80).
bool record_has_expression_code(const std::uint8_t* record);

/// Where a record's expression code begins: after the header of a label
/// record, after the opcode or directive code of the others.
inline int record_expression_start(const std::uint8_t* record) {
  return record_kind(record[0]) == RECORD_LABEL ? 1 : 2;
}

/// Operand offset table of a record of `n` bytes: offsets[0] = 2 and each next
/// entry is the previous plus the bounded length of the expression there.
void record_operand_offsets(const std::uint8_t* record, int n, int offsets[4]);
