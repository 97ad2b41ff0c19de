#include "unpack/split.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/ctype.h"
#include "common/diag.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/prompt.h"
#include "format/printed.h"

namespace {

// Longest part and whole path written: within what every system takes.
constexpr std::size_t PART_LIMIT = 255;
constexpr std::size_t PATH_LIMIT = 1024;

std::vector<std::string> path_parts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string lower(const std::string& text) { return ctype_lower_copy(text); }

// A Windows device name: CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$,
// in any case and with any extension ("nul.asm" is the device too), blanks
// before the extension left out as Windows leaves them out ("aux .asm").
bool is_device_name(const std::string& part) {
  std::string stem = lower(part.substr(0, part.find('.')));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool is_marker_line(const std::string& line, bool* begin, std::string* path) {
  return !line.empty() && line[0] == ';' && printed_file_marker(line.substr(1), begin, path);
}

// True with *why when a file at `key` (lower case) and a file of `keys` would
// each need the other's name as a folder.
bool folder_taken(const std::vector<std::string>& keys, const std::string& key, std::string* why) {
  for (const std::string& other : keys) {
    bool below = other.size() > key.size() && other.compare(0, key.size(), key) == 0 && other[key.size()] == '/';
    bool above = key.size() > other.size() && key.compare(0, other.size(), other) == 0 && key[other.size()] == '/';
    if (below || above) {
      *why = below ? "another file of the program is in a folder of this name"
                   : "another file of the program has the name of its folder";
      return true;
    }
  }
  return false;
}

}  // namespace

bool split_path_usable(const std::string& path, std::string* normal, std::string* why) {
  if (path.empty()) {
    *why = "the path is empty";
    return false;
  }
  if (path.size() > PATH_LIMIT) {
    *why = "the path is longer than " + std::to_string(PATH_LIMIT) + " characters";
    return false;
  }
  if (path[0] == '/') {
    *why = "the path is absolute";
    return false;
  }
  for (unsigned char c : path) {
    if (c == '\\' || c == ':' || c == '<' || c == '>' || c == '|' || c == '?' || c == '*' || c == '"' ||
        c < 0x20 || c == 0x7F) {
      *why = c == ':' ? "the path names a drive or a stream" : "the path holds a character no file name may hold";
      return false;
    }
  }
  std::vector<std::string> kept;
  for (const std::string& part : path_parts(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) {
        *why = "the path leads out of the folder";
        return false;
      }
      kept.pop_back();
      continue;
    }
    if (part.size() > PART_LIMIT) {
      *why = "a part of the path is longer than " + std::to_string(PART_LIMIT) + " characters";
      return false;
    }
    if (is_device_name(part)) {
      *why = "'" + part + "' is the name of a Windows device";
      return false;
    }
    if (part.back() == '.' || part.back() == ' ') {
      *why = "a part of the path ends in a dot or a blank";
      return false;
    }
    kept.push_back(part);
  }
  if (kept.empty()) {
    *why = "the path names the folder itself";
    return false;
  }
  normal->clear();
  for (const std::string& part : kept) *normal += (normal->empty() ? "" : "/") + part;
  return true;
}

std::string split_include_line(const std::string& parent, const std::string& child) {
  std::vector<std::string> from = path_parts(folder_of(parent));
  if (from.size() == 1 && from[0].empty()) from.clear();
  std::vector<std::string> to = path_parts(child);
  std::size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) common++;
  std::string relative;
  for (std::size_t i = common; i < from.size(); i++) relative += "../";
  for (std::size_t i = common; i < to.size(); i++) relative += to[i] + (i + 1 < to.size() ? "/" : "");
  return "include \"" + relative + "\"";
}

std::string split_include_line(const std::string& parent, const std::string& child,
                               const std::vector<std::string>& keys) {
  std::string beside, why;
  std::string folder = folder_of(parent);
  if (folder.empty() || !split_path_usable(folder + "/" + child, &beside, &why) ||
      std::find(keys.begin(), keys.end(), lower(beside)) == keys.end())
    return "include \"" + child + "\"";
  return split_include_line(parent, child);
}

