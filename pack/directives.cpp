/*
 * Turns a parsed directive statement into directive records, or reports an error and returns
 * false. translate_directive looks up the operand shape of the directive's code and either matches
 * the operands into slots for encode_directive or hands them to a helper for fills, data lists,
 * strings or incbin. In a finished record the first byte holds the kind plus the payload length,
 * the second the directive code, and the payload follows. Data lists and strings are first
 * collected in the context's shared data_records buffer, which has to be cleared before a
 * statement uses it and is appended once the statement has succeeded.
 */
#include "pack/directives.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/directive_table.h"
#include "format/expr_code.h"
#include "format/instructions.h"
#include "format/layout.h"
#include "format/records.h"
#include "pack/context.h"
#include "pack/encode.h"
#include "pack/matcher.h"

namespace {

// A record's length field limits its payload, so longer strings are cut: 64 characters become a
// record of 63 and a record of 1.
constexpr std::size_t STRING_CHUNK = RECORD_MAX_PAYLOAD;

// Returns false so that a caller can report the error and fail in one return statement.
bool invalid_arguments(const SourcePosition& where, const char* mnemonic) {
  error_at(where, "Invalid arguments to '%s'", mnemonic);
  return false;
}

/// Encode a directive record from the filled slots and append it.
bool encode_directive(PackContext* context, int code, const ExprPtr* slots) {
  // Built in a local array, so a failed encoding appends nothing. Directives without operands pass
  // null for `slots`.
  std::uint8_t record[RECORD_MAX_LENGTH];
  if (encode_slot_record(record, RECORD_KIND_DIRECTIVE, code, slots, context->position) != 0) return false;
  append_record(context, record);
  return true;
}

// A missing operand counts as "not a string", which lets callers reject `incbin` or `ascii`
// without operands by this one test.
bool is_string(const ExprNode* node) { return node != nullptr && node->kind == TOK_STRING; }

/// The incbin record: a variable reference cut to its used length.
void emit_incbin(PackContext* context, const std::string& s) {
  std::uint8_t record[RECORD_MAX_LENGTH];
  // The name is written straight into its final place, behind the length, code and type bytes.
  std::uint8_t* name = record + 3;
  int name_length = 0;
  std::size_t from = 0;
  std::uint8_t type = VAR_APPVAR;
  // sizeof also counts the terminating zero of the prefix, which must not take part in the
  // comparison.
  const std::size_t prefix = sizeof VAR_PROGRAM_PREFIX - 1;
  // Something must follow the prefix: "prgmTEST" is the program TEST, but "prgm" alone is an
  // AppVar of that name.
  if (s.size() > prefix && s.compare(0, prefix, VAR_PROGRAM_PREFIX) == 0) {
    type = VAR_PROGRAM;
    from = prefix;
  } else if (varref_read_picture(s.data(), s.size(), name)) {
    type = VAR_PICTURE;
    // varref_read_picture has already put the two name bytes in the record, 60 00 for "Pic1", so
    // the copy loop below is skipped.
    name_length = 2;
  }
  if (type != VAR_PICTURE) {
    // The name ends at the first dot or after eight bytes: "data.bin" gives "data", "LONGNAME9.x"
    // gives "LONGNAME".
    for (std::size_t i = from; i < s.size() && s[i] != '.' && name_length < 8; i++) {
      name[name_length++] = static_cast<std::uint8_t>(s[i]);
    }
  }
  // The extra 1 is the type byte; the code byte is not counted. "prgmTEST" has 4 + 1 payload
  // bytes, hence C5h.
  record[0] = static_cast<std::uint8_t>(RECORD_KIND_DIRECTIVE + name_length + 1);
  record[1] = DIR_INCBIN;
  record[2] = type;
  append_record(context, record);
}

// Matches the small decimal form alone. 00h has another node kind and stays a data item of its own
// after a string.
bool is_decimal_zero(const ExprNode* node) {
  return node != nullptr && node->kind == EX_SMALL && node->value == 0;
}

/// True when a register name stands anywhere in the item ("db a", "dw hl+1").
bool holds_register(const ExprNode* node) {
  // Follows the right links in the loop and recurses into left children, so recursion deepens with
  // left nesting, not with the length of a right-linked chain.
  for (; node != nullptr; node = node->right.get()) {
    if (node->kind == EX_REGISTER) return true;
    if (holds_register(node->left.get())) return true;
  }
  return false;
}

/// Records collected one after another, appended together once a statement
/// has been translated to its end.
using RecordBuffer = std::vector<std::uint8_t>;

void buffer_record(RecordBuffer* buffer, const std::uint8_t* record) {
  buffer->insert(buffer->end(), record, record + record_length(record[0]));
}

void append_buffered(PackContext* context, const RecordBuffer& buffer) {
  // The buffer holds whole records back to back with no separators; the first byte of one gives
  // the distance to the next.
  for (std::size_t at = 0; at < buffer.size(); at += static_cast<std::size_t>(record_length(buffer[at])))
    append_record(context, buffer.data() + at);
}

/// The string data records of a string constant.
void buffer_string(RecordBuffer* buffer, const ExprNode* string, bool zero_terminated) {
  const std::string& bytes = string->text;
  std::size_t size = bytes.size();
  std::uint8_t record[RECORD_MAX_LENGTH];
  // An empty zero-terminated string still stores its zero byte: C0h 82h.
  if (size == 0 && zero_terminated) {
    record[0] = RECORD_KIND_DIRECTIVE;
    record[1] = DIR_STRING_ZERO;
    buffer_record(buffer, record);
    return;
  }
  for (std::size_t start = 0; start < size; start += STRING_CHUNK) {
    std::size_t chunk = size - start < STRING_CHUNK ? size - start : STRING_CHUNK;
    // Just the final chunk may carry the zero-terminated code, or a zero byte would land inside
    // the string. 130 bytes with a zero become chunks of 63, 63 and 4, coded DIR_STRING,
    // DIR_STRING, DIR_STRING_ZERO.
    bool last = start + chunk == size;
    record[0] = static_cast<std::uint8_t>(RECORD_KIND_DIRECTIVE + chunk);
    record[1] = last && zero_terminated ? DIR_STRING_ZERO : DIR_STRING;
    std::memcpy(record + 2, bytes.data() + start, chunk);
    buffer_record(buffer, record);
  }
}

/// db and dw: items packed whole into records of at most 63 operand bytes;
/// for db, strings other than character constants become string data. An
/// item that fails leaves no record: the statement is kept whole instead.
bool translate_data_list(PackContext* context, int code, const ExprNode* operands, unsigned flags) {
  // srcunpack prints string data of one byte as "a" and a character as 'a'.
  const bool quotes_decide = (flags & DIALECT_PRINTED_TEXT) != 0;
  // The context's buffer keeps its room from one statement to the next.
  RecordBuffer& buffer = context->data_records;
  // Without this, records left by an earlier statement, even a failed one, would be appended
  // again.
  buffer.clear();
  std::uint8_t record[RECORD_MAX_LENGTH];
  // Operand bytes gathered in `record` so far. At 0 its length byte is not valid, so it must not
  // be flushed.
  int pending = 0;
  record[1] = static_cast<std::uint8_t>(code);
  const ExprNode* rest = operands;
  while (rest != nullptr) {
    const ExprNode* item = rest;
    rest = nullptr;
    // A comma node holds one item on the left and the remaining list on the right; the last item
    // stands without a comma. An empty list skips the loop and succeeds with no record.
    if (item->kind == TOK_COMMA) {
      rest = item->right.get();
      item = item->left.get();
    }
    if (code == DIR_DB && is_string(item) && (item->text.size() != 1 || (quotes_decide && item->double_quoted))) {
      // Numbers gathered before the string must go out first to keep the bytes in source order.
      if (pending > 0) buffer_record(&buffer, record);
      pending = 0;
      // Looks one item ahead without consuming it; that item is either the left side of a further
      // comma or the end of the list.
      const ExprNode* next = rest != nullptr && rest->kind == TOK_COMMA ? rest->left.get() : rest;
      bool folded_zero = is_decimal_zero(next);
      // The zero is now part of the string record, so it is skipped. One zero is folded per
      // string: "ab",0,0 gives a zero-terminated string and then a db record holding 0.
      if (folded_zero) rest = rest->kind == TOK_COMMA ? rest->right.get() : nullptr;
      buffer_string(&buffer, item, folded_zero);
      continue;
    }
    if (holds_register(item)) {
      error_at(context->position, "cannot use a register in data");
      return false;
    }
    // Encoded apart from the record because the length must be known before choosing where the
    // item goes; an item is not split between records.
    std::uint8_t scratch[RECORD_MAX_PAYLOAD];
    std::uint8_t* out = scratch;
    int room = RECORD_MAX_PAYLOAD;
    if (encode_expression(&out, &room, item, context->position) != 0) return false;
    int length = RECORD_MAX_PAYLOAD - room;
    // With 61 bytes pending, a three-byte item would make 64, so the record is flushed and the
    // item opens the next one.
    if (pending + length > RECORD_MAX_PAYLOAD) {
      buffer_record(&buffer, record);
      pending = 0;
    }
    std::memcpy(record + 2 + pending, scratch, static_cast<std::size_t>(length));
    pending += length;
    record[0] = static_cast<std::uint8_t>(RECORD_KIND_DIRECTIVE + pending);
  }
  if (pending > 0) buffer_record(&buffer, record);
  // Reached once all items have been encoded; the error returns above leave the context's records
  // untouched.
  append_buffered(context, buffer);
  return true;
}

/// A number as the source writes it, in any radix.
bool is_number(const ExprNode* node) {
  // The range tests depend on the order of the enumerators: a kind added between these bounds
  // would count as a number too.
  return node != nullptr && (node->kind == EX_SMALL || (node->kind >= EX_DEC8 && node->kind <= EX_BIN8) ||
                             (node->kind >= EX_DEC16 && node->kind <= EX_BIN16));
}

/// ds n, and ds n,v (.fill, defs, block alike): a zero fill is the ds record;
/// another byte is stored as the bytes themselves, one db record of n copies,
/// which gives the same bytes where the ds record gives zeros.
bool translate_fill(PackContext* context, const char* mnemonic, const ExprNode* operands) {
  const SourcePosition& where = context->position;
  const ExprNode* count = operands;
  const ExprNode* value = nullptr;
  if (operands != nullptr && operands->kind == TOK_COMMA) {
    count = operands->left.get();
    value = operands->right.get();
    // The value must be a single plain one: a further comma means a third operand, and a string
    // passes if it is one character long, such as 'x'.
    if (value == nullptr || value->kind == TOK_COMMA || !is_plain_value(value) || holds_register(value) ||
        (is_string(value) && value->value != 1))
      return invalid_arguments(where, mnemonic);
  }
  ExprPtr slots[3];
  // A count of 0 also takes the ds form, since there are no bytes to write out: `ds 0, 7` is
  // stored as `ds 0`. The value has been checked by then, so `ds 0, a` is still refused.
  if (value == nullptr || (is_number(value) && value->value == 0) || (is_number(count) && count->value == 0)) {
    if (!match_operand_list(TEMPLATE_ONE_VALUE, count, slots, where)) return invalid_arguments(where, mnemonic);
    // The assemblers differ in the byte that .fill gives without a value.
    if (value == nullptr && std::strcmp(mnemonic + (mnemonic[0] == '.' || mnemonic[0] == '#'), "fill") == 0)
      warning_at(where,
                 "'%s' without a fill value is stored as ds, which gives zero bytes; if your assembler filled "
                 "with another byte, write it ('%s n,0FFh')",
                 mnemonic, mnemonic);
    return encode_directive(context, DIR_DS, slots);
  }
  if (!is_plain_value(count)) return invalid_arguments(where, mnemonic);
  // Accepts signed and unsigned bytes, -128 to 255. A value that is not a plain number, such as a
  // label, is not range-checked here.
  if (is_number(value) && (value->value > 255 || value->value < -128)) {
    error_at(where, "the fill value of '%s' does not fit in a byte", mnemonic);
    return false;
  }
  // The copies are written out now, so a count known by a symbol alone cannot be used.
  if (!is_number(count)) {
    error_at(
        where,
        "'%s' with a fill value other than 0 is stored as its bytes, so its count must be a number; fill with 0, "
        "or write the bytes with db",
        mnemonic);
    return false;
  }
  std::uint8_t scratch[RECORD_MAX_PAYLOAD];
  std::uint8_t* out = scratch;
  int room = RECORD_MAX_PAYLOAD;
  if (encode_expression(&out, &room, value, where) != 0) return false;
  const int length = RECORD_MAX_PAYLOAD - room;
  // The limit depends on the encoded size of the value: 0FFh takes two bytes, so 63 / 2 = 31
  // copies fit, while 1 takes one byte and allows 63.
  if (count->value > RECORD_MAX_PAYLOAD / length) {
    error_at(where,
             "'%s' of %d bytes of a value other than 0 is stored as its bytes, and one line of data holds %d of "
             "them; fill with 0, or write the bytes with db",
             mnemonic, count->value, RECORD_MAX_PAYLOAD / length);
    return false;
  }
  std::uint8_t record[RECORD_MAX_LENGTH];
  record[0] = static_cast<std::uint8_t>(RECORD_KIND_DIRECTIVE + count->value * length);
  record[1] = DIR_DB;
  for (int i = 0; i < count->value; i++)
    std::memcpy(record + 2 + i * length, scratch, static_cast<std::size_t>(length));
  append_record(context, record);
  return true;
}

}  // namespace

