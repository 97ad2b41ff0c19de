/*
 * Manages the packing state of one input and the bookkeeping for its stored records. Appending a
 * record also counts the symbols it refers to, and those counts later decide which symbols the
 * rename note may list. The size check and the note only read the context, so neither disturbs the
 * records being built.
 */
#include "pack/context.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/charset.h"
#include "common/ctype.h"

#include "common/diag.h"
#include "format/expr_code.h"
#include "format/records.h"
#include "pack/symtab.h"

PackContext::~PackContext() {
  diag_drop_input(diag_input);  // a file not read to its end: no summary
}

// `var` is kept as a bare pointer and not owned, so it must outlive the packing. The diagnostic
// input begun here is dropped by the destructor.
std::unique_ptr<PackContext> pack_context_new(SymbolCase mode, VarEntry* var, const CommentOptions& comments) {
  std::unique_ptr<PackContext> context = std::make_unique<PackContext>();
  context->symbols = symtab_new(mode);
  context->comments = comments;
  context->var = var;
  context->diag_input = diag_begin_input();
  return context;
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
    // Stepping by the whole size keeps data bytes from being read as symbols: in 50 00 60 00 01 00
    // 09 the steps are 2, 3 and 2 bytes, and only ID 9 is counted.
    position += expr_lead_size(lead);
  }
}

void append_record(PackContext* context, const std::uint8_t* record) {
  int length = record_length(record[0]);
  // Both bytes must match: 80 00 is the empty comment, while 80 05 has text and is stored even
  // when repeated.
  bool empty_comment = record[0] == RECORD_EMPTY_COMMENT[0] && record[1] == RECORD_EMPTY_COMMENT[1];
  if (empty_comment) {
    if (context->last_was_empty_comment) return;
    context->last_was_empty_comment = true;
  } else {
    context->last_was_empty_comment = false;
  }
  varentry_append(context->var, record, static_cast<std::size_t>(length));
  if (record_has_expression_code(record)) {
    // The scan starts behind an instruction's opcode: 02 05 00 07 counts ID 7, not 0x500.
    count_references(context, record, record_expression_start(record), length);
  }
}

int pack_body_length(const PackContext* context) {
  // The cast comes before the subtraction, so data shorter than the size word gives a negative
  // length instead of wrapping.
  return static_cast<int>(context->var->data.size()) - APPVAR_SIZE_WORD;
}

bool pack_variable_cannot_fit(const PackContext* context) {
  // A lower bound: the names themselves and the imports are not included, so a false result does
  // not promise that the variable fits.
  unsigned long certain =
      context->other_data + VARFILE_ENTRY_HEADER_SIZE + context->var->data.size() +
      SYMBOL_INDEX_ENTRY_SIZE * static_cast<unsigned long>(symtab_next_id(context->symbols.get())) +
      NAMES_LEAD_SIZE + (context->roundtrip ? 0 : SECTION_ENTRY_SIZE);
  return certain > VARFILE_MAX_DATA;
}

namespace {

struct RenamedSymbols {
  const PackContext* context;
  std::vector<std::pair<int, const SymbolNode*>> nodes;  // by ID
};

void collect_renamed(SymbolNode* node, void* data) {
  RenamedSymbols* renamed = static_cast<RenamedSymbols*>(data);
  // A name only looked up, in lines that gave no record, is not stored at all;
  // a name stored in other case (-I) is the dialect's and was asked for.
  if (node->id >= SYMBOL_ID_LIMIT || renamed->context->ref_counts[node->id] == 0 || !node->claimed) return;
  if (ctype_equal_ignoring_case(node->source_name, node->calc_name)) return;
  renamed->nodes.emplace_back(node->id, node);
}

}  // namespace

void pack_report_renamed_symbols(const PackContext* context) {
  if (context->roundtrip || context->symbols == nullptr) return;
  RenamedSymbols renamed{context, {}};
  symtab_walk(context->symbols.get(), collect_renamed, &renamed);
  if (renamed.nodes.empty()) return;
  // Sorting by ID makes the order of the note independent of the walk.
  std::sort(renamed.nodes.begin(), renamed.nodes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string list;
  for (const auto& [id, node] : renamed.nodes) {
    if (!list.empty()) list += ", ";
    list.append(1, '\'').append(calc_to_ascii(node->source_name)).append("' as '");
    list.append(calc_to_ascii(node->calc_name)).append(1, '\'');
  }
  if (renamed.nodes.size() == 1) {
    note_in(context->position.file, "note: 1 name is stored under another name, as the calculator requires: %s",
            list.c_str());
  } else {
    note_in(context->position.file, "note: %zu names are stored under other names, as the calculator requires: %s",
            renamed.nodes.size(), list.c_str());
  }
}
