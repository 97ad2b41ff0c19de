// Conversions between ASCII and TI-83 Plus calculator character codes.
#pragma once
#include <string>

/// '@' -> 0x5B, '[' -> 0xC1, 0x01-0x1F -> space, 0x7F-0xFF -> '?'.
std::string ascii_to_calc(const std::string& text);
/// The calculator code of one ASCII character, by the same mapping (inline:
/// comments and names are mapped a character at a time).
inline char ascii_to_calc_char(unsigned char c) {
  if (c == '@') return '\x5B';
  if (c == '[') return '\xC1';
  if (c >= 0x01 && c <= 0x1F) return ' ';
  if (c >= 0x7F) return '?';
  return static_cast<char>(c);
}
/// 0x5B -> '@', 0xC1 -> '[', other bytes outside 0x20-0x7E -> '?'.
std::string calc_to_ascii(const std::string& text);
