// Messages on standard error about the inputs, the outputs and the command
// line: one function for each form, and every error and warning counted in
// one record, which the summaries and the line-error status (incpack's, and
// srcpack's with --strict) read.
//
//   error_at(where, ...)      FILE:LINE: MESSAGE
//   warning_at(where, ...)    FILE:LINE: warning: MESSAGE
//   note_at(where, ...)       FILE:LINE: MESSAGE       (not counted)
//   error_in(file, ...)       FILE: MESSAGE
//   warning_in(file, ...)     FILE: warning: MESSAGE
//   note_in(file, ...)        FILE: MESSAGE            (not counted)
//   error(...)                MESSAGE                  (the message names what failed)
//   note(...)                 MESSAGE                  (not counted)
//
// Each adds the line end; no message text holds "warning:" or "\n" itself.
// A note is a message that reports no fault: what was skipped or changed.
//
// While an input is open (diag_begin_input to diag_end_input), warning_at
// shows DIAG_WARNINGS_SHOWN_PER_KIND warnings of each kind, a kind being the
// message's format, and only counts the rest; diag_end_input then prints
//   FILE: N more warnings like 'MESSAGE' (first at line L)
// for each kind that was cut, naming the first warning not shown. Errors are
// never cut. diag_set_verbose(true) shows every warning.
//
// The state of the messages (the counts, the open input, -v, the mute) is one
// record for the whole process: the programs are single-threaded, and every
// layer, down to the readers of expressions that know only a position,
// reports through it.
#pragma once

/// Where a message about a line of a text file points: the file's name as
/// shown to the user (not owned) and a 1-based line number.
struct SourcePosition {
  const char* file = "";
  long long line = 0;
};

/// The errors and warnings given so far: exit status 3 of incpack and of
/// srcpack --strict is read from the errors, the tests read the rest.
struct DiagCounts {
  long long errors = 0;
  long long warnings = 0;         // every warning, shown or only counted for a summary
  long long warnings_hidden = 0;  // of those, the ones only counted
};

/// How many warnings of one kind an open input shows, unless verbose.
constexpr int DIAG_WARNINGS_SHOWN_PER_KIND = 3;

#if defined(__MINGW32__)
// MinGW's printf family is its own C99 one (%zu, %lld), checked as such.
#include <cstdio>
#define DIAG_PRINTF(format_index) __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, format_index + 1)))
#elif defined(__GNUC__) || defined(__clang__)
#define DIAG_PRINTF(format_index) __attribute__((format(printf, format_index, format_index + 1)))
#else
#define DIAG_PRINTF(format_index)
#endif

void error_at(const SourcePosition& where, const char* format, ...) DIAG_PRINTF(2);
void warning_at(const SourcePosition& where, const char* format, ...) DIAG_PRINTF(2);
void note_at(const SourcePosition& where, const char* format, ...) DIAG_PRINTF(2);
/// warning_at for a text made before it is given (incpack puts a whole file's
/// messages in line order first): `kind` is the format the text was made
/// with, which the limit of each kind of warning reads in place of `format`.
void warning_at_kind(const SourcePosition& where, const char* kind, const char* format, ...) DIAG_PRINTF(3);
void error_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void warning_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void note_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void error(const char* format, ...) DIAG_PRINTF(1);
void note(const char* format, ...) DIAG_PRINTF(1);

/// What was counted since the program started or since diag_reset.
DiagCounts diag_counts();
/// Start counting again from zero (a test, or a program that counts per input).
/// The open input, -v and the mute stay as they are.
void diag_reset();

/// Open an input: from now on warning_at limits each kind of warning. An
/// input still open is closed without its summary. Returns the input's
/// number (never 0), for diag_drop_input.
long long diag_begin_input();
/// Print the summary lines of the open input, if any, in the order the kinds
/// first appeared, and close it.
void diag_end_input();
/// Close input `number` without its summary if it is the open one (it was
/// not read to its end); another input stays open.
void diag_drop_input(long long number);
/// -v: true shows every warning; the open input then cuts none.
void diag_set_verbose(bool all);

/// While one with `mute` true is the innermost alive, error_at and warning_at
/// print and count nothing: for text read only to see whether it is an
/// expression. One with `mute` false lifts it for a message that must be
/// given whatever was being read.
struct DiagMute {
  explicit DiagMute(bool mute = true);
  ~DiagMute();
  DiagMute(const DiagMute&) = delete;
  DiagMute& operator=(const DiagMute&) = delete;
  bool was_muted;
};
