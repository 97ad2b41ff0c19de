/*
 * Turns one section of a packed source body into assembly text. print_section prints the heading,
 * then copies one record at a time into a local buffer, works out where its operand slots lie and
 * hands it to the printer for its kind. Instructions and some directives print through an operand
 * template, expression code whose references point at the record's slots; other payloads are read
 * straight from the record. The caller's PrintedRanges carries state from section to section: it
 * is consulted before a record is printed and extended after the loop.
 */
#include "unpack/print_stmt.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/charset.h"
#include "common/diag.h"
#include "format/builtins.h"
#include "format/directive_table.h"
#include "format/expr_code.h"
#include "format/instructions.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "format/printed.h"
#include "format/records.h"

namespace {

void print_tab(std::FILE* out) { std::fputc('\t', out); }
void print_separator(std::FILE* out) { std::fputs(", ", out); }
void print_tab_word(std::FILE* out, const char* word) {
  std::fputc('\t', out);
  std::fputs(word, out);
}

// The record bytes from position 2 as expressions: tab, then ", " between.
// Operand references in them are not resolved.
void print_expression_list(const ExprPrinter& p, int n) {
  std::FILE* out = p.out;
  const std::uint8_t* record = p.record;
  ExprPrinter plain{out, p.names, nullptr, nullptr};
  int position = 2;
  bool first = true;
  // For the db record C2 0F C1 C2, n is 4 and the expressions at 2 and 3 print as "1, 2". With n
  // at 2 not even the tab is printed.
  while (position < n) {
    if (first) print_tab(out);
    else print_separator(out);
    first = false;
    int length = expr_code_length_bounded(record + position, n - position);
    print_expression(plain, record + position, length);
    position += length;
  }
}

void print_instruction(const ExprPrinter& p, int n) {
  std::FILE* out = p.out;
  int opcode = p.record[1];
  const char* mnemonic = instruction_mnemonic(opcode);
  const std::uint8_t* template_bytes = instruction_template(opcode);
  if (mnemonic == nullptr || template_bytes == nullptr) {
    std::fprintf(out, "\t{**OPCODE-%02X**}", opcode);
    print_expression_list(p, n);
    return;
  }
  print_tab_word(out, mnemonic);
  print_operands(p, template_bytes);
  // print_section ends the line itself, so this newline makes the blank line after a ret or an
  // unconditional jp.
  if (instruction_has(opcode, INSTRUCTION_ENDS_FLOW)) std::fputc('\n', out);
}

void print_comment(std::FILE* out, const std::uint8_t* record, int n) {
  std::string text = unpack_comment_text(record + 1, n - 1);
  if (!text.empty() && text[0] == COMMENT_KEPT_MARK && !printed_is_kept_statement(text)) {
    // The source's own comment: set apart from the statements srcpack kept.
    std::fputs(PRINTED_MARKED_COMMENT, out);
    std::fputs(text.c_str(), out);
    return;
  }
  std::fputc(';', out);
  bool begin = false;
  std::string path;
  // A file marker is a marker line, as srcpack --inline wrote it and srcunpack --split reads it.
  if (printed_file_marker(text, &begin, &path)) {
    std::fputs(text.c_str(), out);
  } else if (!text.empty()) {
    std::fputc(' ', out);
    std::fputs(text.c_str(), out);
  }
}

void print_quoted_bytes(std::FILE* out, const std::uint8_t* bytes, int count) {
  std::fputc('"', out);
  for (int i = 0; i < count; i++) print_escaped_char(out, bytes[i], '"');
  std::fputc('"', out);
}

void print_directive(const ExprPrinter& p, int n) {
  std::FILE* out = p.out;
  const std::uint8_t* record = p.record;
  const int* offsets = p.offsets;
  ExprPrinter plain{out, p.names, nullptr, nullptr};
  int code = record[1];
  const DirectiveRow* row = directive_row(code);
  if (row == nullptr) {
    std::fprintf(out, "\t##SPECIAL-%02X##", code);
    print_expression_list(p, n);
    return;
  }
  switch (row->print) {
    case DIRECTIVE_PRINT_NAME: print_tab_word(out, row->name); break;
    case DIRECTIVE_PRINT_LIST:
      print_tab_word(out, row->name);
      print_expression_list(p, n);
      break;
    case DIRECTIVE_PRINT_ONE_VALUE:
      print_tab_word(out, row->name);
      print_operands(p, TEMPLATE_ONE_VALUE);
      break;
    case DIRECTIVE_PRINT_CONDITION:
      print_tab_word(out, row->name);
      print_operands(p, TEMPLATE_CONDITION);
      break;
    case DIRECTIVE_PRINT_SHORT_COND_VALUE:
      print_tab_word(out, row->name);
      print_operands(p, TEMPLATE_SHORT_COND_VALUE);
      break;
    case DIRECTIVE_PRINT_EQUATE:
      // The name starts in the first column, and EXPR_LABEL makes an anonymous forward label print
      // as "@". In C3 09 00 05 C7, slot 0 is the symbol 00 05 and slot 1 the value C7, which
      // prints as 7.
      print_expression(plain, record + offsets[0], offsets[1] - offsets[0], EXPR_LABEL);
      std::fputc(' ', out);
      std::fputs(row->name, out);
      print_tab(out);
      print_expression(plain, record + offsets[1], offsets[2] - offsets[1]);
      break;
    case DIRECTIVE_PRINT_STRING:
    case DIRECTIVE_PRINT_STRING_ZERO:
      print_tab_word(out, row->name);
      print_tab(out);
      print_quoted_bytes(out, record + 2, n - 2);
      if (row->print == DIRECTIVE_PRINT_STRING_ZERO) {
        print_separator(out);
        std::fputc('0', out);
      }
      break;
    case DIRECTIVE_PRINT_BYTES:
      print_tab_word(out, row->name);
      // These are raw bytes, not expression code: C1h prints as 0C1h, not as the small number 1.
      for (int i = 2; i < n; i++) {
        if (i == 2) print_tab(out);
        else print_separator(out);
        print_hex(out, record[i], 2);
      }
      break;
    case DIRECTIVE_PRINT_VAR_REF:
      print_tab_word(out, row->name);
      print_tab(out);
      print_var_ref(out, record + 2, n - 2);
      break;
  }
  if (row->ends_flow) std::fputc('\n', out);
}

// The end of the span that holds `position`, or `position` when none does.
long skip_printed(const PrintedRanges& printed, long position) {
  // Spans are disjoint, so only the last one that starts at or before position can hold it, and
  // upper_bound gives the one after that. With a span 10 to 20, position 15 gives 20, while
  // position 20 is outside and comes back unchanged.
  auto after = printed.spans.upper_bound(position);
  if (after == printed.spans.begin()) return position;
  auto span = std::prev(after);
  return position < span->second ? span->second : position;
}

// The number of a section printed before whose span meets [start, end), or 0.
int overlapped_section(const PrintedRanges& printed, long start, long end) {
  for (const PrintedRanges::Section& section : printed.sections) {
    // Both ranges are half-open, so [0, 10) and [10, 20) do not overlap. Section numbers start at
    // 1, which leaves 0 free to mean none.
    if (section.start < end && start < section.end) return section.number;
  }
  return 0;
}

void add_printed(PrintedRanges* printed, long start, long end, int number) {
  // Stored before the merge below widens start and end, so that a later overlap names the right
  // section.
  printed->sections.push_back({start, end, number});
  // Merge with the spans that touch [start, end).
  auto at = printed->spans.upper_bound(start);
  // With spans 0-10 and 20-30, adding [10, 20) steps back to the first because its end touches
  // start; the loop then absorbs both and one span 0-30 is left. Without this step spans could
  // overlap, and skip_printed looks at just one.
  if (at != printed->spans.begin() && std::prev(at)->second >= start) at = std::prev(at);
  while (at != printed->spans.end() && at->first <= end) {
    start = std::min(start, at->first);
    end = std::max(end, at->second);
    at = printed->spans.erase(at);
  }
  printed->spans[start] = end;
}

}  // namespace

