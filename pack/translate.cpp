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
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/directives.h"
#include "pack/encode.h"
#include "pack/include.h"
#include "pack/labels.h"
#include "pack/matcher.h"
#include "pack/parser.h"
#include "pack/symtab.h"
#include "pack/words.h"

namespace {

/// A character of a label field: a word character, '@', '$', '.' or any byte above 127.
bool is_label_char(unsigned char c) {
  return ctype_is_word_char(static_cast<char>(c)) || c == '@' || c == '$' || c == '.' || c >= 0x80;
}

bool is_mnemonic_char(unsigned char c) { return is_label_char(c) || c == '#'; }

/// Where a statement may end: a comment field, the next statement or the end.
bool ends_statement(char c) { return c == '\0' || c == ';' || c == '\\'; }

bool at_space(const char* p) { return ctype_is_space(*p); }

const char* skip_space(const char* p) {
  while (at_space(p)) p++;
  return p;
}

/// Copy of `length` bytes of `text` with only 'A'-'Z' lowered.
std::string lower_copy(const char* text, std::size_t length) {
  return ctype_lower_copy(std::string_view(text, length));
}

/// True when a lower-case word is an instruction's or a directive's, never a label.
bool is_keyword(const std::string& lower_word) {
  return find_mnemonic(lower_word.c_str()) != 0 || word_is_keyword(word_find(lower_word));
}

bool is_register(const ExprNode* node, int code) {
  return node != nullptr && node->kind == EX_REGISTER && node->left != nullptr && node->left->value == code;
}

bool is_equate(const Word& word) { return word_is(word, WORD_EQUATE) || word_is(word, WORD_SET); }

/// "in f,(c)" is "in (c)": the flag register named as the destination. The
/// cursor passes over "f," so that no symbol 'f' is made of it.
const char* skip_in_flags(const char* cursor) {
  if (*cursor != 'f' && *cursor != 'F') return cursor;
  const char* after = skip_space(cursor + 1);
  return *after == ',' ? skip_space(after + 1) : cursor;
}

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
      std::string lower = lower_copy(name.data(), name.size());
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

/// "#define NAME" alone: a flag for the conditions, which is not stored.
/// Returns the name, or an empty string when the definition is no such flag.
std::string define_flag(const char* cursor) {
  const char* end = cursor;
  if (!is_define_name_start(*end)) return {};
  while (is_define_name_char(*end)) end++;
  return ends_statement(*skip_space(end)) ? std::string(cursor, end) : std::string();
}

/// A condition on a flag whose "#define" was not stored takes, on the
/// calculator, the other branch than the author's assembler: said at the
/// condition. A condition before the definition (an include guard) tests the
/// flag where it is not yet defined, as the author's assembler does.
void report_refused_flag(const Statement& s, const ExprNode* operand) {
  PackContext* context = s.context;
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
    if (kept && (row->code == DIR_IFDEF || row->code == DIR_IFNDEF)) report_refused_flag(s, operands);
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
  while (is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  return (at_space(end) || ends_statement(*end)) &&
         is_equate(word_find(lower_copy(p, static_cast<std::size_t>(end - p))));
}

/// Read the label field at `cursor`; returns the position after it.
const char* read_label(Statement* s, const char* cursor) {
  const char* word = skip_space(cursor);
  if ((s->flags & DIALECT_SIGN_LABELS) && (*word == '-' || *word == '+')) {
    // Brass's reusable labels: "-:", "++:", or the run alone in the label column.
    const char* end = word;
    while (*end == *word) end++;
    const char* after = skip_space(end);
    bool alone = word == cursor && (at_space(end) || ends_statement(*end));
    if (*after != ':' && !alone) return word;
    s->has_label = true;
    s->label.assign(word, end);
    s->label_start = word;
    return *after == ':' ? after + 1 : after;
  }
  const char* end = word;
  while (is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == word) return word;
  const char* after = skip_space(end);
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
  bool whole_word = at_space(end) || ends_statement(*end) || *end == '=';
  bool equate_name = names_equate(after);
  if ((word != cursor && !equate_name) || (*word == '.' && !equate_name) || !whole_word ||
      is_keyword(lower_copy(word, static_cast<std::size_t>(end - word))))
    return cursor;
  s->has_label = true;
  s->label.assign(word, end);
  s->label_start = word;
  return after;
}

/// The end of a label field whose name holds a character no name has
/// ("name?:"): the word, the odd characters run into it, then ':'. Null for
/// any other text.
const char* misnamed_label(const char* word, char* odd) {
  const char* end = word;
  while (is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == word || at_space(end) || ends_statement(*end) || *end == ':') return nullptr;
  *odd = *end;
  while (!at_space(end) && !ends_statement(*end) && *end != ':' && std::strchr("(),'\"=", *end) == nullptr) end++;
  return *end == ':' ? end : nullptr;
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
    if (!is_label_char(static_cast<unsigned char>(c))) return false;
  }
  if (ends_statement(*operands)) return true;
  const char* end = operands;
  while (is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  return find_mnemonic(lower_copy(operands, static_cast<std::size_t>(end - operands)).c_str()) != 0;
}

/// ".equ NAME VALUE" and ".equ NAME, VALUE": the name after the equate word,
/// unless it is an instruction's or a directive's. Returns where the value
/// begins, or `cursor` when no such name stands there.
const char* read_equate_name(Statement* s, const char* cursor) {
  const char* end = cursor;
  while (is_label_char(static_cast<unsigned char>(*end))) end++;
  if (end == cursor) return cursor;
  const char* value = skip_space(end);
  if (*value == ',') value = skip_space(value + 1);
  else if (value == end) return cursor;  // run into other text
  if (ends_statement(*value) || is_keyword(lower_copy(cursor, static_cast<std::size_t>(end - cursor))))
    return cursor;
  s->has_label = true;
  s->label.assign(cursor, end);
  s->label_start = cursor;
  s->label_after = true;
  return value;
}

/// The fasmg block ends that name what they end ("end repeat"); "end if" is endif.
bool is_block_end(std::string_view word) {
  for (std::string_view block :
       {"repeat", "rept", "while", "iterate", "irp", "irpv", "match", "rmatch", "rawmatch", "namespace", "virtual",
        "struc", "postpone", "calminstruction", "macro"}) {
    if (word == block) return true;
  }
  return false;
}

/// The lower-case word at `p` (mnemonic characters), and in *end where it ends.
std::string word_at(const char* p, const char** end) {
  *end = p;
  while (is_mnemonic_char(static_cast<unsigned char>(**end))) (*end)++;
  return lower_copy(p, static_cast<std::size_t>(*end - p));
}

/// "#define NAME value" whose value is one constant that does not use NAME:
/// the equate "NAME equ value". Returns the cursor after the value, or null
/// when the line is no such definition (it is then refused as before). An
/// equate that cannot be stored is kept whole, after its message.
const char* translate_define(Statement* s, const char* cursor, unsigned flags) {
  if (s->has_label) return nullptr;  // a label, then a definition: refused as before
  const char* name_start = cursor;
  const char* name_end = name_start;
  if (!is_define_name_start(*name_end)) return nullptr;
  while (is_define_name_char(*name_end)) name_end++;
  // "NAME(" is a macro with parameters; a name alone is a flag for #ifdef.
  if (!at_space(name_end)) return nullptr;
  const char* value = skip_space(name_end);
  if (ends_statement(*value)) return nullptr;
  PackContext* context = s->context;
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
    std::string word = lower_copy(value, static_cast<std::size_t>(end - value));
    while (!word.empty() && at_space(&word.back())) word.pop_back();
    if (word[0] == '.' || word[0] == '#' || is_keyword(word)) return nullptr;
  }
  // Nor is a value that uses such a word ("1+nop", "equ"): text for the preprocessor.
  if (uses_word(operands.get())) return nullptr;
  std::string name(name_start, name_end);
  // An instruction's or directive's name would read back as that word, not as a label.
  if (is_keyword(lower_copy(name_start, name.size()))) return nullptr;
  bool ignore_case = (flags & (DIALECT_CASE_INSENSITIVE | DIALECT_FOLD_CASE)) != 0;
  if (uses_symbol(operands.get(), ascii_to_calc(name), ignore_case)) return nullptr;
  if (!encode_equate(context, name.c_str(), s->mnemonic.c_str(), operands.get(), flags)) {
    keep_as_comment(*s, end);
  }
  return end;
}

/// For an include of a system equates file (the name alone or ending a path,
/// in quotes, angle brackets or bare, in any case), a note or warning in place
/// of the refusal, once per input. False for any other include.
bool system_include_told(PackContext* context, const char* operand) {
  const char* p = skip_space(operand);
  char close = *p == '"' ? '"' : (*p == '<' ? '>' : '\0');
  if (close != '\0') p++;
  const char* end = p;
  while (*end != '\0' && (close != '\0' ? *end != close : !at_space(end) && *end != ';')) end++;
  if (close != '\0' && *end != close) return false;
  const char* after = skip_space(close != '\0' ? end + 1 : end);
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
  if (char odd = 0; const char* colon = misnamed_label(skip_space(cursor), &odd)) {
    // Kept from the label on, as a statement that cannot be read.
    s.start = skip_space(cursor);
    error_at(context->position,
             "'%.*s' cannot be a label: a name holds letters, digits, '_', '.', '@' and '$', not '%c'; rename the "
             "label",
             static_cast<int>(colon - s.start), s.start, odd);
    keep_as_comment(s, line_end);
    return line_end;
  }
  const char* line_column = cursor;
  cursor = read_label(&s, cursor);

  cursor = skip_space(cursor);
  s.start = cursor;
  bool has_mnemonic = true;
  if (*cursor == '=') {
    s.mnemonic = "equ";
    cursor++;
  } else {
    const char* end = cursor;
    while (is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
    has_mnemonic = end != cursor;
    if (has_mnemonic) {
      s.mnemonic = lower_copy(cursor, static_cast<std::size_t>(end - cursor));
      cursor = skip_space(end);
    }
  }
  s.word = word_find(s.mnemonic);

  if (!has_mnemonic) {
    if (!label_recorded(&s)) {
      // The label's message is the statement's only one; the statement is kept from the label on.
      const char* end = ends_statement(*cursor) ? cursor : line_end;
      keep_as_comment(s, end);
      if (end == line_end) return line_end;
    } else if (!ends_statement(*cursor)) {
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
  } else if (const char* after = word_is(s.word, WORD_DEFINE) ? translate_define(&s, cursor, flags) : nullptr;
             after != nullptr) {
    cursor = after;  // stored as an equate; the comment field follows
  } else if (word_is(s.word, WORD_REFUSED_LINE) || word_is(s.word, WORD_DEFINE)) {
    // Refused: the rest of the line, from the directive word on, is kept.
    bool include = word_without_prefix(s.mnemonic) == "include";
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
    if (!ends_statement(*cursor)) {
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
      std::string block = word_at(cursor, &after);
      if ((block == "if" || is_block_end(block)) && (at_space(after) || ends_statement(*after))) {
        s.mnemonic += " " + block;
        s.word = block == "if" ? word_find("endif") : block == "macro" ? word_find("endm") : Word{};
        cursor = skip_space(after);
      }
    }
    unsigned operand_flags = flags | word_operand_flags(s.word);
    ExprPtr operands;
    if (s.word.row != nullptr && s.word.row->spelling == SPELL_IN_FLAGS) cursor = skip_in_flags(cursor);
    if (!ends_statement(*cursor)) {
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
  cursor = skip_space(cursor);
  if (*cursor == ';') {
    take_comment(context, cursor, flags);
    return line_end;
  }
  if (*cursor == '\\') return cursor + 1;
  return line_end;
}

/// A line inside a macro definition: kept whole as a '*' comment; an end
/// word ends the definition.
void translate_macro_line(PackContext* context, const char* line) {
  const char* text = skip_space(line);
  // The end word stands first, or after the label column's word.
  const char* word = text;
  for (int field = 0; field < 2; field++) {
    const char* end = nullptr;
    std::string lower = word_at(word, &end);
    const char* next_end = nullptr;
    // fasmg ends a macro with "end macro".
    if (word_is(word_find(lower), WORD_MACRO_END) ||
        (lower == "end" && at_space(end) && word_at(skip_space(end), &next_end) == "macro")) {
      context->macro_line = 0;
      break;
    }
    if (*end == ':') end++;
    word = skip_space(end);
  }
  std::size_t length = std::strlen(text);
  while (length > 0 && at_space(text + length - 1)) length--;
  emit_source_comment(context, text, static_cast<int>(length));
}

/// A line of a #comment block: a comment record of its text, or the
/// #endcomment line, which ends the block, as a '*' comment.
void translate_comment_block_line(PackContext* context, const char* line) {
  const char* text = skip_space(line);
  std::size_t length = std::strlen(text);
  while (length > 0 && at_space(text + length - 1)) length--;
  const char* end = text;
  while (is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  if (word_is(word_find(lower_copy(text, static_cast<std::size_t>(end - text))), WORD_BLOCK_END)) {
    context->comment_block_line = 0;
    emit_source_comment(context, text, static_cast<int>(length));
    return;
  }
  flush_comment(context);
  emit_comment(context, std::string(text, length).c_str());
}

}  // namespace

void translate_line(PackContext* context, const char* line, long long line_number, unsigned flags) {
  context->position.line = line_number;
  if (*skip_space(line) == '\0') {
    take_blank_line(context, flags);
    return;
  }
  if (context->macro_line != 0) {
    translate_macro_line(context, line);
    return;
  }
  if (context->comment_block_line != 0) {
    translate_comment_block_line(context, line);
    return;
  }
  const char* line_end = line + std::strlen(line);
  const char* cursor = line;
  while (*cursor != '\0') cursor = translate_statement(context, cursor, line_end, flags);
}

void translate_end(PackContext* context) {
  flush_comment(context);
  if (context->macro_line != 0) {
    error_at(SourcePosition{context->position.file, context->macro_line},
             "this macro definition has no end; the lines to the end of the file are kept as comments");
  }
  if (context->comment_block_line != 0) {
    warning_at(SourcePosition{context->position.file, context->comment_block_line},
               "this #comment block has no #endcomment; the lines to the end of the file are kept as comments");
  }
  label_end(context);
  report_replaced_characters(context);
  pack_report_renamed_symbols(context);
  diag_end_input();
  context->diag_input = 0;
}