std::vector<SplitFile> split_text(const std::string& text, const std::string& main_path, const char* input) {
  std::vector<SplitFile> files{{main_path, ""}};
  std::vector<std::string> keys{lower(main_path)};
  // A block between a begin and its end marker goes into a file of its own, or
  // stays in the including file (`target` of the enclosing block).
  struct Block {
    std::string marker_path;  // as in the markers
    int file = -1;            // the file it is written to; -1: kept in the including file
    int again = -1;           // a file it repeats: its lines are compared with that file's
    std::string lines;        // a repeated block's lines
    long long line = 0;       // of its begin marker
  };
  std::vector<Block> blocks;
  auto target = [&]() -> std::string& {
    for (std::size_t i = blocks.size(); i-- > 0;) {
      if (blocks[i].again >= 0) return blocks[i].lines;
      if (blocks[i].file >= 0) return files[static_cast<std::size_t>(blocks[i].file)].text;
    }
    return files[0].text;
  };
  // The file whose lines are read: a repeated block's are compared with that file's.
  auto current_file = [&]() -> const std::string& {
    for (std::size_t i = blocks.size(); i-- > 0;) {
      if (blocks[i].again >= 0) return files[static_cast<std::size_t>(blocks[i].again)].path;
      if (blocks[i].file >= 0) return files[static_cast<std::size_t>(blocks[i].file)].path;
    }
    return files[0].path;
  };
  // Every path a block begins with: an include line is written from the
  // folder unless an assembler reading from the including file's folder
  // would find another of these files there first.
  std::vector<std::string> marked;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string bare = text.substr(at, end - at);
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    bool begin = false;
    std::string path, normal, why;
    if (is_marker_line(bare, &begin, &path) && begin && split_path_usable(path, &normal, &why))
      marked.push_back(lower(normal));
    at = end + 1;
  }
  long long line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, next - start);
    std::string bare = line.substr(0, line.find_last_not_of("\r\n") + 1);
    start = next;
    line_number++;
    SourcePosition position{input, line_number};
    bool begin = false;
    std::string path;
    if (!is_marker_line(bare, &begin, &path)) {
      target() += line;
      continue;
    }
    if (begin) {
      Block block;
      block.marker_path = path;
      block.line = line_number;
      std::string normal, why;
      bool repeated = !blocks.empty() && blocks.back().again >= 0;
      int found = -1;
      if (split_path_usable(path, &normal, &why)) {
        for (std::size_t i = 0; i < keys.size(); i++) {
          if (keys[i] == lower(normal)) found = static_cast<int>(i);
        }
      }
      if (repeated) {
        // Inside a repeated block a file read before is compared again, as its
        // first reading gave an include line there; any other block stays as lines.
        if (found > 0) block.again = found;
      } else if (!split_path_usable(path, &normal, &why) ||
                 (found < 0 && folder_taken(keys, lower(normal), &why))) {
        warning_at(position, "no file is written for \"%s\": %s; its lines stay in %s",
                   display_name(path.c_str()).c_str(), why.c_str(), display_name(current_file().c_str()).c_str());
      } else {
        if (found == 0) {
          warning_at(position, "\"%s\" is the main file; its lines stay where they are",
                     display_name(path.c_str()).c_str());
        } else if (found > 0) {
          block.again = found;
        } else {
          target() += split_include_line(current_file(), normal, marked) + "\n";
          files.push_back({normal, ""});
          keys.push_back(lower(normal));
          block.file = static_cast<int>(files.size() - 1);
        }
      }
      if (block.file < 0 && block.again < 0) target() += line;
      blocks.push_back(block);
      continue;
    }
    if (blocks.empty() || blocks.back().marker_path != path) {
      warning_at(position, "the end of \"%s\" has no beginning here; the line is kept as it is",
                 display_name(path.c_str()).c_str());
      target() += line;
      continue;
    }
    Block block = blocks.back();
    blocks.pop_back();
    if (block.again >= 0) {
      const SplitFile& first = files[static_cast<std::size_t>(block.again)];
      if (block.lines == first.text) {
        target() += split_include_line(current_file(), first.path, marked) + "\n";
      } else {
        warning_at(SourcePosition{input, block.line},
                   "\"%s\" was read again with other lines; this time its lines stay in %s",
                   display_name(path.c_str()).c_str(), display_name(current_file().c_str()).c_str());
        std::string& into = target();
        into += ";" + std::string(PRINTED_FILE_BEGIN) + "\"" + path + "\"\n";
        into += block.lines + line;
      }
    } else if (block.file < 0) {
      target() += line;
    }
  }
  while (!blocks.empty()) {
    Block block = blocks.back();
    blocks.pop_back();
    warning_in(input, "\"%s\" has no end marker; it ends with the text",
               display_name(block.marker_path.c_str()).c_str());
    if (block.again >= 0) {
      std::string& into = target();
      into += ";" + std::string(PRINTED_FILE_BEGIN) + "\"" + block.marker_path + "\"\n" + block.lines;
    }
  }
  return files;
}

