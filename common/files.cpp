#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// The calls that touch the file system's naming and replacing rules, kept
// apart so that another system's versions can take their place.

static std::FILE* files_open(const char* path, const char* mode) { return std::fopen(path, mode); }

// The file a symbolic link at `path` points to, or false when `path` is no link
// or its target cannot be resolved (*is_link tells which).
static bool files_link_target(const char* path, std::string* target, bool* is_link) {
  struct stat info;
  *is_link = lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
  if (!*is_link) return false;
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return false;
  *target = resolved;
  std::free(resolved);
  return true;
}

// A new temporary file beside `target` with `mode`; its name goes to *temp.
// With `need_mode` a failure to set the mode fails the whole call.
static std::FILE* files_open_temp(const std::string& target, mode_t mode, bool need_mode,
                                  const char* stdio_mode, std::string* temp) {
  *temp = target + ".XXXXXX";
  int fd = mkstemp(temp->data());
  if (fd < 0) return nullptr;
  std::FILE* stream = nullptr;
  if (fchmod(fd, mode) == 0 || !need_mode) stream = fdopen(fd, stdio_mode);
  if (stream == nullptr) {
    int saved = errno;
    close(fd);
    unlink(temp->c_str());
    errno = saved;
  }
  return stream;
}

// Put `temp` in the place of `target`, replacing it.
static bool files_replace(const char* temp, const char* target) {
  return std::rename(temp, target) == 0;
}

static void files_remove(const char* path) { unlink(path); }

static void files_report(const char* path, int error) {
  std::fprintf(stderr, "%s: %s\n", path, std::strerror(error));
}

std::FILE* open_input_file(const char* path, const char* mode) {
  if (std::strcmp(path, "-") == 0) return stdin;
  std::FILE* stream = files_open(path, mode);
  if (stream == nullptr) {
    files_report(path, errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
    files_report(path, EISDIR);
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

void close_input_file(std::FILE* stream) {
  if (stream != nullptr && stream != stdin) std::fclose(stream);
}

const char* input_display_name(const char* path) {
  return std::strcmp(path, "-") == 0 ? "standard input" : path;
}

std::string output_base_name(const char* path) {
  const char* base = std::strrchr(path, '/');
  if (base == nullptr) base = std::strrchr(path, '\\');
  base = base ? base + 1 : path;
  const char* dot = std::strrchr(base, '.');
  return dot ? std::string(base, dot) : std::string(base);
}

std::string output_name_for(const char* input, const char* extension) {
  return output_base_name(input) + extension;
}

std::string output_variable_name(const char* path) {
  std::string name = std::strcmp(path, "-") == 0 ? "OUT" : output_base_name(path);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool output_open(OutputFile* output, const char* name, OutputKind kind) {
  bool whole = kind == OUTPUT_WHOLE;
  const char* stdio_mode = whole ? "wb" : "w";
  output->kind = kind;
  output->name = name;
  output->target = name;
  output->temp.clear();
  bool is_link = false;
  bool resolved = files_link_target(name, &output->target, &is_link);
  struct stat info;
  bool exists = stat(output->target.c_str(), &info) == 0;
  // A link that cannot be resolved, a device or a FIFO is written in place;
  // so is a new text output.
  bool in_place = (is_link && !resolved) || (exists && !S_ISREG(info.st_mode)) ||
                  (!exists && !whole);
  if (!in_place) {
    // A file the user may not write to is refused as opening it would be.
    if (exists && access(output->target.c_str(), W_OK) != 0) {
      files_report(name, errno);
      return false;
    }
    mode_t mode;
    if (exists) {
      mode = info.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    output->stream = files_open_temp(output->target, mode, whole, stdio_mode, &output->temp);
    if (output->stream != nullptr) return true;
    output->temp.clear();
    // A variable file is not written in place over an existing one.
    if (whole) {
      files_report(name, errno);
      return false;
    }
  }
  output->stream = files_open(name, stdio_mode);
  if (output->stream == nullptr) {
    files_report(name, errno);
    return false;
  }
  return true;
}

bool output_close(OutputFile* output, bool keep) {
  std::FILE* stream = output->stream;
  output->stream = nullptr;
  if (stream == nullptr || stream == stdout) return true;
  bool whole = output->kind == OUTPUT_WHOLE;
  bool has_temp = !output->temp.empty();
  errno = 0;
  bool failed;
  if (whole) failed = keep && has_temp && std::fflush(stream) != 0;
  else failed = std::fflush(stream) != 0 || std::ferror(stream) != 0;
  // A variable file that is not kept was already reported by its writer.
  if (std::fclose(stream) != 0 && (keep || !whole)) failed = true;
  if (failed) {
    if (whole) std::fprintf(stderr, "Error writing %s\n", output->name.c_str());
    else files_report(output->name.c_str(), errno != 0 ? errno : EIO);
  } else if (keep && has_temp && !files_replace(output->temp.c_str(), output->target.c_str())) {
    files_report(output->name.c_str(), errno != 0 ? errno : EIO);
    failed = true;
  }
  if (has_temp && (failed || !keep)) files_remove(output->temp.c_str());
  return !failed;
}

int save_file_atomically(const char* path, int (*writer)(std::FILE*, const void*),
                         const void* ctx) {
  OutputFile output;
  if (!output_open(&output, path, OUTPUT_WHOLE)) return 1;
  int result = writer(output.stream, ctx);
  if (!output_close(&output, result == 0)) result = 1;
  return result;
}
