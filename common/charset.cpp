#include "common/charset.h"

#include <array>
#include <cstdint>

#include "common/nibble.h"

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

namespace {

/// Width in pixels of the character with comment code `code`.
constexpr int width_of_code(int code) {
  // clang-format off
  switch (code) {
    case 0x00:
      return 1;
    case 0x04: case 0xB1: case 0xB7: case 0xBE: case 0xC5:
      return 2;
    case 0x05: case 0x09: case 0x0A: case 0xB0: case 0xB8: case 0xB9: case 0xBC: case 0xC4:
    case 0xE2: case 0xF3:
      return 3;
    case 0xB6: case 0xE1:
      return 5;
    case 0xB3: case 0xB4: case 0xBA: case 0xD0: case 0xF8: case 0xFD:
      return 6;
    default:
      return 4;
  }
  // clang-format on
}

// The widths by comment code, as a table that the compiler fills.
constexpr std::array<std::uint8_t, 256> code_widths = [] {
  std::array<std::uint8_t, 256> widths{};
  for (int code = 0; code < 256; code++) widths[code] = static_cast<std::uint8_t>(width_of_code(code));
  return widths;
}();

}  // namespace

int char_width(unsigned char c) { return code_widths[comment_encoding_table[c]]; }
