// Messages on standard error about the inputs, the outputs and the command
// line: one function for each form, and every error and warning counted in
// one record, which the exit status and the summaries read.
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
#pragma once

/// Where a message about a line of a text file points: the file's name as
/// shown to the user (not owned) and a 1-based line number.
struct SourcePosition {
  const char* file = "";
  long long line = 0;
};

/// The errors and warnings printed so far.
struct DiagCounts {
  long long errors = 0;
  long long warnings = 0;
};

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
void error_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void warning_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void note_in(const char* file, const char* format, ...) DIAG_PRINTF(2);
void error(const char* format, ...) DIAG_PRINTF(1);
void note(const char* format, ...) DIAG_PRINTF(1);

/// What was counted since the program started or since diag_reset.
DiagCounts diag_counts();
/// Start counting again from zero (a test, or a program that counts per input).
void diag_reset();
