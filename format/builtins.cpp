#include "format/builtins.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "builtins_table.inc"
#include "common/charset.h"
#include "common/ctype.h"

namespace {

enum BuiltinSet { SET_ADDRESS = 0, SET_BYTES = 1, SET_FLAG_BITS = 2, SET_BCALL = BUILTIN_SET_BCALL };

// Index of the by-name rows of all sets, an open-addressing hash table that
// the compiler builds: each slot holds set * 4096 + row, or EMPTY_SLOT. A name
// occurs in one set only (the generator checks it), so one probe sequence
// finds it whatever its set.
constexpr const BuiltinRow* name_rows[4] = {by_name_0, by_name_1, by_name_2, by_name_3};
constexpr int name_counts[4] = {static_cast<int>(std::size(by_name_0)), static_cast<int>(std::size(by_name_1)),
                                static_cast<int>(std::size(by_name_2)), static_cast<int>(std::size(by_name_3))};
constexpr std::uint32_t NAME_SLOTS = 4096;  // a power of two, at least twice the rows
constexpr std::uint16_t EMPTY_SLOT = 0xFFFF;
static_assert(name_counts[0] + name_counts[1] + name_counts[2] + name_counts[3] <= NAME_SLOTS / 2);
static_assert(name_counts[0] < 4096 && name_counts[1] < 4096 && name_counts[2] < 4096 && name_counts[3] < 4096);

constexpr std::uint32_t name_hash(const char* name) {
  std::uint32_t hash = 2166136261u;
  for (; *name != '\0'; name++) hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
  return hash;
}

constexpr std::array<std::uint16_t, NAME_SLOTS> name_index = [] {
  std::array<std::uint16_t, NAME_SLOTS> slots{};
  for (std::uint16_t& slot : slots) slot = EMPTY_SLOT;
  for (int set = 0; set < 4; set++) {
    for (int row = 0; row < name_counts[set]; row++) {
      std::uint32_t at = name_hash(name_rows[set][row].name) & (NAME_SLOTS - 1);
      while (slots[at] != EMPTY_SLOT) at = (at + 1) & (NAME_SLOTS - 1);
      slots[at] = static_cast<std::uint16_t>(set * 4096 + row);
    }
  }
  return slots;
}();

// The by-name row of a lower-case key and its set in *set, or null.
const BuiltinRow* builtin_search_name(const char* key, int* set) {
  for (std::uint32_t at = name_hash(key) & (NAME_SLOTS - 1);; at = (at + 1) & (NAME_SLOTS - 1)) {
    std::uint16_t slot = name_index[at];
    if (slot == EMPTY_SLOT) return nullptr;
    const BuiltinRow* row = &name_rows[slot / 4096][slot % 4096];
    if (std::strcmp(row->name, key) == 0) {
      *set = slot / 4096;
      return row;
    }
  }
}

// Binary search of a by-value table; of equal values the first row is found.
const char* builtin_search_value(int set, std::uint32_t value) {
  const BuiltinTable& table = builtins_by_value[set];
  const BuiltinRow* end = table.rows + table.count;
  const BuiltinRow* row =
      std::lower_bound(table.rows, end, value, [](const BuiltinRow& r, std::uint32_t v) { return r.value < v; });
  if (row == end || row->value != value) return nullptr;
  return row->name;
}

// One character as the calculator mapping gives it, then A-Z lowered.
char builtin_key_char(unsigned char c) { return ctype_lower(ascii_to_calc_char(c)); }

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

  int set = -1;
  const BuiltinRow* row = builtin_search_name(key, &set);
  if (row != nullptr && set == SET_ADDRESS) {
    *kind = BUILTIN_ADDRESS;
    *value = static_cast<int>(row->value);
    return true;
  }
  if (row != nullptr && set == SET_BYTES) {
    *kind = static_cast<int>(row->value >> 8);
    *value = static_cast<int>(row->value & 0xFF);
    return true;
  }
  if (row != nullptr && set == SET_FLAG_BITS) {
    *kind = 0xC0;
    *value = static_cast<int>(row->value & 7);
    return true;
  }
  const BuiltinRow* bcall = nullptr;
  if (bcall_operand && row != nullptr && set == SET_BCALL) bcall = row;
  if (bcall == nullptr && key[0] == '_') {
    bcall = builtin_search_name(key + 1, &set);
    if (set != SET_BCALL) bcall = nullptr;
  }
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
