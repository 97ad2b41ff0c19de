/*
 * Tells which records hold expression code and where their operands start, relying on
 * expr_code_length_bounded to stay inside the record.
 */
#include "format/records.h"

#include "format/expr_code.h"

bool record_has_expression_code(const std::uint8_t* record) {
  switch (record_kind(record[0])) {
    case RECORD_INSTRUCTION:
    case RECORD_LABEL: return true;
    case RECORD_DIRECTIVE: return record[1] < DIR_RAW_FIRST;
    default: return false;
  }
}

void record_operand_offsets(const std::uint8_t* record, int n, int offsets[4]) {
  // Clamped to n, so a one-byte record gives 1 throughout.
  int position = n < 2 ? n : 2;
  offsets[0] = position;
  for (int k = 1; k < 4; k++) {
    position += expr_code_length_bounded(record + position, n - position);
    offsets[k] = position;
  }
}
