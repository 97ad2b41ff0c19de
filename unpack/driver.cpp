#include "unpack/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/nibble.h"
#include "common/options.h"
#include "common/prompt.h"
#include "common/text.h"
#include "format/layout.h"
#include "unpack/print_expr.h"
#include "unpack/print_stmt.h"

namespace {

const char* const USAGE =
    "Usage: %s [options] 8xv-file ...\n"
    "Options may include:\n"
    " -o, --output FILE:    write output to FILE\n"
    " -F, --force:          overwrite output file if it exists\n";

const char* const VERSION_TEXT =
    "srcunpack " QRN_VERSION "\n"
    "Free software: you may copy, change and pass it on; it comes with no warranty.\n";

constexpr int FILE_HEADER_SIZE = 53;

// Printed by --help only, after the usage text: what the usage text leaves out.
const char* const HELP_NOTE =
    " --help:               print this help text and exit\n"
    " --version:            print the version and exit\n"
    "Without -o, each 8xv-file gives a .asm file of its base name in the current\n"
    "directory. The 8xv-file '-' is standard input; -o - is standard output.\n"
    "See srcunpack(1).\n";

void print_usage(std::FILE* stream, const char* program) { std::fprintf(stream, USAGE, program); }

bool is_option(const char* arg) { return arg != nullptr && arg[0] == '-' && arg[1] != '\0'; }

// Bytes from `start` that lie both before `limit` and inside the body.
int bytes_available(long start, long limit, long body_len) {
  long end = limit < body_len ? limit : body_len;
  return start < end ? static_cast<int>(end - start) : 0;
}

NameTable read_symbol_names(const std::uint8_t* body, long body_len, const SourceHeader& header) {
  NameTable table;
  long index_start = header.indexStart, names_start = header.namesStart;
  long constants_start = header.constantsStart;
  if (!(index_start < names_start && names_start < constants_start)) return table;
  long count = (names_start - index_start) / SYMBOL_INDEX_ENTRY_SIZE;
  table.names.resize(count);
  for (long i = 0; i < count; i++) {
    long entry = index_start + SYMBOL_INDEX_ENTRY_SIZE * i;
    long name_offset = body_word(body, body_len, entry);
    int ref_count = body_byte(body, body_len, entry + 2);
    if (ref_count == 0) continue;
    long start = names_start + name_offset;
    int available = bytes_available(start, constants_start, body_len);
    table.names[i] = available > 0 ? unpack_name_text(body + start, available) : std::string();
  }
  return table;
}

void print_constants(std::FILE* out, const std::uint8_t* body, long body_len,
                     const SourceHeader& header) {
  long imports_start = header.importsStart;
  std::fputs(";#CONSTANTS\n\n", out);
  for (long p = header.constantsStart + 3L; p + 2 < imports_start;) {
    int value = body_word(body, body_len, p);
    int available = bytes_available(p + 2, imports_start, body_len);
    std::string name;
    int name_length = 0;
    if (available > 0) {
      name = unpack_name_text(body + p + 2, available);
      name_length = name_text_length(body + p + 2, available);
    }
    std::fprintf(out, "%-32s equ\t", name.c_str());
    print_hex(out, static_cast<unsigned>(value), 4);
    std::fputc('\n', out);
    p += 2 + name_length;
  }
  std::fputc('\n', out);
}

// Name of the output for an input: its last path component with the extension
// replaced by ".asm"; the file is created in the current directory.
std::string output_name_for(const char* input) {
  std::string name = input;
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) slash = name.rfind('\\');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".asm";
}

bool read_exact(std::FILE* in, std::vector<std::uint8_t>* buffer, long count) {
  buffer->resize(static_cast<std::size_t>(count));
  return count == 0 || std::fread(buffer->data(), 1, buffer->size(), in) == buffer->size();
}
// An output file. A new file is written in place; an existing regular file is
// written into a temporary beside it that replaces it only when the run
// succeeds, so that an input that proves invalid never destroys it.
struct OutputFile {
  std::FILE* stream = nullptr;
  std::string name;    // as given, for messages
  std::string target;  // the file the temporary replaces (a link's target)
  std::string temp;    // empty: written in place
};

// Opens `name` for writing; false after the message.
bool output_open(OutputFile* output, const char* name) {
  output->name = name;
  std::string target = name;
  struct stat info;
  if (lstat(name, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(name, nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // A file the user may not write to is refused as opening it would be.
    if (access(target.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
      return false;
    }
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd >= 0) {
      fchmod(fd, info.st_mode & 07777);
      output->stream = fdopen(fd, "w");
      if (output->stream != nullptr) {
        output->target = target;
        output->temp = temp;
        return true;
      }
      close(fd);
      unlink(temp.c_str());
    }
  }
  output->stream = std::fopen(name, "w");
  if (output->stream == nullptr) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return false;
  }
  return true;
}

// Closes an output that is not standard output. With `keep` false a temporary
// is dropped and the file it would have replaced stays as it was. False after
// a write error.
bool output_close(OutputFile* output, bool keep) {
  std::FILE* out = output->stream;
  output->stream = nullptr;
  if (out == nullptr || out == stdout) return true;
  errno = 0;
  bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
  if (std::fclose(out) != 0) failed = true;
  if (!failed && keep && !output->temp.empty() &&
      std::rename(output->temp.c_str(), output->target.c_str()) != 0) {
    failed = true;
  }
  if (failed) {
    std::fprintf(stderr, "%s: %s\n", output->name.c_str(), std::strerror(errno != 0 ? errno : EIO));
  }
  if (!output->temp.empty() && (failed || !keep)) unlink(output->temp.c_str());
  return !failed;
}

void close_input(std::FILE* in) {
  if (in != stdin) std::fclose(in);
}

}  // namespace

