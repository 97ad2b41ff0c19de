#include "pack/matcher.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "format/expr_code.h"
#include "format/instructions.h"
#include "format/records.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/encode.h"
#include "pack/labels.h"
#include "pack/parser.h"

namespace {

constexpr int OPERAND_SLOTS = 3;

/// The bit of register code `code` in a category's set.
constexpr std::uint64_t bit(int code) { return 1ull << code; }

/// Register codes accepted by each argument category, indexed by category / 4
/// (bit n set: code n accepted). Category 0 (value) takes no register.
const std::uint64_t category_codes[CATEGORY_JC / 4 + 1] = {
    0,
    // r: b c d e h l a; its (hl) is matched from the parentheses, not as a code
    bit(REG_B) | bit(REG_C) | bit(REG_D) | bit(REG_E) | bit(REG_H) | bit(REG_L) | bit(REG_A),
    bit(REG_B) | bit(REG_C) | bit(REG_D) | bit(REG_E) | bit(REG_H) | bit(REG_L) | bit(REG_A),  // r*
    bit(REG_B) | bit(REG_C) | bit(REG_D) | bit(REG_E) | bit(REG_A),                            // r-
    bit(REG_BC) | bit(REG_DE) | bit(REG_HL) | bit(REG_SP),                                     // rr
    bit(REG_BC) | bit(REG_DE) | bit(REG_HL) | bit(REG_AF),                                     // qq
    bit(REG_BC) | bit(REG_DE) | bit(REG_SP),                                                   // ss
    bit(REG_IXH) | bit(REG_IXL),                                                               // xh
    bit(REG_IYH) | bit(REG_IYL),                                                               // yh
    0xFFull << COND_NZ,                                                                        // cc: nz .. m
    0x0Full << COND_NZ,                                                                        // jc: nz z nc c
};

bool is_register_node(const ExprNode* node) {
  return node != nullptr && node->kind == EX_REGISTER && node->left != nullptr;
}

/// Register reference 0x96 0x97 `reference`: a register of the category into its slot.
bool match_register_ref(int reference, const ExprNode* operand, ExprPtr* slots, const SourcePosition& where) {
  const int category = template_category(reference);
  const int slot = template_slot(reference);
  if (slot >= OPERAND_SLOTS) {
    error_at(where, "INTERNAL ERROR: unhandled template bytecode %02x", reference);
    return false;
  }
  if (category == CATEGORY_R && operand->kind == EX_PAREN && operand->left != nullptr) {
    const ExprNode* inner = operand->left.get();
    if (!is_register_node(inner) || inner->left->value != REG_HL) return false;
    slots[slot] = expr_new_value(EX_SMALL, REG_HL_IND);
    return true;
  }
  if (!is_register_node(operand)) return false;
  slots[slot] = copy_expr(operand->left.get());
  if (category < CATEGORY_R || category > CATEGORY_JC) {
    error_at(where, "INTERNAL ERROR: unhandled arg category %02x", category);
    return false;
  }
  ExprNode* code = slots[slot].get();
  if ((category == CATEGORY_CC || category == CATEGORY_JC) && code->value == REG_C) {
    code->value = COND_C;
  }
  return code->value >= 0 && code->value < 64 && (category_codes[category / 4] >> code->value & 1) != 0;
}

/// Indexed operand 0xA3 at `template_expr`: the register template is matched
/// against the base on the left edge, the displacement template against the rest.
bool match_indexed(const std::uint8_t* template_expr, const ExprNode* operand, ExprPtr* slots,
                   const SourcePosition& where) {
  const std::uint8_t* register_template = template_expr + 1;
  const std::uint8_t* displacement_template = register_template + expr_code_length(register_template);
  const ExprNode* base = operand;
  int depth = 0;
  while ((base->kind == EX_ADD || base->kind == EX_SUB) && base->left != nullptr) {
    base = base->left.get();
    ++depth;
  }
  if (!match_operand(register_template, base, slots, where)) return false;
  ExprPtr displacement;
  if (depth == 0) {
    displacement = expr_new_value(EX_SMALL, 0);
  } else {
    displacement = copy_expr(operand);
    ExprNode* parent = displacement.get();
    for (int step = 1; step < depth; ++step) parent = parent->left.get();
    // The base goes; the operator over it keeps only its right operand.
    parent->kind = parent->kind == EX_ADD ? EX_PAREN : EX_NEG;
    parent->left = std::move(parent->right);
  }
  return match_operand(displacement_template, displacement.get(), slots, where);
}

/// A fixed small constant of a template (not af', which also takes af) and
/// whether `node` is that constant.
bool is_fixed_small(int lead) { return lead >= EX_SMALL && lead != static_cast<int>(EX_SMALL) + REG_AF_ALT; }
bool is_small_of(const ExprNode* node, int lead) {
  return node != nullptr && node->kind == EX_SMALL && node->value == lead - EX_SMALL;
}

/// False when match_operand must refuse `operand` for `template_expr`, seen
/// from the top nodes alone (a parenthesis, a fixed register or constant);
/// true when match_operand has to decide. Forms are skipped on it without the
/// cost of a match.
bool may_match(const std::uint8_t* template_expr, const ExprNode* operand) {
  if (operand == nullptr) return false;
  const int lead = template_expr[0];
  if (lead == EX_PAREN) return operand->kind == EX_PAREN;
  if (lead == EX_REGISTER && template_expr[1] != EX_OPERAND_REF) {
    if (operand->kind != EX_REGISTER) return false;
    return !is_fixed_small(template_expr[1]) || is_small_of(operand->left.get(), template_expr[1]);
  }
  if (is_fixed_small(lead)) return is_small_of(operand, lead);
  return true;
}

/// strcmp, with the first characters compared in place: most steps of a
/// binary search end there.
int compare_words(const char* a, const char* b) {
  if (*a != *b) return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
  return std::strcmp(a, b);
}

}  // namespace

