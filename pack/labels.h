// Label records: a named label with its symbol, the anonymous labels, and the
// references that must reach the anonymous label they name.
#pragma once
#include <string>
#include <vector>

#include "pack/expr.h"

struct PackContext;

/// The label record of `label`; false, after the parser's message, when the
/// label cannot be recorded.
bool label_record(PackContext* context, const char* label, unsigned flags);
/// Record that the symbol of ID `id` is defined here by a label or an
/// equate, written `name` in the source; a second definition of one name (two
/// labels, two equates, or one of each, also when case folding made them one)
/// leaves the calculator with two, and is warned about where it comes again,
/// unless the two stand in the two arms of one condition.
void label_note_definition(PackContext* context, int id, const char* name, bool equate);
/// A condition directive (DIR_IF, DIR_IFDEF, DIR_IFNDEF, DIR_ELSE, DIR_ENDIF)
/// was stored: definitions in the two arms of one condition are no second
/// definition of each other.
void label_note_condition(PackContext* context, int code);
/// The {-} references of `operands` must name the nearest anonymous label
/// before them (the statement's own label, `own_label` or null, counts), the
/// only one the format can reach; the runs of the {+} ones go into `ahead`,
/// checked once the next label is defined. False after a message.
bool label_references_reachable(PackContext* context, const std::string* own_label, unsigned flags,
                                const ExprNode* operands, std::vector<int>* ahead);
/// After the last line: the {+} references that no label after them answers.
void label_end(PackContext* context);
