// Blocks of lines kept as comments: a macro definition, to its end word, and
// a #comment block, to its #endcomment; the block ends of fasmg.
#pragma once
#include <string_view>

struct PackContext;

/// The fasmg block ends that name what they end ("end repeat"); "end if" is endif.
bool blocks_is_end_word(std::string_view word);
/// A line inside a macro definition: kept whole as a '*' comment; an end
/// word ends the definition.
void blocks_macro_line(PackContext* context, const char* line);
/// A line of a #comment block: a comment record of its text, or the
/// #endcomment line, which ends the block, as a '*' comment.
void blocks_comment_line(PackContext* context, const char* line);
/// After the last line: a macro definition or a #comment block left open.
void blocks_end(PackContext* context);
