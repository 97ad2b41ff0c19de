// Nibble text: the 4-bit packed form of names and comments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern const std::uint8_t name_encoding_table[256];
extern const std::uint8_t comment_encoding_table[256];

/// Pack `n` bytes through a 256-entry encoding table.
std::vector<std::uint8_t> nibble_pack(const std::uint8_t* input, std::size_t n, const std::uint8_t* table);
/// nibble_pack into `out`, which has room for `n` bytes (the packed form is
/// never longer than its input); the number of bytes written.
std::size_t nibble_pack_into(const std::uint8_t* input, std::size_t n, const std::uint8_t* table,
                             std::uint8_t* out);
/// A name (calculator string) with its terminator, in the name alphabet.
std::vector<std::uint8_t> pack_name_text(const std::string& name);
/// Comment text (calculator string, no terminator), in the comment alphabet.
/// srcpack packs comments in place (nibble_pack_into); this is the inverse of
/// unpack_comment_text beside it, with which the tests build comment records.
std::vector<std::uint8_t> pack_comment_text(const std::string& text);
/// Bytes a packed name occupies: index of the first byte with low nibble 0,
/// plus one; `available` when none lies within it (0 when available <= 0).
int name_text_length(const std::uint8_t* bytes, int available);
/// Decode one packed name, never reading past `available` bytes; ASCII result.
std::string unpack_name_text(const std::uint8_t* bytes, int available);
/// Decode the `count` payload bytes of a comment record; ASCII result.
std::string unpack_comment_text(const std::uint8_t* bytes, int count);
/// Width in pixels (1 to 6) of calculator character `c` in the small font,
/// listed by the character's code in the comment alphabet.
int char_width(unsigned char c);
