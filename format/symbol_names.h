// The names the calculator's assembler accepts for symbols and constants, and
// the one way a source name that is not such a name is stored: srcpack names a
// program's symbols so, and incpack a library's constants, so that the two meet.
#pragma once

/// The longest symbol name.
constexpr int SYMBOL_NAME_MAX = 32;
/// The longest base of a stored name; the counter "_000" follows it.
constexpr int SYMBOL_NAME_BASE_MAX = 28;
/// Room for a base, its counter and the terminator.
constexpr int SYMBOL_NAME_BUFFER = SYMBOL_NAME_BASE_MAX + 5;
/// Counters "_000" to "_999" tell apart the names of one base.
constexpr int SYMBOL_NAME_COUNTERS = 1000;

/// Whether `name` (calculator codes, `length` characters) is a symbol name as
/// it stands: a letter, '_', '[' (calculator 5Bh, the source's '@') or '.'
/// first, then letters, digits, '_' and '[', at most SYMBOL_NAME_MAX in all.
bool symbol_name_is_legal(const char* name, int length);

/// The base under which a name that is not legal is stored, into `out`
/// (SYMBOL_NAME_BUFFER bytes), terminated; returns its length. A name of up to
/// SYMBOL_NAME_BASE_MAX characters is its own base, a longer one is
/// abbreviated (head, initials of the middle words, last word); then each
/// character a name cannot hold becomes '['.
int symbol_name_base(const char* name, int length, char* out);

/// Put the counter "_%03d" of `counter` (0 to 999) after the base of
/// `base_length` characters in `out`.
void symbol_name_set_counter(char* out, int base_length, int counter);
