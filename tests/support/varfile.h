// The .8xv container as the tests write and read it, written from the file's
// layout and independent of the programs' own reader and writer: a 55-byte
// header, a 17-byte entry header per variable, then a checksum of the entries.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

/// One variable of a variable file.
struct TestVariable {
  int type = 0x15;
  std::string name;  // without its zero padding
  std::string data;  // as stored in the file: for an AppVar its size word first
  int flag = 0;      // 0x80: archived
};

/// A little-endian word as two bytes.
inline std::string word_bytes(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

/// A variable file holding `variables`, with its header and checksum.
inline std::string test_varfile(const std::vector<TestVariable>& variables) {
  std::string section;
  for (const TestVariable& v : variables) {
    std::string name = v.name;
    name.resize(8, '\0');
    section += word_bytes(13) + word_bytes(static_cast<int>(v.data.size())) + static_cast<char>(v.type) + name +
               '\0' + static_cast<char>(v.flag) + word_bytes(static_cast<int>(v.data.size())) + v.data;
  }
  int sum = 0;
  for (unsigned char c : section) sum += c;
  return std::string("**TI83F*\x1A\x0A\x00", 11) + std::string(42, '\0') +
         word_bytes(static_cast<int>(section.size())) + section + word_bytes(sum);
}

/// An AppVar of `body`: its data is the body's size word, then the body.
inline TestVariable test_appvar(const std::string& body, const std::string& name) {
  return {0x15, name, word_bytes(static_cast<int>(body.size())) + body, 0};
}

/// The variables of a variable file, checking its signature, lengths, entry
/// headers and checksum along the way (each mismatch is a test failure).
inline std::vector<TestVariable> test_read_varfile(const std::string& file) {
  std::vector<TestVariable> variables;
  EXPECT_GE(file.size(), 57u);
  if (file.size() < 57) return variables;
  EXPECT_EQ(file.substr(0, 11), std::string("**TI83F*\x1A\x0A\x00", 11));
  EXPECT_EQ(file.substr(11, 42), std::string(42, '\0'));
  std::size_t length = static_cast<std::size_t>(word_at(file, 53));
  EXPECT_EQ(file.size(), 55 + length + 2);
  if (file.size() != 55 + length + 2) return variables;
  unsigned sum = 0;
  for (std::size_t i = 55; i < 55 + length; i++) sum += static_cast<unsigned char>(file[i]);
  EXPECT_EQ(word_at(file, 55 + length), static_cast<int>(sum & 0xFFFF)) << "checksum";
  std::size_t at = 55;
  while (at + 17 <= 55 + length) {
    EXPECT_EQ(word_at(file, at), 13);
    int n = word_at(file, at + 2);
    EXPECT_EQ(word_at(file, at + 15), n);
    EXPECT_EQ(file[at + 13], '\0') << "version byte";
    TestVariable v;
    v.type = static_cast<unsigned char>(file[at + 4]);
    v.name = file.substr(at + 5, 8);
    v.name.erase(v.name.find_last_not_of('\0') + 1);
    v.flag = static_cast<unsigned char>(file[at + 14]);
    v.data = file.substr(at + 17, static_cast<std::size_t>(n));
    variables.push_back(v);
    at += 17 + static_cast<std::size_t>(n);
  }
  EXPECT_EQ(at, 55 + length);
  return variables;
}

/// The one variable of a variable file that must hold exactly one.
inline TestVariable test_read_one_variable(const std::string& file) {
  std::vector<TestVariable> variables = test_read_varfile(file);
  EXPECT_EQ(variables.size(), 1u);
  return variables.empty() ? TestVariable{-1, "", "", -1} : variables[0];
}
