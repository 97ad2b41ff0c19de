/*
 * Turns labels into records and reports references and repeated definitions that the records
 * cannot keep apart. An anonymous label's record holds no run of signs, so backward references are
 * checked at once against anon_line and anon_run, while forward ones wait in anon_ahead for the
 * next anonymous label or label_end. Repeated names are judged by the stack of open conditions.
 * This state lives in the PackContext, so calls must follow source order with `position` on the
 * current statement.
 */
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
  // An empty label reads as a null character here and fails; a mixed run such as "+-" fails the
  // second test.
  if (!(flags & DIALECT_SIGN_LABELS) || (word[0] != '-' && word[0] != '+') ||
      word.find_first_not_of(word[0]) != std::string::npos)
    return false;
  *run = word[0] == '-' ? -static_cast<int>(word.size()) : static_cast<int>(word.size());
  return true;
}

// Recurses to the left and loops to the right, stopping at the first message; `ahead` may already
// hold some runs by then.
bool references_reachable(PackContext* context, const std::string* own_label, unsigned flags, const ExprNode* node,
                          std::vector<int>* ahead) {
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind == EX_ANON_FWD && node->value > 0) ahead->push_back(node->value);
    if (node->kind == EX_ANON_BACK && node->value > 0) {
      long long line = context->anon_line;
      int run = context->anon_run;
      // The statement's own label is nearer than the one in the context: "@: jr {-}" is measured
      // against '@', run 0, and refused.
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
      // {--} has value 2 and needs run -2; after a '-' label the run is -1, and the stored
      // reference would reach that label.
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
  // Cleared after a mismatch too: in the stored form this label answers them all, and label_end
  // must not report them again.
  context->anon_ahead.clear();
  context->anon_line = context->position.line;
  context->anon_run = run;
}

/// Whether two places lie in the two arms of one condition, so that only one
/// of them is assembled.
bool exclusive_arms(const std::vector<ConditionArm>& a, const std::vector<ConditionArm>& b) {
  // Goes from the outermost condition inwards and ends where the conditions differ. {1,0},{2,0}
  // against {1,1} is exclusive at the first step; {1,0} against {2,0} is not.
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i].condition == b[i].condition; i++) {
    if (a[i].arm != b[i].arm) return true;
  }
  return false;
}

}  // namespace

void label_note_condition(PackContext* context, int code) {
  if (code == DIR_IF || code == DIR_IFDEF || code == DIR_IFNDEF) {
    // The number only grows, so a later condition at the same depth is not taken for this one.
    context->arms.push_back(ConditionArm{++context->conditions, 0});
  } else if (code == DIR_ELSE && !context->arms.empty()) {
    context->arms.back().arm++;
  } else if (code == DIR_ENDIF && !context->arms.empty()) {
    context->arms.pop_back();
  }
}

void label_note_definition(PackContext* context, int id, const char* name, bool equate) {
  // srcunpack's text was warned about when its source was packed.
  if (context->roundtrip || id < 0) return;
  if (static_cast<std::size_t>(id) >= context->definitions.size()) context->definitions.resize(id + 1);
  SymbolDefinition& first = context->definitions[id];
  if (first.line == 0) {
    // The arms are copied because the stack goes on changing. The entry then stays, so a third
    // definition also names the first line.
    first = SymbolDefinition{context->position.line, equate, context->arms};
  } else if (exclusive_arms(first.arms, context->arms)) {
    return;
  } else if (!equate && !first.equate) {
    warning_at(context->position, "label '%s' is defined again (first at line %lld)", name, first.line);
  } else {
    warning_at(context->position, "'%s' is defined again (first at line %lld)", name, first.line);
  }
}

bool label_record(PackContext* context, const char* label, unsigned flags) {
  flush_comment(context);
  ExprPtr node = parse_label(label, context->symbols.get(), flags, context->position);
  if (node && node->kind == EX_SYMBOL && node->symbol != nullptr) {
    int id = node->symbol->id;
    // A second label of one name, as when the '.module' that kept two local
    // labels apart is dropped.
    label_note_definition(context, id, label, false);
    // The high byte comes first: id 300 is stored as 01 2C.
    const std::uint8_t record[3] = {RECORD_KIND_LABEL + 1, static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(id & 0xFF)};
    append_record(context, record);
    return true;
  }
  if (node && node->kind == EX_ANON_FWD) {
    // '@', '-' and '++' all give these two bytes; the run goes only to define_anonymous.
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
  // What is left here was referred to after the last anonymous label.
  for (const auto& [run, line] : context->anon_ahead) {
    std::string name = run_text(run);
    error_at(SourcePosition{context->position.file, line},
             "'{%s}' is the next '%s' label, and there is none after it", name.c_str(), name.c_str());
  }
  context->anon_ahead.clear();
}
