/*
 * Recognises include lines in assembler source, finds the files they name, and works out the
 * relative path a file marker gives such a file. The search tries a path as written in each
 * folder, and only then with backslashes and letter case forgiven. Marker paths come from the text
 * of the paths alone, without asking whether the files exist. Nothing is kept between calls except
 * the current folder, which is read once.
 */
#include "pack/include.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/ctype.h"
#include "pack/words.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 in the programs; std::filesystem takes them as such only
// through char8_t (on Windows a plain string would be read in the code page).
fs::path fs_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string plain(const fs::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Keeps the final separator, so a file name can be appended directly: "a/b.inc" gives "a/", and a
// bare name gives the empty string.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of(PLATFORM_FOLDER_SEPARATORS);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool is_absolute(const std::string& path) { return !path.empty() && fs_path(path).has_root_directory(); }

}  // namespace

bool include_line_path(const char* line, std::string* path, std::size_t* comment) {
  const char* p = line;
  while (ctype_is_space(*p)) p++;
  const char* word = p;
  if (*p == '#' || *p == '.') p++;
  const char* letters = p;
  while (ctype_is_letter(*p)) p++;
  // The seven letters are those of "include"; testing length and first letter here spares most
  // lines the copy and the lookup.
  if (p - letters != 7 || ctype_lower(*letters) != 'i') return false;  // most lines, at once
  // The word and the prefixes it takes are the word table's.
  std::string lower = ctype_lower_copy(std::string_view(word, static_cast<std::size_t>(p - word)));
  Word found = word_find(lower);
  if (!word_is(found, WORD_INCLUDE)) return false;
  if (!ctype_is_space(*p)) return false;
  while (ctype_is_space(*p)) p++;
  const char* start = p;
  const char* end = nullptr;
  // '\0' stands for a path without quotes, which ends at white space or ';' instead of at a
  // closing mark.
  char close = *p == '"' ? '"' : *p == '<' ? '>' : *p == '\'' ? '\'' : '\0';
  if (close != '\0') {
    start = ++p;
    while (*p != '\0' && *p != close) p++;
    if (*p != close) return false;
    end = p++;
  } else {
    while (*p != '\0' && !ctype_is_space(*p) && *p != ';') p++;
    end = p;
  }
  if (end == start) return false;
  while (ctype_is_space(*p)) p++;
  if (*p != '\0' && *p != ';') return false;
  // Both results are set only from here on, so a false return leaves them untouched. In `#include
  // "a" ; b` the comment offset is 13, at the ';'.
  path->assign(start, end);
  *comment = static_cast<std::size_t>(p - line);
  return true;
}

// A label starts in the first column and needs a blank after it. Its colon counts, so `here:
// #include "x"` gives 5. A bare `include "x"` has its own word taken as the label, finds no
// include after it and gives 0.
std::size_t include_label_length(const char* line, std::string* path, std::size_t* comment) {
  const char* p = line;
  if (!ctype_is_letter(*p) && *p != '_') return 0;
  while (ctype_is_word_char(*p) || *p == '.' || *p == '$' || *p == '@' || *p == '?') p++;
  if (*p == ':') p++;
  if (!ctype_is_blank(*p)) return 0;
  std::size_t length = static_cast<std::size_t>(p - line);
  return include_line_path(p, path, comment) ? length : 0;
}

constexpr SystemInclude SYSTEM_INCLUDES[] = {
    {"ti83plus.inc", true},
    {"ti84plus.inc", true},
    {"ti84pcse.inc", false},
};

// Both kinds of slash are tried on every platform, so "..\inc\TI83Plus.inc" matches the first row.
// The pointer leads into a constant table and stays valid.
const SystemInclude* include_system_file(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = ctype_lower_copy(path.substr(slash == std::string::npos ? 0 : slash + 1));
  for (const SystemInclude& include : SYSTEM_INCLUDES) {
    if (name == include.name) return &include;
  }
  return nullptr;
}

namespace {

// `path` under `folder` as a Windows author's assembler finds it where the file
// system tells case and takes only '/': a backslash parts folders, and a part
// not found as written is the one name in its folder that differs only in case.
bool find_loosely(const std::string& folder, const std::string& path, std::string* found) {
  if (std::strchr(PLATFORM_FOLDER_SEPARATORS, '\\') != nullptr) return false;
  std::string at = folder;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part != "." && part != ".." && !platform_file_info((at + part).c_str()).exists) {
      std::string lower = ctype_lower_copy(part), match;
      int matches = 0;
      std::error_code error;
      for (fs::directory_iterator entry(fs_path(at.empty() ? "." : at), error), last; !error && entry != last;
           entry.increment(error)) {
        std::u8string name = entry->path().filename().u8string();
        std::string plain_name(name.begin(), name.end());
        if (ctype_lower_copy(plain_name) == lower) {
          match = plain_name;
          matches++;
        }
      }
      // With both Lib.inc and LIB.INC in the folder, lib.inc has no single answer, so none is
      // chosen.
      if (matches != 1) return false;
      part = match;
    }
    at += part + (start <= path.size() ? "/" : "");
  }
  PlatformFileInfo info = platform_file_info(at.c_str());
  if (!info.exists || info.directory) return false;
  *found = at;
  return true;
}

}  // namespace

