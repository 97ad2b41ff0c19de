// The words of include files, the removing of comments and the classifying
// of a line of code outside blocks.
#include "incpack/classify.h"

#include "common/ctype.h"

// One row of the word table; `roles` is a sum of ReaderWordRole bits, so that one lookup answers
// several questions about a word.
struct ReaderWord {
  const char* word;  // lower case, without a leading '.' or '#'
  unsigned roles;
};

static const unsigned WORD_IF = WORD_DIRECTIVE | WORD_IF_START;

// Words without WORD_DIRECTIVE matter as much as those with it: a bare `define X 1` finds no
// directive here and ends as LINE_ERROR, while `.define X 1` is handled by its dot. The block
// openers `macro` and `rept` also lack it, so reader_classify must test for them before its error
// test.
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

bool reader_word_has(const std::string& key, unsigned role) {
  // The first row with the key decides, so a second row for the same word would have no effect;
  // join the roles in one row instead. A word not in the table has no role.
  for (const ReaderWord& w : READER_WORDS)
    if (key == w.word) return (w.roles & role) != 0;
  return false;
}

std::string reader_lower(const std::string& s) { return ctype_lower_copy(s); }

void reader_skip_blanks(const std::string& s, std::size_t* pos) {
  while (*pos < s.size() && ctype_is_blank_or_control(s[*pos])) ++*pos;
}

std::string reader_trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && ctype_is_blank_or_control(s[a])) ++a;
  while (b > a && ctype_is_blank_or_control(s[b - 1])) --b;
  return s.substr(a, b - a);
}

/// A word at `*pos`: an optional leading '.' or '#' and a run of letters,
/// digits and '_'.
std::string reader_word(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  if (*pos < s.size() && (s[*pos] == '.' || s[*pos] == '#')) ++*pos;
  while (*pos < s.size() && ctype_is_word_char(s[*pos])) ++*pos;
  // Giving the mark back leaves `*pos` where it was and the result empty, so a caller sees "no
  // word here" and can still look at the '.' or '#' itself.
  if (*pos == start + 1 && (s[start] == '.' || s[start] == '#')) *pos = start;  // a lone mark
  return s.substr(start, *pos - start);
}

/// A word's key: lower case, without its leading '.' or '#'.
std::string reader_key(const std::string& word) {
  if (!word.empty() && (word[0] == '.' || word[0] == '#')) return reader_lower(word.substr(1));
  return reader_lower(word);
}

/// A name of letters, digits and '_' not starting with a digit, at `*pos`.
static std::string reader_name(const std::string& s, std::size_t* pos) {
  std::size_t start = *pos;
  // An empty result leaves `*pos` unmoved, here and when no word character stands at `*pos`.
  if (start < s.size() && ctype_is_digit(s[start])) return "";
  while (*pos < s.size() && ctype_is_word_char(s[*pos])) ++*pos;
  return s.substr(start, *pos - start);
}

/// Whether what follows `pos` is the single number 0 (as in `#if 0`).
static bool reader_is_zero(const std::string& code, std::size_t pos) {
  // The text is compared, not computed: `0` with blanks around it matches, but `00`, `(0)` and
  // `0x0` do not.
  return reader_trim(code.substr(pos)) == "0";
}

/// The end of the quoted text that starts at `open`, or npos when the line
/// holds no closing quote (a lone apostrophe, as in af').
static std::size_t reader_quote_end(const std::string& s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    // The character after a backslash cannot close the quote, so `"a\"b"` ends at its last mark.
    // The index returned is the one just past the closing quote.
    if (s[i] == '\\') ++i;
    else if (s[i] == s[open]) return i + 1;
  }
  return std::string::npos;
}

