/*
 * Appends the closing parts of a packed variable in storage order: symbol index, names, imports,
 * section entries. Each start offset is the body length measured just before its part is appended,
 * so moving an append changes what the header says. The names are written by a symbol walk whose
 * callback finds its place through `index_start` and `names_start` in the shared context.
 */
#include "pack/complete.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/varfile.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "pack/context.h"
#include "pack/roundtrip.h"
#include "pack/symtab.h"

// Walk callback of the completion: for a symbol that is referenced, its name
// tag and packed name go into the name block, and its index entry gets the
// name's offset and the reference count (at most 255).
namespace {

void write_symbol_name(SymbolNode* node, void* pointer) {
  PackContext* context = static_cast<PackContext*>(pointer);
  // The ID is tested first because `ref_counts` has only SYMBOL_ID_LIMIT elements.
  if (node->id >= SYMBOL_ID_LIMIT || context->ref_counts[node->id] == 0) return;
  // Only the low byte is kept: ID 5 gives 11, ID 200 gives 401 and so 145.
  std::uint8_t tag = static_cast<std::uint8_t>((2 * node->id + 1) & 0xFF);
  varentry_append(context->var, &tag, 1);
  std::uint32_t count = context->ref_counts[node->id];
  SymbolIndexEntry entry;
  // Measured after the tag is appended, so the offset leads to the packed name and not to its tag.
  entry.nameOffset = static_cast<std::uint16_t>(pack_body_length(context) - context->names_start);
  entry.refCount = static_cast<std::uint8_t>(count > 255 ? 255 : count);
  // The data pointer is taken afresh here, since an append may move the buffer.
  layout_encode_index_entry(context->var->data.data() + APPVAR_SIZE_WORD + context->index_start, node->id, entry);
  std::vector<std::uint8_t> name = pack_name_text(node->calc_name);
  varentry_append(context->var, name.data(), name.size());
}

}  // namespace

void srcpack_complete_variable(PackContext* context) {
  VarEntry* var = context->var;
  if (context->roundtrip) roundtrip_close_section(context);
  SourceHeader header;
  context->index_start = pack_body_length(context);
  header.indexStart = static_cast<std::uint16_t>(context->index_start);
  // Room for one entry per ID given out; the callback fills it during the walk, when the name
  // offsets become known.
  varentry_append(var, nullptr,
                  static_cast<std::size_t>(SYMBOL_INDEX_ENTRY_SIZE) *
                      static_cast<std::size_t>(symtab_next_id(context->symbols.get())));
  context->names_start = pack_body_length(context);
  header.namesStart = static_cast<std::uint16_t>(context->names_start);
  varentry_append(var, nullptr, NAMES_LEAD_SIZE);
  symtab_walk(context->symbols.get(), write_symbol_name, context);
  header.constantsStart = static_cast<std::uint16_t>(pack_body_length(context));
  // Nothing is appended between the two, so the constants part is empty.
  header.importsStart = header.constantsStart;
  for (const VarRef& ref : context->imports) {
    varentry_append(var, &ref.type, 1);
    varentry_append(var, ref.name, sizeof ref.name);
  }
  header.sectionsStart = static_cast<std::uint16_t>(pack_body_length(context));

  std::vector<SectionEntry> sections = context->sections;
  if (!context->roundtrip) {
    SectionEntry main_section;
    main_section.flags = SECTION_CODE;
    main_section.start = SOURCE_HEADER_SIZE;
    main_section.end = header.indexStart;
    std::memcpy(main_section.name, "MAIN", 4);
    sections.assign(1, main_section);
  }
  for (const SectionEntry& section : sections) {
    std::uint8_t section_bytes[SECTION_ENTRY_SIZE];
    layout_encode_section(section, section_bytes);
    varentry_append(var, section_bytes, sizeof section_bytes);
  }
  header.sectionsEnd = static_cast<std::uint16_t>(pack_body_length(context));

  // Written last, over the front of the data, because the offsets and the total length are final
  // only now.
  layout_encode_variable_start(header, pack_body_length(context), var->data.data());
}
