#include "common/text.h"

#include <cstring>

std::string copy_string_n(const char* source, std::size_t n) {
  if (source == nullptr) return std::string();
  return std::string(source, n);
}

std::string copy_string(const char* source) {
  if (source == nullptr) return std::string();
  return copy_string_n(source, std::strlen(source));
}

bool read_text_line(std::FILE* stream, std::string* line) {
  line->clear();
  std::size_t capacity = 0;
  bool any = false;
  for (;;) {
    int c = std::getc(stream);
    if (c == EOF) return any;
    any = true;
    bool line_end = c == '\n';
    if (c == '\r') {
      int next = std::getc(stream);
      if (next != '\n' && next != EOF) std::ungetc(next, stream);
      line_end = true;
    }
    if (capacity <= line->size() + 1) {
      capacity += 100;
      line->reserve(capacity);
    }
    if (line_end || c == '\0') return true;
    line->push_back(static_cast<char>(c));
  }
}

