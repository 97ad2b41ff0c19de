#include "common/diag.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
// The web page's worker learns here, just before a message's text is written,
// its kind (0 error, 1 warning, 2 note, 3 summary of `count` warnings) and
// where it points (0 nothing, 1 a file, 2 line `line` of a file); the text
// stays the same.
EM_JS(void, diag_web_message, (int kind, int place, double line, double count), {
  if (Module['onMessage']) Module['onMessage'](kind, place, line, count);
});
#endif

namespace {

// Warnings of one kind in the open input: shown, then only counted.
struct DiagWarningKind {
  std::string format;  // the message's format: what makes a kind
  int shown = 0;
  long long hidden = 0;
  std::string first_file;  // the first one not shown: where, and its message
  long long first_line = 0;
  std::string first_text;
};

// The one state of the program's messages.
struct DiagState {
  DiagCounts counts;
  long long input = 0;  // number of the open input; 0: none
  long long inputs_begun = 0;
  std::vector<DiagWarningKind> kinds;  // of the open input, in order of first appearance
  bool verbose = false;
  bool muted = false;
};

DiagState state;

// A summary of warnings is printed as a note is, and not counted again.
enum DiagKind { DIAG_ERROR, DIAG_WARNING, DIAG_NOTE, DIAG_WARNING_SUMMARY };

// Where a message points: a line of a file, a whole file, or nothing.
struct DiagPlace {
  const char* file;
  const long long* line;
};

std::string diag_format(const char* format, va_list args);

// Prints "FILE:LINE: ", "FILE: " or nothing, the prefix of the kind, the
// message and the line end, and counts it. Control characters of the message
// (a source's text quoted in it) are escaped, as in file names. The stream is looked up on every
// message: the fuzz targets replace it. `count`: the warnings a summary stands for.
void diag_print(DiagKind kind, DiagPlace place, const char* format, va_list args, long long count = 1) {
  std::FILE* out = stderr;
#if defined(__EMSCRIPTEN__)
  int where = place.line != nullptr ? 2 : (place.file != nullptr ? 1 : 0);
  double line = place.line != nullptr ? static_cast<double>(*place.line) : 0;
  diag_web_message(kind, where, line, static_cast<double>(count));
#else
  (void)count;
#endif
  if (place.line != nullptr) std::fprintf(out, "%s:%lld: ", place.file, *place.line);
  else if (place.file != nullptr) std::fprintf(out, "%s: ", place.file);
  if (kind == DIAG_WARNING) std::fputs("warning: ", out);
  std::string text = display_text(diag_format(format, args));
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  if (kind == DIAG_ERROR) state.counts.errors++;
  if (kind == DIAG_WARNING) state.counts.warnings++;
}

// The message of a format and its arguments, whatever its length.
std::string diag_format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

// Whether a warning at `where` of kind `kind` is shown; one that is not is
// counted for the summary of the open input.
bool diag_warning_shown(const SourcePosition& where, const char* kind_key, const char* format, va_list args) {
  if (state.input == 0 || state.verbose) return true;
  DiagWarningKind* kind = nullptr;
  for (DiagWarningKind& known : state.kinds) {
    if (known.format == kind_key) kind = &known;
  }
  if (kind == nullptr) {
    state.kinds.emplace_back();
    kind = &state.kinds.back();
    kind->format = kind_key;
  }
  if (kind->shown < DIAG_WARNINGS_SHOWN_PER_KIND) {
    kind->shown++;
    return true;
  }
  if (kind->hidden++ == 0) {
    kind->first_file = where.file;
    kind->first_line = where.line;
    kind->first_text = diag_format(format, args);
  }
  state.counts.warnings++;
  state.counts.warnings_hidden++;
  return false;
}

// "FILE: N more warnings like ...": printed as a note, standing for N warnings.
void diag_warning_summary(long long hidden, const char* file, const char* format, ...) DIAG_PRINTF(3);
void diag_warning_summary(long long hidden, const char* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  diag_print(DIAG_WARNING_SUMMARY, DiagPlace{file, nullptr}, format, args, hidden);
  va_end(args);
}

// A warning at `where`, of kind `kind`, with its text from `format` and `args`.
void diag_warning_at(const SourcePosition& where, const char* kind, const char* format, va_list args) {
  if (state.muted) return;
  va_list copy;
  va_copy(copy, args);
  bool shown = diag_warning_shown(where, kind, format, copy);
  va_end(copy);
  if (shown) diag_print(DIAG_WARNING, DiagPlace{where.file, &where.line}, format, args);
}

}  // namespace

#define DIAG_FORWARD(kind, place)        \
  va_list args;                          \
  va_start(args, format);                \
  diag_print(kind, place, format, args); \
  va_end(args)

void error_at(const SourcePosition& where, const char* format, ...) {
  if (state.muted) return;
  DIAG_FORWARD(DIAG_ERROR, (DiagPlace{where.file, &where.line}));
}

void warning_at(const SourcePosition& where, const char* format, ...) {
  va_list args;
  va_start(args, format);
  diag_warning_at(where, format, format, args);
  va_end(args);
}

void warning_at_kind(const SourcePosition& where, const char* kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  diag_warning_at(where, kind, format, args);
  va_end(args);
}

void note_at(const SourcePosition& where, const char* format, ...) {
  DIAG_FORWARD(DIAG_NOTE, (DiagPlace{where.file, &where.line}));
}

void error_in(const char* file, const char* format, ...) { DIAG_FORWARD(DIAG_ERROR, (DiagPlace{file, nullptr})); }

void warning_in(const char* file, const char* format, ...) {
  DIAG_FORWARD(DIAG_WARNING, (DiagPlace{file, nullptr}));
}

void note_in(const char* file, const char* format, ...) { DIAG_FORWARD(DIAG_NOTE, (DiagPlace{file, nullptr})); }

void error(const char* format, ...) { DIAG_FORWARD(DIAG_ERROR, (DiagPlace{nullptr, nullptr})); }

void note(const char* format, ...) { DIAG_FORWARD(DIAG_NOTE, (DiagPlace{nullptr, nullptr})); }

DiagCounts diag_counts() { return state.counts; }

void diag_reset() { state.counts = DiagCounts(); }

long long diag_begin_input() {
  state.kinds.clear();
  state.input = ++state.inputs_begun;
  return state.input;
}

void diag_end_input() {
  for (const DiagWarningKind& kind : state.kinds) {
    if (kind.hidden == 0) continue;
    diag_warning_summary(kind.hidden, kind.first_file.c_str(),
                         "%lld more warning%s like '%s' (first at line %lld)", kind.hidden,
                         kind.hidden == 1 ? "" : "s", kind.first_text.c_str(), kind.first_line);
  }
  state.kinds.clear();
  state.input = 0;
}

void diag_drop_input(long long number) {
  if (number == 0 || number != state.input) return;
  state.kinds.clear();
  state.input = 0;
}

void diag_set_verbose(bool all) { state.verbose = all; }

DiagMute::DiagMute(bool mute) : was_muted(state.muted) { state.muted = mute; }

DiagMute::~DiagMute() { state.muted = was_muted; }
