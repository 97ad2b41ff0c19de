// Input and output files of the programs: the input opener, names in
// messages, output names made from an input path, and output files that
// replace an existing file only once they are complete.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// Open an input named on the command line with `mode` ("r" or "rb"); "-" is
/// standard input. A directory opens on some systems but cannot be read, so it
/// is refused like a file that cannot be opened. Null after "path: system
/// error text" on standard error.
std::FILE* open_input_file(const char* path, const char* mode);
/// Close an input of open_input_file; standard input stays open.
void close_input_file(std::FILE* stream);

/// A file name as messages print it: control characters escaped (`\n`, `\t`,
/// `\x01`, also DEL and the C1 controls in UTF-8), so that a name cannot
/// forge a line of a message or drive the terminal. Every name in a message
/// goes through this.
std::string display_name(const char* path);
/// A text of an input quoted in a message, escaped as display_name escapes a
/// name (a NUL as `\x00`). Every message goes through it (common/diag).
std::string display_text(std::string_view text);
/// The name messages give an input: "standard input" for "-", else its display_name.
std::string input_display_name(const char* path);
/// The name messages give an output: "standard output" for "-", else its display_name.
std::string output_display_name(const char* path);
/// True when `name` holds a byte that display_name escapes.
bool name_has_control_characters(const std::string& name);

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

/// What a program makes from an input's file name.
enum DerivedNames {
  DERIVE_OUTPUT = 1,    // the output file's name
  DERIVE_VARIABLE = 2,  // the variable's name
};
/// False, after a message, when the names `derived` (DerivedNames bits) that
/// the named input `path` would give cannot be used: its base name holds
/// control characters, or the variable name would be empty. "-" is fine.
bool derived_names_usable(const char* path, unsigned derived);

/// False, after "PROGRAM: standard input ('-') is named twice; it can be read only once", when "-"
/// stands more than once among `inputs`: the second reading would find it at its end.
bool inputs_read_standard_input_once(const char* program, const std::vector<const char*>& inputs);

/// The input of `inputs` that the output `path` is (the same file, through
/// links and other spellings too; for "-" the file standard output is
/// redirected to), or null.
const char* output_replaced_input(const char* path, const std::vector<const char*>& inputs);
/// False, after "INPUT: the output would replace this input; choose another
/// name with -o", when the output `path` is one of `inputs` (the same file,
/// through links and other spellings too); and after "PATH: is a directory"
/// when it is a directory, or a message when Windows would take it for a
/// device. "-" is refused only when standard output is redirected to an
/// input.
bool output_spares_inputs(const char* path, const std::vector<const char*>& inputs);
/// False, after "PROGRAM: A and B would both be written to OUT; use -o", when
/// two inputs give one output name, or two names of one existing file
/// (`outputs[i]` is the output of `inputs[i]`; "-", standard output, may be
/// shared).
bool output_names_distinct(const char* program, const std::vector<const char*>& inputs,
                           const std::vector<std::string>& outputs);
/// True when writing `path` would replace a file: it names an existing
/// regular file (through links), not standard output, a device, a FIFO, a
/// socket or an open descriptor (/dev/stdout), which are written as they are.
/// Only the path is looked at: nothing is opened.
bool output_replaces_file(const char* path);
/// False, after "refusing to write a variable file to a terminal; use -o FILE
/// or a pipe", when `path` is "-" and standard output is a terminal, or
/// names a terminal.
bool output_spares_terminal(const char* path);

/// How an output file is written.
enum OutputKind {
  OUTPUT_WHOLE,  // a variable file: binary, never written in place over an existing one
  OUTPUT_TEXT,   // printed text: written in place when no temporary can be made beside it
};

/// An output file being written: standard output, a temporary beside the file
/// it will replace or create, or (text only) the file itself.
struct OutputFile {
  std::FILE* stream = nullptr;
  OutputKind kind = OUTPUT_TEXT;
  std::string name;          // for messages
  std::string target;        // the file the temporary replaces (a link's target)
  std::string temp;          // empty: written in place
  bool must_be_new = false;  // there was no file `target`: one that appears meanwhile is kept
  bool failed = false;       // the writer failed and said so
};

/// Open `path` for writing; "-" is standard output. A regular file, new or
/// existing (at the end of its links, a dangling link's target too), is
/// written into a temporary `.NAME.tmp-XXXXXX` beside it, which gets the
/// existing file's permission bits, owner, group, ACL and extended attributes
/// (platform_open_temp), after a check of the user's right to write an
/// existing one. Devices, FIFOs, sockets and names of open descriptors are
/// written as they are, never replaced. Text whose folder takes no new file
/// (a read-only folder, a writable file) is written in place after a warning
/// that says so. Call it only when what is to be written is known to be good.
/// False after "cannot write NAME: system error text" (or what could not be
/// kept) on standard error.
bool output_open(OutputFile* output, const char* path, OutputKind kind);
/// False after "Error writing NAME: reason" when a write to the output has
/// failed; called after each part written, while errno still tells why.
bool output_check(OutputFile* output);
/// Finish an output. With `keep` the temporary replaces its target (standard
/// output is flushed); without, it is dropped and the target stays as it was.
/// A temporary that cannot be removed is reported.
/// False after "Error writing NAME: reason" when the bytes did not all reach
/// the file (a failure of the writer, marked in `failed`, is not reported again).
bool output_close(OutputFile* output, bool keep);
/// "Error writing NAME: reason" on standard error, NAME as given (a display
/// name), for a failed write to `stream` (null: a stream closed already);
/// standard output's failure is reported once. A pipe whose reader has gone
/// ends the program without a message (platform_end_if_reader_gone).
void output_report_write_error(std::FILE* stream, const std::string& name, int error);

/// Write through `writer` into `path` as an OUTPUT_WHOLE file: on failure an
/// existing file is left untouched. Returns 0, or 1 after a message.
int save_file_atomically(const char* path, int (*writer)(std::FILE*, const void*), const void* ctx);

/// Called by each program last, with its exit status: flushes and closes
/// standard output, and turns a failure there (not reported before) into
/// "Error writing standard output: reason" and exit status 4.
int output_finish(int status);