int find_mnemonic(const char* word) {
  int low = 1;
  int high = INSTRUCTION_COUNT;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (compare_words(instruction_forms[middle].mnemonic, word) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == INSTRUCTION_COUNT || compare_words(instruction_forms[low].mnemonic, word) != 0) return 0;
  return low;
}

int choose_instruction_form(int first, const ExprNode* operands, ExprPtr* slots, const SourcePosition& where) {
  const char* name = instruction_forms[first].mnemonic;
  // Rows of one mnemonic mostly share one string: the pointers decide first.
  auto same_mnemonic = [name](int index) {
    const char* other = instruction_forms[index].mnemonic;
    return other == name || std::strcmp(other, name) == 0;
  };
  // The operand that each form's first template expression is matched with.
  const ExprNode* first_operand = operands;
  if (operands != nullptr && operands->kind == TOK_COMMA && operands->left != nullptr &&
      operands->right != nullptr)
    first_operand = operands->left.get();
  for (int index = first; index < INSTRUCTION_COUNT && same_mnemonic(index); index++) {
    const std::uint8_t* operand_template = instruction_forms[index].operand_template;
    if (operand_template[0] != 0 && !may_match(operand_template + 1, first_operand)) continue;
    if (match_operand_list(operand_template, operands, slots, where)) return index;
  }
  return 0;
}

bool match_operand_list(const std::uint8_t* template_bytes, const ExprNode* operands, ExprPtr* slots,
                        const SourcePosition& where) {
  for (int slot = 0; slot < OPERAND_SLOTS; ++slot) slots[slot].reset();
  const int length = template_bytes[0];
  if (length == 0 || operands == nullptr) return length == 0 && operands == nullptr;
  const std::uint8_t* position = template_bytes + 1;
  const std::uint8_t* end = position + length;
  const ExprNode* rest = operands;
  for (;;) {
    // The operand is matched before the template expression is measured, as
    // most forms fail at their first operand. A list item never is a list, so
    // a last template expression fails against a list as against its item
    // with more items after it.
    const bool more =
        rest != nullptr && rest->kind == TOK_COMMA && rest->left != nullptr && rest->right != nullptr;
    if (!match_operand(position, more ? rest->left.get() : rest, slots, where)) return false;
    const int expression_length = expr_code_length(position);
    if (expression_length >= end - position) return !more;
    if (!more) return false;
    rest = rest->right.get();
    position += expression_length;
  }
}