namespace {

// The folder `path` and the folders above it that are missing, as mkdir -p
// makes them. False after a message.
bool make_folders(const std::string& path) {
  PlatformFileInfo info = platform_file_info(path.c_str());
  if (info.directory) return true;
  if (info.exists) {
    error("cannot write into %s: it is not a folder", display_name(path.c_str()).c_str());
    return false;
  }
  std::size_t slash = path.find_last_of(PLATFORM_FOLDER_SEPARATORS);
  if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash))) return false;
  if (!platform_make_folder(path.c_str()) && errno != EEXIST) {
    error("cannot make the folder %s: %s", display_name(path.c_str()).c_str(), std::strerror(errno));
    return false;
  }
  // Made by another program meanwhile, or a link that leads nowhere.
  if (!platform_file_info(path.c_str()).directory) {
    error("cannot make the folder %s: %s", display_name(path.c_str()).c_str(),
          platform_is_link(path.c_str()) ? "it is a link to nothing" : "something else is there");
    return false;
  }
  return true;
}

// False after a message when `file` cannot be written under `folder`: a part
// of its path is a link, or something other than a folder where one goes.
bool split_target_usable(const std::string& folder, const std::string& file) {
  std::string path = folder;
  std::vector<std::string> parts = path_parts(file);
  for (std::size_t i = 0; i < parts.size(); i++) {
    path += "/" + parts[i];
    const char* why = nullptr;
    PlatformFileInfo info = platform_file_info(path.c_str());
    if (platform_is_link(path.c_str())) why = "it is a link, and no file is written through one";
    else if (i + 1 < parts.size() && info.exists && !info.directory) why = "it is no folder";
    else if (i + 1 == parts.size() && info.directory) why = "it is a folder";
    else if (i + 1 == parts.size() && info.exists && !info.regular) why = "it is no plain file";
    if (why != nullptr) {
      error("cannot write %s: %s", display_name((folder + "/" + file).c_str()).c_str(), why);
      return false;
    }
  }
  return true;
}

}  // namespace

ExitStatus split_write(const std::string& folder, const std::vector<SplitFile>& files, bool force) {
  for (const SplitFile& file : files) {
    if (!split_target_usable(folder, file.path)) return STATUS_OUTPUT_ERROR;
  }
  // The questions, all before the first file is written.
  std::vector<bool> write(files.size(), true);
  for (std::size_t i = 0; i < files.size(); i++) {
    if (force) break;
    OverwriteAnswer answer = confirm_overwrite((folder + "/" + files[i].path).c_str());
    if (answer == OVERWRITE_UNREADABLE) return STATUS_USAGE_ERROR;
    write[i] = answer == OVERWRITE_YES;
  }
  std::string done;
  for (std::size_t i = 0; i < files.size(); i++) {
    if (!write[i]) continue;
    std::string path = folder + "/" + files[i].path;
    std::size_t slash = path.find_last_of('/');
    bool written = make_folders(path.substr(0, slash));
    OutputFile output;
    written = written && output_open(&output, path.c_str(), OUTPUT_TEXT);
    if (written) {
      errno = 0;
      std::fwrite(files[i].text.data(), 1, files[i].text.size(), output.stream);
      written = output_check(&output);
      written = output_close(&output, written) && written;
    }
    if (!written) {
      // The folder holds some of the program: say which part.
      std::string rest;
      for (std::size_t j = i; j < files.size(); j++) {
        if (write[j]) rest += (rest.empty() ? "" : ", ") + display_name(files[j].path.c_str());
      }
      if (!done.empty()) note("note: written before it: %s; not written: %s", done.c_str(), rest.c_str());
      return STATUS_OUTPUT_ERROR;
    }
    done += (done.empty() ? "" : ", ") + display_name(files[i].path.c_str());
  }
  return STATUS_DONE;
}
