/*
 * Converts whole strings one byte for one byte, so the length stays the same and a zero byte does
 * not end the text.
 */
#include "common/charset.h"

std::string ascii_to_calc(const std::string& text) {
  std::string out(text);
  for (char& ch : out) ch = ascii_to_calc_char(static_cast<unsigned char>(ch));
  return out;
}

std::string calc_to_ascii(const std::string& text) {
  std::string out(text);
  for (char& ch : out) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0x5B) ch = '@';
    else if (c == 0xC1) ch = '[';
    else if (c < 0x20 || c > 0x7E) ch = '?';
  }
  return out;
}
