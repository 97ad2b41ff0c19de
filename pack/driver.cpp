#include "pack/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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
#include "format/printed.h"
#include "pack/comments.h"
#include "pack/complete.h"
#include "pack/context.h"
#include "pack/include.h"
#include "pack/options.h"
#include "pack/roundtrip.h"
#include "pack/symtab.h"
#include "pack/translate.h"

// A variable file given by mistake would pack into diagnostics and a useless variable.
static const char* const VARIABLE_FILE_GIVEN = "this is a calculator variable file (srcunpack prints it)";

// False, after the message, when the named input `path` is a plain file that
// begins as a variable file does. Looked at before the outputs are compared
// with the inputs, since a variable file's own output would have its name.
// Standard input, devices and FIFOs are looked at as they are read.
static bool pack_input_is_text(const char* path) {
  if (std::strcmp(path, "-") == 0 || !platform_file_info(path).regular) return true;
  std::FILE* stream = platform_fopen(path, "rb");
  if (stream == nullptr) return true;  // reported when it is opened to be read
  char head[8];
  std::size_t n = std::fread(head, 1, sizeof head, stream);
  std::fclose(stream);
  if (!varfile_has_signature(head, n)) return true;
  error_in(display_name(path).c_str(), "%s", VARIABLE_FILE_GIVEN);
  return false;
}

// The `count` blank lines that opened an ordinary source, translated late.
static void replay_blank_lines(PackContext* context, long long count, unsigned flags) {
  if (context->roundtrip) return;
  for (long long line = 1; line <= count; line++) translate_line(context, "", line, flags);
}

static ReadOutcome translate_one(PackContext* context, const std::string& line, long long line_number,
                                 unsigned flags);

// The folders of `searched`, for a message: "., inc and lib".
static std::string folder_list(const std::vector<std::string>& searched) {
  std::string list;
  for (std::size_t i = 0; i < searched.size(); i++) {
    if (i > 0) list += i + 1 == searched.size() ? " and " : ", ";
    list += display_name(searched[i].c_str());
  }
  return list;
}

// The text of a file marker for `path`, or false when one comment record of
// the calculator cannot hold it as it is.
static bool marker_text(const char* start, const std::string& path, std::string* text) {
  *text = std::string(start) + '"' + path + '"';
  return path.find('"') == std::string::npos && comment_is_one_record(text->c_str());
}

// Read the file `found` of an include line into the variable in place of the
// line, between the file markers; its lines are translated as those of the
// including file are. Reading stops as for the main input.
static ReadOutcome read_included(PackContext* context, const std::string& line, unsigned flags,
                                 const std::string& found, std::size_t comment) {
  IncludeSearch* search = context->includes;
  std::string path = include_marker_path(search->main_folder, found);
  std::string begin, end;
  bool markable = marker_text(PRINTED_FILE_BEGIN, path, &begin) && marker_text(PRINTED_FILE_END, path, &end);
  PlatformFileId id = platform_file_id(found.c_str());
  const char* reason = nullptr;
  std::string being_read;
  for (const IncludeSearch::Open& open : search->open) {
    if (id.exists && open.id.exists && platform_same_file(id, open.id)) being_read = open.path;
  }
  if (!platform_file_info(found.c_str()).regular)
    reason = "it is no plain file (a device or a pipe may never end)";
  else if (!markable) reason = "its path cannot be kept in a comment on the calculator";
  else if (!being_read.empty()) reason = "it is being read already, and reading it again would never end";
  else if (search->open.size() > INCLUDE_DEPTH_LIMIT) reason = "includes are nested too deeply";
  if (reason != nullptr) {
    error_at(context->position, "%s is not read in place of this line: %s; the line is kept as a comment",
             display_name(found.c_str()).c_str(), reason);
    emit_source_comment(context, line.c_str() + line.find_first_not_of(" \t"), static_cast<int>(line.size()));
    return READ_COMPLETE;
  }
  std::FILE* stream = open_input_file(found.c_str(), "r");
  if (stream == nullptr) {
    emit_source_comment(context, line.c_str() + line.find_first_not_of(" \t"), static_cast<int>(line.size()));
    return READ_COMPLETE;
  }
  if (comment < line.size()) take_comment(context, line.c_str() + comment);
  flush_comment(context);
  emit_comment_record(context, begin.c_str());
  search->open.push_back({found, id});
  search->names.push_back(display_name(found.c_str()));
  const SourcePosition including = context->position;
  context->position.file = search->names.back().c_str();
  std::size_t share = search->current_share;
  // A file read twice adds to its one share.
  search->current_share = search->shares.size();
  for (std::size_t i = 0; i < search->shares.size(); i++) {
    if (search->shares[i].name == search->names.back()) search->current_share = i;
  }
  if (search->current_share == search->shares.size()) search->shares.push_back({search->names.back(), 0});

  ReadOutcome outcome = READ_COMPLETE;
  std::string text;
  bool too_long = false;
  long long line_number = 1;
  errno = 0;
  while (outcome == READ_COMPLETE && read_text_line(stream, &text, PACK_LINE_LIMIT, &too_long)) {
    if (line_number == 1 && varfile_has_signature(text.data(), text.size())) {
      error_in(context->position.file, "this is a calculator variable file, not assembly source");
      outcome = READ_FAILED;
      break;
    }
    if (line_number == 1) text_strip_byte_order_mark(&text);
    if (too_long) {
      error_at(SourcePosition{context->position.file, line_number},
               "line longer than %zu characters; a variable cannot hold it, reading stopped", PACK_LINE_LIMIT);
      outcome = READ_PAST_LIMIT;
      break;
    }
    outcome = translate_one(context, text, line_number, flags);
    if (outcome == READ_COMPLETE && pack_variable_cannot_fit(context)) outcome = READ_TOO_LARGE;
    line_number++;
    errno = 0;
  }
  if (outcome == READ_COMPLETE && std::ferror(stream)) {
    error_in(context->position.file, "%s", std::strerror(errno != 0 ? errno : EIO));
    outcome = READ_FAILED;
  }
  close_input_file(stream);
  search->open.pop_back();
  search->current_share = share;
  context->position = including;
  if (outcome != READ_COMPLETE) return outcome;
  flush_comment(context);
  emit_comment_record(context, end.c_str());
  return READ_COMPLETE;
}

