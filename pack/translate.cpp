// PLACEHOLDER: the line translator is not written yet. Until it replaces this
// file, no source line produces a record, so every input packs as an empty file.
#include "pack/translate.h"

void translate_line(PackContext*, const char*, unsigned) {}

void emit_label(PackContext*, const char*, unsigned) {}
