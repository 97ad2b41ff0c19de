// Expression code: lead bytes, the length rule, register codes and the binary
// operator table shared by the packer and the unpacker.
#pragma once
#include <cstdint>

// clang-format off
enum ExprLead {
  EX_SYMBOL = 0x00,          // 0x00-0x3F: symbol reference, 2 bytes
  EX_SYMBOL_LAST = 0x3F,
  EX_PC = 0x40, EX_LPC = 0x41, EX_ANON_BACK = 0x42, EX_ANON_FWD = 0x43,
  EX_BYTE_DATA_FIRST = 0x50,  // 0x50-0x5F: one data byte
  EX_DEC8 = 0x50, EX_HEX8 = 0x51, EX_OCT8 = 0x52, EX_BIN8 = 0x53, EX_CHAR = 0x54,
  EX_BUILTIN_FIRST = 0x55, EX_BUILTIN_LAST = 0x5A,
  EX_BYTE_DATA_LAST = 0x5F,
  EX_WORD_DATA_FIRST = 0x60,  // 0x60-0x6F: two data bytes, low byte first
  EX_DEC16 = 0x60, EX_HEX16 = 0x61, EX_OCT16 = 0x62, EX_BIN16 = 0x63,
  EX_BCALL = 0x64, EX_ADDRESS = 0x65,
  EX_INVALID_FIRST = 0x70,    // 0x70-0x8F: invalid, no length
  EX_UNARY_FIRST = 0x90,      // 0x90-0x9F: one operand follows
  EX_LSB = 0x90, EX_MSB = 0x91, EX_NEG = 0x92, EX_NOT = 0x93, EX_LNOT = 0x94,
  EX_PAREN = 0x95, EX_REGISTER = 0x96, EX_OPERAND_REF = 0x97,
  EX_UNARY_LAST = 0x9F,
  EX_BINARY_FIRST = 0xA0,     // 0xA0-0xBF: two operands follow
  EX_MUL = 0xA0, EX_DIV = 0xA1, EX_MOD = 0xA2, EX_ADD = 0xA3, EX_SUB = 0xA4,
  EX_SHL = 0xA5, EX_SHR = 0xA6, EX_GT = 0xA7, EX_LT = 0xA8, EX_GE = 0xA9,
  EX_LE = 0xAA, EX_EQ = 0xAB, EX_NE = 0xAC, EX_AND = 0xAD, EX_XOR = 0xAE, EX_OR = 0xAF,
  EX_SMALL = 0xC0,           // 0xC0-0xFF: small constant 0..63
  EX_LAST = 0xFF,
};
// clang-format on

/// The value bits of a small constant.
constexpr int EX_SMALL_MASK = 0x3F;
/// The value of small constant `lead`.
inline int expr_small_value(int lead) { return lead & EX_SMALL_MASK; }
/// Symbol IDs have 14 bits: 0 to 16383.
constexpr int SYMBOL_ID_LIMIT = 16384;
/// The symbol ID of a reference: lead byte × 256 + data byte.
inline int expr_symbol_id(std::uint8_t lead, std::uint8_t data) { return lead * 256 + data; }
/// Bytes the lead byte `lead` takes itself with its data bytes: 2 for a symbol
/// reference and 0x50-0x5F, 3 for 0x60-0x6F, otherwise 1.
int expr_lead_size(std::uint8_t lead);

/// Register and condition codes (low six bits of a small constant).
// clang-format off
enum RegisterCode {
  REG_B = 0, REG_C = 1, REG_D = 2, REG_E = 3, REG_H = 4, REG_L = 5, REG_HL_IND = 6, REG_A = 7,
  REG_BC = 8, REG_DE = 10, REG_HL = 12, REG_SP = 14, REG_IX = 16, REG_IY = 18,
  REG_AF_ALT = 20, REG_AF = 22, REG_I = 24, REG_R = 25,
  REG_IXH = 28, REG_IXL = 29, REG_IYH = 36, REG_IYL = 37,
  COND_NZ = 40, COND_Z = 41, COND_NC = 42, COND_C = 43, COND_PO = 44, COND_PE = 45,
  COND_P = 46, COND_M = 47,
};
// clang-format on

constexpr int EXPR_INVALID_LENGTH = 99;

/// Length of the expression at `bytes` by the length rule; 99 when invalid.
int expr_code_length(const std::uint8_t* bytes);
/// Bounded length rule: never more than `left`; an invalid lead byte or a
/// missing operand takes all the bytes left. 0 when `left` <= 0.
int expr_code_length_bounded(const std::uint8_t* bytes, int left);

/// Name of register code 0-63 ("b", "(hl)", "af'", "nz", ...), or null.
const char* register_name(int code);

/// Binary operators A0h-AFh: printed text, parse level (normal precedence),
/// printer class bit and context masks.
struct BinaryOperator {
  const char* text;
  int level;
  std::uint8_t class_bit;
  std::uint8_t left_mask;
  std::uint8_t right_mask;
};
extern const BinaryOperator binary_operators[16];
