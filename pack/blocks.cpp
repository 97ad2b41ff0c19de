/*
 * Turns the lines of an open macro definition or #comment block into comment records until the end
 * word comes. The state lives in the context: macro_line and comment_block_line hold the line
 * where a block began, and zero means none is open. The line functions clear them at the end word,
 * so blocks_end, run after the last line, reports what is still set.
 */
#include "pack/blocks.h"

#include <cstring>
#include <string>

#include "common/diag.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/line.h"
#include "pack/words.h"

// The comparison is exact, so the word has to come in lower case.
bool blocks_is_end_word(std::string_view word) {
  for (std::string_view block :
       {"repeat", "rept", "while", "iterate", "irp", "irpv", "match", "rmatch", "rawmatch", "namespace", "virtual",
        "struc", "postpone", "calminstruction", "macro"}) {
    if (word == block) return true;
  }
  return false;
}

void blocks_macro_line(PackContext* context, const char* line) {
  const char* text = line_skip_space(line);
  // The end word stands first, or after the label column's word.
  const char* word = text;
  // In "name .endm" the first round sees "name" and the second finds the end word; later words are
  // not looked at.
  for (int field = 0; field < 2; field++) {
    const char* end = nullptr;
    std::string lower = line_word_at(word, &end);
    const char* next_end = nullptr;
    // fasmg ends a macro with "end macro".
    if (word_is(word_find(lower), WORD_MACRO_END) ||
        (lower == "end" && line_at_space(end) && line_word_at(line_skip_space(end), &next_end) == "macro")) {
      context->macro_line = 0;
      break;
    }
    // A label's colon is stepped over, or the second round would start on it.
    if (*end == ':') end++;
    word = line_skip_space(end);
  }
  std::size_t length = std::strlen(text);
  while (length > 0 && line_at_space(text + length - 1)) length--;
  emit_source_comment(context, text, static_cast<int>(length));
}

void blocks_comment_line(PackContext* context, const char* line) {
  const char* text = line_skip_space(line);
  std::size_t length = std::strlen(text);
  while (length > 0 && line_at_space(text + length - 1)) length--;
  const char* end = text;
  while (line_is_mnemonic_char(static_cast<unsigned char>(*end))) end++;
  if (word_is(word_find(line_lower_copy(text, static_cast<std::size_t>(end - text))), WORD_BLOCK_END)) {
    context->comment_block_line = 0;
    emit_source_comment(context, text, static_cast<int>(length));
    return;
  }
  // emit_comment writes at once, so a pending paragraph has to go out first to keep the input
  // order.
  flush_comment(context);
  emit_comment(context, std::string(text, length).c_str());
}

void blocks_end(PackContext* context) {
  if (context->macro_line != 0) {
    error_at(SourcePosition{context->position.file, context->macro_line},
             "this macro definition has no end; the lines to the end of the file are kept as comments");
  }
  if (context->comment_block_line != 0) {
    warning_at(SourcePosition{context->position.file, context->comment_block_line},
               "this #comment block has no #endcomment; the lines to the end of the file are kept as comments");
  }
}
