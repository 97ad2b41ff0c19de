#include "common/files.h"

#include <cerrno>
#include <cstring>

#include "common/ctype.h"
#include "common/diag.h"
#include "common/exit_status.h"
#include "common/platform.h"

static void files_report(const std::string& name, int code) { error_in(name.c_str(), "%s", std::strerror(code)); }

// An output that cannot be made says so, as a failed input says its name.
static void files_report_output(const std::string& name, int code) {
  error("cannot write %s: %s", name.c_str(), std::strerror(code));
}

std::FILE* open_input_file(const char* path, const char* mode) {
  if (std::strcmp(path, "-") == 0) {
    // A closed standard input would read as an empty file.
    if (!platform_stream_was_closed(0)) return stdin;
    error_in("standard input", "%s (it is closed)", std::strerror(EBADF));
    return nullptr;
  }
  std::FILE* stream = platform_fopen(path, mode);
  if (stream == nullptr) {
    files_report(display_name(path), errno);
    return nullptr;
  }
  if (platform_file_info(path).directory) {
    files_report(display_name(path), EISDIR);
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

void close_input_file(std::FILE* stream) {
  if (stream != nullptr && stream != stdin) std::fclose(stream);
}

// The length of the control character at `p` (1, or 2 for a C1 control in
// UTF-8), 0 for any other byte; `end` bounds the text.
static std::size_t control_length(const unsigned char* p, const unsigned char* end) {
  if (*p < 0x20 || *p == 0x7F) return 1;
  if (*p == 0xC2 && p + 1 < end && p[1] >= 0x80 && p[1] <= 0x9F) return 2;
  return 0;
}

std::string display_text(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    std::size_t length = control_length(p, end);
    if (length == 0) {
      shown += static_cast<char>(*p++);
    } else if (*p == '\n') {
      shown += "\\n";
      p++;
    } else if (*p == '\t') {
      shown += "\\t";
      p++;
    } else {
      for (std::size_t i = 0; i < length; i++, p++) {
        shown += "\\x";
        shown += hex[*p >> 4];
        shown += hex[*p & 15];
      }
    }
  }
  return shown;
}

std::string display_name(const char* path) { return display_text(path); }

std::string input_display_name(const char* path) {
  return std::strcmp(path, "-") == 0 ? "standard input" : display_name(path);
}

std::string output_display_name(const char* path) {
  return std::strcmp(path, "-") == 0 ? "standard output" : display_name(path);
}

bool name_has_control_characters(const std::string& name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t i = 0; i < name.size(); i++) {
    if (control_length(p + i, p + name.size()) != 0) return true;
  }
  return false;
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
  return ctype_upper_copy(std::strcmp(path, "-") == 0 ? "OUT" : output_base_name(path));
}

bool derived_names_usable(const char* path, unsigned derived) {
  if (std::strcmp(path, "-") == 0 || derived == 0) return true;
  // A name with a control character in it would carry it on into a file
  // name or onto the calculator: the user chooses the names instead.
  if (name_has_control_characters(platform_file_name(path))) {
    const char* remedy = derived == DERIVE_OUTPUT     ? "name the output with -o"
                         : derived == DERIVE_VARIABLE ? "name the variable with -n"
                                                      : "name the output with -o and the variable with -n";
    error_in(display_name(path).c_str(), "the file name holds control characters; %s", remedy);
    return false;
  }
  if ((derived & DERIVE_VARIABLE) != 0 && output_base_name(path).empty()) {
    error_in(display_name(path).c_str(), "the file name gives no variable name; name the variable with -n");
    return false;
  }
  return true;
}

const char* output_replaced_input(const char* path, const std::vector<const char*>& inputs) {
  if (std::strcmp(path, "-") == 0) return nullptr;
  PlatformFileId output = platform_file_id(path);
  if (!output.exists) return nullptr;
  for (const char* input : inputs) {
    // Standard input is compared by the file it reads (a redirection).
    PlatformFileId id = std::strcmp(input, "-") == 0 ? platform_stdin_file_id() : platform_file_id(input);
    if (platform_same_file(output, id)) return input;
  }
  return nullptr;
}

bool output_spares_inputs(const char* path, const std::vector<const char*>& inputs) {
  const char* input = output_replaced_input(path, inputs);
  if (input == nullptr) return true;
  error_in(input_display_name(input).c_str(), "the output would replace this input; choose another name with -o");
  return false;
}

bool output_names_distinct(const char* program, const std::vector<const char*>& inputs,
                           const std::vector<std::string>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); i++) {
    if (outputs[i] == "-") continue;
    for (std::size_t j = 0; j < i; j++) {
#if defined(_WIN32) || defined(__APPLE__)
      // Names that differ only in case are one file there.
      if (!ctype_equal_ignoring_case(outputs[j], outputs[i])) continue;
#else
      if (outputs[j] != outputs[i]) continue;
#endif
      error_in(program, "%s and %s would both be written to %s; use -o", input_display_name(inputs[j]).c_str(),
               input_display_name(inputs[i]).c_str(), display_name(outputs[i].c_str()).c_str());
      return false;
    }
  }
  return true;
}

