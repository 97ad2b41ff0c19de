// Byte strings of the tests: written as hexadecimal text ("C3 09 00 05 C7"),
// joined, and read back a little-endian word at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/// Bytes from hexadecimal text, two digits each; anything else between bytes
/// (blanks, line ends, comments without hex digits) is ignored.
inline Bytes hex(const std::string& text) {
  Bytes bytes;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    bool decimal = c >= '0' && c <= '9';
    bool letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!decimal && !letter) continue;
    value = value * 16 + static_cast<unsigned>(decimal ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return bytes;
}

/// The bytes of hex() as a string, for comparing with file contents.
inline std::string hex_string(const std::string& text) {
  Bytes bytes = hex(text);
  return std::string(bytes.begin(), bytes.end());
}

/// `count` bytes as hexadecimal text, the inverse of hex().
inline std::string hex(const std::uint8_t* bytes, int count) {
  std::string text;
  char piece[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof piece, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += piece;
  }
  return text;
}

/// The bytes of a string, such as a file read whole.
inline Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes& operator+=(Bytes& a, const Bytes& b) {
  for (std::uint8_t byte : b) a.push_back(byte);  // insert trips a false array-bounds warning of g++ 12
  return a;
}

inline Bytes operator+(Bytes a, const Bytes& b) { return a += b; }

/// The little-endian word at `at` of a byte string (Bytes or std::string).
template <typename ByteString>
int word_at(const ByteString& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
