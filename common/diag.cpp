#include "common/diag.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The one count of the program's messages.
DiagCounts counts;

enum DiagKind { DIAG_ERROR, DIAG_WARNING, DIAG_NOTE };

// Where a message points: a line of a file, a whole file, or nothing.
struct DiagPlace {
  const char* file;
  const long long* line;
};

// Prints "FILE:LINE: ", "FILE: " or nothing, the prefix of the kind, the
// message and the line end, and counts it. The stream is looked up on every
// message: the fuzz targets replace it.
void diag_print(DiagKind kind, DiagPlace place, const char* format, va_list args) {
  std::FILE* out = stderr;
  if (place.line != nullptr) std::fprintf(out, "%s:%lld: ", place.file, *place.line);
  else if (place.file != nullptr) std::fprintf(out, "%s: ", place.file);
  if (kind == DIAG_WARNING) std::fputs("warning: ", out);
  std::vfprintf(out, format, args);
  std::fputc('\n', out);
  if (kind == DIAG_ERROR) counts.errors++;
  if (kind == DIAG_WARNING) counts.warnings++;
}

}  // namespace

#define DIAG_FORWARD(kind, place)      \
  va_list args;                        \
  va_start(args, format);              \
  diag_print(kind, place, format, args); \
  va_end(args)

void error_at(const SourcePosition& where, const char* format, ...) {
  DIAG_FORWARD(DIAG_ERROR, (DiagPlace{where.file, &where.line}));
}

void warning_at(const SourcePosition& where, const char* format, ...) {
  DIAG_FORWARD(DIAG_WARNING, (DiagPlace{where.file, &where.line}));
}

void note_at(const SourcePosition& where, const char* format, ...) {
  DIAG_FORWARD(DIAG_NOTE, (DiagPlace{where.file, &where.line}));
}

void error_in(const char* file, const char* format, ...) { DIAG_FORWARD(DIAG_ERROR, (DiagPlace{file, nullptr})); }

void warning_in(const char* file, const char* format, ...) { DIAG_FORWARD(DIAG_WARNING, (DiagPlace{file, nullptr})); }

void note_in(const char* file, const char* format, ...) { DIAG_FORWARD(DIAG_NOTE, (DiagPlace{file, nullptr})); }

void error(const char* format, ...) { DIAG_FORWARD(DIAG_ERROR, (DiagPlace{nullptr, nullptr})); }

void note(const char* format, ...) { DIAG_FORWARD(DIAG_NOTE, (DiagPlace{nullptr, nullptr})); }

DiagCounts diag_counts() { return counts; }

void diag_reset() { counts = DiagCounts(); }