UnpackResult unpack_stream(std::FILE* in, std::FILE* out, bool* found) {
  *found = false;
  std::vector<std::uint8_t> buffer;
  if (!read_exact(in, &buffer, FILE_HEADER_SIZE) || std::memcmp(buffer.data(), "**TI83F*", 8) != 0) {
    return UNPACK_NOT_8XV;
  }
  long remaining = read_le_word(in);
  while (remaining > 0) {
    long header_len = read_le_word(in);
    if (header_len < 0 || !read_exact(in, &buffer, header_len)) return UNPACK_EOF;
    long data_len = read_le_word(in);
    if (data_len < 0 || !read_exact(in, &buffer, data_len)) return UNPACK_EOF;
    if (data_len > 22 && std::memcmp(buffer.data() + 2, SOURCE_SIGNATURE, 5) == 0) {
      unpack_print_variable(out, buffer.data() + 2, data_len - 2);
      *found = true;
    }
    remaining -= header_len + data_len + 4;
  }
  return UNPACK_OK;
}

int read_le_word(std::FILE* stream) {
  int low = std::fgetc(stream);
  if (low == EOF) return -1;
  int high = std::fgetc(stream);
  if (high == EOF) return -1;
  return low | (high << 8);
}

void unpack_print_variable(std::FILE* out, const std::uint8_t* body, long body_len) {
  SourceHeader header = layout_read_header(body, body_len);
  NameTable names = read_symbol_names(body, body_len, header);
  if (header.constantsStart != header.importsStart) print_constants(out, body, body_len, header);
  long sections_start = header.sectionsStart, sections_end = header.sectionsEnd;
  if (sections_start < sections_end) {
    // Header sections first, then all others, each pass in table order.
    for (int pass = 0; pass < 2; pass++) {
      for (long p = sections_start; p < sections_end; p += SECTION_ENTRY_SIZE) {
        bool header_section = (body_byte(body, body_len, p) & 0x7F) == 0;
        if (header_section == (pass == 0)) print_section(out, body, body_len, p, &names);
      }
    }
  }
  names.names.clear();
  long imports_end = sections_start < body_len ? sections_start : body_len;
  for (long p = header.importsStart; p + VAR_REF_SIZE <= imports_end; p += VAR_REF_SIZE) {
    std::fputs(";#IMPORT ", out);
    print_var_ref(out, body + p, VAR_REF_SIZE);
    std::fputc('\n', out);
  }
}

int srcunpack_main(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "srcunpack";
  if (argc < 2) {
    print_usage(stderr, program);
    return 1;
  }
  const char* output_path = nullptr;
  bool force = false;
  for (int i = 1; i < argc; i++) {
    if (!is_option(argv[i])) continue;
    const char* value = nullptr;
    if (match_option(argc, argv, &i, 'o', "output", &value)) {
      output_path = value;
    } else if (match_option(argc, argv, &i, 'F', "force", nullptr)) {
      force = true;
    } else if (match_option(argc, argv, &i, 0, "help", nullptr)) {
      print_usage(stdout, program);
      std::fputs(HELP_NOTE, stdout);
      return 0;
    } else if (match_option(argc, argv, &i, 0, "version", nullptr)) {
      std::fputs(VERSION_TEXT, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
      print_usage(stderr, program);
      return 1;
    }
  }

  OutputFile shared;
  if (output_path != nullptr) {
    if (std::strcmp(output_path, "-") == 0) {
      shared.stream = stdout;
    } else {
      if (!force && !confirm_overwrite(output_path)) return 0;
      if (!output_open(&shared, output_path)) return 4;
    }
  }

  int status = 0;
  for (int i = 1; i < argc && status == 0; i++) {
    const char* arg = argv[i];
    if (arg == nullptr || is_option(arg)) continue;
    bool from_stdin = std::strcmp(arg, "-") == 0;
    const char* input_name = from_stdin ? "standard input" : arg;
    std::FILE* in = from_stdin ? stdin : open_input_file(arg, "rb");
    if (in == nullptr) {
      status = 2;
      break;
    }
    OutputFile own;
    OutputFile* output = &shared;
    if (shared.stream == nullptr) {
      output = &own;
      if (from_stdin) {
        own.stream = stdout;
      } else {
        std::string out_name = output_name_for(arg);
        if (!force && !confirm_overwrite(out_name.c_str())) {
          close_input(in);
          continue;
        }
        if (!output_open(&own, out_name.c_str())) {
          close_input(in);
          status = 4;
          break;
        }
      }
    }
    bool found = false;
    UnpackResult result = unpack_stream(in, output->stream, &found);
    if (result == UNPACK_NOT_8XV) {
      std::fprintf(stderr, "%s: not a valid 8xv file\n", input_name);
    } else if (result == UNPACK_EOF) {
      std::fprintf(stderr, "%s: unexpected EOF\n", input_name);
    } else if (!found) {
      std::fprintf(stderr, "%s: not a valid Quarn source file\n", input_name);
    }
    if (result != UNPACK_OK || !found) status = 2;
    if (output == &own && !output_close(&own, status == 0) && status == 0) status = 4;
    close_input(in);
  }
  if (!output_close(&shared, status == 0) && status == 0) status = 4;
  return status;
}
