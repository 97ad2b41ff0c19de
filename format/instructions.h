// The 245 instruction forms shared by both converters, and the three
// directive templates. Templates: a length byte, then template expressions.
#pragma once
#include <cstdint>

constexpr int INSTRUCTION_COUNT = 245;

/// One instruction form; the opcode is its row number. Rows of one mnemonic
/// stand together, in the order the matcher tries them.
struct InstructionForm {
  const char* mnemonic;
  const std::uint8_t* operand_template;
};
extern const InstructionForm instruction_forms[INSTRUCTION_COUNT];

/// Mnemonic of opcode 0-255, or null for 245-255.
const char* instruction_mnemonic(int opcode);
/// Operand template of opcode 0-255, or null for 245-255.
const std::uint8_t* instruction_template(int opcode);

extern const std::uint8_t TEMPLATE_ONE_VALUE[3];        // n:0
extern const std::uint8_t TEMPLATE_CONDITION[4];        // cc:0
extern const std::uint8_t TEMPLATE_SHORT_COND_VALUE[6]; // jc:0, n:1