bool include_find(const IncludeSearch& search, const std::string& including, const std::string& path,
                  std::string* found, std::vector<std::string>* searched) {
  searched->clear();
  std::vector<std::string> folders;
  if (is_absolute(path)) {
    folders.push_back("");
  } else {
    folders.push_back(folder_of(including));
    for (const std::string& folder : search.folders) {
      // Folder and path are joined as plain text, so a missing separator is added: "inc" becomes
      // "inc/". An empty folder means the current one.
      bool ends = !folder.empty() && std::strchr(PLATFORM_FOLDER_SEPARATORS, folder.back()) != nullptr;
      folders.push_back(folder.empty() || ends ? folder : folder + "/");
    }
    // Taken as it stands, so main_folder must be empty or already end in a separator.
    folders.push_back(search.main_folder);
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder + path;
    PlatformFileInfo info = platform_file_info(candidate.c_str());
    if (info.exists && !info.directory) {
      *found = candidate;
      return true;
    }
    // The message form drops the final separator. A folder is listed once, even when the including
    // file and the main input share it.
    std::string shown = folder.empty() ? "." : folder.substr(0, folder.size() - 1);
    if (!is_absolute(path) && std::find(searched->begin(), searched->end(), shown) == searched->end())
      searched->push_back(shown);
  }
  // Only where no folder has the file as written.
  for (const std::string& folder : folders) {
    // An exact match in a later folder thus beats a loose one in an earlier folder.
    if (find_loosely(folder, path, found)) return true;
  }
  return false;
}

namespace {

bool is_separator(char c) { return c == '/' || (c == '\\' && std::strchr(PLATFORM_FOLDER_SEPARATORS, '\\')); }

// A path taken apart lexically: its root ("/", or on Windows "C:/" or "C:"),
// then its parts with "." left out and "x/.." taken away.
struct PathParts {
  std::string root;
  std::vector<std::string> parts;
};

PathParts path_parts(const std::string& path) {
  PathParts result;
  std::size_t at = 0;
  bool drives = std::strchr(PLATFORM_FOLDER_SEPARATORS, ':') != nullptr;
  if (drives && path.size() >= 2 && ctype_is_letter(path[0]) && path[1] == ':') {
    result.root = std::string(1, ctype_upper(path[0])) + ":";
    at = 2;
  }
  if (at < path.size() && is_separator(path[at])) result.root += "/";
  while (at < path.size()) {
    while (at < path.size() && is_separator(path[at])) at++;
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end])) end++;
    std::string part = path.substr(at, end - at);
    at = end;
    if (part.empty() || part == ".") continue;
    // "a/./b/../c" becomes a, c. A ".." with nothing to remove is kept in a relative path but
    // dropped under a root, where "/../x" is "/x".
    if (part == ".." && !result.parts.empty() && result.parts.back() != "..") {
      result.parts.pop_back();
    } else if (part != ".." || result.root.empty()) {
      result.parts.push_back(part);
    }
  }
  return result;
}

// The current folder, asked for once, when a path must be made absolute.
const std::string& current_folder() {
  static const std::string folder = [] {
    std::error_code error;
    return plain(fs::current_path(error));
  }();
  return folder;
}

// From a base that starts with "..", the way back down needs folder names that the text does not
// give.
bool climbs(const PathParts& path) { return !path.parts.empty() && path.parts[0] == ".."; }

}  // namespace

std::string include_marker_path(const std::string& main_folder, const std::string& file) {
  PathParts base = path_parts(main_folder);
  PathParts target = path_parts(file);
  // Relative to one folder both, or both absolute.
  if (base.root.empty() != target.root.empty() || climbs(base)) {
    // With /w/p as the current folder, base ../x and file a.inc become /w/x and /w/p/a.inc, and
    // the result is ../p/a.inc.
    if (base.root.empty()) base = path_parts(current_folder() + "/" + main_folder);
    if (target.root.empty()) target = path_parts(current_folder() + "/" + file);
  }
  std::string relative;
  std::size_t common = 0;
  if (base.root == target.root) {
    // The file name is kept out of the comparison, so the result still ends with it. From base
    // src, src/lib/a.inc gives lib/a.inc and inc/a.inc gives ../inc/a.inc.
    while (common < base.parts.size() && common + 1 < target.parts.size() &&
           base.parts[common] == target.parts[common])
      common++;
    for (std::size_t i = common; i < base.parts.size(); i++) relative += "../";
  } else {
    relative = target.root;  // another drive: the whole path
  }
  for (std::size_t i = common; i < target.parts.size(); i++)
    relative += target.parts[i] + (i + 1 < target.parts.size() ? "/" : "");
  return relative;
}
