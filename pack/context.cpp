#include "pack/context.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/diag.h"
#include "format/expr_code.h"
#include "format/records.h"
#include "pack/symtab.h"

namespace {

// The file being packed, whose warnings are tallied; the readers of
// expressions know only a position.
PackContext* warned_context = nullptr;
bool show_all_warnings = false;
int quiet_depth = 0;  // PackQuiet objects alive

// The message of a format and its arguments, whatever its length.
std::string format_message(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

}  // namespace

PackContext::~PackContext() {
  if (symbols != nullptr) symtab_free(symbols);
  if (warned_context == this) warned_context = nullptr;
}

std::unique_ptr<PackContext> pack_context_new(SymbolCase mode, VarEntry* var) {
  std::unique_ptr<PackContext> context = std::make_unique<PackContext>();
  context->symbols = symtab_new(mode);
  context->var = var;
  warned_context = context.get();
  return context;
}

void pack_show_all_warnings(bool all) { show_all_warnings = all; }

PackQuiet::PackQuiet() { quiet_depth++; }
PackQuiet::~PackQuiet() { quiet_depth--; }

void pack_error_at(const SourcePosition& where, const char* format, ...) {
  if (quiet_depth > 0) return;
  va_list args;
  va_start(args, format);
  std::string text = format_message(format, args);
  va_end(args);
  error_at(where, "%s", text.c_str());
}

void pack_warning_at(const SourcePosition& where, const char* format, ...) {
  if (quiet_depth > 0) return;
  va_list args;
  va_start(args, format);
  std::string text = format_message(format, args);
  va_end(args);
  if (warned_context != nullptr && !show_all_warnings) {
    std::vector<WarningKind>& kinds = warned_context->warning_kinds;
    WarningKind* kind = nullptr;
    for (WarningKind& known : kinds) {
      if (known.format == format) kind = &known;
    }
    if (kind == nullptr) {
      kinds.emplace_back();
      kind = &kinds.back();
      kind->format = format;
    }
    if (kind->shown == WARNINGS_SHOWN_PER_KIND) {
      if (kind->more++ == 0) {
        kind->first_more = where.line;
        kind->first_text = text;
      }
      return;
    }
    kind->shown++;
  }
  warning_at(where, "%s", text.c_str());
}

void pack_warning_summary(const PackContext* context) {
  for (const WarningKind& kind : context->warning_kinds) {
    if (kind.more == 0) continue;
    note_in(context->position.file, "%lld more warning%s like '%s' (first at line %lld)", kind.more,
            kind.more == 1 ? "" : "s", kind.first_text.c_str(), kind.first_more);
  }
}

// Count every symbol reference in the expression code from record[start] to
// the record's end; a 2- or 3-byte form cut by the end is not read further.
static void count_references(PackContext* context, const std::uint8_t* record, int start, int length) {
  int position = start;
  while (position < length) {
    std::uint8_t lead = record[position];
    if (lead <= EX_SYMBOL_LAST) {
      if (position + 1 >= length) return;
      context->ref_counts[expr_symbol_id(lead, record[position + 1])]++;
    }
    position += expr_lead_size(lead);
  }
}

void append_record(PackContext* context, const std::uint8_t* record) {
  int length = record_length(record[0]);
  bool empty_comment = record[0] == RECORD_EMPTY_COMMENT[0] && record[1] == RECORD_EMPTY_COMMENT[1];
  if (empty_comment) {
    if (context->last_was_empty_comment) return;
    context->last_was_empty_comment = true;
  } else {
    context->last_was_empty_comment = false;
  }
  varentry_append(context->var, record, static_cast<std::size_t>(length));
  if (record_has_expression_code(record)) {
    count_references(context, record, record_expression_start(record), length);
  }
}

int pack_body_length(const PackContext* context) {
  return static_cast<int>(context->var->data.size()) - APPVAR_SIZE_WORD;
}

bool pack_variable_cannot_fit(const PackContext* context) {
  unsigned long certain = context->other_data + VARFILE_ENTRY_HEADER_SIZE + context->var->data.size() +
                          SYMBOL_INDEX_ENTRY_SIZE * static_cast<unsigned long>(symtab_next_id(context->symbols)) +
                          NAMES_LEAD_SIZE + (context->roundtrip ? 0 : SECTION_ENTRY_SIZE);
  return certain > VARFILE_MAX_DATA;
}
