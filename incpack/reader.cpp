// Reading include files as people write them: definitions in every common
// form, values as constant expressions, and the lines that define nothing.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "common/nibble.h"
#include "common/text.h"
#include "format/builtins.h"
#include "incpack/expr.h"
#include "incpack/incpack.h"

// Longest name the calculator assembler keeps.
// Blocks that never end are read again line by line; after this many the rest
// of the file is read without blocks.
static const int READER_MAX_REREADS = 20;

// Words compared in lower case without a leading '.' or '#'.
static const char* const READER_MACRO_STARTS[] = {"macro", "rept", "irp", "irpc"};
static const char* const READER_MACRO_ENDS[] = {"endm", "endmacro", "mend", "endr"};
static const char* const READER_IF_STARTS[] = {"if",   "ifdef", "ifndef", "ifeq", "ifne", "ifgt", "ifge",
                                                "iflt", "ifle",  "ifb",    "ifnb", "ifidn", "ifdif"};
static const char* const READER_IF_MIDDLES[] = {"else", "elif", "elseif"};
static const char* const READER_IF_ENDS[] = {"endif", "endc"};
// Directives that define no constant, written with or without a leading '.'.
static const char* const READER_DIRECTIVES[] = {
    "if",     "ifdef",  "ifndef",  "ifeq",   "ifne",   "ifgt",    "ifge",   "iflt",    "ifle",
    "ifb",    "ifnb",   "ifidn",   "ifdif",  "else",   "elif",    "elseif", "endif",   "endc",
    "list",   "nolist", "title",   "subttl", "page",   "eject",   "include", "incbin", "org",
    "db",     "dw",     "dd",      "ds",     "defb",   "defw",    "defd",   "defs",    "defm",
    "dm",     "byte",   "word",    "block",  "end",    "module",  "endmodule", "public", "global",
    "globl",  "extern", "extrn",   "export", "local",  "align",   "section", "area",   "assume",
    "radix",  "echo",   "error",   "warning", "endm",  "endmacro", "endr",   "exitm",   "mend",
    "undef",  "pragma", "line",    "cseg",   "dseg",   "aseg",    "text",   "ascii",   "asciz",
    "fill",   "seek",   "binary",  "option", "addinstr", "endcomment"};
// Words that may follow '#' and a blank in a preprocessor line; after '#' and
// a blank anything else is a comment.
static const char* const READER_HASH_WORDS[] = {
    "define", "undef", "if",      "ifdef",  "ifndef", "elif",  "else",    "endif",  "include",
    "pragma", "error", "warning", "line",   "macro",  "endmacro", "endm", "comment", "endcomment"};

enum ReaderBlock { BLOCK_NONE, BLOCK_MACRO, BLOCK_IF0, BLOCK_COMMENT_DIRECTIVE, BLOCK_C_COMMENT };

struct ReaderPending {
  std::string label;
  int line = 0;
  bool define = false;       // from #define: a value that cannot be computed makes it text
  bool fixed = false;        // a simple equate value, taken as read
  long long value = 0;
  IncExpr expr;
  std::vector<int> refs;     // per name: a pending index, REF_BUILTIN or REF_UNKNOWN
  std::vector<long long> ref_values;
  int state = 0;             // PENDING_*
};

enum { REF_BUILTIN = -1, REF_UNKNOWN = -2 };
enum { PENDING_NEW, PENDING_ACTIVE, PENDING_DONE, PENDING_FAILED };

struct Reader {
  const std::vector<std::string>& lines;
  IncReading* reading;
  std::vector<ReaderPending> pending;
  ReaderBlock block = BLOCK_NONE;
  int depth = 0;
  std::size_t block_start = 0;     // index of the line that opened the block
  int block_skipped = 0;           // the skip count just after that line
  bool in_c_comment = false;
  std::size_t c_comment_start = 0;
  int c_comment_skipped = 0;
  bool c_comments = true;
  int rereads = 0;
};

