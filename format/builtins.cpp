#include "format/builtins.h"

#include <algorithm>
#include <cstring>

#include "builtins_table.inc"

namespace {

enum BuiltinSet { SET_ADDRESS = 0, SET_BYTES = 1, SET_FLAG_BITS = 2, SET_BCALL = 3 };

// Binary search of a by-name table; names there are lower case.
const BuiltinRow* builtin_search_name(int set, const char* key) {
  const BuiltinTable& table = builtins_by_name[set];
  const BuiltinRow* end = table.rows + table.count;
  const BuiltinRow* row = std::lower_bound(
      table.rows, end, key, [](const BuiltinRow& r, const char* k) { return std::strcmp(r.name, k) < 0; });
  if (row == end || std::strcmp(row->name, key) != 0) return nullptr;
  return row;
}

// Binary search of a by-value table; of equal values the first row is found.
const char* builtin_search_value(int set, std::uint32_t value) {
  const BuiltinTable& table = builtins_by_value[set];
  const BuiltinRow* end = table.rows + table.count;
  const BuiltinRow* row = std::lower_bound(
      table.rows, end, value, [](const BuiltinRow& r, std::uint32_t v) { return r.value < v; });
  if (row == end || row->value != value) return nullptr;
  return row->name;
}

// One character as the calculator mapping gives it, then A-Z lowered.
char builtin_key_char(unsigned char c) {
  if (c == '@') return 0x5B;
  if (c == '[') return static_cast<char>(0xC1);
  if (c >= 0x01 && c <= 0x1F) return ' ';
  if (c >= 0x7F) return '?';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return static_cast<char>(c);
}

}  // namespace

bool builtin_find(const char* name, bool bcall_operand, int* kind, int* value) {
  char key[BUILTIN_NAME_MAX + 2];
  std::size_t n = 0;
  for (; name[n] != '\0'; n++) {
    // One leading underscore plus the longest name is the longest key that can match.
    if (n >= sizeof key - 1) return false;
    key[n] = builtin_key_char(static_cast<unsigned char>(name[n]));
  }
  key[n] = '\0';

  if (const BuiltinRow* row = builtin_search_name(SET_ADDRESS, key)) {
    *kind = BUILTIN_ADDRESS;
    *value = static_cast<int>(row->value);
    return true;
  }
  if (const BuiltinRow* row = builtin_search_name(SET_BYTES, key)) {
    *kind = static_cast<int>(row->value >> 8);
    *value = static_cast<int>(row->value & 0xFF);
    return true;
  }
  if (const BuiltinRow* row = builtin_search_name(SET_FLAG_BITS, key)) {
    *kind = 0xC0;
    *value = static_cast<int>(row->value & 7);
    return true;
  }
  const BuiltinRow* bcall = nullptr;
  if (bcall_operand) bcall = builtin_search_name(SET_BCALL, key);
  if (bcall == nullptr && key[0] == '_') bcall = builtin_search_name(SET_BCALL, key + 1);
  if (bcall == nullptr) return false;
  *kind = BUILTIN_BCALL;
  *value = static_cast<int>(bcall->value);
  return true;
}

const char* builtin_name(int cls, unsigned value) {
  if (cls == BUILTIN_FLAG_BIT) return builtin_search_value(SET_FLAG_BITS, value);
  if (cls >= 0x55 && cls <= 0x5A) {
    if (value > 0xFF) return nullptr;
    return builtin_search_value(SET_BYTES, static_cast<std::uint32_t>(cls) * 256 + value);
  }
  if (cls == BUILTIN_BCALL) return builtin_search_value(SET_BCALL, value);
  if (cls == BUILTIN_ADDRESS) return builtin_search_value(SET_ADDRESS, value);
  return nullptr;
}
