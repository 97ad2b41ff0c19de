#include "format/builtins.h"

#include <cstring>

#include "builtins_table.inc"

// Lookup functions are filled in with the builtin constants work.