// Translate one line of an input's text, or with --inline read the file of an
// include line in its place; reading stops (the outcome says why) when the
// lines with new names pass what a variable can need.
static ReadOutcome translate_one(PackContext* context, const std::string& line, long long line_number,
                                 unsigned flags) {
  IncludeSearch* search = context->includes;
  std::string path;
  std::size_t comment = 0;
  // A label before an include line of a file that is found is a line of its own.
  std::size_t label =
      search != nullptr && !context->roundtrip ? include_label_length(line.c_str(), &path, &comment) : 0;
  if (label > 0 && include_system_file(path) == nullptr) {
    std::string found;
    std::vector<std::string> searched;
    if (include_find(*search, search->open.back().path, path, &found, &searched)) {
      ReadOutcome outcome = translate_one(context, line.substr(0, label), line_number, flags);
      return outcome == READ_COMPLETE ? translate_one(context, line.substr(label), line_number, flags) : outcome;
    }
  }
  if (search != nullptr && include_line_path(line.c_str(), &path, &comment) &&
      include_system_file(path) == nullptr) {
    context->position.line = line_number;
    std::string found;
    std::vector<std::string> searched;
    if (include_find(*search, search->open.back().path, path, &found, &searched))
      return read_included(context, line, context->roundtrip ? ROUNDTRIP_FLAGS : flags, found, comment);
    // Not found: the line is kept with the translator's message, and where it was looked for.
    SourcePosition position = context->position;
    translate_line(context, line.c_str(), line_number, context->roundtrip ? ROUNDTRIP_FLAGS : flags);
    note_at(position, "note: %s is not in %s", display_name(path.c_str()).c_str(), folder_list(searched).c_str());
    return READ_COMPLETE;
  }
  int ids = symtab_next_id(context->symbols.get());
  int before = pack_body_length(context);
  if (context->roundtrip) roundtrip_line(context, line.c_str(), line_number, ROUNDTRIP_FLAGS);
  else translate_line(context, line.c_str(), line_number, flags);
  if (search != nullptr) search->shares[search->current_share].bytes += pack_body_length(context) - before;
  if (symtab_next_id(context->symbols.get()) > ids) context->name_line_bytes += line.size();
  if (context->name_line_bytes > PACK_NAME_BUDGET) {
    error_at(SourcePosition{context->position.file, line_number},
             "the lines with new names are more than %zu MiB long in all, more than a variable can need; "
             "reading stopped",
             PACK_NAME_BUDGET >> 20);
    return READ_PAST_LIMIT;
  }
  return READ_COMPLETE;
}

