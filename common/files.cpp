#include "common/files.h"

#include <algorithm>

#include <cerrno>
#include <cstring>

#include "common/ctype.h"
#include "common/diag.h"
#include "common/exit_status.h"
#include "common/platform.h"

// The system's text is passed as an argument, never as the format, so a '%' in it is printed as it
// is.
static void files_report(const std::string& name, int code) { error_in(name.c_str(), "%s", std::strerror(code)); }

// An output that cannot be made says so, as a failed input says its name.
static void files_report_output(const std::string& name, int code) {
  error("cannot write %s: %s", name.c_str(), std::strerror(code));
}

// False after a message when Windows would take `path` for a device.
static bool files_names_no_device(const char* path) {
  std::string device = platform_device_name(path);
  if (device.empty()) return true;
  error_in(display_name(path).c_str(),
           "Windows takes this name for the device %s; rename the file, or write \\\\.\\%s for the device",
           device.c_str(), device.c_str());
  return false;
}

std::FILE* open_input_file(const char* path, const char* mode) {
  if (std::strcmp(path, "-") == 0) {
    // A closed standard input would read as an empty file.
    if (!platform_stream_was_closed(0)) return stdin;
    error_in("standard input", "%s (it is closed)", std::strerror(EBADF));
    return nullptr;
  }
  if (!files_names_no_device(path)) return nullptr;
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
  // Searched from the base name on, so a dot in a folder's name does not count: `dir.x/name` gives
  // `name`. A name whose only dot comes first, such as `.asm`, gives an empty string.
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
    // `derived` is not 0 here, so the last branch is the case of both bits, 1 | 2 = 3.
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
  // Standard output may be redirected to an input ('-o - a.asm >> a.asm').
  PlatformFileId output = std::strcmp(path, "-") == 0 ? platform_stdout_file_id() : platform_file_id(path);
  if (!output.exists) return nullptr;
  for (const char* input : inputs) {
    // Standard input is compared by the file it reads (a redirection).
    PlatformFileId id = std::strcmp(input, "-") == 0 ? platform_stdin_file_id() : platform_file_id(input);
    if (platform_same_file(output, id)) return input;
  }
  return nullptr;
}

bool output_spares_inputs(const char* path, const std::vector<const char*>& inputs) {
  bool named = std::strcmp(path, "-") != 0;
  if (named && !files_names_no_device(path)) return false;
  if (named && platform_output_target(path).kind == PLATFORM_TARGET_DIRECTORY) {
    error_in(display_name(path).c_str(), "is a directory");
    return false;
  }
  const char* input = output_replaced_input(path, inputs);
  if (input == nullptr) return true;
  error_in(input_display_name(input).c_str(), "the output would replace this input; choose another name with -o");
  return false;
}

bool inputs_read_standard_input_once(const char* program, const std::vector<const char*>& inputs) {
  if (std::count_if(inputs.begin(), inputs.end(), [](const char* input) { return std::strcmp(input, "-") == 0; }) <
      2)
    return true;
  error_in(program, "standard input ('-') is named twice; it can be read only once");
  return false;
}

bool output_names_distinct(const char* program, const std::vector<const char*>& inputs,
                           const std::vector<std::string>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); i++) {
    if (outputs[i] == "-") continue;
    for (std::size_t j = 0; j < i; j++) {
#if defined(_WIN32) || defined(__APPLE__)
      // Names that differ only in case are one file there.
      bool same_name = ctype_equal_ignoring_case(outputs[j], outputs[i]);
#else
      bool same_name = outputs[j] == outputs[i];
#endif
      // Two names of one existing file (a link to the other, or a folder
      // that ignores case) would have the second result replace the first.
      if (!same_name &&
          !(output_replaces_file(outputs[i].c_str()) &&
            platform_same_file(platform_file_id(outputs[j].c_str()), platform_file_id(outputs[i].c_str()))))
        continue;
      error_in(program, "%s and %s would both be written to %s; use -o", input_display_name(inputs[j]).c_str(),
               input_display_name(inputs[i]).c_str(), display_name(outputs[i].c_str()).c_str());
      return false;
    }
  }
  return true;
}

