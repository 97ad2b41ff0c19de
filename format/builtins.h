// The 1380 TI-83 Plus system equates known to both converters, as constant
// tables generated at build time from data/builtins.tsv.
#pragma once
#include <cstdint>

/// Class bytes of the builtin tables.
constexpr int BUILTIN_FLAG_BIT = 0x00;
constexpr int BUILTIN_BCALL = 0x64;
constexpr int BUILTIN_ADDRESS = 0x65;

struct BuiltinRow {
  std::uint32_t value;
  const char* name;
};

/// The tables: by name (lower-case names, sorted by name) for the packer and
/// by value (TI's capitalisation, sorted by value) for the unpacker.
/// Sets: 0 = class 0x65, 1 = classes 0x55-0x5A, 2 = class 0, 3 = class 0x64.
struct BuiltinTable {
  const BuiltinRow* rows;
  int count;
};
/// The set of the bcall routines, whose names are kept without their '_'.
constexpr int BUILTIN_SET_BCALL = 3;
extern const BuiltinTable builtins_by_name[4];
extern const BuiltinTable builtins_by_value[4];

/// Find a builtin by identifier text (case ignored; a leading '_' selects a
/// bcall, as does `bcall_operand`). On success sets *kind (0x65, 0x64,
/// 0x55-0x5A, or 0xC0 for a flag bit) and *value (address, byte or bit number).
bool builtin_find(const char* name, bool bcall_operand, int* kind, int* value);
/// TI's name for a class and value (class 0: offset * 256 + 0xC0 + bit), or null.
const char* builtin_name(int cls, unsigned value);