// Blank lines are only counted until the first other line tells whether the
// text is srcunpack's; in an ordinary source they are translated then. The
// text of srcunpack is read in the one dialect it is printed in.
ReadOutcome srcpack_translate_stream(PackContext* context, std::FILE* stream, unsigned flags,
                                     const VariableStart& start, const std::function<void()>& named_by_file) {
  std::string line;
  long long held_blank_lines = 0;
  bool decided = false;       // the current variable's text is known to be printed text or not
  bool printed_text = false;  // the input began as srcunpack's text: markers split it
  bool fresh = true;          // no line went into the current variable yet
  long long line_number = 1;
  bool too_long = false;
  errno = 0;
  VariableMarker first_marker;
  bool begun = false;
  while (read_text_line(stream, &line, PACK_LINE_LIMIT, &too_long)) {
    if (!begun && named_by_file && !(start && roundtrip_read_variable(line.c_str(), &first_marker)))
      named_by_file();
    begun = true;
    if (line_number == 1 && varfile_has_signature(line.data(), line.size())) {
      error_in(context->position.file, "%s", VARIABLE_FILE_GIVEN);
      return READ_FAILED;
    }
    // The mark is no text of the source: its first line is read without it.
    if (line_number == 1) text_strip_byte_order_mark(&line);
    // A line past the limit packs to more than a variable holds, even as a comment.
    if (too_long) {
      error_at(SourcePosition{context->position.file, line_number},
               "line longer than %zu characters; a variable cannot hold it, reading stopped", PACK_LINE_LIMIT);
      return READ_PAST_LIMIT;
    }
    VariableMarker marker;
    bool blank = roundtrip_is_blank(line.c_str());
    bool marker_place = !blank && start && (printed_text || (fresh && !decided));
    // A marker that is not read as one would merge two variables: it is said.
    if (marker_place && roundtrip_looks_like_variable(line.c_str()) &&
        !roundtrip_read_variable(line.c_str(), &marker)) {
      error_at(SourcePosition{context->position.file, line_number}, "%s needs a quoted name of 1 to 8 characters",
               PRINTED_VARIABLE_WORD);
    }
    if (marker_place && roundtrip_read_variable(line.c_str(), &marker)) {
      context->position.line = line_number;
      PackContext* next = start(context, marker, fresh);
      if (next != nullptr) {
        printed_text = true;
        if (next != context) {
          context = next;
          decided = false;
          fresh = true;
        }
        held_blank_lines = 0;
        line_number++;
        errno = 0;
        continue;
      }
    }
    if (!decided && blank) {
      held_blank_lines++;
    } else {
      if (!decided) {
        decided = true;
        if (roundtrip_read_heading(line.c_str(), nullptr)) {
          roundtrip_begin(context);
          printed_text = true;
        }
        replay_blank_lines(context, held_blank_lines, flags);
      }
      fresh = false;
      ReadOutcome outcome = translate_one(context, line, line_number, flags);
      if (outcome != READ_COMPLETE) return outcome;
    }
    // Stop at once when what is read can no longer fit.
    if (pack_variable_cannot_fit(context)) {
      return READ_TOO_LARGE;
    }
    line_number++;
    errno = 0;
  }
  if (!begun && named_by_file) named_by_file();
  if (!decided) replay_blank_lines(context, held_blank_lines, flags);
  if (std::ferror(stream)) {
    int error = errno != 0 ? errno : EIO;
    error_in(context->position.file, "%s", std::strerror(error));
    return READ_FAILED;
  }
  return READ_COMPLETE;
}

// Write a finished variable file unless the user declines to overwrite it:
// 0 when written or declined, 1 when the answer could not be read, 4 when
// writing failed.
static int write_output(const VarFile* file, bool force) {
  const char* path = file->has_path ? file->path.c_str() : "-";
  OverwriteAnswer answer = force ? OVERWRITE_YES : confirm_overwrite(path);
  if (answer == OVERWRITE_NO) return STATUS_DONE;
  if (answer == OVERWRITE_UNREADABLE) return STATUS_USAGE_ERROR;
  return varfile_save(file) != 0 ? STATUS_OUTPUT_ERROR : STATUS_DONE;
}

// The output of an input without -o: standard input gives out.8xv.
static std::string pack_output_name(const char* path) {
  return std::strcmp(path, "-") == 0 ? "out.8xv" : output_name_for(path, ".8xv");
}

// The name of the variable of `path` on the calculator.
static std::string pack_variable_name(const char* path, const PackOptions& options) {
  return names_stored(options.variable_name != nullptr ? options.variable_name : output_variable_name(path));
}

// True when `file` holds a variable of the stored name `name` other than `except`.
static bool variable_name_taken(const VarFile& file, const std::string& name, const VarEntry* except) {
  for (const std::unique_ptr<VarEntry>& other : file.entries) {
    if (other.get() != except && std::strncmp(other->name, name.c_str(), sizeof other->name - 1) == 0) return true;
  }
  return false;
}

