#include "pack/labels.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/ctype.h"
#include "common/diag.h"
#include "format/expr_code.h"
#include "format/records.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/parser.h"
#include "pack/symtab.h"

namespace {

/// The name of a reusable label by its run of signs: "--", "+", or '@' for the others.
std::string run_text(int run) {
  return run == 0 ? std::string("@") : std::string(run < 0 ? -run : run, run < 0 ? '-' : '+');
}

/// The run of signs of an anonymous label (0 for '@' and the like), or false
/// for a label with a name.
bool anonymous_run(const std::string& label, unsigned flags, int* run) {
  std::string word = ctype_lower_copy(label);
  *run = 0;
  if (word == "@" || word == "@f" || word == "$$" || ((flags & DIALECT_REUSABLE_LABELS) && word == "_"))
    return true;
  if (!(flags & DIALECT_SIGN_LABELS) || (word[0] != '-' && word[0] != '+') ||
      word.find_first_not_of(word[0]) != std::string::npos)
    return false;
  *run = word[0] == '-' ? -static_cast<int>(word.size()) : static_cast<int>(word.size());
  return true;
}

bool references_reachable(PackContext* context, const std::string* own_label, unsigned flags, const ExprNode* node,
                          std::vector<int>* ahead) {
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind == EX_ANON_FWD && node->value > 0) ahead->push_back(node->value);
    if (node->kind == EX_ANON_BACK && node->value > 0) {
      long long line = context->anon_line;
      int run = context->anon_run;
      if (int own = 0; own_label != nullptr && anonymous_run(*own_label, flags, &own)) {
        line = context->position.line;
        run = own;
      }
      std::string name = run_text(-node->value);
      if (line == 0) {
        error_at(context->position, "'{%s}' is the last '%s' label, and there is none before it", name.c_str(),
                 name.c_str());
        return false;
      }
      if (run != -node->value) {
        error_at(context->position,
                 "'{%s}' is the last '%s' label, but only the nearest anonymous label can be stored, and that is "
                 "'%s' (line %lld); give the '%s' label a name",
                 name.c_str(), name.c_str(), run_text(run).c_str(), line, name.c_str());
        return false;
      }
    }
    if (!references_reachable(context, own_label, flags, node->left.get(), ahead)) return false;
  }
  return true;
}

/// An anonymous label is defined: the references made to the next one so
/// far reach it, and say so where it is not the label they name.
void define_anonymous(PackContext* context, int run) {
  for (const auto& [wanted, line] : context->anon_ahead) {
    if (wanted == run) continue;
    std::string name = run_text(wanted);
    error_at(SourcePosition{context->position.file, line},
             "'{%s}' is the next '%s' label, but only the nearest anonymous label can be stored, and that is "
             "'%s' (line %lld), which this line now reaches; give the '%s' label a name",
             name.c_str(), name.c_str(), run_text(run).c_str(), context->position.line, name.c_str());
  }
  context->anon_ahead.clear();
  context->anon_line = context->position.line;
  context->anon_run = run;
}

}  // namespace

bool label_record(PackContext* context, const char* label, unsigned flags) {
  flush_comment(context);
  ExprPtr node = parse_label(label, context->symbols.get(), flags, context->position);
  if (node && node->kind == EX_SYMBOL && node->symbol != nullptr) {
    int id = node->symbol->id;
    // A second label of one name (as when the '.module' that kept two local
    // labels apart is dropped) leaves the calculator with two definitions.
    // srcunpack's text was warned about when its source was packed.
    if (static_cast<std::size_t>(id) >= context->label_lines.size()) context->label_lines.resize(id + 1, 0);
    long long& first = context->label_lines[id];
    if (first != 0 && !context->roundtrip)
      warning_at(context->position, "label '%s' is defined again (first at line %lld)", label, first);
    else first = context->position.line;
    const std::uint8_t record[3] = {RECORD_KIND_LABEL + 1, static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(id & 0xFF)};
    append_record(context, record);
    return true;
  }
  if (node && node->kind == EX_ANON_FWD) {
    const std::uint8_t record[2] = {RECORD_KIND_LABEL, EX_ANON_FWD};
    append_record(context, record);
    define_anonymous(context, node->value);
    return true;
  }
  return false;
}

bool label_references_reachable(PackContext* context, const std::string* own_label, unsigned flags,
                                const ExprNode* operands, std::vector<int>* ahead) {
  return references_reachable(context, own_label, flags, operands, ahead);
}

void label_end(PackContext* context) {
  for (const auto& [run, line] : context->anon_ahead) {
    std::string name = run_text(run);
    error_at(SourcePosition{context->position.file, line},
             "'{%s}' is the next '%s' label, and there is none after it", name.c_str(), name.c_str());
  }
  context->anon_ahead.clear();
}