bool match_operand(const std::uint8_t* template_expr, const ExprNode* operand, ExprPtr* slots,
                   const SourcePosition& where) {
  if (operand == nullptr) return false;
  const int lead = template_expr[0];
  if (lead == EX_OPERAND_REF) {
    const int category = template_category(template_expr[1]);
    const int slot = template_slot(template_expr[1]);
    if (category != CATEGORY_VALUE) {
      error_at(where, "INTERNAL ERROR: unhandled arg category %02x", category);
      return false;
    }
    if (slot >= OPERAND_SLOTS) {
      error_at(where, "INTERNAL ERROR: unhandled template bytecode %02x", template_expr[1]);
      return false;
    }
    if (!is_plain_value(operand)) return false;
    slots[slot] = copy_expr(operand);
    return true;
  }
  if (lead == EX_REGISTER && template_expr[1] == EX_OPERAND_REF) {
    return match_register_ref(template_expr[2], operand, slots, where);
  }
  if (lead == EX_ADD) return match_indexed(template_expr, operand, slots, where);
  if (lead == EX_PAREN || lead == EX_REGISTER) {
    return operand->kind == lead && match_operand(template_expr + 1, operand->left.get(), slots, where);
  }
  if (lead == static_cast<int>(EX_SMALL) + REG_AF_ALT) {
    // A fixed af' also accepts af, so that "ex af,af" is "ex af,af'".
    return operand->kind == EX_SMALL && (operand->value == REG_AF || operand->value == REG_AF_ALT);
  }
  if (lead >= EX_SMALL) return operand->kind == EX_SMALL && operand->value == lead - EX_SMALL;
  error_at(where, "INTERNAL ERROR: unhandled template bytecode %02x", lead);
  return false;
}

bool is_plain_value(const ExprNode* node) {
  if (node == nullptr) return false;
  // Explicit stack: operator chains can be long, and nothing here needs order.
  // Its first entries are a local array, so that an ordinary operand takes no
  // allocation; a vector holds what a long chain adds.
  const ExprNode* near[16];
  std::size_t near_count = 0;
  std::vector<const ExprNode*> far;
  auto push = [&](const ExprNode* pending) {
    if (near_count < std::size(near)) near[near_count++] = pending;
    else far.push_back(pending);
  };
  push(node);
  while (near_count > 0 || !far.empty()) {
    const ExprNode* current;
    if (!far.empty()) {
      current = far.back();
      far.pop_back();
    } else {
      current = near[--near_count];
    }
    if (current->kind == TOK_STRING) {
      if (current->value != 1) return false;
    } else if (current->kind > EX_LAST || current->kind == EX_REGISTER) {
      return false;
    }
    if (current->left) push(current->left.get());
    if (current->right) push(current->right.get());
  }
  return true;
}

bool encode_equate(PackContext* context, const char* label, const char* mnemonic, const ExprNode* operands,
                   unsigned flags) {
  flush_comment(context);
  ExprPtr label_node =
      parse_label(label, context->symbols.get(), flags, context->position, LabelUse{true, operands});
  if (!label_node) return false;
  // Slot 0 holds the label; the value is matched into slots 1-3.
  ExprPtr slots[OPERAND_SLOTS + 1];
  slots[0] = std::move(label_node);
  if (!match_operand_list(TEMPLATE_ONE_VALUE, operands, slots + 1, context->position)) {
    // No value, several, a register or a string: the equate is not stored, and the user is told.
    error_at(context->position, "Invalid arguments to '%s'", mnemonic);
    return false;
  }
  std::uint8_t record[RECORD_MAX_LENGTH];
  if (encode_slot_record(record, RECORD_KIND_DIRECTIVE, DIR_EQUATE, slots, context->position) != 0) return false;
  append_record(context, record);
  if (slots[0]->kind == EX_SYMBOL && slots[0]->symbol != nullptr)
    label_note_definition(context, slots[0]->symbol->id, label, true);
  return true;
}
