#include "unpack/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/diag.h"
#include "common/exit_status.h"
#include "common/files.h"
#include "common/names.h"
#include "common/options.h"
#include "common/platform.h"
#include "common/prompt.h"
#include "common/text.h"
#include "common/varfile.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "format/printed.h"
#include "unpack/print_expr.h"
#include "unpack/print_stmt.h"
#include "unpack/split.h"

namespace {

const ProgramText srcunpack_text = {
    "srcunpack",
    "[options] 8xv-file ...",
    "Options may include:\n"
    " -o, --output FILE:    write output to FILE\n"
    " -F, --force:          overwrite output file if it exists\n",
    // What the usage text leaves out.
    " --split DIR:          write a program that srcpack packed with its included\n"
    "                       files back into those files, under the folder DIR\n"
    " -h, --help:           print this help text and exit\n"
    " --version:            print the version and exit\n"
    "Without -o, each 8xv-file gives a .asm file of its base name in the current\n"
    "directory. The 8xv-file '-' is standard input; -o - is standard output;\n"
    "'--' ends the options. See srcunpack(1).\n",
};

// srcunpack's options, in the order they are tried; the enum follows the rows.
enum UnpackOption { UNPACK_OPTION_OUTPUT, UNPACK_OPTION_FORCE, UNPACK_OPTION_SPLIT };

const OptionRow unpack_options[] = {
    {'o', "output", true},
    {'F', "force", false},
    {0, "split", true},
};

// How many characters of symbol names a variable may print per byte of its
// body, and beyond that in all. A sound variable stays far below: a reference
// takes two bytes and names are seldom longer than 30 characters.
constexpr long long NAME_PRINT_FACTOR = 24;
constexpr long long NAME_PRINT_SLACK = 4096;

// Bytes from `start` that lie both before `limit` and inside the body.
int bytes_available(long start, long limit, long body_len) {
  long end = limit < body_len ? limit : body_len;
  return start < end ? static_cast<int>(end - start) : 0;
}

// Names are decoded from the name block, each from its own offset. In a
// sound variable they lie apart, so all of them together are no longer than
// the block; names that run into each other further are damage, and they
// would cost time and memory without bound.
NameTable read_symbol_names(const std::uint8_t* body, long body_len, const SourceHeader& header) {
  NameTable table;
  long index_start = header.indexStart, names_start = header.namesStart;
  long constants_start = header.constantsStart;
  if (!(index_start < names_start && names_start < constants_start)) return table;
  long count = (names_start - index_start) / SYMBOL_INDEX_ENTRY_SIZE;
  table.names.resize(count);
  // Twice the block, and some: a writer might let two IDs share a name.
  long budget = 2L * bytes_available(names_start, constants_start, body_len) + 256;
  for (long i = 0; i < count; i++) {
    long entry = index_start + SYMBOL_INDEX_ENTRY_SIZE * i;
    if (entry >= body_len) {
      body_byte(body, body_len, entry);  // reports the first entry outside the body
      break;
    }
    long name_offset = body_word(body, body_len, entry);
    int ref_count = body_byte(body, body_len, entry + 2);
    if (ref_count == 0) continue;
    long start = names_start + name_offset;
    int available = bytes_available(start, constants_start, body_len);
    if (available <= 0) {
      table.names[i] = std::string();
      continue;
    }
    int scanned = name_text_length(body + start, static_cast<int>(std::min<long>(available, budget)));
    bool ended = scanned > 0 && (body[start + scanned - 1] & 0x0F) == 0;
    if (scanned == 0 || (!ended && scanned < available)) {
      error("symbol names overlap; the rest print as __Invalid_Sym_N (the file is damaged)");
      break;
    }
    budget -= scanned;
    table.names[i] = unpack_name_text(body + start, scanned);
  }
  // Names may print at most this often in all: a name is printed for every
  // reference, and a damaged variable could refer to a long one everywhere.
  table.print_budget = NAME_PRINT_FACTOR * body_len + NAME_PRINT_SLACK;
  return table;
}

void print_constants(std::FILE* out, const std::uint8_t* body, long body_len, const SourceHeader& header) {
  long imports_start = header.importsStart;
  std::fprintf(out, "%s\n\n", PRINTED_CONSTANTS);
  for (long p = header.constantsStart + static_cast<long>(sizeof CONSTANTS_HEAD); p + 2 < imports_start;) {
    if (p >= body_len) {
      body_byte(body, body_len, p);  // reports the first entry outside the body; no more are read
      break;
    }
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

}  // namespace

bool unpack_is_source_variable(const VarEntry& entry) {
  // The data: the AppVar's size word, then the body with its header.
  return entry.data.size() > APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE &&
         std::memcmp(entry.data.data() + APPVAR_SIZE_WORD, SOURCE_SIGNATURE, sizeof SOURCE_SIGNATURE) == 0;
}

UnpackResult unpack_read(std::FILE* stream, const char* input_name, VarFileRead* read, bool* found) {
  errno = 0;
  *read = varfile_read(stream);
  *found = false;
  // A failed read is no end of the file: its reason is the message.
  if (std::ferror(stream) != 0) {
    error_in(input_name, "%s", std::strerror(errno != 0 ? errno : EIO));
    return UNPACK_READ_ERROR;
  }
  if (read->status == VARFILE_READ_NOT_VARFILE) return UNPACK_NOT_8XV;
  // What no writer makes is said; the file is read as far as it can be all the same.
  if (read->signature_unusual)
    warning_in(input_name, "the signature does not end in the usual bytes 1A 0A 00 (the file may be damaged)");
  for (const VarFileOddEntry& odd : read->odd_entries) {
    std::string name = display_name(calc_to_ascii(odd.name).c_str());
    if (odd.header_length != VARFILE_ENTRY_HEADER_LENGTH && odd.header_length != VARFILE_ENTRY_HEADER_SHORT) {
      warning_in(input_name,
                 "variable %d ('%s'): its entry header is %ld bytes long, not 11 or 13 (the file may be damaged)",
                 static_cast<int>(odd.index + 1), name.c_str(), odd.header_length);
    }
    if (odd.first_length >= 0 && odd.second_length >= 0 && odd.first_length != odd.second_length) {
      warning_in(input_name,
                 "variable %d ('%s'): its entry gives two data lengths, %ld and %ld; %ld bytes are read (the file "
                 "may be damaged)",
                 static_cast<int>(odd.index + 1), name.c_str(), odd.first_length, odd.second_length,
                 odd.second_length);
    }
  }
  if (read->status == VARFILE_READ_OK && read->trailing > VARFILE_TRAILING_COUNTED) {
    warning_in(input_name, "more than %lu bytes after the end of the variable data are not read",
               VARFILE_TRAILING_COUNTED);
  } else if (read->status == VARFILE_READ_OK && read->trailing > 0) {
    warning_in(input_name, "%lu %s after the end of the variable data %s not read", read->trailing,
               read->trailing == 1 ? "byte" : "bytes", read->trailing == 1 ? "is" : "are");
  }
  if (read->checksum == VARFILE_CHECKSUM_BAD) {
    warning_in(input_name, "checksum mismatch (the file may be damaged)");
  } else if (read->checksum == VARFILE_CHECKSUM_MISSING) {
    warning_in(input_name, "the file ends before its checksum (it may be cut short)");
  }
  for (const std::unique_ptr<VarEntry>& entry : read->file.entries) {
    if (unpack_is_source_variable(*entry)) *found = true;
  }
  return read->status == VARFILE_READ_CUT ? UNPACK_EOF : UNPACK_OK;
}

void unpack_print(std::FILE* out, const VarFileRead& read, const VariableMarkers& markers) {
  for (const std::unique_ptr<VarEntry>& entry : read.file.entries) {
    if (!unpack_is_source_variable(*entry)) continue;
    std::string name(entry->name, strnlen(entry->name, sizeof entry->name - 1));
    // An archived variable is said so, for srcpack to give it back to archive memory.
    if (markers.every || entry->archived || (!markers.default_name.empty() && name != markers.default_name)) {
      std::fputs(PRINTED_VARIABLE_START, out);
      std::fputc('"', out);
      // '@' and '[' stand for their calculator codes, as in a name given with -n.
      for (char c : name) {
        if (c == ascii_to_calc_char('@')) std::fputc('@', out);
        else if (c == ascii_to_calc_char('[')) std::fputc('[', out);
        else if (c == '@') std::fputs("\\x40", out);
        else print_escaped_char(out, static_cast<std::uint8_t>(c), '"');
      }
      std::fputc('"', out);
      if (entry->archived) std::fputs(PRINTED_ARCHIVED, out);
      std::fputs("\n\n", out);
    }
    unpack_print_variable(out, entry->data.data() + APPVAR_SIZE_WORD,
                          static_cast<long>(entry->data.size() - APPVAR_SIZE_WORD));
  }
}

void unpack_print_variable(std::FILE* out, const std::uint8_t* body, long body_len) {
  SourceHeader header = layout_read_header(body, body_len);
  NameTable names = read_symbol_names(body, body_len, header);
  if (header.constantsStart != header.importsStart) print_constants(out, body, body_len, header);
  long sections_start = header.sectionsStart, sections_end = header.sectionsEnd;
  if (sections_start < sections_end) {
    // Header sections first, then all others, each pass in table order. A
    // table that runs past the body is read up to the body's end.
    PrintedRanges printed;
    for (int pass = 0; pass < 2; pass++) {
      int number = 1;
      for (long p = sections_start; p < sections_end; p += SECTION_ENTRY_SIZE, number++) {
        if (p >= body_len) {
          if (pass == 0) body_byte(body, body_len, p);  // reports the first entry outside
          break;
        }
        bool header_section = (body_byte(body, body_len, p) & ~SECTION_DISABLED) == SECTION_HEADER;
        if (header_section == (pass == 0)) print_section(out, body, body_len, p, &names, number, &printed);
      }
    }
  }
  names.names.clear();
  long imports_end = sections_start < body_len ? sections_start : body_len;
  for (long p = header.importsStart; p + VAR_REF_SIZE <= imports_end; p += VAR_REF_SIZE) {
    std::fputs(PRINTED_IMPORT_START, out);
    print_var_ref(out, body + p, VAR_REF_SIZE);
    std::fputc('\n', out);
  }
}

namespace {

// The output of an input without -o: standard input gives standard output.
std::string unpack_output_name(const char* input) {
  return std::strcmp(input, "-") == 0 ? "-" : output_name_for(input, ".asm");
}

// Print the source variables of `reads` into `path` ("-": standard output)
// unless the user declines to overwrite it. The inputs were read and checked
// before: nothing is asked about an output that would not be written, and an
// existing file is not touched before its text can be printed.
ExitStatus write_text(const char* path, const std::vector<VarFileRead>& reads, bool force) {
  OverwriteAnswer answer = force ? OVERWRITE_YES : confirm_overwrite(path);
  if (answer == OVERWRITE_NO) return STATUS_DONE;
  if (answer == OVERWRITE_UNREADABLE) return STATUS_USAGE_ERROR;
  OutputFile output;
  if (!output_open(&output, path, OUTPUT_TEXT)) return STATUS_OUTPUT_ERROR;
  VariableMarkers markers;
  int variables = 0;
  for (const VarFileRead& read : reads) {
    for (const std::unique_ptr<VarEntry>& entry : read.file.entries)
      variables += unpack_is_source_variable(*entry);
  }
  markers.every = variables > 1;
  if (std::strcmp(path, "-") != 0) markers.default_name = names_stored(output_variable_name(path));
  for (const VarFileRead& read : reads) {
    errno = 0;
    unpack_print(output.stream, read, markers);
    if (!output_check(&output)) break;
  }
  return output_close(&output, true) ? STATUS_DONE : STATUS_OUTPUT_ERROR;
}

// After an input that is cut short: print the source variables of `reads`
// (those before the cut) into `path` when that replaces no file: standard
// output, a new file, a device. An existing file keeps its text, which may
// be the whole program; "-o -" prints the part. Status 2, or 4 when the part
// cannot be written.
ExitStatus write_intact_part(const char* path, const std::vector<VarFileRead>& reads,
                             const std::vector<const char*>& inputs) {
  bool any = false;
  for (const VarFileRead& read : reads) {
    for (const std::unique_ptr<VarEntry>& entry : read.file.entries)
      any = any || unpack_is_source_variable(*entry);
  }
  if (!any) return STATUS_INPUT_ERROR;
  PlatformFileInfo info = std::strcmp(path, "-") == 0 ? PlatformFileInfo() : platform_file_info(path);
  if ((info.exists && (info.regular || info.directory)) || output_replaced_input(path, inputs) != nullptr) {
    note_in(display_name(path).c_str(),
            "kept: the variables before the damage are not written over a file ('-o -' prints them)");
    return STATUS_INPUT_ERROR;
  }
  return write_text(path, reads, true) == STATUS_DONE ? STATUS_INPUT_ERROR : STATUS_OUTPUT_ERROR;
}

// Print the one source variable of `read` and write it back into the files it
// was packed from, under `folder`: the main file is named after the input.
ExitStatus split_program(const char* folder, const char* input, const VarFileRead& read, bool force,
                         const std::vector<const char*>& inputs) {
  std::string input_name = input_display_name(input);
  int variables = 0;
  std::string variable;
  for (const std::unique_ptr<VarEntry>& entry : read.file.entries) {
    if (!unpack_is_source_variable(*entry)) continue;
    variables++;
    variable.assign(entry->name, strnlen(entry->name, sizeof entry->name - 1));
  }
  if (variables != 1) {
    error_in(input_name.c_str(), "holds %d source variables; --split writes one program: print them without it",
             variables);
    return STATUS_INPUT_ERROR;
  }
  bool from_stdin = std::strcmp(input, "-") == 0;
  std::string main_file = from_stdin ? variable + ".asm" : output_name_for(input, ".asm");
  // A variable's name is the file's own bytes: it names a file in the folder only
  // when it is a plain name there ("../../x" would write outside it).
  std::string normal, why = "it holds a '/'";
  if (from_stdin && (!split_path_usable(main_file, &normal, &why) || main_file.find('/') != std::string::npos)) {
    error_in(input_name.c_str(),
             "no main file can be named after the variable '%s': %s; split a copy of the file by its name",
             display_name(variable.c_str()).c_str(), why.c_str());
    return STATUS_INPUT_ERROR;
  }
  std::FILE* scratch = platform_scratch_stream();
  if (scratch == nullptr) {
    error("cannot make a temporary file for the text of %s: %s", input_name.c_str(), std::strerror(errno));
    return STATUS_OUTPUT_ERROR;
  }
  VariableMarkers markers;
  markers.default_name = names_stored(output_variable_name(main_file.c_str()));
  errno = 0;
  unpack_print(scratch, read, markers);
  std::string text;
  bool read_back = !std::ferror(scratch) && std::fflush(scratch) == 0 && std::fseek(scratch, 0, SEEK_SET) == 0;
  for (int c; read_back && (c = std::getc(scratch)) != EOF;) text.push_back(static_cast<char>(c));
  read_back = read_back && !std::ferror(scratch);
  int failure = errno != 0 ? errno : EIO;
  std::fclose(scratch);
  if (!read_back) {
    error("cannot read back the text of %s from a temporary file: %s", input_name.c_str(), std::strerror(failure));
    return STATUS_OUTPUT_ERROR;
  }
  std::vector<SplitFile> files = split_text(text, main_file, input_name.c_str());
  // A file of the split that is an input (a marker may name any file) is never written over it.
  for (const SplitFile& file : files) {
    std::string path = std::string(folder) + "/" + file.path;
    if (const char* replaced = output_replaced_input(path.c_str(), inputs)) {
      error_in(input_display_name(replaced).c_str(),
               "the file %s of the split would replace this input; split into another folder",
               display_name(path.c_str()).c_str());
      return STATUS_USAGE_ERROR;
    }
  }
  // Standard input, read as the source, cannot answer a question: an existing
  // file is refused with a message, not kept as if it were declined.
  for (std::size_t i = 0; !force && i < files.size(); i++) {
    if (!overwrite_answerable((std::string(folder) + "/" + files[i].path).c_str(), {input}))
      return STATUS_USAGE_ERROR;
  }
  return split_write(folder, files, force);
}

}  // namespace

int srcunpack_main(int argc, char** argv) {
  const char* output_path = nullptr;
  const char* split_folder = nullptr;
  bool force = false;
  CommandLine command_line =
      options_read(argc, argv, srcunpack_text, unpack_options, [&](int row, const char* value) {
        const char* program = option_program_name(argc, argv, srcunpack_text.name);
        if (row == UNPACK_OPTION_OUTPUT && !option_names_something(program, "-o", "file", value)) return false;
        if (row == UNPACK_OPTION_SPLIT && !option_names_something(program, "--split", "folder", value))
          return false;
        if (row == UNPACK_OPTION_OUTPUT) output_path = value;
        if (row == UNPACK_OPTION_FORCE) force = true;
        if (row == UNPACK_OPTION_SPLIT) split_folder = value;
        return true;
      });
  if (!command_line.go_on) return command_line.status;
  if (split_folder != nullptr && output_path != nullptr) {
    error_in(command_line.program, "--split writes the files into its folder; leave -o out");
    return STATUS_USAGE_ERROR;
  }
  const std::vector<const char*>& inputs = command_line.inputs;
  // Nothing to print is no result anyone asks for: "-" names standard input.
  if (inputs.empty()) return options_usage_error(command_line, srcunpack_text).status;
  if (!inputs_read_standard_input_once(command_line.program, inputs)) return STATUS_USAGE_ERROR;

  // Every output is known before anything is read. The -o file may be no
  // input; an output named after its input is compared with the inputs once
  // that input was found valid, so that a source given by mistake
  // ("srcunpack hello.asm") is reported as what it is.
  if (output_path != nullptr) {
    if (!output_spares_inputs(output_path, inputs)) return STATUS_USAGE_ERROR;
    if (!force && !overwrite_answerable(output_path, inputs)) return STATUS_USAGE_ERROR;
  } else {
    std::vector<std::string> outputs;
    for (const char* input : inputs) {
      if (!derived_names_usable(input, DERIVE_OUTPUT)) return STATUS_USAGE_ERROR;
      // An output that is an input is refused below, with that message.
      std::string output = unpack_output_name(input);
      outputs.push_back(output_replaced_input(output.c_str(), inputs) ? "-" : output);
    }
    if (!output_names_distinct(command_line.program, inputs, outputs)) return STATUS_USAGE_ERROR;
    for (std::size_t i = 0; !force && i < outputs.size(); i++) {
      if (!overwrite_answerable(outputs[i].c_str(), inputs)) return STATUS_USAGE_ERROR;
    }
  }

  // Each output is written only when all its inputs were read and found
  // valid: a bad input leaves an existing output as it was. With -o, every
  // input is read first; a variable file is at most 64 KiB.
  std::vector<VarFileRead> shared;
  int status = STATUS_DONE;
  for (const char* arg : inputs) {
    std::string input_name = input_display_name(arg);
    std::FILE* in = open_input_file(arg, "rb");
    if (in == nullptr) {
      status = STATUS_INPUT_ERROR;
      break;
    }
    std::vector<VarFileRead> own(1);
    bool found = false;
    UnpackResult result = unpack_read(in, input_name.c_str(), &own[0], &found);
    close_input_file(in);
    if (result == UNPACK_NOT_8XV) {
      error_in(input_name.c_str(), "not a valid 8xv file");
    } else if (result == UNPACK_EOF && own[0].cut_in_header) {
      error_in(input_name.c_str(), "unexpected EOF: the file is cut short before the length of its data");
    } else if (result == UNPACK_EOF) {
      error_in(input_name.c_str(), "unexpected EOF");
    } else if (result == UNPACK_OK && !found) {
      error_in(input_name.c_str(), "not a valid Quarn source file");
    }
    if (result == UNPACK_EOF) {
      // The variables before the cut are what can be saved of the file.
      std::vector<VarFileRead>& reads = output_path != nullptr ? shared : own;
      if (output_path != nullptr) shared.push_back(std::move(own[0]));
      status =
          write_intact_part(output_path != nullptr ? output_path : unpack_output_name(arg).c_str(), reads, inputs);
      break;
    }
    if (result != UNPACK_OK || !found) {
      status = STATUS_INPUT_ERROR;
      break;
    }
    if (output_path != nullptr) {
      shared.push_back(std::move(own[0]));
      continue;
    }
    if (split_folder != nullptr) {
      status = split_program(split_folder, arg, own[0], force, inputs);
      if (status != STATUS_DONE) break;
      continue;
    }
    std::string out_name = unpack_output_name(arg);
    if (!output_spares_inputs(out_name.c_str(), inputs)) {
      status = STATUS_USAGE_ERROR;
      break;
    }
    status = write_text(out_name.c_str(), own, force);
    if (status != STATUS_DONE) break;
  }
  if (output_path != nullptr && status == STATUS_DONE) status = write_text(output_path, shared, force);
  return status;
}
