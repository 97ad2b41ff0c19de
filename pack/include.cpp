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
  while (ctype_is_letter(*p)) p++;
  // The word and the prefixes it takes are the word table's.
  std::string lower(word, p);
  for (char& c : lower) c = ctype_lower(c);
  Word found = word_find(lower);
  if (found.row == nullptr || word_without_prefix(lower) != "include") return false;
  if (!ctype_is_space(*p)) return false;
  while (ctype_is_space(*p)) p++;
  const char* start = p;
  const char* end = nullptr;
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
  path->assign(start, end);
  *comment = static_cast<std::size_t>(p - line);
  return true;
}

constexpr SystemInclude SYSTEM_INCLUDES[] = {
    {"ti83plus.inc", true},
    {"ti84plus.inc", true},
    {"ti84pcse.inc", false},
};

const SystemInclude* include_system_file(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& c : name) c = ctype_lower(c);
  for (const SystemInclude& include : SYSTEM_INCLUDES) {
    if (name == include.name) return &include;
  }
  return nullptr;
}

bool include_find(const IncludeSearch& search, const std::string& including, const std::string& path,
                  std::string* found, std::vector<std::string>* searched) {
  searched->clear();
  std::vector<std::string> folders;
  if (is_absolute(path)) {
    folders.push_back("");
  } else {
    folders.push_back(folder_of(including));
    for (const std::string& folder : search.folders) {
      bool ends = !folder.empty() && std::strchr(PLATFORM_FOLDER_SEPARATORS, folder.back()) != nullptr;
      folders.push_back(folder.empty() || ends ? folder : folder + "/");
    }
    folders.push_back(search.main_folder);
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder + path;
    PlatformFileInfo info = platform_file_info(candidate.c_str());
    if (info.exists && !info.directory) {
      *found = candidate;
      return true;
    }
    std::string shown = folder.empty() ? "." : folder.substr(0, folder.size() - 1);
    if (!is_absolute(path) && std::find(searched->begin(), searched->end(), shown) == searched->end())
      searched->push_back(shown);
  }
  return false;
}

std::string include_marker_path(const std::string& main_folder, const std::string& file) {
  std::error_code error;
  fs::path base = fs::absolute(fs_path(main_folder.empty() ? "." : main_folder), error).lexically_normal();
  fs::path target = fs::absolute(fs_path(file), error).lexically_normal();
  std::string relative = plain(target.lexically_relative(base));
  return relative.empty() ? plain(target) : relative;
}
