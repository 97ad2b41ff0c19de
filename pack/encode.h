// Encoding of expression trees as expression code, and of slot records.
#pragma once
#include <cstdint>

#include "pack/expr.h"

struct SourcePosition;

/// Write `node` at *out (advanced) within *room bytes (decreased). 0 on
/// success, 1 after a message at `where`.
int encode_expression(std::uint8_t** out, int* room, const ExprNode* node, const SourcePosition& where);

/// Build an instruction (kind_bits 0x00) or directive (0xC0) record in
/// `record` (65 bytes): header, code byte, slots 0-2 (absent ones skipped).
/// `slots` may be null. 0 on success, 1 on failure (header not set).
int encode_slot_record(std::uint8_t* record, int kind_bits, int code, const ExprPtr* slots,
                       const SourcePosition& where);
