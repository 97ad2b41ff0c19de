// Blocks, continued lines and reading again: one reading of the lines of an
// include file, and the reading beside it while a block is open.
#include "incpack/blocks.h"

#include <cstdarg>
#include <cstdio>

#include "common/text.h"
#include "incpack/incpack.h"

// ---- Block tracking

/// The key of a line's first word, and of its second word after a label.
static void reader_line_keys(const std::string& code, std::string* first, std::string* second) {
  std::size_t pos = 0;
  reader_skip_blanks(code, &pos);
  if (pos < code.size() && code[pos] == '#') {
    ++pos;
    reader_skip_blanks(code, &pos);
  }
  *first = reader_key(reader_word(code, &pos));
  while (pos < code.size() && code[pos] == ':') ++pos;
  reader_skip_blanks(code, &pos);
  *second = reader_key(reader_word(code, &pos));
}

static void blocks_open(ReaderBlocks* blocks, ReaderBlock block, std::size_t start, int skipped) {
  blocks->block = block;
  blocks->depth = 1;
  blocks->start = start;
  blocks->skipped = skipped;
}

/// A line of code inside the open block: nested blocks of its kind are
/// counted, and the block closes at its end. True when the line counts as
/// skipped (every line but those of a `#comment` block).
static bool blocks_line(ReaderBlocks* blocks, const std::string& code) {
  std::string first, second;
  reader_line_keys(code, &first, &second);
  if (blocks->block == BLOCK_COMMENT_DIRECTIVE) {
    if (first == "endcomment") blocks->block = BLOCK_NONE;
    return false;
  }
  if (blocks->block == BLOCK_MACRO) {
    if (reader_word_has(first, WORD_MACRO_START) || second == "macro") ++blocks->depth;
    else if (reader_word_has(first, WORD_MACRO_END) || reader_word_has(second, WORD_MACRO_END)) --blocks->depth;
  } else {
    if (reader_word_has(first, WORD_IF_START)) ++blocks->depth;
    else if (reader_word_has(first, WORD_IF_END)) --blocks->depth;
    else if (reader_word_has(first, WORD_IF_MIDDLE) && blocks->depth == 1) blocks->depth = 0;
  }
  if (blocks->depth == 0) blocks->block = BLOCK_NONE;
  return true;
}

// ---- Reading lines

/// Keep a message while the budget allows; past it, count it.
static void reader_keep_message(Reader* r, long long line, const char* kind, std::string text, bool error) {
  if (error) r->part.error = true;
  std::size_t cost = sizeof(IncMessage) + text.size();
  if (r->budget->messages + cost > READER_MESSAGE_BUDGET) {
    ++r->part.messages_left_out;
    return;
  }
  r->budget->messages += cost;
  r->charged_messages += cost;
  r->part.messages.push_back({line, kind, std::move(text), error});
}

void reader_warning(Reader* r, long long line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.pop_back();
  reader_keep_message(r, line, format, std::move(text), false);
}

void reader_error(Reader* r, long long line, const std::string& text) {
  reader_keep_message(r, line, "", text, true);
}

/// Keep a definition; past the budget, reading stops.
static void reader_keep(Reader* r, ReaderPending p) {
  std::size_t cost = sizeof(ReaderPending) + p.label.size() + p.expr.nodes.size() * sizeof(IncExprNode);
  for (const std::string& name : p.expr.names) cost += sizeof(std::string) + 2 * sizeof(long long) + name.size();
  r->budget->definitions += cost;
  r->charged_definitions += cost;
  if (r->budget->definitions > INC_READING_BUDGET) r->budget->exceeded = true;
  r->pending.push_back(std::move(p));
}

/// Record a definition whose value is the text `value`; false when the text
/// cannot be read (reported unless `define`, where it is text to substitute).
static bool reader_define(Reader* r, const std::string& label, const std::string& value_text, long long line,
                          bool define) {
  ReaderPending p;
  p.label = label;
  p.line = line;
  p.define = define;
  std::string value = reader_trim(value_text);
  long long simple = 0;
  std::string error;
  if (value.empty()) {
    if (!define) reader_error(r, line, "no value given for '" + label + "'");
    return false;
  }
  if (incpack_parse_value(value, &simple)) {
    // The simple forms keep the value they always had ($-1 is -1).
    p.fixed = true;
    p.value = simple;
  } else if (!incexpr_parse(value, &p.expr, &error)) {
    if (!define) reader_error(r, line, "cannot read the value '" + value + "' of '" + label + "': " + error);
    return false;
  }
  reader_keep(r, std::move(p));
  return true;
}

/// Act on a classified line of code, the first of whose lines has index `index`.
static void reader_take(Reader* r, const ReaderLine& line, long long index) {
  long long number = index + 1;
  switch (line.kind) {
    case LINE_NOTHING: break;
    case LINE_DEFINITION: reader_define(r, line.name, line.value, number, false); return;
    case LINE_MACRO_DEFINE:
      if (!reader_define(r, line.name, line.value, number, true)) ++r->part.skipped;
      return;
    case LINE_SKIPPED: ++r->part.skipped; break;
    case LINE_ERROR: reader_error(r, number, "syntax error"); return;
  }
  if (line.opens != BLOCK_NONE) blocks_open(&r->blocks, line.opens, index, r->part.skipped);
}

/// Whether the group's code is a preprocessor line that a backslash continues.
static bool reader_group_goes_on(const Reader* r) {
  const ReaderGroup& g = r->group;
  return g.first < g.code.size() && g.code[g.first] == '#' && r->blocks.block == BLOCK_NONE && !r->comment.open &&
         !g.code.empty() && reader_trim(g.code).back() == '\\' && g.bytes <= READER_GROUP_LIMIT;
}

