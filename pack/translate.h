// Line translator: one source line into statement records.
#pragma once

struct PackContext;

void translate_line(PackContext* context, const char* line, unsigned flags);
void emit_label(PackContext* context, const char* label, unsigned flags);
