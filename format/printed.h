// The marker lines of the text srcunpack prints, which srcpack reads back.
#pragma once
#include <string>
#include <string_view>

#include "common/ctype.h"
#include "format/records.h"

/// A section heading: this, the section's name, the separator, "DISABLED_"
/// for a disabled section, and the kind's name.
constexpr char PRINTED_SECTION_START[] = ";#SECTION \"";
constexpr char PRINTED_SECTION_SEPARATOR[] = "\", ";
constexpr char PRINTED_DISABLED[] = "DISABLED_";
/// Section kind names, in the order of SectionKind.
inline constexpr const char* PRINTED_SECTION_KINDS[4] = {"HEADER", "CODE", "DATA", "FOOTER"};
/// An import line: this, then the variable reference.
constexpr char PRINTED_IMPORT_START[] = ";#IMPORT ";
/// The line before the constants of a library.
constexpr char PRINTED_CONSTANTS[] = ";#CONSTANTS";
/// The line before each variable when one text holds several, one whose name
/// is not the one its file name gives, or one that is archived: this, then
/// the name in quotes, then PRINTED_ARCHIVED for an archived variable.
constexpr char PRINTED_VARIABLE_START[] = ";#VARIABLE ";
constexpr char PRINTED_ARCHIVED[] = " archived";
/// The marker's word, as messages name it.
constexpr char PRINTED_VARIABLE_WORD[] = ";#VARIABLE";

/// A comment of the source whose text begins with COMMENT_KEPT_MARK but does
/// not read as a statement ("*-* LINK CHECK *+*") is printed after this, so
/// that it is not taken for a statement kept; srcpack reads it back as the
/// same text, as it reads any comment.
constexpr char PRINTED_MARKED_COMMENT[] = ";; ";

/// Whether comment text that begins with the mark reads as a kept statement.
/// A kept statement's text follows the mark directly and begins with no
/// white space; a comment such as "* note", "*" or "*-* LINK CHECK *+*"
/// (marks at both ends around something that is no word) reads as a comment.
inline bool printed_is_kept_statement(std::string_view text) {
  if (text.empty() || text[0] != COMMENT_KEPT_MARK) return false;
  if (text.size() == 1 || ctype_is_space(text[1])) return false;
  char c = text[1];
  bool word = ctype_is_word_char(c) || c == '.' || c == '$' || c == '@' || c == '#' || c == '?';
  return word || text.size() < 3 || text.back() != COMMENT_KEPT_MARK;
}

/// The comment records that mark where the lines of an included file begin and
/// end in a program packed with its included files (srcpack --inline): this,
/// then the file's path in quotes, relative to the main file's folder with '/'
/// between its parts. srcunpack prints them after ';' without a blank, as
/// `;#FILE "sub/b.asm"`, and reads them to split the text back into files.
constexpr char PRINTED_FILE_BEGIN[] = "#FILE ";
constexpr char PRINTED_FILE_END[] = "#ENDFILE ";

/// True when `text`, a comment's text, is a file marker: *begin tells which
/// kind, *path the path (which holds no '"').
inline bool printed_file_marker(const std::string& text, bool* begin, std::string* path) {
  for (bool is_begin : {true, false}) {
    const std::string start = std::string(is_begin ? PRINTED_FILE_BEGIN : PRINTED_FILE_END) + '"';
    if (text.size() < start.size() + 2 || text.compare(0, start.size(), start) != 0 || text.back() != '"')
      continue;
    std::string quoted = text.substr(start.size(), text.size() - start.size() - 1);
    if (quoted.find('"') != std::string::npos) return false;
    *begin = is_begin;
    *path = quoted;
    return true;
  }
  return false;
}