bool translate_directive(PackContext* context, int code, const char* mnemonic, const ExprNode* operands,
                         unsigned flags) {
  ExprPtr slots[3];
  const DirectiveRow* row = directive_row(code);
  // A code without a table row is handled like one whose operands are not read: both end at the
  // "Unknown instruction" message.
  switch (row != nullptr ? row->operands : OPERANDS_NOT_READ) {
    case OPERANDS_ONE_VALUE: {
      if (!match_operand_list(TEMPLATE_ONE_VALUE, operands, slots, context->position))
        return invalid_arguments(context->position, mnemonic);
      // Under this dialect flag org is stored with the rorg code; other one-value directives keep
      // theirs.
      const int stored = code == DIR_ORG && (flags & DIALECT_ORG_IS_RORG) ? DIR_RORG : code;
      return encode_directive(context, stored, slots);
    }
    case OPERANDS_BREAK:
      if (operands == nullptr) return encode_directive(context, DIR_BREAK, nullptr);
      if (!match_operand_list(TEMPLATE_CONDITION, operands, slots, context->position))
        return invalid_arguments(context->position, mnemonic);
      return encode_directive(context, DIR_BREAK_COND, slots);
    case OPERANDS_JQ:
      // The form with a condition is tried first and its failure is silent, because `jq loop` is
      // valid too. An error follows if neither form fits, as with `jq po, loop`.
      if (match_operand_list(TEMPLATE_SHORT_COND_VALUE, operands, slots, context->position)) {
        return encode_directive(context, DIR_JQ_COND, slots);
      }
      if (!match_operand_list(TEMPLATE_ONE_VALUE, operands, slots, context->position))
        return invalid_arguments(context->position, mnemonic);
      return encode_directive(context, DIR_JQ, slots);
    case OPERANDS_NONE:
      if (operands != nullptr) return invalid_arguments(context->position, mnemonic);
      return encode_directive(context, code, nullptr);
    case OPERANDS_SYMBOL:
      // Just a bare name will do: `ifdef 5` and `ifdef (x)` are refused.
      if (operands == nullptr || operands->kind != EX_SYMBOL || operands->symbol == nullptr) {
        return invalid_arguments(context->position, mnemonic);
      }
      // The slots own their nodes while the operand tree stays with the caller, hence the copy.
      slots[0] = copy_expr(operands);
      return encode_directive(context, code, slots);
    case OPERANDS_STRING:
      if (!is_string(operands)) return invalid_arguments(context->position, mnemonic);
      emit_string(context, operands, code == DIR_STRING_ZERO);
      return true;
    case OPERANDS_VAR_REF:
      if (!is_string(operands)) return invalid_arguments(context->position, mnemonic);
      emit_incbin(context, operands->text);
      return true;
    case OPERANDS_FILL: return translate_fill(context, mnemonic, operands);
    case OPERANDS_DATA_LIST: return translate_data_list(context, code, operands, flags);
    case OPERANDS_NOT_READ: break;
  }
  error_at(context->position, "Unknown instruction '%s'", mnemonic);
  return false;
}

// Clears and refills the context's data_records, so it must not be called while a data list is
// being collected there; translate_data_list uses buffer_string instead. An empty string without a
// zero appends nothing.
void emit_string(PackContext* context, const ExprNode* string, bool zero_terminated) {
  RecordBuffer& buffer = context->data_records;
  buffer.clear();
  buffer_string(&buffer, string, zero_terminated);
  append_buffered(context, buffer);
}
