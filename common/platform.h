// What differs between the systems the programs run on (POSIX, Windows):
// program start, opening, inspecting and replacing files, path names.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

/// Called first by each program. Every standard stream that is closed gets the
/// null device, so that no file opened later takes its place: the prompt would
/// read its answer from that file, and diagnostics would be written into it.
/// On POSIX systems SIGXFSZ is ignored (a file grown past the size limit is a
/// write error, "File too large"). On Windows the standard streams are put in
/// binary mode, so that the bytes read and written are the same as on POSIX
/// systems, and the arguments are replaced by their UTF-8 form (the command
/// line is read as UTF-16), with '*' and '?' expanded as a POSIX shell would;
/// Ctrl-C and Ctrl-Break end the program with the interrupted status.
void platform_start(int* argc, char*** argv);
/// True when the standard stream `fd` (0, 1 or 2) was closed when the program
/// started: it reads or writes the null device now, which is no input or
/// output the user gave.
bool platform_stream_was_closed(int fd);

/// fopen for a UTF-8 path. On Windows every file is opened in binary mode:
/// text mode would turn "\n" into "\r\n" and end reading at a Ctrl-Z byte;
/// and a directory fails with EISDIR, as on POSIX systems.
std::FILE* platform_fopen(const char* path, const char* mode);

/// The last component of `path`: after the last '/' or, when there is none,
/// after the last '\\'. On Windows either separator and a drive's ':' count.
const char* platform_file_name(const char* path);

/// The device a file name stands for on Windows wherever it is ("AUX" for
/// aux.asm, dir/Con.txt or lpt1), empty for any other name and on other
/// systems. A device is meant when it is named as \\.\NAME.
std::string platform_device_name(const char* path);

/// What is at a path, following links.
struct PlatformFileInfo {
  bool exists = false;
  bool regular = false;  // a plain file (not a directory, device, FIFO)
  bool directory = false;
  unsigned mode = 0;     // permission bits (POSIX)
  long long owner = -1;  // user and group (POSIX)
  long long group = -1;
};
PlatformFileInfo platform_file_info(const char* path);

/// What an output path names, its links followed one at a time.
enum PlatformTargetKind {
  PLATFORM_TARGET_NEW,         // nothing yet: `file` is the name to create (a dangling link's target)
  PLATFORM_TARGET_FILE,        // a regular file: `file` is its name at the end of the links
  PLATFORM_TARGET_DIRECTORY,   // a directory
  PLATFORM_TARGET_STREAM,      // a character device, a FIFO or a socket
  PLATFORM_TARGET_DESCRIPTOR,  // a name of an open descriptor (/dev/stdout, /proc/self/fd/N)
  PLATFORM_TARGET_UNKNOWN,     // cannot be told: the system's reason in `error`
};
struct PlatformTarget {
  PlatformTargetKind kind = PLATFORM_TARGET_UNKNOWN;
  std::string file;
  PlatformFileInfo info;  // FILE: the file's
  int descriptor = -1;    // DESCRIPTOR: this process's descriptor, -1 for another process's
  int error = 0;
};
/// Looks at the path only: nothing is opened.
PlatformTarget platform_output_target(const char* path);
/// Open a STREAM or DESCRIPTOR target for writing as it is: no file is
/// created, emptied or replaced there (a name of standard output gives stdout
/// itself). Null with errno set.
std::FILE* platform_open_stream(const char* path, const PlatformTarget& target, const char* stdio_mode);

/// The identity of the file at `path`, following links (device and inode;
/// on Windows the volume and file index): two names of one file give equal
/// identities. `exists` is false when there is no file.
struct PlatformFileId {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};
PlatformFileId platform_file_id(const char* path);
/// The identity of the file standard input reads when that is a regular file
/// (a redirection, not a pipe, terminal or device); else `exists` is false.
PlatformFileId platform_stdin_file_id();
/// The same for the file standard output writes (a redirection such as
/// '>> log.txt').
PlatformFileId platform_stdout_file_id();
bool platform_same_file(const PlatformFileId& a, const PlatformFileId& b);

