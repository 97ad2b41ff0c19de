// The printed text of a program packed with its included files, cut back into
// those files at the file markers (srcunpack --split).
#pragma once
#include <string>
#include <vector>

#include "common/exit_status.h"

/// One file of a split program: its path under the folder ('/' between its
/// parts) and its text.
struct SplitFile {
  std::string path;
  std::string text;
};

/// `path` of a file marker as a path under the folder, with "." and "x/.."
/// parts taken out; false with *why when no file may be written there: an
/// absolute path, a drive, a part that climbs out of the folder, a backslash,
/// a character Windows keeps out of names, a device name (CON, NUL, COM1...),
/// a part ending in a dot or blank, or a name too long.
bool split_path_usable(const std::string& path, std::string* normal, std::string* why);

/// Cut `text`, printed by srcunpack, at its file markers: the main file, of
/// `main_path`, first, then each included file once, in the order they begin.
/// Where a file began its including file gets the include line back. A marker
/// whose path is refused, or a second block of one path with other lines,
/// stays in the including file with its lines, after a warning in `input`.
std::vector<SplitFile> split_text(const std::string& text, const std::string& main_path, const char* input);

/// The include line that reads `child` from a file at `parent`, both paths
/// under one folder: `include "PATH"` with PATH relative to parent's folder.
std::string split_include_line(const std::string& parent, const std::string& child);

/// The include line a split file gets: `include "CHILD"`, the path from the
/// folder, as assemblers that look from the folder they run in read it; the
/// line relative to parent's folder where CHILD there is one of `keys` (paths
/// in lower case), which an assembler looking from the including file's
/// folder first, as srcpack does, would read in its place.
std::string split_include_line(const std::string& parent, const std::string& child,
                               const std::vector<std::string>& keys);

/// Write `files` under `folder`, made when missing: nothing is written
/// through a link or over a folder, and an existing file is replaced only with
/// `force` or a yes to the overwrite question. Every file is checked before
/// the first is written.
ExitStatus split_write(const std::string& folder, const std::vector<SplitFile>& files, bool force);
