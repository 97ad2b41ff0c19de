// Reading include files as people write them: definitions in every common
// form, values as constant expressions, and the lines that define nothing.
//
// A line goes through three steps: its comments are removed (C block comments
// may span lines), its code is classified (`reader_classify`, which knows the
// forms of definitions and directives), and the block tracker decides whether
// the line stands inside a macro, an `if 0` or a `#comment` block, where lines
// define nothing.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "common/ctype.h"
#include "format/nibble.h"
#include "common/text.h"
#include "format/builtins.h"
#include "incpack/expr.h"
#include "incpack/incpack.h"

// A block that never ends is read again from the line after its start, as if
// it had not opened; after this many the rest of the file is read without
// blocks. The reading again goes on beside the first while the block is open
// (`Reader::again`), so that no line is kept.
static const int READER_MAX_REREADS = 20;

// What the reading may keep of the messages; the definitions (and their
// expressions) of all readings under way have INC_READING_BUDGET.
static const std::size_t READER_MESSAGE_BUDGET = std::size_t(4) << 20;
// The most that a preprocessor line continued with backslashes may gather.
static const std::size_t READER_GROUP_LIMIT = 4 * INC_LINE_LIMIT;

// What a directive word does; a word may do several things.
enum ReaderWordRole : unsigned {
  WORD_DIRECTIVE = 1,  // defines no constant, with or without a leading '.'
  WORD_HASH = 2,       // may follow '#' and a blank (after '#' and a blank anything else is a comment)
  WORD_MACRO_START = 4,
  WORD_MACRO_END = 8,
  WORD_IF_START = 16,
  WORD_IF_MIDDLE = 32,
  WORD_IF_END = 64,
};

struct ReaderWord {
  const char* word;  // lower case, without a leading '.' or '#'
  unsigned roles;
};

static const unsigned WORD_IF = WORD_DIRECTIVE | WORD_IF_START;

