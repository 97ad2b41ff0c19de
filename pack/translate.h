// Line translator: one source line into statement records.
#pragma once

struct PackContext;

/// Translate line `line_number` of the input (the position of its messages).
void translate_line(PackContext* context, const char* line, long long line_number, unsigned flags);
/// After the last line of an input: the pending comment, a macro definition
/// left open, the comment characters replaced, and the warnings not shown.
void translate_end(PackContext* context);
