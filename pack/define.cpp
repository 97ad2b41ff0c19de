#include "pack/define.h"

#include <string>
#include <vector>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "format/expr_code.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/line.h"
#include "pack/matcher.h"
#include "pack/parser.h"
#include "pack/symtab.h"
#include "pack/words.h"

namespace {

bool is_define_name_start(char c) { return ctype_is_letter(c) || c == '_' || c == '.'; }
bool is_define_name_char(char c) { return is_define_name_start(c) || ctype_is_digit(c); }

bool same_name(const std::string& a, const std::string& b, bool ignore_case) {
  return ignore_case ? ctype_equal_ignoring_case(a, b) : a == b;
}

/// True when the symbol `name` (in calculator codes) occurs in the tree.
bool uses_symbol(const ExprNode* node, const std::string& name, bool ignore_case) {
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind == EX_SYMBOL && node->symbol != nullptr &&
        same_name(node->symbol->source_name, name, ignore_case))
      return true;
    if (uses_symbol(node->left.get(), name, ignore_case)) return true;
  }
  return false;
}

/// True when a symbol of the tree is named as an instruction or a word of
/// the dialects ("nop", "equ", ".end").
bool uses_word(const ExprNode* node) {
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind == EX_SYMBOL && node->symbol != nullptr) {
      std::string name = calc_to_ascii(node->symbol->source_name);
      std::string lower = line_lower_copy(name.data(), name.size());
      if (find_mnemonic(lower.c_str()) != 0 || word_find(lower).row != nullptr) return true;
    }
    if (uses_word(node->left.get())) return true;
  }
  return false;
}

/// True when '$', '$$' or an anonymous label occurs in the tree.
bool uses_position(const ExprNode* node) {
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind >= EX_PC && node->kind <= EX_ANON_FWD) return true;
    if (uses_position(node->left.get())) return true;
  }
  return false;
}

}  // namespace

std::string define_flag(const char* cursor) {
  const char* end = cursor;
  if (!is_define_name_start(*end)) return {};
  while (is_define_name_char(*end)) end++;
  return line_ends_statement(*line_skip_space(end)) ? std::string(cursor, end) : std::string();
}

void define_forget_flag(PackContext* context, const char* cursor) {
  std::string flag = ascii_to_calc(define_flag(cursor));
  if (flag.empty()) return;
  bool ignore_case = context->symbols->mode != SymbolCase::SENSITIVE;
  std::erase_if(context->refused_flags,
                [&](const auto& entry) { return same_name(entry.first, flag, ignore_case); });
}

void define_report_refused_flag(PackContext* context, const ExprNode* operand) {
  if (context->refused_flags.empty() || operand == nullptr || operand->kind != EX_SYMBOL ||
      operand->symbol == nullptr)
    return;
  const SymbolNode* symbol = operand->symbol;
  // A label or an equate of the name defines it on the calculator too.
  if (static_cast<std::size_t>(symbol->id) < context->definitions.size() &&
      context->definitions[symbol->id].line != 0)
    return;
  bool ignore_case = context->symbols->mode != SymbolCase::SENSITIVE;
  for (const auto& [name, line] : context->refused_flags) {
    if (!same_name(symbol->source_name, name, ignore_case)) continue;
    std::string written = calc_to_ascii(name);
    error_at(context->position,
             "'%s' is set by the '#define %s' of line %lld, which is not stored: on the calculator this condition "
             "takes the other branch; define the flag as '%s = 1'",
             written.c_str(), written.c_str(), line, written.c_str());
    return;
  }
}

const char* define_translate(PackContext* context, bool has_label, const std::string& mnemonic,
                             const char* statement, const char* cursor, unsigned flags) {
  if (has_label) return nullptr;  // a label, then a definition: refused as before
  const char* name_start = cursor;
  const char* name_end = name_start;
  if (!is_define_name_start(*name_end)) return nullptr;
  while (is_define_name_char(*name_end)) name_end++;
  // "NAME(" is a macro with parameters; a name alone is a flag for #ifdef.
  if (!line_at_space(name_end)) return nullptr;
  const char* value = line_skip_space(name_end);
  if (line_ends_statement(*value)) return nullptr;
  const char* end = value;
  ExprPtr operands;
  {
    // Text that is no expression is the preprocessor's: refused with its own message.
    DiagMute quiet;
    operands = parse_expression_list(&end, context->symbols.get(), flags, context->position);
  }
  // '$' and the anonymous labels would be read where the macro is used; a
  // directive's or an instruction's name alone is a word to substitute
  // (#define end .end), not a value.
  if (!operands || *end == '\\' || operands->kind == TOK_COMMA || !is_plain_value(operands.get()) ||
      uses_position(operands.get()))
    return nullptr;
  if (operands->kind == EX_SYMBOL) {
    std::string word = line_lower_copy(value, static_cast<std::size_t>(end - value));
    while (!word.empty() && line_at_space(&word.back())) word.pop_back();
    if (word[0] == '.' || word[0] == '#' || line_is_keyword(word)) return nullptr;
  }
  // Nor is a value that uses such a word ("1+nop", "equ"): text for the preprocessor.
  if (uses_word(operands.get())) return nullptr;
  std::string name(name_start, name_end);
  // An instruction's or directive's name would read back as that word, not as a label.
  if (line_is_keyword(line_lower_copy(name_start, name.size()))) return nullptr;
  bool ignore_case = (flags & (DIALECT_CASE_INSENSITIVE | DIALECT_FOLD_CASE)) != 0;
  if (uses_symbol(operands.get(), ascii_to_calc(name), ignore_case)) return nullptr;
  if (!encode_equate(context, name.c_str(), mnemonic.c_str(), operands.get(), flags))
    emit_source_comment(context, statement, static_cast<int>(end - statement));
  else parse_note_precedence(context, value, end, operands.get(), flags);
  return end;
}
