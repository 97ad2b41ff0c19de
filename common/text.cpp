#include "common/text.h"

#include "common/ctype.h"

// The next byte of a stream; without taking the stream's lock each time where
// the C library offers that (the programs read each stream from one thread).
static int next_byte(std::FILE* stream) {
#if defined(__GLIBC__)
  return getc_unlocked(stream);
#else
  return std::getc(stream);
#endif
}

bool text_strip_byte_order_mark(std::string* line) {
  if (line->compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
  line->erase(0, 3);
  return true;
}

bool read_text_line(std::FILE* stream, std::string* line, std::size_t limit, bool* too_long) {
  line->clear();
  *too_long = false;
  // Characters gather in a small buffer that is appended in pieces.
  char piece[128];
  std::size_t used = 0;
  bool any = false;
  auto append_piece = [&] {
    std::size_t room = limit - line->size();
    line->append(piece, used < room ? used : room);
    used = 0;
  };
  for (;;) {
    int c = next_byte(stream);
    if (c == EOF || c == '\n' || c == '\r' || c == '\0') {
      append_piece();
      // Every character read before the end of the stream is in the line.
      if (c == EOF) return any;
      if (c == '\r') {
        int next = next_byte(stream);
        if (next != '\n' && next != EOF) std::ungetc(next, stream);
      }
      return true;
    }
    any = true;
    if (line->size() + used >= limit) {
      *too_long = true;  // past the limit: read on to the line end
      continue;
    }
    piece[used++] = static_cast<char>(c);
    if (used == sizeof piece) append_piece();
  }
}

static int text_hex_value(char c) { return ctype_is_hex_digit(c) ? ctype_digit_value(c) : -1; }

char text_unescape(const char** p, const char* end) {
  char e = *(*p)++;
  switch (ctype_lower(e)) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return '\x1B';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case 'x': {
      int v = 0;
      for (int n = 0; n < 2 && *p < end && text_hex_value(**p) >= 0; n++) v = v * 16 + text_hex_value(*(*p)++);
      return static_cast<char>(v);
    }
    default:
      if (ctype_is_octal_digit(e)) {
        int v = e - '0';
        for (int n = 1; n < 3 && *p < end && ctype_is_octal_digit(**p); n++) v = v * 8 + (*(*p)++ - '0');
        return static_cast<char>(v & 0xFF);
      }
      return e;
  }
}