static bool reader_is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\x1A' || c == '\r';
}
static bool reader_is_digit(char c) { return c >= '0' && c <= '9'; }
static bool reader_is_word_char(char c) {
  return reader_is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

static std::string reader_lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

template <std::size_t N>
static bool reader_in(const char* const (&table)[N], const std::string& word) {
  for (const char* w : table)
    if (word == w) return true;
  return false;
}

static void reader_skip_blanks(const std::string& s, std::size_t* pos) {
  while (*pos < s.size() && reader_is_blank(s[*pos])) ++*pos;
}

static std::string reader_trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && reader_is_blank(s[a])) ++a;
  while (b > a && reader_is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

/// A word at `*pos`: an optional leading '.' or '#' and a run of letters,
/// digits and '_'.
static std::string reader_word(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  if (*pos < s.size() && (s[*pos] == '.' || s[*pos] == '#')) ++*pos;
  while (*pos < s.size() && reader_is_word_char(s[*pos])) ++*pos;
  if (*pos == start + 1 && (s[start] == '.' || s[start] == '#')) *pos = start;   // a lone mark
  return s.substr(start, *pos - start);
}

/// A word's key: lower case, without its leading '.' or '#'.
static std::string reader_key(const std::string& word) {
  if (!word.empty() && (word[0] == '.' || word[0] == '#')) return reader_lower(word.substr(1));
  return reader_lower(word);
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
static std::string reader_code(Reader* r, const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (r->in_c_comment) {
      std::size_t close = line.find("*/", i);
      if (close == std::string::npos) return out;
      r->in_c_comment = false;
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
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*' && r->c_comments) {
      r->in_c_comment = true;
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

static void reader_message(Reader* r, int line, const std::string& text) {
  r->reading->messages.push_back({line, text, false});
}

static void reader_error(Reader* r, int line, const std::string& text) {
  r->reading->messages.push_back({line, text, true});
  r->reading->error = true;
}

static void reader_open_block(Reader* r, ReaderBlock block, std::size_t index) {
  r->block = block;
  r->depth = 1;
  r->block_start = index;
  r->block_skipped = r->reading->skipped;
}

/// Record a definition whose value is the text `value`; false when the text
/// cannot be read (reported unless `define`, where it is text to substitute).
static bool reader_define(Reader* r, const std::string& label, const std::string& value_text, int line,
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
  r->pending.push_back(std::move(p));
  return true;
}

/// A name of letters, digits and '_' not starting with a digit, at `*pos`.
static std::string reader_name(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  if (start < s.size() && reader_is_digit(s[start])) return "";
  while (*pos < s.size() && reader_is_word_char(s[*pos])) ++*pos;
  return s.substr(start, *pos - start);
}

/// `#define NAME value` and `.define NAME value`, from after the keyword.
static void reader_hash_define(Reader* r, const std::string& code, std::size_t pos, int line) {
  reader_skip_blanks(code, &pos);
  std::string name = reader_name(code, &pos);
  bool is_constant = !name.empty() && (pos >= code.size() || code[pos] != '(') &&
                     reader_define(r, name, code.substr(pos), line, true);
  if (!is_constant) ++r->reading->skipped;   // a text or function-like macro, or a mere flag
}

/// `.equ NAME, value` and its relatives, from after the keyword.
static void reader_dot_equ(Reader* r, const std::string& code, std::size_t pos, int line) {
  reader_skip_blanks(code, &pos);
  std::string name = reader_name(code, &pos);
  if (name.empty()) {
    reader_error(r, line, "syntax error");
    return;
  }
  reader_skip_blanks(code, &pos);
  if (pos < code.size() && code[pos] == ',') ++pos;
  reader_define(r, name, code.substr(pos), line, false);
}

/// Whether what follows `pos` is the single number 0 (as in `#if 0`).
static bool reader_is_zero(const std::string& code, std::size_t pos) {
  return reader_trim(code.substr(pos)) == "0";
}

/// A line that starts with '#' (after blanks, at `pos`).
static void reader_hash_line(Reader* r, const std::string& code, std::size_t pos, std::size_t index) {
  int line = static_cast<int>(index) + 1;
  ++pos;
  std::size_t after_mark = pos;
  reader_skip_blanks(code, &pos);
  bool spaced = pos != after_mark;
  std::size_t word_start = pos;
  while (pos < code.size() && reader_is_word_char(code[pos])) ++pos;
  std::string key = reader_lower(code.substr(word_start, pos - word_start));
  if (key.empty() || (spaced && !reader_in(READER_HASH_WORDS, key))) return;   // a comment
  if (key == "define") {
    reader_hash_define(r, code, pos, line);
  } else if (key == "comment") {
    reader_open_block(r, BLOCK_COMMENT_DIRECTIVE, index);
  } else {
    ++r->reading->skipped;
    if (key == "macro") reader_open_block(r, BLOCK_MACRO, index);
    else if (reader_in(READER_IF_STARTS, key) && reader_is_zero(code, pos)) reader_open_block(r, BLOCK_IF0, index);
  }
}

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

/// A line inside a block of lines that define nothing; closes the block at its end.
static void reader_block_line(Reader* r, const std::string& code) {
  std::string first, second;
  reader_line_keys(code, &first, &second);
  if (r->block == BLOCK_COMMENT_DIRECTIVE) {
    if (first == "endcomment") r->block = BLOCK_NONE;
    return;
  }
  ++r->reading->skipped;
  if (r->block == BLOCK_MACRO) {
    if (reader_in(READER_MACRO_STARTS, first) || second == "macro") ++r->depth;
    else if (reader_in(READER_MACRO_ENDS, first) || reader_in(READER_MACRO_ENDS, second)) --r->depth;
  } else {
    if (reader_in(READER_IF_STARTS, first)) ++r->depth;
    else if (reader_in(READER_IF_ENDS, first)) --r->depth;
    else if (reader_in(READER_IF_MIDDLES, first) && r->depth == 1) r->depth = 0;
  }
  if (r->depth == 0) r->block = BLOCK_NONE;
}

/// A line outside blocks that is not a simple equate and not blank.
static void reader_line(Reader* r, const std::string& code, std::size_t index) {
  int line = static_cast<int>(index) + 1;
  std::size_t pos = 0;
  reader_skip_blanks(code, &pos);
  if (code[pos] == '#') {
    reader_hash_line(r, code, pos, index);
    return;
  }
  std::string w1 = reader_word(code, &pos);
  if (w1.empty() || reader_is_digit(w1[0])) {
    reader_error(r, line, "syntax error");
    return;
  }
  bool dotted = w1[0] == '.';
  std::string key1 = reader_key(w1);
  bool colon = false;
  while (!dotted && pos < code.size() && code[pos] == ':') {
    colon = true;
    ++pos;
  }
  reader_skip_blanks(code, &pos);
  std::size_t rest = pos;

  if (!dotted) {
    if (key1 == "defc" && !colon) {
      std::string name = reader_name(code, &pos);
      reader_skip_blanks(code, &pos);
      if (name.empty() || pos >= code.size() || code[pos] != '=') {
        reader_error(r, line, "syntax error");
        return;
      }
      reader_define(r, name, code.substr(pos + 1), line, false);
      return;
    }
    if (pos + 1 < code.size() && code[pos] == ':' && code[pos + 1] == '=') ++pos;
    if (pos < code.size() && code[pos] == '=') {
      ++pos;
      if (pos < code.size() && code[pos] == '=') ++pos;
      reader_define(r, w1, code.substr(pos), line, false);
      return;
    }
  }
  std::string w2 = reader_word(code, &pos);
  std::string key2 = reader_lower(w2);
  if (!dotted && (key2 == "equ" || key2 == ".equ" || key2 == "defl" || key2 == ".defl" || key2 == ".set" ||
                  key2 == ".equiv")) {
    reader_define(r, w1, code.substr(pos), line, false);
    return;
  }
  if (dotted && (key1 == "equ" || key1 == "set" || key1 == "equiv")) {
    reader_dot_equ(r, code, rest, line);
    return;
  }
  if (dotted && key1 == "define") {
    reader_hash_define(r, code, rest, line);
    return;
  }
  bool directive = dotted || (!colon && reader_in(READER_DIRECTIVES, key1));
  bool after_label = w2.empty() ? pos >= code.size()
                                : w2[0] == '.' || w2[0] == '#' || reader_in(READER_DIRECTIVES, reader_key(w2));
  if ((dotted || !colon) && reader_in(READER_MACRO_STARTS, key1)) {
    reader_open_block(r, BLOCK_MACRO, index);
  } else if (!dotted && reader_key(w2) == "macro") {
    reader_open_block(r, BLOCK_MACRO, index);
  } else if ((dotted || !colon) && reader_in(READER_IF_STARTS, key1) && reader_is_zero(code, rest)) {
    reader_open_block(r, BLOCK_IF0, index);
  } else if (!directive && !after_label) {
    reader_error(r, line, "syntax error");
    return;
  }
  ++r->reading->skipped;
  if (r->block != BLOCK_NONE) r->block_skipped = r->reading->skipped;
}

/// Reading went past the end inside a block: read on after the line that
/// opened it as if it had not. True when reading starts again.
static bool reader_reread(Reader* r, std::size_t* next) {
  bool block_open = r->block != BLOCK_NONE;
  if (!block_open && !r->in_c_comment) return false;
  bool c_first = r->in_c_comment && (!block_open || r->c_comment_start < r->block_start);
  std::size_t start = c_first ? r->c_comment_start : r->block_start;
  static const char* const WHAT[] = {"", "macro", "'if 0'", "'#comment'", "comment"};
  ReaderBlock which = c_first ? BLOCK_C_COMMENT : r->block;
  reader_message(r, static_cast<int>(start) + 1,
                 std::string(WHAT[which]) + " has no end; the lines after it were read as usual");
  r->reading->skipped = c_first ? r->c_comment_skipped : r->block_skipped;
  if (c_first) r->c_comments = false;
  r->block = BLOCK_NONE;
  r->in_c_comment = false;
  if (++r->rereads >= READER_MAX_REREADS) r->c_comments = false;
  *next = start + 1;
  return true;
}

static void reader_scan(Reader* r) {
  std::size_t index = 0;
  while (true) {
    if (index >= r->lines.size()) {
      if (!reader_reread(r, &index)) break;
      continue;
    }
    std::string raw = r->lines[index];
    if (index == 0) text_strip_byte_order_mark(&raw);
    int line = static_cast<int>(index) + 1;
    IncDefinition simple;
    if (r->block == BLOCK_NONE && !r->in_c_comment && incpack_parse_line(raw, &simple) == INC_LINE_DEFINITION) {
      ReaderPending p;
      p.label = simple.label;
      p.line = line;
      p.fixed = true;
      p.value = simple.value;
      r->pending.push_back(std::move(p));
      ++index;
      continue;
    }
    bool was_in_c_comment = r->in_c_comment;
    std::string code = raw.empty() || raw[0] != '*' || r->in_c_comment ? reader_code(r, raw) : "";
    bool opens_c_comment = r->in_c_comment && !was_in_c_comment;
    if (opens_c_comment) r->c_comment_start = index;
    // A preprocessor line ending in a backslash goes on in the next line.
    std::size_t first = 0;
    int joined = 0;
    reader_skip_blanks(code, &first);
    while (first < code.size() && code[first] == '#' && r->block == BLOCK_NONE && !r->in_c_comment &&
           !code.empty() && reader_trim(code).back() == '\\' && index + 1 < r->lines.size()) {
      code = reader_trim(code);
      code.pop_back();
      ++index;
      ++joined;
      code += ' ';
      code += reader_code(r, r->lines[index]);
    }
    if (reader_trim(code).empty()) {
      if (opens_c_comment) r->c_comment_skipped = r->reading->skipped;
      ++index;
      continue;
    }
    if (r->block != BLOCK_NONE) {
      reader_block_line(r, code);
    } else {
      int skipped = r->reading->skipped;
      reader_line(r, code, index - joined);
      if (r->reading->skipped > skipped) r->reading->skipped += joined;
      if (r->rereads >= READER_MAX_REREADS && r->block != BLOCK_NONE) r->block = BLOCK_NONE;
    }
    if (opens_c_comment) r->c_comment_skipped = r->reading->skipped;
    ++index;
  }
}

/// Give every reference of every definition its target: a definition of the
/// same name (the first one; without one of that exact spelling, the only
/// spelling that differs in case), else a builtin system equate.
static void reader_resolve(Reader* r) {
  std::unordered_map<std::string, int> exact;
  std::unordered_map<std::string, int> folded;   // -1: spellings that differ only in case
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
  if (p->define) ++r->reading->skipped;   // text to substitute after all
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
    if (t == REF_UNKNOWN) return reader_fail(r, &p, "unknown name '" + name + "' in the value of '" + p.label + "'");
    if (t == REF_BUILTIN) {
      values[k] = p.ref_values[k];
    } else if (r->pending[t].state != PENDING_DONE) {
      return reader_fail(r, &p, "the value of '" + p.label + "' uses '" + name + "', which has no value (line " +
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
      reader_message(r, p.line,
                     "value " + std::to_string(p.value) + " does not fit in 16 bits; stored as " + reader_hex(bits));
    }
    // A name that cannot be stored still counts as a definition read, as it
    // always has: a file of only such names writes an empty library.
    bool stored = true;
    if (pack_name_text(p.label).size() < 3) {
      reader_message(r, p.line, "symbol '" + p.label + "' is too short");
      stored = false;
    }
    r->reading->definitions.push_back({p.label, p.value, p.line, stored});
  }
}

void incpack_read_lines(const std::vector<std::string>& lines, IncReading* reading) {
  Reader r{lines, reading, {}};
  reader_scan(&r);
  reader_resolve(&r);
  reader_evaluate(&r);
  reader_collect(&r);
  std::stable_sort(reading->messages.begin(), reading->messages.end(),
                   [](const IncMessage& a, const IncMessage& b) { return a.line < b.line; });
}
