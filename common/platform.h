// What differs between the systems the programs run on (POSIX, Windows):
// program start, opening, inspecting and replacing files, path names.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

/// Called first by each program. Every standard stream that is closed gets the
/// null device, so that no file opened later takes its place: the prompt would
/// read its answer from that file, and diagnostics would be written into it.
/// On Windows the standard streams are put in binary mode, so that the bytes
/// read and written are the same as on POSIX systems, and the arguments are
/// replaced by their UTF-8 form (the command line is read as UTF-16), with
/// '*' and '?' expanded as a POSIX shell would.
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

/// What is at a path, following links.
struct PlatformFileInfo {
  bool exists = false;
  bool regular = false;  // a plain file (not a directory, device, FIFO)
  bool directory = false;
  unsigned mode = 0;  // permission bits (POSIX)
};
PlatformFileInfo platform_file_info(const char* path);

/// The file a symbolic link at `path` points to: false when `path` is no link
/// or its target cannot be resolved (*is_link tells which).
bool platform_link_target(const char* path, std::string* target, bool* is_link);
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
bool platform_same_file(const PlatformFileId& a, const PlatformFileId& b);

/// True when `stream` is a terminal (a console on Windows).
bool platform_is_terminal(std::FILE* stream);

/// True when the user may write to the existing file `path`; else false with errno set.
bool platform_may_write(const char* path);
/// The permission bits of a new file (0666 less the file creation mask).
unsigned platform_new_file_mode();
/// The characters after which a path's last component begins in
/// platform_temp_pattern: "/" on POSIX systems; "/", "\\" and a drive's ":" on Windows.
extern const char PLATFORM_FOLDER_SEPARATORS[];
/// The name a temporary for `target` gets: `.NAME.tmp-XXXXXX` in the folder of
/// `target`, so that a user who finds one left over knows what it was.
std::string platform_temp_pattern(const std::string& target);
/// Create a new file named after platform_temp_pattern(target) with the
/// permission bits `mode` (and no others: never setuid, setgid or sticky),
/// open with `stdio_mode`; its name goes to *temp. With `need_mode` a failure
/// to set the mode fails the call. Null with errno set. Until it is replaced
/// or removed (platform_replace, platform_remove), the file is removed when
/// the program is ended by SIGINT, SIGTERM or SIGHUP.
std::FILE* platform_open_temp(const std::string& target, unsigned mode, bool need_mode, const char* stdio_mode,
                              std::string* temp);
/// Put the file `from` in the place of `to`, replacing an existing `to` in one
/// step (where rename refuses to, too); false with errno set, `to` unchanged.
bool platform_replace(const char* from, const char* to);
void platform_remove(const char* path);

/// True when `path` itself is a symbolic link (on Windows any reparse point,
/// a junction too), whatever it points to.
bool platform_is_link(const char* path);
/// Make the folder `path`, whose parent exists; false with errno set (EEXIST
/// when something is there already).
bool platform_make_folder(const char* path);
/// A new file for reading and writing what is kept only while the program
/// runs; it goes when closed. Null with errno set.
std::FILE* platform_scratch_stream();