void print_section(std::FILE* out, const std::uint8_t* body, long body_len, long entry_offset,
                   const NameTable* names, int number, PrintedRanges* printed) {
  // The entry holds flags at 0, start at 1, end at 3 and the name at 5 to 12, zero-padded; a name
  // of eight characters has no terminator.
  int flags = body_byte(body, body_len, entry_offset);
  long start = body_word(body, body_len, entry_offset + 1);
  long end = body_word(body, body_len, entry_offset + 3);
  std::string name;
  for (int i = 0; i < 8; i++) {
    int c = body_byte(body, body_len, entry_offset + 5 + i);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  std::fprintf(out, "%s%s%s%s%s\n\n", PRINTED_SECTION_START, calc_to_ascii(name).c_str(),
               PRINTED_SECTION_SEPARATOR, (flags & SECTION_DISABLED) ? PRINTED_DISABLED : "",
               PRINTED_SECTION_KINDS[flags & SECTION_KIND_MASK]);
  // The heading stands even without records. Such a section is not added to printed, so it cannot
  // be reported as overlapped.
  if (start >= end || start >= body_len) return;
  long limit = std::min(end, body_len);
  int other = overlapped_section(*printed, start, limit);
  if (other != 0 && !printed->overlap_reported) {
    error("section %d overlaps section %d (the file is damaged)", number, other);
    printed->overlap_reported = true;
  }
  long position = start;
  // The test is on where a record begins, so the last one prints whole even when it crosses end.
  while (position < end && position < body_len) {
    long past = skip_printed(*printed, position);
    if (past != position) {
      position = past;
      continue;
    }
    std::uint8_t record[RECORD_MAX_LENGTH] = {};
    int n = record_length(static_cast<std::uint8_t>(body_byte(body, body_len, position)));
    // The length comes from the first byte alone, so a damaged record may claim bytes beyond the
    // body; body_byte reports those and gives zeros.
    for (int i = 0; i < n; i++) {
      record[i] = static_cast<std::uint8_t>(body_byte(body, body_len, position + i));
    }
    int offsets[4];
    record_operand_offsets(record, n, offsets);
    ExprPrinter printer{out, names, record, offsets};
    switch (record_kind(record[0])) {
      case RECORD_INSTRUCTION: print_instruction(printer, n); break;
      case RECORD_LABEL:
        // A label record has no code byte: its expression starts right after the first byte.
        print_expression(ExprPrinter{out, names, nullptr, nullptr}, record + 1, n - 1, EXPR_LABEL);
        std::fputc(':', out);
        break;
      case RECORD_COMMENT: print_comment(out, record, n); break;
      default: print_directive(printer, n); break;
    }
    std::fputc('\n', out);
    position += n;
  }
  // This must follow the loop: added earlier, the range would make skip_printed pass over the
  // section's own records.
  add_printed(printed, start, limit, number);
}

void print_operands(const ExprPrinter& p, const std::uint8_t* template_bytes) {
  std::FILE* out = p.out;
  const std::uint8_t* record = p.record;
  const int* offsets = p.offsets;
  int t = template_bytes[0];
  if (t == 0) return;
  const std::uint8_t* code = template_bytes + 1;
  int position = 0;
  bool first = true;
  // A bit of an iy flag byte can print by name. In 03 D2 55 05 C3, slot 0 is 55 05 and slot 1 is
  // C3, so v is 5, b is C3h and the key is 5C3h, which names textInverse. A bit that is not a
  // small constant goes through the template as usual.
  if (record_kind(record[0]) == RECORD_INSTRUCTION && instruction_has(record[1], INSTRUCTION_FLAG_BIT) &&
      offsets[0] < offsets[1] && record[offsets[0]] == EX_BUILTIN_FIRST && offsets[1] < offsets[2] &&
      record[offsets[1]] >= EX_SMALL) {
    // offsets[1] > offsets[0] + 1 here: slot 1 is not empty, so slot 0 is whole.
    int b = record[offsets[1]];
    int v = record[offsets[0] + 1];
    const char* name = builtin_name(BUILTIN_FLAG_BIT, static_cast<unsigned>(v * 256 + b));
    print_tab(out);
    if (name != nullptr) std::fputs(name, out);
    else std::fprintf(out, "%d", expr_small_value(b));
    // What was just printed stands for the template's first operand, so the loop resumes at the
    // second, with a comma.
    position = expr_code_length_bounded(code, t);
    first = false;
  }
  while (position < t) {
    if (first) print_tab(out);
    else print_separator(out);
    first = false;
    int length = expr_code_length_bounded(code + position, t - position);
    print_expression(p, code + position, length);
    position += length;
  }
}

void print_var_ref(std::FILE* out, const std::uint8_t* bytes, int length) {
  if (length <= 0) {
    std::fputs("\"\"", out);
    return;
  }
  int type = bytes[0] & VAR_TYPE_MASK;
  const char* prefix = nullptr;
  if (type == VAR_PROGRAM || type == VAR_PROTECTED_PROGRAM || type == VAR_TEMP_PROGRAM) {
    prefix = VAR_PROGRAM_PREFIX;
  } else if (type == VAR_APPVAR) {
    prefix = "";
  }
  if (prefix == nullptr) {
    // Picture and unknown types name their variable by bytes the reference
    // must hold; a shorter one is shown as incomplete, never read beyond.
    bool picture = type == VAR_PICTURE && length >= 2 && bytes[1] == VAR_PICTURE_TOKEN;
    if (length < 2 || (picture && length < 3)) {
      std::fputs("{**INCOMPLETE**}", out);
    } else if (picture) {
      std::fprintf(out, "\"%s%d\"", VAR_PICTURE_PREFIX, varref_picture_digit(bytes[2]));
    } else {
      std::fprintf(out, "{**VAR-%02X**}", bytes[1]);
    }
    return;
  }
  std::fputc('"', out);
  std::fputs(prefix, out);
  // The name ends at its first zero or at length, since a full-length name has no zero.
  for (int i = 1; i < length && bytes[i] != 0; i++) print_escaped_char(out, bytes[i], '"');
  std::fputc('"', out);
}
