// Test helpers of the unpacker.
#pragma once
#include "unpack/print_expr.h"

/// Symbol 5 is "start", 300 exists without a name, everything else is absent.
inline NameTable sample_names() {
  NameTable table;
  table.names.resize(301);
  table.names[5] = "start";
  return table;
}