bool output_spares_terminal(const char* path) {
  if (std::strcmp(path, "-") != 0 || !platform_is_terminal(stdout)) return true;
  error("refusing to write a variable file to a terminal; use -o FILE or a pipe");
  return false;
}

// Set once a failure of standard output has been reported, so that it is
// reported once.
static bool stdout_failure_reported = false;

void output_report_write_error(std::FILE* stream, const std::string& name, int code) {
  if (stream == stdout) {
    if (stdout_failure_reported) return;
    stdout_failure_reported = true;
  }
  error("Error writing %s: %s", name.c_str(), std::strerror(code != 0 ? code : EIO));
}

static void output_fail(OutputFile* output, int code) {
  output->failed = true;
  output_report_write_error(output->stream, output->name, code);
}

// A folder that takes no new file, where the file itself may still be written.
static bool temp_refused(int code) { return code == EACCES || code == EPERM; }

bool output_open(OutputFile* output, const char* path, OutputKind kind) {
  *output = OutputFile();
  output->kind = kind;
  output->name = output_display_name(path);
  if (std::strcmp(path, "-") == 0) {
    // A closed standard output would take the output away unseen.
    if (platform_stream_was_closed(1)) {
      error("cannot write standard output: %s (it is closed)", std::strerror(EBADF));
      output->failed = true;
      return false;
    }
    output->stream = stdout;
    return true;
  }
  bool whole = kind == OUTPUT_WHOLE;
  const char* stdio_mode = whole ? "wb" : "w";
  output->target = path;
  bool is_link = false;
  bool resolved = platform_link_target(path, &output->target, &is_link);
  PlatformFileInfo info = platform_file_info(output->target.c_str());
  bool exists = info.exists;
  // A link that cannot be resolved, a device or a FIFO is written in place.
  bool in_place = (is_link && !resolved) || (exists && !info.regular);
  if (!in_place) {
    // A file the user may not write to is refused as opening it would be.
    if (exists && !platform_may_write(output->target.c_str())) {
      files_report_output(output->name, errno);
      return false;
    }
    unsigned mode = exists ? info.mode : platform_new_file_mode();
    // The mode of a file that is replaced must be kept: who may read it stays the same.
    output->stream = platform_open_temp(output->target, mode, whole || exists, stdio_mode, &output->temp);
    if (output->stream != nullptr) return true;
    int code = errno;
    output->temp.clear();
    // A variable file is never written in place over an existing one, and a
    // new file that cannot be made beside its name cannot be made at all.
    if (whole || !exists || !temp_refused(code)) {
      files_report_output(output->name, code);
      return false;
    }
    warning_in(output->name.c_str(), "no temporary file can be made in its folder (%s); writing the file in place",
               std::strerror(code));
  }
  output->stream = platform_fopen(path, stdio_mode);
  if (output->stream == nullptr) {
    files_report_output(output->name, errno);
    return false;
  }
  return true;
}

bool output_check(OutputFile* output) {
  if (!output->failed && std::ferror(output->stream) != 0) output_fail(output, errno);
  return !output->failed;
}

bool output_close(OutputFile* output, bool keep) {
  std::FILE* stream = output->stream;
  if (stream == nullptr) return !output->failed;
  bool failed = output->failed;
  int code = 0;
  if (keep && !failed) {
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
      failed = true;
      code = errno;
    }
  }
  if (stream == stdout) {
    if (failed && !output->failed) output_fail(output, code);
    output->stream = nullptr;
    return !failed;
  }
  errno = 0;
  if (std::fclose(stream) != 0 && keep && !failed) {
    failed = true;
    code = errno;
  }
  output->stream = nullptr;
  bool has_temp = !output->temp.empty();
  if (failed && !output->failed) {
    output->failed = true;
    output_report_write_error(stream, output->name, code);
  } else if (keep && !failed && has_temp && !platform_replace(output->temp.c_str(), output->target.c_str())) {
    failed = true;
    files_report_output(output->name, errno != 0 ? errno : EIO);
  }
  if (has_temp && (failed || !keep)) platform_remove(output->temp.c_str());
  return !failed;
}

int save_file_atomically(const char* path, int (*writer)(std::FILE*, const void*), const void* ctx) {
  OutputFile output;
  if (!output_open(&output, path, OUTPUT_WHOLE)) return 1;
  int result = writer(output.stream, ctx);
  if (result != 0) output.failed = true;
  if (!output_close(&output, result == 0)) result = 1;
  return result;
}

int output_finish(int status) {
  errno = 0;
  bool ok = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int code = errno;
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok || stdout_failure_reported) return status;
  output_report_write_error(stdout, "standard output", code);
  return status == STATUS_DONE ? STATUS_OUTPUT_ERROR : status;
}
