/*
 * Tests whether a source name can stand as a calculator symbol, and derives a storable base and
 * numbered variants for one that cannot. A long name is first shortened word by word, from its end
 * towards its start, and only then are unusable characters replaced, so the word splitting still
 * sees the original separators. The counter goes on last, at the length the base step returned.
 */
#include "format/symbol_names.h"

#include <cstring>

#include "common/ctype.h"

namespace {

/// First character of a calculator name ('[' is calculator code 0x5B).
bool is_name_start(unsigned char c) {
  return ctype_is_upper(c) || ctype_is_lower(c) || c == '_' || c == '[' || c == '.';
}

/// Later character of a calculator name.
bool is_name_char(unsigned char c) {
  return ctype_is_digit(c) || ctype_is_upper(c) || ctype_is_lower(c) || c == '_' || c == '[';
}

/// Start of the word that ends before position `p`, or -1.
int word_start(const char* name, int p) {
  // `p` is an exclusive end, so passing each result back in walks the words from right to left:
  // "copy_fast" gives 5, then 0, then -1.
  if (p <= 0) return -1;
  if (name[p - 1] == '_' || name[p - 1] == '.') {
    while (p > 0 && (name[p - 1] == '_' || name[p - 1] == '.')) p--;
    if (p == 0) return -1;
  }
  unsigned char c = static_cast<unsigned char>(name[p - 1]);
  if (ctype_is_digit(c)) {
    while (p > 0 && ctype_is_digit(name[p - 1])) p--;
  } else if (ctype_is_upper(c)) {
    while (p > 0 && ctype_is_upper(name[p - 1])) p--;
  } else if (ctype_is_lower(c)) {
    while (p > 0 && ctype_is_lower(name[p - 1])) p--;
    // One capital before a lower-case run belongs to its word, so "LCDCopy" splits into "LCD" and
    // "Copy".
    if (p > 0 && ctype_is_upper(name[p - 1])) p--;
  } else {
    p--;
  }
  return p;
}

/// The abbreviation work area: a front part growing up and a back part growing
/// down, with `room` free bytes between them.
struct FillArea {
  char bytes[SYMBOL_NAME_BASE_MAX];
  int front = 0;
  int room = SYMBOL_NAME_BASE_MAX;
};

void fill_front(FillArea* area, const char* text, int k) {
  int n = k < area->room ? k : area->room;
  std::memcpy(area->bytes + area->front, text, n);
  area->front += n;
  area->room -= n;
}

void fill_back(FillArea* area, const char* text, int k) {
  int n = k < area->room ? k : area->room;
  // Text that does not fit loses its end, not its beginning, here as in fill_front.
  std::memcpy(area->bytes + area->front + area->room - n, text, n);
  area->room -= n;
}

/// Abbreviate a name longer than 28 characters into `out` (28 bytes):
/// head, initials of the middle words, last word.
void abbreviate(const char* name, int length, char* out) {
  FillArea area;
  // Reserves the last byte for the terminator, so an abbreviation has at most 27 characters.
  fill_back(&area, "", 1);
  int last = word_start(name, length);
  if (last < 0 || word_start(name, last) < 0) {
    fill_front(&area, name, length);
  } else {
    char first = name[0];
    fill_front(&area, name, first == '_' || first == '.' || first == '[' ? 2 : 1);
    fill_front(&area, "__", 2);
    fill_back(&area, name + last, length - last);
    // Gives back the second '_', leaving at least one free byte for the mark made below when
    // initials are left out.
    area.front--;
    area.room++;
    // "GraphicsBufferCopyRoutineFast" gains R, C and B in turn and ends as "G_B_C_R_Fast".
    for (int p = word_start(name, last); p > 0; p = word_start(name, p)) {
      if (area.room >= 2) {
        fill_back(&area, "_", 1);
        fill_back(&area, name + p, 1);
      } else {
        // With no byte free, the initial added last is given up: the '_' lands on the one after
        // it, and the move below closes over the initial. Either way a double '_' shows where
        // words are missing.
        if (area.room == 0) area.room = 2;
        fill_back(&area, "_", 1);
        break;
      }
    }
  }
  if (area.room != 0) {
    std::memmove(area.bytes + area.front, area.bytes + area.front + area.room,
                 SYMBOL_NAME_BASE_MAX - area.front - area.room);
  }
  std::memcpy(out, area.bytes, SYMBOL_NAME_BASE_MAX);
}

bool legal(const char* name, int length) {
  if (length > SYMBOL_NAME_MAX || !is_name_start(static_cast<unsigned char>(name[0]))) return false;
  for (int i = 1; i < length; i++) {
    if (!is_name_char(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

bool symbol_name_is_legal(const char* name, int length) { return legal(name, length); }

int symbol_name_base(const char* name, int length, char* out) {
  if (length <= SYMBOL_NAME_BASE_MAX) {
    std::memcpy(out, name, static_cast<std::size_t>(length));
    out[length] = '\0';
  } else {
    abbreviate(name, length, out);
  }
  int base_length = static_cast<int>(std::strlen(out));
  // Replacement is one for one, so the length stays valid: "2nd-pass" becomes "[nd[pass".
  if (!is_name_start(static_cast<unsigned char>(out[0]))) out[0] = '[';
  for (int i = 1; i < base_length; i++) {
    if (!is_name_char(static_cast<unsigned char>(out[i]))) out[i] = '[';
  }
  return base_length;
}

void symbol_name_set_counter(char* out, int base_length, int counter) {
  // The remainder keeps the number to three digits; 42 is written as "_042".
  unsigned n = static_cast<unsigned>(counter) % SYMBOL_NAME_COUNTERS;
  // Writes five bytes from the base's end, replacing an earlier counter, so one buffer can serve
  // for several tries.
  char* p = out + base_length;
  p[0] = '_';
  p[1] = static_cast<char>('0' + n / 100);
  p[2] = static_cast<char>('0' + n / 10 % 10);
  p[3] = static_cast<char>('0' + n % 10);
  p[4] = '\0';
}
