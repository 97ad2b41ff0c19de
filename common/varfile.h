// Reader and writer of TI-83 Plus variable files (.8xv).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/// The file header: the signature, then a comment of zero bytes, then the
/// length word of the data section.
constexpr std::uint8_t VARFILE_SIGNATURE[11] = {'*', '*', 'T', 'I', '8', '3', 'F', '*', 0x1A, 0x0A, 0x00};
constexpr std::size_t VARFILE_COMMENT_SIZE = 42;
constexpr std::size_t VARFILE_HEADER_SIZE = sizeof VARFILE_SIGNATURE + VARFILE_COMMENT_SIZE;
/// The part of the signature a reader checks.
constexpr std::size_t VARFILE_SIGNATURE_CHECKED = 8;
/// Numbers in the file are little-endian words of two bytes.
constexpr std::size_t VARFILE_WORD_SIZE = 2;
/// The data section holds at most this many bytes (its length is one word).
constexpr unsigned long VARFILE_MAX_DATA = 0xFFFF;
/// After the data section: the low 16 bits of the sum of its bytes.
constexpr std::size_t VARFILE_CHECKSUM_SIZE = 2;

/// An entry of the data section: a word giving the length of the entry
/// header that follows it (13), the entry header (data length, type, name,
/// version, flags), the data length again, then the data.
constexpr std::size_t VARFILE_ENTRY_HEADER_SIZE = 17;
constexpr unsigned VARFILE_ENTRY_HEADER_LENGTH = 13;
/// The shorter entry header of older files: no version and flag bytes.
constexpr unsigned VARFILE_ENTRY_HEADER_SHORT = 11;
/// Offsets inside the entry header after its length word.
constexpr std::size_t VARFILE_ENTRY_TYPE = 2;
constexpr std::size_t VARFILE_ENTRY_NAME = 3;
constexpr std::size_t VARFILE_ENTRY_NAME_SIZE = 8;
constexpr std::size_t VARFILE_ENTRY_FLAGS = 12;
/// The flag byte of a variable kept in archive memory.
constexpr std::uint8_t VARFILE_ARCHIVED = 0x80;

/// One variable of a VarFile. `data` is written to the file as it stands (for
/// an AppVar it begins with the AppVar's own size word, filled by the caller).
struct VarEntry {
  std::uint8_t type = 0;
  std::uint8_t archived = 0;
  char name[9] = {};               // at most 8 characters, zero padded
  std::vector<std::uint8_t> data;  // len = data.size(), cap = data.capacity()
};

/// A variable file under construction; entries are written in order.
struct VarFile {
  bool has_path = false;  // false or "-": standard output
  std::string path;
  std::vector<std::unique_ptr<VarEntry>> entries;
};

/// The data section's length: for each variable its entry header and data.
unsigned long varfile_data_length(const VarFile* file);
/// Whether the data section fits its length word; when it does not, the
/// "contents too large" message is written and nothing else happens.
bool varfile_fits(const VarFile* file);
std::unique_ptr<VarFile> varfile_new(const char* path);
/// Append an empty variable; `name` is cut to its first 8 characters.
VarEntry* varfile_add(VarFile* file, std::uint8_t type, const char* name, bool archived);
/// Append `n` bytes (zero bytes when `bytes` is null). Grows to len + n + 1024
/// (by half again beyond the 64 KiB that a file can hold).
void varentry_append(VarEntry* entry, const std::uint8_t* bytes, std::size_t n);
/// Write the whole file to an open binary stream; 0 on success, 1 after a message.
int varfile_write(std::FILE* stream, const VarFile* file);
/// Write the file to its path (standard output for none or "-"); 0 or 1. A
/// regular file is replaced only after a complete write (save_file_atomically).
int varfile_save(const VarFile* file);
int byte_sum(const std::uint8_t* bytes, std::size_t n);
/// The checksum that follows the data section of a variable file: the low 16
/// bits of the sum of its `n` bytes.
unsigned varfile_checksum(const std::uint8_t* data, std::size_t n);

/// How reading a variable file ended.
enum VarFileReadStatus {
  VARFILE_READ_OK,
  VARFILE_READ_NOT_VARFILE,  // shorter than the header, or another signature
  VARFILE_READ_CUT,          // the input ends inside an entry
};
/// What the checksum after the data section says.
enum VarFileChecksum {
  VARFILE_CHECKSUM_GOOD,     // it agrees, or the data section itself is cut
  VARFILE_CHECKSUM_BAD,      // it does not agree with the data
  VARFILE_CHECKSUM_MISSING,  // the input ends after the data, before the whole checksum
};
/// An entry whose header is not as every writer makes it.
struct VarFileOddEntry {
  std::size_t index = 0;   // in VarFileRead::file.entries (for a cut entry, the one it would be)
  std::string name;        // the variable name in the header, "" when the header is cut
  long header_length = 0;  // the first word: 13 (or 11, without version and flag bytes)
  long first_length = -1;  // the data length in the entry header (-1: the header is too short for it, or cut)
  long second_length = 0;  // the data length before the data, which is read (-1: cut)
};
/// The bytes after the checksum that a reader counts before it says "more than".
constexpr unsigned long VARFILE_TRAILING_COUNTED = 1UL << 20;
struct VarFileRead {
  VarFileReadStatus status = VARFILE_READ_OK;
  VarFileChecksum checksum = VARFILE_CHECKSUM_GOOD;
  bool cut_in_header = false;      // VARFILE_READ_CUT before the length of the data section
  bool signature_unusual = false;  // the bytes after "**TI83F*" are not 1A 0A 00
  std::vector<VarFileOddEntry> odd_entries;
  /// Bytes after the checksum (after a whole read only), at most
  /// VARFILE_TRAILING_COUNTED + 1: that many stands for "more".
  unsigned long trailing = 0;
  /// Every whole entry before the end or the cut, in file order; the type,
  /// name and archived flag as far as its entry header holds them.
  VarFile file;
};
/// Read a variable file from a binary stream. The entries are taken while
/// the data section's length word says more follow; their own length words
/// are trusted, so reading may go on past the checksum. What is odd about the
/// file is noted in the result; a whole file is read to its end to count the
/// bytes after the checksum. Writes no message.
VarFileRead varfile_read(std::FILE* stream);

/// True when the `n` bytes begin as every calculator variable file does, of
/// any kind (.8xv, .8xp, .83p, ...): with "**TI8".
bool varfile_has_signature(const char* bytes, std::size_t n);
