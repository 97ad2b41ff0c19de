// Input and output files of the programs: the input opener, output names made
// from an input path, and output files that replace an existing file only
// once they are complete.
#pragma once
#include <cstdio>
#include <string>

/// Open an input named on the command line with `mode` ("r" or "rb"); "-" is
/// standard input. A directory opens on some systems but cannot be read, so it
/// is refused like a file that cannot be opened. Null after "path: system
/// error text" on standard error.
std::FILE* open_input_file(const char* path, const char* mode);
/// Close an input of open_input_file; standard input stays open.
void close_input_file(std::FILE* stream);
/// The name messages give an input: "standard input" for "-", else the path.
const char* input_display_name(const char* path);

/// The base name of an input path: after the last '/' (or, without one, the
/// last '\\'; on Windows after the last of either or of a drive's ':'), without
/// its last '.' and what follows (`dir/a.b.asm` gives `a.b`).
std::string output_base_name(const char* path);
/// The base name of `input` followed by `extension`: an output in the current
/// directory, not beside the input.
std::string output_name_for(const char* input, const char* extension);

/// The variable name an input gives: its base name in upper case (only 'a' to
/// 'z' change), "OUT" for standard input ("-").
std::string output_variable_name(const char* path);

/// How an output file is written.
enum OutputKind {
  /// A variable file, written whole by one writer: a new file too appears only
  /// complete; a failed flush reports "Error writing PATH".
  OUTPUT_WHOLE,
  /// Text printed while inputs are read: a new file is written in place and
  /// keeps what was printed; an existing one is replaced only on success.
  OUTPUT_TEXT,
};

/// An output file being written: in place, or into a temporary beside the
/// file it replaces.
struct OutputFile {
  std::FILE* stream = nullptr;
  OutputKind kind = OUTPUT_TEXT;
  std::string name;    // as given, for messages
  std::string target;  // the file the temporary replaces (a link's target)
  std::string temp;    // empty: written in place
};

/// Open `name` for writing. An existing regular file is written through a
/// temporary (with the file's mode) and the user's right to write it is
/// checked first; devices and FIFOs are written in place. False after
/// "name: system error text" on standard error.
bool output_open(OutputFile* output, const char* name, OutputKind kind);
/// Close an output that is not standard output. With `keep` the temporary
/// replaces its target; without, it is dropped and the target stays as it was.
/// False after a message when the bytes did not all reach the file.
bool output_close(OutputFile* output, bool keep);

/// Write through `writer` into `path` as an OUTPUT_WHOLE file: on failure an
/// existing file is left untouched. Returns 0, or 1 after a message.
int save_file_atomically(const char* path, int (*writer)(std::FILE*, const void*), const void* ctx);