// How many bytes of a variable too large for its file each file's lines gave,
// so that the user sees which part to leave out.
static void report_shares(const IncludeSearch& search, bool stopped) {
  std::string list;
  for (std::size_t i = 0; i < search.shares.size(); i++) {
    if (i > 0) list += i + 1 == search.shares.size() ? " and " : ", ";
    list += search.shares[i].name + " " + std::to_string(search.shares[i].bytes);
  }
  note("note: the files gave these bytes%s: %s; leave a part out, or pack it as a variable of its own",
       stopped ? " before reading stopped" : "", list.c_str());
}

// Pack one input into a new variable of `shared`, or, when it is null, into a
// file of its own named after the input. Returns the exit status so far.
static int pack_input(const char* path, const PackOptions& options, VarFile* shared) {
  std::FILE* stream = open_input_file(path, "r");
  if (stream == nullptr) return STATUS_INPUT_ERROR;

  std::unique_ptr<VarFile> own;
  VarFile* file = shared;
  if (file == nullptr) {
    own = varfile_new(pack_output_name(path).c_str());
    file = own.get();
  }
  VarEntry* entry = varfile_add(file, APPVAR_TYPE, pack_variable_name(path, options).c_str(), options.archive);
  varentry_append(entry, nullptr, APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE);

  std::unique_ptr<PackContext> context = pack_context_new(symtab_case_for(options.flags), entry, options.comments);
  std::string display = input_display_name(path);
  context->position.file = display.c_str();
  // With --inline, included files are looked for from the input's folder.
  IncludeSearch search;
  if (options.inline_includes) {
    search.folders.assign(options.include_folders.begin(), options.include_folders.end());
    bool is_stdin = std::strcmp(path, "-") == 0;
    search.main_folder =
        is_stdin ? "" : std::string(path, static_cast<std::size_t>(platform_file_name(path) - path));
    search.open.push_back(
        {is_stdin ? std::string() : std::string(path), is_stdin ? PlatformFileId() : platform_file_id(path)});
    search.shares.push_back({display, 0});
    context->includes = &search;
  }
  // A ;#VARIABLE marker names the variable it begins: the first one renames
  // this input's variable (unless -n named it), each other one completes it
  // and starts the next.
  VariableStart start_variable = [&](PackContext* current, const VariableMarker& marker,
                                     bool fresh) -> PackContext* {
    const std::string& name = marker.name;
    bool archived = options.archive || marker.archived;
    if (fresh && options.variable_name != nullptr) {  // -n names it
      entry->archived = archived;
      return current;
    }
    if (variable_name_taken(*file, name, fresh ? entry : nullptr)) {
      error_at(current->position, "the variable %s is already in %s; this marker is read as a comment",
               display_name(calc_to_ascii(name).c_str()).c_str(),
               output_display_name(file->has_path ? file->path.c_str() : "-").c_str());
      return nullptr;
    }
    if (fresh) {
      std::memset(entry->name, 0, sizeof entry->name);
      std::memcpy(entry->name, name.data(), std::min(name.size(), sizeof entry->name - 1));
      entry->archived = archived;
      return current;
    }
    translate_end(current);
    srcpack_complete_variable(current);
    entry = varfile_add(file, APPVAR_TYPE, name.c_str(), archived);
    varentry_append(entry, nullptr, APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE);
    context = pack_context_new(symtab_case_for(options.flags), entry, options.comments);
    context->position.file = display.c_str();
    if (options.inline_includes) context->includes = &search;
    context->other_data = varfile_data_length(file) - VARFILE_ENTRY_HEADER_SIZE - entry->data.size();
    return context.get();
  };
  context->other_data = varfile_data_length(file) - VARFILE_ENTRY_HEADER_SIZE - entry->data.size();
  // The name made from the file name is told about unless a marker on the
  // first line names the variable instead.
  auto named_by_file = [&] {
    if (options.variable_name == nullptr) names_warn_derived(path, output_variable_name(path));
  };
  ReadOutcome read = srcpack_translate_stream(context.get(), stream, options.flags, start_variable, named_by_file);
  close_input_file(stream);
  if (read == READ_FAILED) return STATUS_INPUT_ERROR;
  if (read == READ_PAST_LIMIT) return STATUS_OUTPUT_ERROR;
  // A variable too large for its file is completed, then reported below.
  translate_end(context.get());
  srcpack_complete_variable(context.get());
  context.reset();
  // A variable too large for its file is reported at once, before any question.
  if (!varfile_fits(file)) {
    if (search.shares.size() > 1) report_shares(search, read == READ_TOO_LARGE);
    return STATUS_OUTPUT_ERROR;
  }

  if (own == nullptr) return STATUS_DONE;
  return write_output(own.get(), options.force);
}

