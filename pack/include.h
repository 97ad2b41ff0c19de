// srcpack --inline: an include line of a file that can be found is read as
// the lines of that file, between the file markers that srcunpack --split
// cuts the text at again.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "common/platform.h"

struct PackContext;

/// The file named by an include line (`#include "x"`, `.include "x"`,
/// `include x`, `<x>`, any case, indented or not, a comment after it), and
/// where the comment begins (the line's length when there is none); false when
/// `line` is no include line.
bool include_line_path(const char* line, std::string* path, std::size_t* comment);

/// The length of the label that begins `line` when an include line follows it
/// ("here: #include \"x\""), else 0; *path and *comment as above, relative to
/// the include line.
std::size_t include_label_length(const char* line, std::string* path, std::size_t* comment);

/// An include file of system equates: the TI-83 Plus's, built in, or another
/// calculator's, whose names take the TI-83 Plus values here.
struct SystemInclude {
  const char* name;  // lower case
  bool built_in;
};
/// The row of `path` when its last part names an include file of system
/// equates (in any case), else null. srcpack never reads such a file.
const SystemInclude* include_system_file(const std::string& path);

/// Where --inline looks for included files, and what it is reading.
struct IncludeSearch {
  std::vector<std::string> folders;  // --include-dir, in the order given
  std::string main_folder;           // the main input's folder; marker paths are relative to it
  // The files being read, the main input first (its identity, when it is a
  // file): an include of one of them would never end.
  struct Open {
    std::string path;
    PlatformFileId id;
  };
  std::vector<Open> open;
  std::deque<std::string> names;  // the names messages give included files; kept while they may point at them
  // How many bytes of the variable each file's own lines gave, in reading order.
  struct Share {
    std::string name;
    long long bytes = 0;
  };
  std::vector<Share> shares;
  std::size_t current_share = 0;  // the file whose lines are being read
};

/// Included files nested deeper than this are not read (no real program comes near).
constexpr std::size_t INCLUDE_DEPTH_LIMIT = 64;

/// The file `path` of an include line in the file `including`, found as the
/// assemblers find it: in the including file's folder, then in each of
/// search.folders, then in the main input's folder. False when there is none;
/// *searched then lists the folders looked in.
bool include_find(const IncludeSearch& search, const std::string& including, const std::string& path,
                  std::string* found, std::vector<std::string>* searched);

/// The path a file marker gives `file`: relative to `main_folder`, '/'
/// between its parts.
std::string include_marker_path(const std::string& main_folder, const std::string& file);
