// Comment records: 64-character pieces, paragraph joining and wrapping to the
// calculator screen, and '*' comments that keep unconverted source.
#pragma once

struct PackContext;

void emit_comment(PackContext* context, const char* text);
/// One record when `text` packs to at most 64 bytes of nibble text (up to 128
/// one-nibble characters); a longer text is split as by emit_comment.
void emit_comment_record(PackContext* context, const char* text);
/// '*' and the first `length` characters of `text`, after flushing.
void emit_source_comment(PackContext* context, const char* text, int length);
void flush_comment(PackContext* context);
/// The comment field of a line, from its first ';' to the end. For text printed
/// by srcunpack it is one record of the text after the ';' and one blank.
/// A comment with no text is an empty comment record; with the context's
/// `comments.wrap`, comment lines are joined into paragraphs and wrapped.
void take_comment(PackContext* context, const char* field);
/// An empty comment record with the context's `comments.blank_lines`.
void take_blank_line(PackContext* context);
/// True when `text` is stored as one comment record as it is: every character
/// has a form in the calculator's comments, and its nibble text fits a record.
bool comment_is_one_record(const char* text);
/// True when the calculator's comments can show character `c` as it is.
bool comment_char_has_form(unsigned char c);
/// The one warning of a file about comment characters that were replaced:
/// how many, and the first of them with its line.
void report_replaced_characters(const PackContext* context);
