#include "pack/translate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "common/ctype.h"
#include "common/diag.h"
#include "format/expr_code.h"
#include "format/instructions.h"
#include "format/records.h"
#include "pack/blocks.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/define.h"
#include "pack/directives.h"
#include "pack/encode.h"
#include "pack/include.h"
#include "pack/labels.h"
#include "pack/line.h"
#include "pack/matcher.h"
#include "pack/parser.h"
#include "pack/symtab.h"
#include "pack/words.h"

namespace {

bool is_register(const ExprNode* node, int code) {
  return node != nullptr && node->kind == EX_REGISTER && node->left != nullptr && node->left->value == code;
}

bool is_equate(const Word& word) { return word_is(word, WORD_EQUATE) || word_is(word, WORD_SET); }

/// "in f,(c)" is "in (c)": the flag register named as the destination. The
/// cursor passes over "f," so that no symbol 'f' is made of it.
const char* skip_in_flags(const char* cursor) {
  if (*cursor != 'f' && *cursor != 'F') return cursor;
  const char* after = line_skip_space(cursor + 1);
  return *after == ',' ? line_skip_space(after + 1) : cursor;
}

/// Working state of one statement.
struct Statement {
  PackContext* context = nullptr;
  unsigned flags = 0;
  bool has_label = false;
  std::string label;
  const char* label_start = nullptr;  // the label word in the line
  const char* start = nullptr;        // the mnemonic field, after white space
  std::string mnemonic;               // lower case, as written
  Word word;                          // the mnemonic's row of the word table
  std::vector<int> ahead;             // runs of the {+} references in the operands
  bool label_after = false;           // the name follows the equate word (".equ NAME VALUE")
};

/// The statement's label record, if it has a label. A label that cannot be
/// recorded goes with its statement: the statement's text then begins at the
/// label, and nothing of the statement is translated.
bool label_recorded(Statement* s) {
  if (!s->has_label || label_record(s->context, s->label.c_str(), s->flags)) return true;
  s->start = s->label_start;
  return false;
}

/// The statement text from its start to `end`, kept as a '*' comment.
void keep_as_comment(const Statement& s, const char* end) {
  emit_source_comment(s.context, s.start, static_cast<int>(end - s.start));
}

/// Try the forms of an instruction in table order; the first that accepts the
/// operands is encoded. False when the statement must be kept as a comment.
bool translate_instruction(const Statement& s, int first, const ExprNode* operands) {
  ExprPtr slots[3];
  int index = choose_instruction_form(first, operands, slots, s.context->position);
  if (index == 0 && word_is(s.word, WORD_SPELLING)) {
    // Spellings of the PC assemblers for the same instruction.
    const Spelling spelling = s.word.row->spelling;
    bool is_pair = operands != nullptr && operands->kind == TOK_COMMA && operands->left && operands->right;
    if (is_pair && spelling == SPELL_ACCUMULATOR && is_register(operands->left.get(), REG_A)) {
      index = choose_instruction_form(first, operands->right.get(), slots, s.context->position);
    } else if (operands != nullptr && operands->kind != TOK_COMMA && spelling == SPELL_ACCUMULATOR_LEFT_OUT) {
      ExprPtr with_a = expr_new_left(TOK_COMMA, expr_new_register(REG_A));
      with_a->right = copy_expr(operands);
      index = choose_instruction_form(first, with_a.get(), slots, s.context->position);
    } else if (is_pair && spelling == SPELL_EX_HL_DE && is_register(operands->left.get(), REG_HL) &&
               is_register(operands->right.get(), REG_DE)) {
      ExprPtr swapped = expr_new_left(TOK_COMMA, expr_new_register(REG_DE));
      swapped->right = expr_new_register(REG_HL);
      index = choose_instruction_form(first, swapped.get(), slots, s.context->position);
    }
  }
  if (index != 0) {
    std::uint8_t record[RECORD_MAX_LENGTH];
    if (encode_slot_record(record, RECORD_KIND_INSTRUCTION, index, slots, s.context->position) != 0) return false;
    append_record(s.context, record);
    return true;
  }
  error_at(s.context->position, "Invalid arguments to '%s'", s.mnemonic.c_str());
  return false;
}

/// Equate statements: equ, .equ, '=' and .set. False when kept as a comment.
bool translate_equate(const Statement& s, const ExprNode* operands, unsigned operand_flags, const char* cursor) {
  bool is_set = word_is(s.word, WORD_SET);
  if (!s.has_label) {
    error_at(s.context->position, is_set ? "Missing label before .SET" : "Missing label before .EQU");
    keep_as_comment(s, cursor);
    return false;
  }
  if (is_set) warning_at(s.context->position, ".SET directive is not supported (using .EQU instead)");
  if (!encode_equate(s.context, s.label.c_str(), s.mnemonic.c_str(), operands, operand_flags)) {
    if (!s.label_after) emit_source_comment(s.context, s.label.data(), static_cast<int>(s.label.size()));
    keep_as_comment(s, cursor);
    return false;
  }
  return true;
}

/// Instructions and directives, after the label record. False when kept as a comment.
bool translate_operation(Statement& s, const ExprNode* operands, unsigned operand_flags, const char* cursor) {
  if (!label_recorded(&s)) {
    keep_as_comment(s, cursor);
    return false;
  }
  flush_comment(s.context);
  const WordRow* row = s.word.row;
  const bool spelled = row != nullptr && row->spelling == SPELL_MNEMONIC;
  bool kept = true;
  if (int first = find_mnemonic(spelled ? row->text : s.mnemonic.c_str())) {
    kept = translate_instruction(s, first, operands);
  } else if (row != nullptr && (row->role == WORD_DIRECTIVE || row->role == WORD_BCALL)) {
    kept = translate_directive(s.context, row->code, s.mnemonic.c_str(), operands, operand_flags);
    if (kept && (row->code == DIR_IFDEF || row->code == DIR_IFNDEF))
      define_report_refused_flag(s.context, operands);
    if (kept) label_note_condition(s.context, row->code);
  } else if (row != nullptr && row->role == WORD_IGNORED) {
    return false;
  } else if (row != nullptr && row->role == WORD_END) {
    // "end start" names the entry point, which the calculator cannot use: kept, as a comment.
    if (operands != nullptr) keep_as_comment(s, cursor);
    return false;
  } else {
    error_at(s.context->position, row != nullptr && row->role == WORD_REFUSED ? row->text : UNKNOWN_INSTRUCTION,
             s.mnemonic.c_str());
    kept = false;
  }
  if (!kept) keep_as_comment(s, cursor);
  return kept;
}

/// True when the text at `p` is an equate word or '=': the word before it
/// is the equate's name (".loop equ 5"), whatever it begins with.
bool names_equate(const char* p) {
  if (*p == '=') return true;
  const char* end = p;
  while (line_is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  return (line_at_space(end) || line_ends_statement(*end)) &&
         is_equate(word_find(line_lower_copy(p, static_cast<std::size_t>(end - p))));
}

/// A word of fasmg that opens a block, in the label column before its operand
/// ("repeat 3", "namespace game"): the block's start, as when indented, not a
/// label; before an instruction ("repeat ld a,1") it is a label still.
bool opens_block(const char* word, const char* end, const char* after) {
  if (line_ends_statement(*after) ||
      !blocks_is_end_word(line_lower_copy(word, static_cast<std::size_t>(end - word))))
    return false;
  const char* next_end = nullptr;
  return !line_is_keyword(line_word_at(after, &next_end));
}

/// Read the label field at `cursor`; returns the position after it.
const char* read_label(Statement* s, const char* cursor) {
  const char* word = line_skip_space(cursor);
  if ((s->flags & DIALECT_SIGN_LABELS) && (*word == '-' || *word == '+')) {
    // Brass's reusable labels: "-:", "++:", or the run alone in the label column.
    const char* end = word;
    while (*end == *word) end++;
    const char* after = line_skip_space(end);
    bool alone = word == cursor && (line_at_space(end) || line_ends_statement(*end));
    if (*after != ':' && !alone) return word;
    s->has_label = true;
    s->label.assign(word, end);
    s->label_start = word;
    return *after == ':' ? after + 1 : after;
  }
  const char* end = word;
  while (line_is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == word) return word;
  const char* after = line_skip_space(end);
  if (*after == ':') {
    s->has_label = true;
    s->label.assign(word, end);
    s->label_start = word;
    return after + 1;
  }
  // A word beginning with '.' is a directive of some dialect, never a label;
  // nor is a word run into other text ("name?:", "WAIT(5)"), which would be a
  // label that the source does not define.
  // An equate's name may be indented ("    PORT .equ 0").
  bool whole_word = line_at_space(end) || line_ends_statement(*end) || *end == '=';
  bool equate_name = names_equate(after);
  if ((word != cursor && !equate_name) || (*word == '.' && !equate_name) || !whole_word ||
      (!equate_name && opens_block(word, end, after)) ||
      line_is_keyword(line_lower_copy(word, static_cast<std::size_t>(end - word))))
    return cursor;
  s->has_label = true;
  s->label.assign(word, end);
  s->label_start = word;
  return after;
}

/// The end of a label field whose name holds a character no name has: the
/// word, the odd characters run into it, then ':' ("name?:"); without the
/// colon, a name in the label column or before an equate word ("name? nop",
/// "x? equ 5"). Null for any other text, an instruction run into its operand
/// ("dw-1") among it.
const char* misnamed_label(const char* cursor, char* odd) {
  const char* word = line_skip_space(cursor);
  const char* end = word;
  while (line_is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == word || line_at_space(end) || line_ends_statement(*end) || *end == ':') return nullptr;
  *odd = *end;
  const char* odd_at = end;
  while (!line_at_space(end) && !line_ends_statement(*end) && *end != ':' &&
         std::strchr("(),'\"=", *end) == nullptr)
    end++;
  if (*end == ':') return end;
  if (!line_at_space(end) && !line_ends_statement(*end)) return nullptr;
  if (word != cursor && !names_equate(line_skip_space(end))) return nullptr;
  return line_is_keyword(line_lower_copy(word, static_cast<std::size_t>(odd_at - word))) ? nullptr : end;
}

/// Directives of other assemblers that stand alone in the label column
/// (".endmodule", ".else", ".local"): no label without its colon.
bool looks_like_directive(std::string_view word) {
  word = word_without_prefix(word);
  if (word.substr(0, 3) == "end" || word.substr(0, 4) == "else") return true;
  for (std::string_view other : {"local", "eject", "page", "codes", "nocodes", "loop", "next", "wend", "rept"}) {
    if (word == other) return true;
  }
  return false;
}

/// A colonless word beginning with '.' alone in the label column, or before
/// an instruction (".again djnz .again"): a label in the source's assembler,
/// a directive here.
bool dot_label_without_colon(const Statement& s, const char* line_column, const char* operands) {
  const std::string& word = s.mnemonic;
  if (s.has_label || s.start != line_column || word.size() < 2 || word[0] != '.' || looks_like_directive(word) ||
      s.word.row != nullptr)
    return false;
  for (char c : word) {
    if (!line_is_label_char(static_cast<unsigned char>(c))) return false;
  }
  if (line_ends_statement(*operands)) return true;
  const char* end = operands;
  while (line_is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  return find_mnemonic(line_lower_copy(operands, static_cast<std::size_t>(end - operands)).c_str()) != 0;
}

/// ".equ NAME VALUE" and ".equ NAME, VALUE": the name after the equate word,
/// unless it is an instruction's or a directive's. Returns where the value
/// begins, or `cursor` when no such name stands there.
const char* read_equate_name(Statement* s, const char* cursor) {
  const char* end = cursor;
  while (line_is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == cursor) return cursor;
  const char* value = line_skip_space(end);
  if (*value == ',') value = line_skip_space(value + 1);
  else if (value == end) return cursor;  // run into other text
  if (line_ends_statement(*value) ||
      line_is_keyword(line_lower_copy(cursor, static_cast<std::size_t>(end - cursor))))
    return cursor;
  s->has_label = true;
  s->label.assign(cursor, end);
  s->label_start = cursor;
  s->label_after = true;
  return value;
}

/// For an include of a system equates file (the name alone or ending a path,
/// in quotes of either kind, angle brackets or bare, in any case), a note or warning in place
/// of the refusal, once per input. False for any other include.
bool system_include_told(PackContext* context, const char* operand) {
  const char* p = line_skip_space(operand);
  char close = *p == '"' ? '"' : (*p == '<' ? '>' : (*p == '\'' ? '\'' : '\0'));
  if (close != '\0') p++;
  const char* end = p;
  while (*end != '\0' && (close != '\0' ? *end != close : !line_at_space(end) && *end != ';')) end++;
  if (close != '\0' && *end != close) return false;
  const char* after = line_skip_space(close != '\0' ? end + 1 : end);
  if (*after != '\0' && *after != ';') return false;
  const char* base = end;
  while (base > p && base[-1] != '/' && base[-1] != '\\') base--;
  std::string name(base, end);
  const SystemInclude* known = include_system_file(name);
  if (known == nullptr) return false;
  if (known->built_in && !context->system_include_noted) {
    note_at(context->position, "note: the system equates of %s are built in; the line is kept as a comment",
            name.c_str());
    context->system_include_noted = true;
  } else if (!known->built_in && !context->other_calculator_warned) {
    warning_at(context->position,
               "%s holds the equates of the TI-84 Plus C SE: this source is for another calculator, and its "
               "system names take their TI-83 Plus values here; the line is kept as a comment",
               name.c_str());
    context->other_calculator_warned = true;
  }
  return true;
}

/// One statement from `cursor`; returns where the next one begins, or
/// `line_end` (the line's terminating NUL).
const char* translate_statement(PackContext* context, const char* cursor, const char* line_end, unsigned flags) {
  Statement s;
  s.context = context;
  s.flags = flags;
  if (char odd = 0; const char* name_end = misnamed_label(cursor, &odd)) {
    // Kept from the label on, as a statement that cannot be read.
    s.start = line_skip_space(cursor);
    error_at(context->position,
             "'%.*s' cannot be a label: a name holds letters, digits, '_', '.', '@' and '$', not '%c'; rename the "
             "label",
             static_cast<int>(name_end - s.start), s.start, odd);
    keep_as_comment(s, line_end);
    return line_end;
  }
  const char* line_column = cursor;
  cursor = read_label(&s, cursor);

  cursor = line_skip_space(cursor);
  s.start = cursor;
  bool has_mnemonic = true;
  if (*cursor == '=') {
    s.mnemonic = "equ";
    cursor++;
  } else {
    const char* end = cursor;
    while (line_is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
    has_mnemonic = end != cursor;
    if (has_mnemonic) {
      s.mnemonic = line_lower_copy(cursor, static_cast<std::size_t>(end - cursor));
      cursor = line_skip_space(end);
    }
  }
  s.word = word_find(s.mnemonic);

  if (!has_mnemonic) {
    if (!label_recorded(&s)) {
      // The label's message is the statement's only one; the statement is kept from the label on.
      const char* end = line_ends_statement(*cursor) ? cursor : line_end;
      keep_as_comment(s, end);
      if (end == line_end) return line_end;
    } else if (!line_ends_statement(*cursor)) {
      // Not a statement this translator knows: its text is kept, label aside.
      error_at(s.context->position, "Unexpected '%c' in instruction", *cursor);
      keep_as_comment(s, line_end);
      return line_end;
    }
  } else if (word_is(s.word, WORD_MACRO_START)) {
    // The definition's lines are the macro's text, not code here: all kept, name and all.
    if (s.has_label) s.start = s.label_start;
    error_at(s.context->position, "macro definitions are not supported; the definition is kept as comments");
    keep_as_comment(s, line_end);
    context->macro_line = context->position.line;
    return line_end;
  } else if (word_is(s.word, WORD_BLOCK_START)) {
    // Up to #endcomment the lines are comments: they are stored as such, the
    // two directive lines as '*' comments.
    if (s.has_label) s.start = s.label_start;
    keep_as_comment(s, line_end);
    context->comment_block_line = context->position.line;
    return line_end;
  } else if (const char* after = word_is(s.word, WORD_DEFINE)
                                     ? define_translate(context, s.has_label, s.mnemonic, s.start, cursor, flags)
                                     : nullptr;
             after != nullptr) {
    cursor = after;  // stored as an equate; the comment field follows
  } else if (word_is(s.word, WORD_REFUSED_LINE) || word_is(s.word, WORD_INCLUDE) || word_is(s.word, WORD_DEFINE)) {
    // Refused: the rest of the line, from the directive word on, is kept.
    bool include = word_is(s.word, WORD_INCLUDE);
    if (word_is(s.word, WORD_DEFINE) && !s.has_label) {
      std::string flag = define_flag(cursor);
      if (!flag.empty()) context->refused_flags.emplace_back(ascii_to_calc(flag), context->position.line);
    }
    if (label_recorded(&s) && !(include && system_include_told(context, cursor)))
      error_at(s.context->position, "%s", s.word.row->text);
    keep_as_comment(s, line_end);
    return line_end;
  } else if (dot_label_without_colon(s, line_column, cursor)) {
    std::string word(s.start, s.mnemonic.size());
    error_at(context->position, "'%s' in the label column is no label here; write '%s:'", word.c_str(),
             word.c_str());
    if (!line_ends_statement(*cursor)) {
      keep_as_comment(s, line_end);
      return line_end;
    }
    keep_as_comment(s, cursor);
  } else {
    if (is_equate(s.word) && s.word.prefixed && !s.has_label) cursor = read_equate_name(&s, cursor);
    if (word_is(s.word, WORD_END) && !s.word.prefixed) {
      // fasmg's "end if" is endif; "end repeat" and the other block ends are
      // reported as their start is.
      const char* after = nullptr;
      std::string block = line_word_at(cursor, &after);
      if ((block == "if" || blocks_is_end_word(block)) && (line_at_space(after) || line_ends_statement(*after))) {
        s.mnemonic += " " + block;
        s.word = block == "if" ? word_find("endif") : block == "macro" ? word_find("endm") : Word{};
        cursor = line_skip_space(after);
      }
    }
    // "#undef NAME" is not stored, but undefines a flag for both assemblers alike.
    if (s.mnemonic == "#undef" && !s.has_label) define_forget_flag(context, cursor);
    unsigned operand_flags = flags | word_operand_flags(s.word);
    ExprPtr operands;
    if (s.word.row != nullptr && s.word.row->spelling == SPELL_IN_FLAGS) cursor = skip_in_flags(cursor);
    const char* operand_start = cursor;
    // With --inline the label's name is numbered before the operands' new names, as when srcunpack's
    // text (a label on a line of its own) is read back: a program packed, split and packed again is the
    // same variable. The label's messages come when it is recorded.
    if (context->includes != nullptr && s.has_label && !is_equate(s.word) && !line_ends_statement(*cursor)) {
      DiagMute mute;
      parse_label(s.label.c_str(), context->symbols.get(), flags, context->position);
    }
    if (!line_ends_statement(*cursor)) {
      operands = parse_expression_list(&cursor, context->symbols.get(), operand_flags, context->position);
      if (operands &&
          !label_references_reachable(context, s.has_label ? &s.label : nullptr, flags, operands.get(), &s.ahead))
        operands.reset();
      if (!operands) {
        // An equate whose value cannot be read is kept whole, its name with it.
        if (s.has_label && is_equate(s.word) && !s.label_after) s.start = s.label_start;
        else label_recorded(&s);
        keep_as_comment(s, line_end);
        return line_end;
      }
    }
    bool stored = is_equate(s.word) ? translate_equate(s, operands.get(), operand_flags, cursor)
                                    : translate_operation(s, operands.get(), operand_flags, cursor);
    if (stored) parse_note_precedence(context, operand_start, cursor, operands.get(), operand_flags);
    if (stored) {
      // One message for a line however often it names the label.
      for (int run : s.ahead) {
        std::pair<int, long long> reference(run, context->position.line);
        std::vector<std::pair<int, long long>>& ahead = context->anon_ahead;
        if (std::find(ahead.begin(), ahead.end(), reference) == ahead.end()) ahead.push_back(reference);
      }
    }
  }

  // A parsed operand field ends at ';', '\\' or the end of the line.
  cursor = line_skip_space(cursor);
  if (*cursor == ';') {
    take_comment(context, cursor);
    return line_end;
  }
  if (*cursor == '\\') return cursor + 1;
  return line_end;
}

}  // namespace

void translate_line(PackContext* context, const char* line, long long line_number, unsigned flags) {
  context->position.line = line_number;
  if (*line_skip_space(line) == '\0') {
    take_blank_line(context);
    return;
  }
  if (context->macro_line != 0) {
    blocks_macro_line(context, line);
    return;
  }
  if (context->comment_block_line != 0) {
    blocks_comment_line(context, line);
    return;
  }
  const char* line_end = line + std::strlen(line);
  const char* cursor = line;
  while (*cursor != '\0') cursor = translate_statement(context, cursor, line_end, flags);
}

void translate_end(PackContext* context) {
  flush_comment(context);
  blocks_end(context);
  label_end(context);
  report_replaced_characters(context);
  pack_report_renamed_symbols(context);
  diag_end_input();
  context->diag_input = 0;
}