static const ReaderWord READER_WORDS[] = {
    {"if", WORD_IF | WORD_HASH},
    {"ifdef", WORD_IF | WORD_HASH},
    {"ifndef", WORD_IF | WORD_HASH},
    {"ifeq", WORD_IF},
    {"ifne", WORD_IF},
    {"ifgt", WORD_IF},
    {"ifge", WORD_IF},
    {"iflt", WORD_IF},
    {"ifle", WORD_IF},
    {"ifb", WORD_IF},
    {"ifnb", WORD_IF},
    {"ifidn", WORD_IF},
    {"ifdif", WORD_IF},
    {"else", WORD_DIRECTIVE | WORD_IF_MIDDLE | WORD_HASH},
    {"elif", WORD_DIRECTIVE | WORD_IF_MIDDLE | WORD_HASH},
    {"elseif", WORD_DIRECTIVE | WORD_IF_MIDDLE},
    {"endif", WORD_DIRECTIVE | WORD_IF_END | WORD_HASH},
    {"endc", WORD_DIRECTIVE | WORD_IF_END},
    {"macro", WORD_MACRO_START | WORD_HASH},
    {"rept", WORD_MACRO_START},
    {"irp", WORD_MACRO_START},
    {"irpc", WORD_MACRO_START},
    {"endm", WORD_DIRECTIVE | WORD_MACRO_END | WORD_HASH},
    {"endmacro", WORD_DIRECTIVE | WORD_MACRO_END | WORD_HASH},
    {"mend", WORD_DIRECTIVE | WORD_MACRO_END},
    {"endr", WORD_DIRECTIVE | WORD_MACRO_END},
    {"define", WORD_HASH},
    {"comment", WORD_HASH},
    {"endcomment", WORD_DIRECTIVE | WORD_HASH},
    {"undef", WORD_DIRECTIVE | WORD_HASH},
    {"include", WORD_DIRECTIVE | WORD_HASH},
    {"pragma", WORD_DIRECTIVE | WORD_HASH},
    {"error", WORD_DIRECTIVE | WORD_HASH},
    {"warning", WORD_DIRECTIVE | WORD_HASH},
    {"line", WORD_DIRECTIVE | WORD_HASH},
    {"list", WORD_DIRECTIVE},
    {"nolist", WORD_DIRECTIVE},
    {"title", WORD_DIRECTIVE},
    {"subttl", WORD_DIRECTIVE},
    {"page", WORD_DIRECTIVE},
    {"eject", WORD_DIRECTIVE},
    {"incbin", WORD_DIRECTIVE},
    {"org", WORD_DIRECTIVE},
    {"db", WORD_DIRECTIVE},
    {"dw", WORD_DIRECTIVE},
    {"dd", WORD_DIRECTIVE},
    {"ds", WORD_DIRECTIVE},
    {"defb", WORD_DIRECTIVE},
    {"defw", WORD_DIRECTIVE},
    {"defd", WORD_DIRECTIVE},
    {"defs", WORD_DIRECTIVE},
    {"defm", WORD_DIRECTIVE},
    {"dm", WORD_DIRECTIVE},
    {"byte", WORD_DIRECTIVE},
    {"word", WORD_DIRECTIVE},
    {"block", WORD_DIRECTIVE},
    {"end", WORD_DIRECTIVE},
    {"module", WORD_DIRECTIVE},
    {"endmodule", WORD_DIRECTIVE},
    {"public", WORD_DIRECTIVE},
    {"global", WORD_DIRECTIVE},
    {"globl", WORD_DIRECTIVE},
    {"extern", WORD_DIRECTIVE},
    {"extrn", WORD_DIRECTIVE},
    {"export", WORD_DIRECTIVE},
    {"local", WORD_DIRECTIVE},
    {"align", WORD_DIRECTIVE},
    {"section", WORD_DIRECTIVE},
    {"area", WORD_DIRECTIVE},
    {"assume", WORD_DIRECTIVE},
    {"radix", WORD_DIRECTIVE},
    {"echo", WORD_DIRECTIVE},
    {"exitm", WORD_DIRECTIVE},
    {"cseg", WORD_DIRECTIVE},
    {"dseg", WORD_DIRECTIVE},
    {"aseg", WORD_DIRECTIVE},
    {"text", WORD_DIRECTIVE},
    {"ascii", WORD_DIRECTIVE},
    {"asciz", WORD_DIRECTIVE},
    {"fill", WORD_DIRECTIVE},
    {"seek", WORD_DIRECTIVE},
    {"binary", WORD_DIRECTIVE},
    {"option", WORD_DIRECTIVE},
    {"addinstr", WORD_DIRECTIVE},
};

static bool reader_word_has(const std::string& key, unsigned role) {
  for (const ReaderWord& w : READER_WORDS)
    if (key == w.word) return (w.roles & role) != 0;
  return false;
}

enum ReaderBlock { BLOCK_NONE, BLOCK_MACRO, BLOCK_IF0, BLOCK_COMMENT_DIRECTIVE, BLOCK_C_COMMENT };

/// The block that the lines stand in: a macro, an `if 0` or a `#comment`,
/// nested blocks of its kind counted in `depth`.
struct ReaderBlocks {
  ReaderBlock block = BLOCK_NONE;
  long long depth = 0;    // nested blocks of its kind, the block itself included
  long long start = 0;    // index of the line that opened the block
  long long skipped = 0;  // the skip count just after that line
};

/// C block comments: whether one is open and where it opened.
struct ReaderComment {
  bool open = false;
  bool opened = false;  // one opened in the line being read
  bool enabled = true;  // false once an unclosed comment was read again
  long long start = 0;
  long long skipped = 0;
};

