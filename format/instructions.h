// The 245 instruction forms shared by both converters, and the three
// directive templates. Templates: a length byte, then template expressions.
#pragma once
#include <cstdint>

constexpr int INSTRUCTION_COUNT = 245;

/// The byte after an operand reference (0x97) in a template: a small constant
/// whose bits 2-5 name the argument category and bits 0-1 the operand slot.
enum TemplateCategory {
  CATEGORY_VALUE = 0x00,    // n: a value
  CATEGORY_R = 0x04,        // r: b c d e h l (hl) a
  CATEGORY_R_STAR = 0x08,   // r*: b c d e h l a
  CATEGORY_R_MINUS = 0x0C,  // r-: b c d e a
  CATEGORY_RR = 0x10,       // rr: bc de hl sp
  CATEGORY_QQ = 0x14,       // qq: bc de hl af
  CATEGORY_SS = 0x18,       // ss: bc de sp
  CATEGORY_XH = 0x1C,       // xh: ixh ixl
  CATEGORY_YH = 0x20,       // yh: iyh iyl
  CATEGORY_CC = 0x24,       // cc: nz z nc c po pe p m
  CATEGORY_JC = 0x28,       // jc: nz z nc c
};
constexpr int TEMPLATE_CATEGORY_MASK = 0x3C;
constexpr int TEMPLATE_SLOT_MASK = 0x03;
inline int template_category(int reference) { return reference & TEMPLATE_CATEGORY_MASK; }
inline int template_slot(int reference) { return reference & TEMPLATE_SLOT_MASK; }

/// Properties of an instruction form, OR-ed in its row.
enum InstructionProperty : unsigned {
  INSTRUCTION_ENDS_FLOW = 1,  // control never falls through: srcunpack prints an empty line after it
  INSTRUCTION_FLAG_BIT = 2,   // a bit, res or set form on (iy+d) whose bit number may print as a flag name
};

/// One instruction form; the opcode is its row number. Rows of one mnemonic
/// stand together, in the order the matcher tries them.
struct InstructionForm {
  const char* mnemonic;
  const std::uint8_t* operand_template;
  unsigned properties;  // InstructionProperty bits
};
extern const InstructionForm instruction_forms[INSTRUCTION_COUNT];

/// Mnemonic of opcode 0-255, or null for 245-255.
const char* instruction_mnemonic(int opcode);
/// Operand template of opcode 0-255, or null for 245-255.
const std::uint8_t* instruction_template(int opcode);
/// True when opcode 0-255 is a form with the property (never for 245-255).
bool instruction_has(int opcode, InstructionProperty property);

extern const std::uint8_t TEMPLATE_ONE_VALUE[3];         // n:0
extern const std::uint8_t TEMPLATE_CONDITION[4];         // cc:0
extern const std::uint8_t TEMPLATE_SHORT_COND_VALUE[6];  // jc:0, n:1