/// The code of a line: comments (';', "//", C block comments) removed outside
/// quotes; a block comment may go on over several lines.
std::string reader_code(ReaderComment* comment, const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    // `comment->open` carries over from the line before, so the lines must come in their order and
    // with the same ReaderComment.
    if (comment->open) {
      std::size_t close = line.find("*/", i);
      // The comment fills the rest of the line; what stood before it is still code, and `open`
      // stays set for the next line.
      if (close == std::string::npos) return out;
      comment->open = false;
      out += ' ';
      i = close + 2;
      continue;
    }
    char c = line[i];
    if (c == '\'' || c == '"') {
      // Quoted text is copied whole, so the ';' in `db ";"` starts no comment. With no closing
      // quote the mark is copied as a plain character, and in `ex af,af' ; swap` the ';' still
      // starts one.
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
      // Set here and not cleared in this function, even when the comment closes on the same line;
      // the caller has to reset it before a line if it wants to know about that line alone.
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
  // The value is the rest of the line as it stands, blanks included. `#define F (1)` gets here
  // with the value ` (1)`, since a blank parts the name from the parenthesis, and `#define FLAG`
  // gets here with an empty value.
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
  // After '#' and a blank, prose is likely: `# title of the file` is a comment because `title`
  // lacks WORD_HASH, while `#title` goes on and is skipped as a directive. A '#' with no word
  // after it is a comment too.
  if (key.empty() || (spaced && !reader_word_has(key, WORD_HASH))) return reader_line_of(LINE_NOTHING);
  if (key == "define") return reader_classify_define(code, pos);
  if (key == "comment") return reader_line_of(LINE_NOTHING, BLOCK_COMMENT_DIRECTIVE);
  if (key == "macro") return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  // `#if 0` opens a block whose lines do not count; with another condition, as in `#if 1`, the
  // line is skipped and no block opens.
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
  // The comma is optional: `.equ N, 5` and `.equ N 5` both give `N` the value ` 5`.
  if (pos < code.size() && code[pos] == ',') ++pos;
  return reader_definition(LINE_DEFINITION, name, code.substr(pos));
}

/// A line of code outside blocks, not blank and not a simple equate.
ReaderLine reader_classify(const std::string& code) {
  std::size_t pos = 0;
  reader_skip_blanks(code, &pos);
  if (code[pos] == '#') return reader_classify_hash(code, pos);
  std::string first = reader_word(code, &pos);
  // A blank line would end here as an error, which is why the caller has to keep those away.
  if (first.empty() || ctype_is_digit(first[0])) return reader_line_of(LINE_ERROR);
  bool dotted = first[0] == '.';
  std::string first_key = reader_key(first);
  bool colon = false;
  // Takes a run of colons, as in `NAME::`. For `NAME:=5` it takes the ':' and leaves the '=' to
  // the test for assignments below.
  while (!dotted && pos < code.size() && code[pos] == ':') {
    colon = true;
    ++pos;
  }
  reader_skip_blanks(code, &pos);
  // Reading the second word moves `pos` on, so directives whose operand starts right after the
  // first word go back to here.
  std::size_t rest = pos;

  if (!dotted) {
    // With a colon, `defc:` is a label and not the keyword.
    if (first_key == "defc" && !colon) {
      std::string name = reader_name(code, &pos);
      reader_skip_blanks(code, &pos);
      if (name.empty() || pos >= code.size() || code[pos] != '=') return reader_line_of(LINE_ERROR);
      return reader_definition(LINE_DEFINITION, name, code.substr(pos + 1));
    }
    // Needed for `NAME := 5`, where the blank stopped the loop above before the colon.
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
  // These forms are tested before the directive words, so `page equ 5` defines `page`. The dot
  // counts in the comparison: `NAME .set 5` is a definition, but `NAME set 5` falls through to the
  // error test.
  if (!dotted && (second_word == "equ" || second_word == ".equ" || second_word == "defl" ||
                  second_word == ".defl" || second_word == ".set" || second_word == ".equiv"))
    return reader_definition(LINE_DEFINITION, first, code.substr(pos));
  if (dotted && (first_key == "equ" || first_key == "set" || first_key == "equiv"))
    return reader_classify_dot_equ(code, rest);
  if (dotted && first_key == "define") return reader_classify_define(code, rest);

  // A directive word starts the line, or the first word is a label before one.
  bool directive = dotted || (!colon && reader_word_has(first_key, WORD_DIRECTIVE));
  // What may follow a label: nothing at all, a dotted or '#' word, or a known directive. `loop: db
  // 1` passes; `ld a,5` does not, as `a` is no directive.
  bool after_label = second.empty()
                         ? pos >= code.size()
                         : second[0] == '.' || second[0] == '#' || reader_word_has(second_key, WORD_DIRECTIVE);
  // A word with a colon is a label even when it is spelled like a directive, so `rept:` opens no
  // block.
  bool starts = dotted || !colon;
  if (starts && reader_word_has(first_key, WORD_MACRO_START)) return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  // The name may come first, with or without a colon: `NAME macro` and `NAME: .macro` both open
  // the block.
  if (!dotted && second_key == "macro") return reader_line_of(LINE_SKIPPED, BLOCK_MACRO);
  // Tested from `rest`, because in `if 0` the second word read was the 0 itself.
  if (starts && reader_word_has(first_key, WORD_IF_START) && reader_is_zero(code, rest))
    return reader_line_of(LINE_SKIPPED, BLOCK_IF0);
  if (!directive && !after_label) return reader_line_of(LINE_ERROR);
  return reader_line_of(LINE_SKIPPED);
}
