// The line reader and the text helpers shared by all three programs.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

/// Read the next line of `stream` into `*line`, without its line end (CR, LF,
/// CR LF, or NUL). Returns false when the stream ended before any character of
/// a new line. A last line without line end is returned as a line. A line
/// longer than `limit` bytes keeps its first `limit` bytes, the rest up to its
/// end is read and dropped, and *too_long is set (else cleared): so a line
/// costs at most `limit` bytes whatever the input.
bool read_text_line(std::FILE* stream, std::string* line, std::size_t limit, bool* too_long);

/// Remove the UTF-8 byte order mark that some editors write at the start of a
/// file from the start of `*line`; true when there was one.
bool text_strip_byte_order_mark(std::string* line);

/// The byte that a backslash escape in a quoted constant stands for; `*p` is
/// just after the backslash and before `end`, and moves past the escape.
/// \a \b \e \f \n \r \t \v (either case), \x and up to two hexadecimal digits,
/// up to three octal digits; any other character stands for itself.
char text_unescape(const char** p, const char* end);