struct ReaderPending {
  std::string label;
  long long line = 0;
  bool define = false;  // from #define: a value that cannot be computed makes it text
  bool fixed = false;   // a simple equate value, taken as read
  long long value = 0;
  IncExpr expr;
  std::vector<int> refs;  // per name: a pending index, REF_BUILTIN or REF_UNKNOWN
  std::vector<long long> ref_values;
  int state = 0;  // PENDING_*
};

enum { REF_BUILTIN = -1, REF_UNKNOWN = -2 };
enum { PENDING_NEW, PENDING_ACTIVE, PENDING_DONE, PENDING_FAILED };

/// A preprocessor line that a backslash continues: its lines gather here.
struct ReaderGroup {
  bool open = false;
  std::string code;
  std::size_t first = 0;          // where the line's code begins, past its blanks
  long long start = 0;            // index of its first line
  std::vector<std::string> more;  // the lines after the first, as read
  std::size_t bytes = 0;          // their length
};

/// What all readings under way keep, in bytes.
struct ReaderBudget {
  std::size_t definitions = 0;
  std::size_t messages = 0;
  bool exceeded = false;  // the definitions are past their budget: reading stops
};

struct Reader {
  ReaderBudget* budget = nullptr;
  std::size_t charged_definitions = 0;  // this reading's part of the budget
  std::size_t charged_messages = 0;
  IncReading part;  // messages, skip count and error flag so far
  std::vector<ReaderPending> pending;
  ReaderBlocks blocks;
  ReaderComment comment;
  ReaderGroup group;
  int rereads = 0;
  long long next_index = 0;  // index of the next line
  // While a block (or C comment) is open: the reading from the line after its
  // start as if it had not opened, which counts if it never ends.
  std::unique_ptr<Reader> again;
  long long again_start = 0;
  bool again_comment = false;
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (budget == nullptr) return;
    budget->definitions -= charged_definitions;
    budget->messages -= charged_messages;
  }
};

static std::string reader_lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = ctype_lower(c);
  return out;
}

static void reader_skip_blanks(const std::string& s, std::size_t* pos) {
  while (*pos < s.size() && ctype_is_blank_or_control(s[*pos])) ++*pos;
}

static std::string reader_trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && ctype_is_blank_or_control(s[a])) ++a;
  while (b > a && ctype_is_blank_or_control(s[b - 1])) --b;
  return s.substr(a, b - a);
}

/// A word at `*pos`: an optional leading '.' or '#' and a run of letters,
/// digits and '_'.
static std::string reader_word(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  if (*pos < s.size() && (s[*pos] == '.' || s[*pos] == '#')) ++*pos;
  while (*pos < s.size() && ctype_is_word_char(s[*pos])) ++*pos;
  if (*pos == start + 1 && (s[start] == '.' || s[start] == '#')) *pos = start;  // a lone mark
  return s.substr(start, *pos - start);
}

/// A word's key: lower case, without its leading '.' or '#'.
static std::string reader_key(const std::string& word) {
  if (!word.empty() && (word[0] == '.' || word[0] == '#')) return reader_lower(word.substr(1));
  return reader_lower(word);
}

/// A name of letters, digits and '_' not starting with a digit, at `*pos`.
static std::string reader_name(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  if (start < s.size() && ctype_is_digit(s[start])) return "";
  while (*pos < s.size() && ctype_is_word_char(s[*pos])) ++*pos;
  return s.substr(start, *pos - start);
}

/// Whether what follows `pos` is the single number 0 (as in `#if 0`).
static bool reader_is_zero(const std::string& code, std::size_t pos) {
  return reader_trim(code.substr(pos)) == "0";
}

/// The end of the quoted text that starts at `open`, or npos when the line
/// holds no closing quote (a lone apostrophe, as in af').
static std::size_t reader_quote_end(const std::string& s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == s[open]) return i + 1;
  }
  return std::string::npos;
}

