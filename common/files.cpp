#include "common/files.h"

#include <cerrno>
#include <cstring>

#include "common/diag.h"
#include "common/platform.h"

static void files_report(const char* path, int error) {
  error_in(path, "%s", std::strerror(error));
}

std::FILE* open_input_file(const char* path, const char* mode) {
  if (std::strcmp(path, "-") == 0) return stdin;
  std::FILE* stream = platform_fopen(path, mode);
  if (stream == nullptr) {
    files_report(path, errno);
    return nullptr;
  }
  if (platform_file_info(path).directory) {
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
  const char* base = platform_file_name(path);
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
  bool resolved = platform_link_target(name, &output->target, &is_link);
  PlatformFileInfo info = platform_file_info(output->target.c_str());
  bool exists = info.exists;
  // A link that cannot be resolved, a device or a FIFO is written in place;
  // so is a new text output.
  bool in_place = (is_link && !resolved) || (exists && !info.regular) || (!exists && !whole);
  if (!in_place) {
    // A file the user may not write to is refused as opening it would be.
    if (exists && !platform_may_write(output->target.c_str())) {
      files_report(name, errno);
      return false;
    }
    unsigned mode = exists ? info.mode : platform_new_file_mode();
    output->stream = platform_open_temp(output->target, mode, whole, stdio_mode, &output->temp);
    if (output->stream != nullptr) return true;
    output->temp.clear();
    // A variable file is not written in place over an existing one.
    if (whole) {
      files_report(name, errno);
      return false;
    }
  }
  output->stream = platform_fopen(name, stdio_mode);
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
    if (whole) error("Error writing %s", output->name.c_str());
    else files_report(output->name.c_str(), errno != 0 ? errno : EIO);
  } else if (keep && has_temp && !platform_replace(output->temp.c_str(), output->target.c_str())) {
    files_report(output->name.c_str(), errno != 0 ? errno : EIO);
    failed = true;
  }
  if (has_temp && (failed || !keep)) platform_remove(output->temp.c_str());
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