bool output_replaces_file(const char* path) {
  return std::strcmp(path, "-") != 0 && platform_output_target(path).kind == PLATFORM_TARGET_FILE;
}

bool output_spares_terminal(const char* path) {
  // A name of a terminal (-o /dev/stdout, /dev/tty) is one as well.
  bool terminal = std::strcmp(path, "-") == 0 ? platform_is_terminal(stdout) : platform_names_terminal(path);
  if (!terminal) return true;
  error("refusing to write a variable file to a terminal; use -o FILE or a pipe");
  return false;
}

// Set once a failure of standard output has been reported, so that it is
// reported once.
static bool stdout_failure_reported = false;

void output_report_write_error(std::FILE* stream, const std::string& name, int code) {
  platform_end_if_reader_gone(stream, code);
  if (stream == stdout) {
    if (stdout_failure_reported) return;
    stdout_failure_reported = true;
  }
  error("Error writing %s: %s", name.c_str(), std::strerror(code != 0 ? code : EIO));
}

// Marks the output as failed so that a later output_check or output_close does not report it
// again.
static void output_fail(OutputFile* output, int code) {
  output->failed = true;
  output_report_write_error(output->stream, output->name, code);
}

// A folder that takes no new file, where the file itself may still be written.
static bool temp_refused(int code) { return code == EACCES || code == EPERM; }

// A temporary that cannot be removed is named, with the reason.
static void files_remove_temp(const std::string& temp) {
  if (!platform_remove(temp.c_str()))
    error("cannot remove the temporary file %s: %s", display_name(temp.c_str()).c_str(), std::strerror(errno));
}

// What became of an attempt to open a temporary.
enum TempOpened { TEMP_FAILED, TEMP_OPEN, TEMP_REFUSED_BY_FOLDER };