/// The code of a line: comments (';', "//", C block comments) removed outside
/// quotes; a block comment may go on over several lines.
static std::string reader_code(ReaderComment* comment, const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (comment->open) {
      std::size_t close = line.find("*/", i);
      if (close == std::string::npos) return out;
      comment->open = false;
      out += ' ';
      i = close + 2;
      continue;
    }
    char c = line[i];
    if (c == '\'' || c == '"') {
      std::size_t end = reader_quote_end(line, i);
      if (end != std::string::npos) {
        out.append(line, i, end - i);
        i = end;
        continue;
      }
    }
    if (c == ';') break;
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*' && comment->enabled) {
      comment->open = true;
      comment->opened = true;
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// ---- Classifying a line of code outside blocks

enum ReaderLineKind {
  LINE_NOTHING,       // a comment after '#' and a blank
  LINE_DEFINITION,    // `name` takes the value `value`
  LINE_MACRO_DEFINE,  // #define or .define: a constant if `value` reads, else text to substitute
  LINE_SKIPPED,       // defines no constant: a directive, a label, a text macro
  LINE_ERROR,         // a syntax error
};

/// What a line of code is; `opens` is the block it opens, if any.
struct ReaderLine {
  ReaderLineKind kind = LINE_NOTHING;
  std::string name;
  std::string value;
  ReaderBlock opens = BLOCK_NONE;
};

static ReaderLine reader_line_of(ReaderLineKind kind, ReaderBlock opens = BLOCK_NONE) {
  ReaderLine line;
  line.kind = kind;
  line.opens = opens;
  return line;
}

static ReaderLine reader_definition(ReaderLineKind kind, const std::string& name, const std::string& value) {
  ReaderLine line = reader_line_of(kind);
  line.name = name;
  line.value = value;
  return line;
}

/// `#define NAME value` and `.define NAME value`, from after the keyword.
static ReaderLine reader_classify_define(const std::string& code, std::size_t pos) {
  reader_skip_blanks(code, &pos);
  std::string name = reader_name(code, &pos);
  // A function-like macro, or a mere flag, defines no constant.
  if (name.empty() || (pos < code.size() && code[pos] == '(')) return reader_line_of(LINE_SKIPPED);
  return reader_definition(LINE_MACRO_DEFINE, name, code.substr(pos));
}

/// A line that starts with '#' (after blanks, at `pos`).
static ReaderLine reader_classify_hash(const std::string& code, std::size_t pos) {
  ++pos;
  std::size_t after_mark = pos;
  reader_skip_blanks(code, &pos);
  bool spaced = pos != after_mark;
  std::size_t word_start = pos;
  while (pos < code.size() && ctype_is_word_char(code[pos])) ++pos;
  std::string key = reader_lower(code.substr(word_start, pos - word_start));
  if (key.empty() || (spaced && !reader_word_has(key, WORD_HASH))) return reader_line_of(LINE_NOTHING);
  if (key == "define") return reader_classify_define(code, pos);
  if (key == "comment") return reader_line_of(LINE_NOTHING, BLOCK_COMMENT_DIRECTIVE);
  if (key == "macro") return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  if (reader_word_has(key, WORD_IF_START) && reader_is_zero(code, pos))
    return reader_line_of(LINE_SKIPPED, BLOCK_IF0);
  return reader_line_of(LINE_SKIPPED);
}

/// `.equ NAME, value` and its relatives, from after the keyword.
static ReaderLine reader_classify_dot_equ(const std::string& code, std::size_t pos) {
  reader_skip_blanks(code, &pos);
  std::string name = reader_name(code, &pos);
  if (name.empty()) return reader_line_of(LINE_ERROR);
  reader_skip_blanks(code, &pos);
  if (pos < code.size() && code[pos] == ',') ++pos;
  return reader_definition(LINE_DEFINITION, name, code.substr(pos));
}

/// A line of code outside blocks, not blank and not a simple equate.
static ReaderLine reader_classify(const std::string& code) {
  std::size_t pos = 0;
  reader_skip_blanks(code, &pos);
  if (code[pos] == '#') return reader_classify_hash(code, pos);
  std::string first = reader_word(code, &pos);
  if (first.empty() || ctype_is_digit(first[0])) return reader_line_of(LINE_ERROR);
  bool dotted = first[0] == '.';
  std::string first_key = reader_key(first);
  bool colon = false;
  while (!dotted && pos < code.size() && code[pos] == ':') {
    colon = true;
    ++pos;
  }
  reader_skip_blanks(code, &pos);
  std::size_t rest = pos;

  if (!dotted) {
    if (first_key == "defc" && !colon) {
      std::string name = reader_name(code, &pos);
      reader_skip_blanks(code, &pos);
      if (name.empty() || pos >= code.size() || code[pos] != '=') return reader_line_of(LINE_ERROR);
      return reader_definition(LINE_DEFINITION, name, code.substr(pos + 1));
    }
    if (pos + 1 < code.size() && code[pos] == ':' && code[pos + 1] == '=') ++pos;
    if (pos < code.size() && code[pos] == '=') {
      ++pos;
      if (pos < code.size() && code[pos] == '=') ++pos;
      return reader_definition(LINE_DEFINITION, first, code.substr(pos));
    }
  }
  std::string second = reader_word(code, &pos);
  std::string second_word = reader_lower(second);  // with its '.', if any
  std::string second_key = reader_key(second);
  if (!dotted && (second_word == "equ" || second_word == ".equ" || second_word == "defl" ||
                  second_word == ".defl" || second_word == ".set" || second_word == ".equiv"))
    return reader_definition(LINE_DEFINITION, first, code.substr(pos));
  if (dotted && (first_key == "equ" || first_key == "set" || first_key == "equiv"))
    return reader_classify_dot_equ(code, rest);
  if (dotted && first_key == "define") return reader_classify_define(code, rest);

  // A directive word starts the line, or the first word is a label before one.
  bool directive = dotted || (!colon && reader_word_has(first_key, WORD_DIRECTIVE));
  bool after_label = second.empty()
                         ? pos >= code.size()
                         : second[0] == '.' || second[0] == '#' || reader_word_has(second_key, WORD_DIRECTIVE);
  bool starts = dotted || !colon;
  if (starts && reader_word_has(first_key, WORD_MACRO_START)) return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  if (!dotted && second_key == "macro") return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  if (starts && reader_word_has(first_key, WORD_IF_START) && reader_is_zero(code, rest))
    return reader_line_of(LINE_SKIPPED, BLOCK_IF0);
  if (!directive && !after_label) return reader_line_of(LINE_ERROR);
  return reader_line_of(LINE_SKIPPED);
}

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
static void reader_keep_message(Reader* r, long long line, const std::string& text, bool error) {
  if (error) r->part.error = true;
  std::size_t cost = sizeof(IncMessage) + text.size();
  if (r->budget->messages + cost > READER_MESSAGE_BUDGET) {
    ++r->part.messages_left_out;
    return;
  }
  r->budget->messages += cost;
  r->charged_messages += cost;
  r->part.messages.push_back({line, text, error});
}

static void reader_message(Reader* r, long long line, const std::string& text) {
  reader_keep_message(r, line, text, false);
}

static void reader_error(Reader* r, long long line, const std::string& text) {
  reader_keep_message(r, line, text, true);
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

static void reader_feed(Reader* r, const std::string& raw);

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
static void reader_feed(Reader* r, const std::string& raw) {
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
static void reader_end(Reader* r) {
  for (Reader* each = r; each != nullptr; each = each->again.get())
    if (each->group.open) reader_end_group(each);
}

/// A block still open at the end: the reading beside it counts, after a
/// message at the block's start, and its results join this one's; so on for
/// a block still open in that reading.
static void reader_take_again(Reader* r) {
  static const char* const WHAT[] = {"", "macro", "'if 0'", "'#comment'", "comment"};
  std::unique_ptr<Reader> again = std::move(r->again);
  long long start = r->again_start;
  ReaderBlock which = r->again_comment ? BLOCK_C_COMMENT : r->blocks.block;
  while (again != nullptr) {
    reader_message(r, start + 1, std::string(WHAT[which]) + " has no end; the lines after it were read as usual");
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

/// Give every reference of every definition its target: a definition of the
/// same name (the first one; without one of that exact spelling, the only
/// spelling that differs in case), else a builtin system equate.
static void reader_resolve(Reader* r) {
  std::unordered_map<std::string, int> exact;
  std::unordered_map<std::string, int> folded;  // -1: spellings that differ only in case
  for (std::size_t i = 0; i < r->pending.size(); ++i) {
    const std::string& label = r->pending[i].label;
    if (!exact.emplace(label, static_cast<int>(i)).second) continue;
    auto [it, added] = folded.emplace(reader_lower(label), static_cast<int>(i));
    if (!added) it->second = -1;
  }
  for (ReaderPending& p : r->pending) {
    for (const std::string& name : p.expr.names) {
      int target = REF_UNKNOWN;
      long long value = 0;
      int kind = 0, builtin = 0;
      if (auto e = exact.find(name); e != exact.end()) {
        target = e->second;
      } else if (auto f = folded.find(reader_lower(name)); f != folded.end() && f->second >= 0) {
        target = f->second;
      } else if (builtin_find(name.c_str(), false, &kind, &builtin)) {
        target = REF_BUILTIN;
        value = builtin;
      }
      p.refs.push_back(target);
      p.ref_values.push_back(value);
    }
  }
}

static void reader_fail(Reader* r, ReaderPending* p, const std::string& text) {
  p->state = PENDING_FAILED;
  if (p->define) ++r->part.skipped;  // text to substitute after all
  else reader_error(r, p->line, text);
}

/// Compute the value of pending definition `d` once its references have theirs.
static void reader_compute(Reader* r, int d) {
  ReaderPending& p = r->pending[d];
  if (p.state == PENDING_FAILED) return;
  if (p.fixed) {
    p.state = PENDING_DONE;
    return;
  }
  std::vector<long long> values(p.refs.size());
  for (std::size_t k = 0; k < p.refs.size(); ++k) {
    const std::string& name = p.expr.names[k];
    int t = p.refs[k];
    if (t == REF_UNKNOWN)
      return reader_fail(r, &p, "unknown name '" + name + "' in the value of '" + p.label + "'");
    if (t == REF_BUILTIN) {
      values[k] = p.ref_values[k];
    } else if (r->pending[t].state != PENDING_DONE) {
      return reader_fail(r, &p,
                         "the value of '" + p.label + "' uses '" + name + "', which has no value (line " +
                             std::to_string(r->pending[t].line) + ")");
    } else {
      values[k] = r->pending[t].value;
    }
  }
  std::string error;
  if (!incexpr_eval(p.expr, values, &p.value, &error))
    return reader_fail(r, &p, "cannot compute the value of '" + p.label + "': " + error);
  p.state = PENDING_DONE;
}

/// Every definition in dependency order, without recursion: a reference
/// chain may be as long as the file.
static void reader_evaluate(Reader* r) {
  struct Frame {
    int d;
    std::size_t next;
  };
  std::vector<Frame> stack;
  for (std::size_t start = 0; start < r->pending.size(); ++start) {
    if (r->pending[start].state != PENDING_NEW) continue;
    r->pending[start].state = PENDING_ACTIVE;
    stack.push_back({static_cast<int>(start), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      ReaderPending& p = r->pending[f.d];
      if (f.next < p.refs.size()) {
        int t = p.refs[f.next++];
        if (t < 0) continue;
        if (r->pending[t].state == PENDING_NEW) {
          r->pending[t].state = PENDING_ACTIVE;
          stack.push_back({t, 0});
        } else if (r->pending[t].state == PENDING_ACTIVE) {
          // A cycle: from t's frame up to this one.
          std::size_t from = stack.size();
          while (stack[from - 1].d != t) --from;
          --from;
          for (std::size_t k = from; k < stack.size(); ++k) {
            std::string path;
            for (std::size_t j = 0; j <= stack.size() - from; ++j)
              path += (j ? " -> " : "") + r->pending[stack[from + (k - from + j) % (stack.size() - from)].d].label;
            ReaderPending& member = r->pending[stack[k].d];
            if (member.state != PENDING_FAILED)
              reader_fail(r, &member, "the value of '" + member.label + "' refers to itself: " + path);
          }
        }
        continue;
      }
      int d = f.d;
      stack.pop_back();
      reader_compute(r, d);
    }
  }
}

/// "1170h": four hexadecimal digits, and a leading 0 before a letter.
static std::string reader_hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, value >= 0xA000 ? "%05Xh" : "%04Xh", value);
  return text;
}

/// The computed definitions in input order: a name defined again with another
/// value keeps its first, values are checked against 16 bits, names that
/// cannot be stored are reported.
static void reader_collect(Reader* r) {
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < r->pending.size(); ++i) {
    const ReaderPending& p = r->pending[i];
    if (p.state != PENDING_DONE) continue;
    unsigned bits = static_cast<unsigned>(static_cast<unsigned long long>(p.value) & 0xFFFF);
    auto [it, added] = first.emplace(p.label, i);
    if (!added) {
      const ReaderPending& old = r->pending[it->second];
      if ((static_cast<unsigned long long>(old.value) & 0xFFFF) != bits) {
        reader_message(r, p.line,
                       "'" + p.label + "' was defined at line " + std::to_string(old.line) +
                           " with another value; the first definition is used");
        continue;
      }
    }
    if (p.value < -32768 || p.value > 65535) {
      reader_message(
          r, p.line,
          "value " + std::to_string(p.value) + " does not fit in 16 bits; stored as " + reader_hex(bits));
    }
    // A name that cannot be stored still counts as a definition read, as it
    // always has: a file of only such names writes an empty library.
    bool stored = true;
    if (pack_name_text(p.label).size() < 3) {
      reader_message(r, p.line, "symbol '" + p.label + "' is too short");
      stored = false;
    }
    r->part.definitions.push_back({p.label, p.value, p.line, stored});
  }
}

struct IncReader {
  ReaderBudget budget;
  Reader root;
};

void IncReaderFree::operator()(IncReader* reader) const { delete reader; }

IncReaderPtr incpack_reader_new() {
  IncReaderPtr reader(new IncReader);
  reader->root.budget = &reader->budget;
  return reader;
}

bool incpack_reader_feed(IncReader* reader, const std::string& line) {
  reader_feed(&reader->root, line);
  return !reader->budget.exceeded;
}

bool incpack_reader_feed_too_long(IncReader* reader) {
  reader_error(&reader->root, reader->root.next_index + 1,
               "line longer than " + std::to_string(INC_LINE_LIMIT) + " characters; it was not read");
  return incpack_reader_feed(reader, "");
}

void incpack_reader_finish(IncReaderPtr reader, IncReading* reading) {
  Reader* r = &reader->root;
  reader_end(r);
  reader_take_again(r);
  reader_resolve(r);
  reader_evaluate(r);
  reader_collect(r);
  *reading = std::move(r->part);
  std::stable_sort(reading->messages.begin(), reading->messages.end(),
                   [](const IncMessage& a, const IncMessage& b) { return a.line < b.line; });
}

void incpack_read_lines(const std::vector<std::string>& lines, IncReading* reading) {
  IncReaderPtr reader = incpack_reader_new();
  for (const std::string& line : lines) incpack_reader_feed(reader.get(), line);
  incpack_reader_finish(std::move(reader), reading);
}