/// After a line: while a block or C comment is open, a reading from the line
/// after its start goes on beside this one, as if it had not opened.
static void reader_follow_region(Reader* r) {
  bool block_open = r->blocks.block != BLOCK_NONE;
  if (!block_open && !r->comment.open) {
    r->again.reset();
    return;
  }
  bool comment_first = r->comment.open && (!block_open || r->comment.start < r->blocks.start);
  long long start = comment_first ? r->comment.start : r->blocks.start;
  if (r->again != nullptr && r->again_start == start && r->again_comment == comment_first) return;
  r->again.reset();
  auto again = std::make_unique<Reader>();
  again->budget = r->budget;
  again->rereads = r->rereads + 1;
  again->comment.enabled = r->comment.enabled && !comment_first && again->rereads < READER_MAX_REREADS;
  again->part.skipped = comment_first ? r->comment.skipped : r->blocks.skipped;
  again->next_index = start + 1;
  r->again = std::move(again);
  r->again_start = start;
  r->again_comment = comment_first;
  // A region opens in the group just read: the new reading takes its lines after the first.
  for (const std::string& line : r->group.more) reader_feed(r->again.get(), line);
}

/// The group's lines are all there: classify and take them.
static void reader_end_group(Reader* r) {
  ReaderGroup& g = r->group;
  g.open = false;
  if (!reader_trim(g.code).empty()) {
    if (r->blocks.block != BLOCK_NONE) {
      if (blocks_line(&r->blocks, g.code)) ++r->part.skipped;
    } else {
      long long skipped = r->part.skipped;
      reader_take(r, reader_classify(g.code), g.start);
      if (r->part.skipped > skipped) r->part.skipped += static_cast<long long>(g.more.size());
      if (r->rereads >= READER_MAX_REREADS) r->blocks.block = BLOCK_NONE;
    }
  }
  // A comment that opened in these lines and is still open starts at the first of them.
  if (r->comment.open && r->comment.opened) {
    r->comment.start = g.start;
    r->comment.skipped = r->part.skipped;
  }
  reader_follow_region(r);
  g.more.clear();
  g.bytes = 0;
}

/// One line, of index `index`, for this reading alone.
static void reader_line(Reader* r, std::string raw, long long index) {
  ReaderGroup& g = r->group;
  if (g.open) {
    g.code = reader_trim(g.code);
    g.code.pop_back();
    g.code += ' ';
    g.code += reader_code(&r->comment, raw);
    g.bytes += raw.size();
    g.more.push_back(std::move(raw));
    if (!reader_group_goes_on(r)) reader_end_group(r);
    return;
  }
  if (index == 0) text_strip_byte_order_mark(&raw);
  IncDefinition simple;
  if (r->blocks.block == BLOCK_NONE && !r->comment.open &&
      incpack_parse_line(raw, &simple) == INC_LINE_DEFINITION) {
    ReaderPending p;
    p.label = simple.label;
    p.line = index + 1;
    p.fixed = true;
    p.value = simple.value;
    reader_keep(r, std::move(p));
    return;
  }
  r->comment.opened = false;
  // A line that starts with '*' is a comment.
  g.code = raw.empty() || raw[0] != '*' || r->comment.open ? reader_code(&r->comment, raw) : "";
  g.first = 0;
  reader_skip_blanks(g.code, &g.first);
  g.start = index;
  g.open = true;
  if (!reader_group_goes_on(r)) reader_end_group(r);
}

/// The next line, for this reading and the one beside it.
void reader_feed(Reader* r, const std::string& raw) {
  long long index = r->next_index++;
  const Reader* beside = r->again.get();
  long long beside_start = r->again_start;
  reader_line(r, raw, index);
  // A reading that started with this line has it already.
  if (beside != nullptr && r->again.get() == beside && r->again_start == beside_start)
    reader_feed(r->again.get(), raw);
}

/// The end of the lines: a preprocessor line that ends the file with a
/// backslash is read as it stands; so the readings beside.
void reader_end(Reader* r) {
  for (Reader* each = r; each != nullptr; each = each->again.get())
    if (each->group.open) reader_end_group(each);
}

/// A block still open at the end: the reading beside it counts, after a
/// message at the block's start, and its results join this one's; so on for
/// a block still open in that reading.
void reader_take_again(Reader* r) {
  static const char* const WHAT[] = {"", "macro", "'if 0'", "'#comment'", "comment"};
  std::unique_ptr<Reader> again = std::move(r->again);
  long long start = r->again_start;
  ReaderBlock which = r->again_comment ? BLOCK_C_COMMENT : r->blocks.block;
  while (again != nullptr) {
    reader_warning(r, start + 1, "%s has no end; the lines after it were read as usual", WHAT[which]);
    r->part.skipped = again->part.skipped;
    r->part.error = r->part.error || again->part.error;
    r->part.messages_left_out += again->part.messages_left_out;
    for (IncMessage& m : again->part.messages) r->part.messages.push_back(std::move(m));
    for (ReaderPending& p : again->pending) r->pending.push_back(std::move(p));
    r->charged_definitions += again->charged_definitions;
    r->charged_messages += again->charged_messages;
    again->charged_definitions = again->charged_messages = 0;
    start = again->again_start;
    which = again->again_comment ? BLOCK_C_COMMENT : again->blocks.block;
    again = std::move(again->again);
  }
}