/// True when `stream` is a terminal (a console on Windows).
bool platform_is_terminal(std::FILE* stream);
/// True when the output `path` names a terminal (/dev/tty, or /dev/stdout
/// when standard output is one); opened for writing at most, never read.
/// Always false on Windows, where console names are refused as devices.
bool platform_names_terminal(const char* path);

/// True when the user may write to the existing file `path`; else false with errno set.
bool platform_may_write(const char* path);

/// The characters after which a path's last component begins in
/// platform_temp_pattern: "/" on POSIX systems; "/", "\\" and a drive's ":" on Windows.
extern const char PLATFORM_FOLDER_SEPARATORS[];
/// The longest name, in bytes, a temporary gets at first; shorter where the
/// folder's file system takes less.
constexpr std::size_t PLATFORM_NAME_MAX = 255;
/// The name a temporary for `target` gets: `.NAME.tmp-XXXXXX` in the folder of
/// `target`, so that a user who finds one left over knows what it was. A NAME
/// too long for that is cut, at the start of a character, and ends in `~`, so
/// that the temporary's name has at most `name_max` bytes.
std::string platform_temp_pattern(const std::string& target, std::size_t name_max = PLATFORM_NAME_MAX);

/// What platform_open_temp could not do.
enum PlatformTempStep {
  PLATFORM_TEMP_CREATE,      // make the file
  PLATFORM_TEMP_OWNER,       // give it the old file's owner and group (other than by EPERM)
  PLATFORM_TEMP_MODE,        // give it the old file's permission bits
  PLATFORM_TEMP_ATTRIBUTES,  // give it the old file's extended attributes, its ACL among them
};
struct PlatformTempTrouble {
  PlatformTempStep step = PLATFORM_TEMP_CREATE;  // when the call failed
  std::string attribute;  // ATTRIBUTES: the one that could not be kept (empty: they could not be read)
};

/// Create a new file named after platform_temp_pattern(target), open with
/// `stdio_mode`; its name goes to *temp. For a new `target` (`old` null) the
/// file gets what any new file gets (the file creation mask, a folder's
/// default ACL). In place of the existing file `old` it gets old's permission
/// bits (never setuid, setgid or sticky), its extended attributes and ACL
/// where the system has them, and its owner and group where the process may
/// set them (EPERM). Null with errno set and `trouble` saying what failed.
/// Until it is replaced or removed (platform_replace, platform_remove), the
/// file is removed when a signal ends the program (on Windows Ctrl-C,
/// Ctrl-Break or the console's closing).
std::FILE* platform_open_temp(const std::string& target, const PlatformFileInfo* old, const char* stdio_mode,
                              std::string* temp, PlatformTempTrouble* trouble);
/// Put the file `from` in the place of `to`, replacing an existing `to` in one
/// step (where rename refuses to, too); with `must_be_new` a file `to` (one
/// that appeared since it was looked at) is not replaced: EEXIST. False with
/// errno set, `to` unchanged.
bool platform_replace(const char* from, const char* to, bool must_be_new);
/// Remove a temporary; false with errno set when it could not be removed.
bool platform_remove(const char* path);

/// When the write error `code` on `stream` (null: one closed already) means that its reader has gone
/// away (a pipe closed at the other end), the program ends at once with its
/// temporaries removed, as a POSIX system ends it with SIGPIPE; else this
/// returns. (On POSIX systems SIGPIPE does it before any error is seen.)
void platform_end_if_reader_gone(std::FILE* stream, int code);

/// True when `path` itself is a symbolic link (on Windows any reparse point,
/// a junction too), whatever it points to.
bool platform_is_link(const char* path);
/// Make the folder `path`, whose parent exists; false with errno set (EEXIST
/// when something is there already).
bool platform_make_folder(const char* path);
/// A new file for reading and writing what is kept only while the program
/// runs; it goes when closed. Null with errno set.
std::FILE* platform_scratch_stream();
