// Comment records: 64-character pieces, paragraph joining and wrapping to the
// calculator screen, and '*' comments that keep unconverted source.
#pragma once

struct PackContext;

bool is_space(int c);
void emit_comment(PackContext* context, const char* text);
/// '*' and the first `length` characters of `text`, after flushing.
void emit_source_comment(PackContext* context, const char* text, int length);
void flush_comment(PackContext* context);
/// The comment field of a line, from its first ';' to the end.
void take_comment(PackContext* context, const char* field, unsigned flags);
void take_blank_line(PackContext* context, unsigned flags);
