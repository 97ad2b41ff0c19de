// Completing a packed source variable after its last record.
#pragma once

struct PackContext;

/// Complete the variable of `context` after its last record: symbol index,
/// name block, imports, the section entries ("MAIN" alone for an ordinary
/// source), header and size word.
void srcpack_complete_variable(PackContext* context);
