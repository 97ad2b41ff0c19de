// Test helpers: byte strings written as hexadecimal text ("C3 09 00 05 C7").
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const std::string& text) {
  Bytes bytes;
  unsigned value = 0;
  int digits = 0;
  for (char c : text + " ") {
    if (c == ' ') {
      if (digits > 0) bytes.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
      continue;
    }
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    digits++;
  }
  return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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