// The variable names: -n names one variable, and one file holds no two
// variables of one name. False after the message.
static bool pack_names_usable(const CommandLine& command_line, const PackOptions& options) {
  const std::vector<const char*>& inputs = command_line.inputs;
  if (options.variable_name != nullptr) {
    if (options.variable_name[0] == '\0') {
      error_in(command_line.program, "the variable name given with -n is empty");
      return false;
    }
    if (options.output_path != nullptr && inputs.size() > 1) {
      error_in(command_line.program,
               "-n names one variable, but %d asm-files were given for one -o file; leave -n out, and each "
               "variable is named after its asm-file",
               static_cast<int>(inputs.size()));
      return false;
    }
    names_warn_given(command_line.program, options.variable_name);
    return true;
  }
  if (options.output_path == nullptr) return true;
  for (std::size_t i = 0; i < inputs.size(); i++) {
    std::string name = pack_variable_name(inputs[i], options);
    for (std::size_t j = 0; j < i; j++) {
      if (pack_variable_name(inputs[j], options) != name) continue;
      error_in(command_line.program,
               "%s and %s would both be the variable %s in %s; rename one of the files, or pack them into two "
               "files",
               input_display_name(inputs[j]).c_str(), input_display_name(inputs[i]).c_str(),
               display_name(calc_to_ascii(name).c_str()).c_str(),
               output_display_name(options.output_path).c_str());
      return false;
    }
  }
  return true;
}

int srcpack_main(int argc, char** argv) {
  PackOptions options;
  CommandLine command_line = srcpack_read_options(argc, argv, &options);
  if (!command_line.go_on) return command_line.status;
  const std::vector<const char*>& inputs = command_line.inputs;
  // An empty variable file is no result anyone asks for: "-" names standard input.
  if (inputs.empty()) return options_usage_error(command_line, srcpack_text).status;
  if (!inputs_read_standard_input_once(command_line.program, inputs)) return STATUS_USAGE_ERROR;
  if (!options.inline_includes && !options.include_folders.empty())
    warning_in(command_line.program, "--include-dir is read only with -j (--inline); no included file is read");
  // Every output is known before anything is read: none may be an input, no
  // two inputs may give one, and no name may be made from a file name that
  // cannot give one. What an input is comes first.
  for (const char* input : inputs) {
    if (!pack_input_is_text(input)) return STATUS_INPUT_ERROR;
  }
  if (options.output_path != nullptr) {
    if (!output_spares_terminal(options.output_path) || !output_spares_inputs(options.output_path, inputs))
      return STATUS_USAGE_ERROR;
  }
  bool own_output = options.output_path == nullptr;
  unsigned derived = (options.variable_name == nullptr ? DERIVE_VARIABLE : 0) | (own_output ? DERIVE_OUTPUT : 0);
  std::vector<std::string> outputs;
  for (const char* input : inputs) {
    if (!derived_names_usable(input, derived)) return STATUS_USAGE_ERROR;
    outputs.push_back(own_output ? pack_output_name(input) : options.output_path);
    if (own_output && !output_spares_inputs(outputs.back().c_str(), inputs)) return STATUS_USAGE_ERROR;
  }
  if (own_output && !output_names_distinct(command_line.program, inputs, outputs)) return STATUS_USAGE_ERROR;
  if (!pack_names_usable(command_line, options)) return STATUS_USAGE_ERROR;
  for (std::size_t i = 0; !options.force && i < outputs.size(); i++) {
    if (!overwrite_answerable(outputs[i].c_str(), inputs)) return STATUS_USAGE_ERROR;
  }
  diag_set_verbose(options.verbose);

  std::unique_ptr<VarFile> shared;
  if (options.output_path != nullptr) shared = varfile_new(options.output_path);
  for (const char* input : inputs) {
    int status = pack_input(input, options, shared.get());
    if (status != STATUS_DONE) return status;
  }
  int status = shared != nullptr ? write_output(shared.get(), options.force) : STATUS_DONE;
  // Every error of a line keeps its statement as a comment: with --strict a
  // build can tell, though the output is the same.
  if (status == STATUS_DONE && options.strict && diag_counts().errors > 0) return STATUS_LINE_ERROR;
  return status;
}