// Open the temporary of `output`, for the existing file `old` (null: a new
// one). TEMP_FAILED after a message; TEMP_REFUSED_BY_FOLDER (no message,
// errno set) when text may be written in place.
static TempOpened output_open_temp(OutputFile* output, const PlatformFileInfo* old, const char* stdio_mode) {
  PlatformTempTrouble trouble;
  output->stream = platform_open_temp(output->target, old, stdio_mode, &output->temp, &trouble);
  if (output->stream != nullptr) return TEMP_OPEN;
  int code = errno;
  output->temp.clear();
  if (trouble.step == PLATFORM_TEMP_OWNER) {
    error(
        "cannot write %s: the new file cannot get the old one's owner and group (%s); the old file is left as it "
        "was",
        output->name.c_str(), std::strerror(code));
  } else if (trouble.step == PLATFORM_TEMP_MODE) {
    error(
        "cannot write %s: the new file cannot get the old one's permissions (%s); the old file is left as it was",
        output->name.c_str(), std::strerror(code));
  } else if (trouble.step == PLATFORM_TEMP_ATTRIBUTES && trouble.attribute.empty()) {
    error(
        "cannot write %s: the old file's extended attributes cannot be read (%s); the old file is left as it was",
        output->name.c_str(), std::strerror(code));
  } else if (trouble.step == PLATFORM_TEMP_ATTRIBUTES) {
    // The ACL is named as what it is.
    std::string what = trouble.attribute == "system.posix_acl_access"
                           ? std::string("access control list")
                           : "extended attribute " + display_name(trouble.attribute.c_str());
    error("cannot write %s: the new file cannot get the old one's %s (%s); the old file is left as it was",
          output->name.c_str(), what.c_str(), std::strerror(code));
  } else if (output->kind == OUTPUT_WHOLE || old == nullptr || !temp_refused(code)) {
    // A variable file is never written in place over an existing one, and a
    // new file that cannot be made beside its name cannot be made at all.
    files_report_output(output->name, code);
  } else {
    errno = code;
    return TEMP_REFUSED_BY_FOLDER;
  }
  return TEMP_FAILED;
}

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
  const char* stdio_mode = kind == OUTPUT_WHOLE ? "wb" : "w";
  if (!files_names_no_device(path)) return false;
  PlatformTarget target = platform_output_target(path);
  switch (target.kind) {
    case PLATFORM_TARGET_UNKNOWN: files_report_output(output->name, target.error); return false;
    case PLATFORM_TARGET_DIRECTORY: files_report_output(output->name, EISDIR); return false;
    case PLATFORM_TARGET_DESCRIPTOR:
      // A name of a standard stream that was closed: as for "-".
      if (target.descriptor >= 0 && target.descriptor <= 2 && platform_stream_was_closed(target.descriptor)) {
        error("cannot write %s: %s (it is closed)", output->name.c_str(), std::strerror(EBADF));
        return false;
      }
      [[fallthrough]];
    case PLATFORM_TARGET_STREAM:
      // Written as it is: a device, a pipe, a socket or what an open
      // descriptor leads to is never replaced or emptied.
      output->stream = platform_open_stream(path, target, stdio_mode);
      if (output->stream == nullptr) files_report_output(output->name, errno);
      return output->stream != nullptr;
    case PLATFORM_TARGET_NEW:
      output->target = target.file;
      output->must_be_new = true;
      return output_open_temp(output, nullptr, stdio_mode) == TEMP_OPEN;
    case PLATFORM_TARGET_FILE: break;
  }
  output->target = target.file;
  // A file the user may not write to is refused as opening it would be.
  if (!platform_may_write(output->target.c_str())) {
    files_report_output(output->name, errno);
    return false;
  }
  TempOpened opened = output_open_temp(output, &target.info, stdio_mode);
  if (opened != TEMP_REFUSED_BY_FOLDER) return opened == TEMP_OPEN;
  // Text whose folder takes no new file is written in place.
  warning_in(output->name.c_str(), "no temporary file can be made in its folder (%s); writing the file in place",
             std::strerror(errno));
  output->stream = platform_fopen(output->target.c_str(), stdio_mode);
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
  if (keep && !failed) {
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
      failed = true;
      output_fail(output, errno);
    }
  }
  output->stream = nullptr;
  if (stream == stdout) return !failed;
  errno = 0;
  if (std::fclose(stream) != 0 && keep && !failed) {
    failed = true;
    output->failed = true;
    output_report_write_error(nullptr, output->name, errno);
  }
  bool has_temp = !output->temp.empty();
  if (keep && !failed && has_temp &&
      !platform_replace(output->temp.c_str(), output->target.c_str(), output->must_be_new)) {
    failed = true;
    if (errno == EEXIST)
      error("cannot write %s: a file of this name appeared while it was written, and is left as it was",
            output->name.c_str());
    else files_report_output(output->name, errno != 0 ? errno : EIO);
  }
  if (has_temp && (failed || !keep)) files_remove_temp(output->temp);
  return !failed;
}

int save_file_atomically(const char* path, int (*writer)(std::FILE*, const void*), const void* ctx) {
  OutputFile output;
  if (!output_open(&output, path, OUTPUT_WHOLE)) return 1;
  int result = writer(output.stream, ctx);
  // The mark makes output_close drop the temporary without a second message and return false. A
  // writer that returns 5 therefore ends in a result of 1.
  if (result != 0) output.failed = true;
  if (!output_close(&output, result == 0)) result = 1;
  return result;
}

int output_finish(int status) {
  errno = 0;
  bool ok = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int code = errno;
  if (!ok) platform_end_if_reader_gone(stdout, code);
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok || stdout_failure_reported) return status;
  output_report_write_error(stdout, "standard output", code);
  return status == STATUS_DONE ? STATUS_OUTPUT_ERROR : status;
}
