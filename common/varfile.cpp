#include "common/varfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/diag.h"
#include "common/files.h"

std::unique_ptr<VarFile> varfile_new(const char* path) {
  std::unique_ptr<VarFile> file(new VarFile);
  file->has_path = path != nullptr;
  if (path != nullptr) file->path = path;
  return file;
}

VarEntry* varfile_add(VarFile* file, std::uint8_t type, const char* name, bool archived) {
  std::unique_ptr<VarEntry> entry(new VarEntry);
  entry->type = type;
  entry->archived = archived ? 1 : 0;
  for (int i = 0; name != nullptr && i < 8 && name[i] != '\0'; i++) entry->name[i] = name[i];
  file->entries.push_back(std::move(entry));
  return file->entries.back().get();
}

void varentry_append(VarEntry* entry, const std::uint8_t* bytes, std::size_t n) {
  std::vector<std::uint8_t>& data = entry->data;
  if (data.size() + n > data.capacity()) {
    std::size_t room = data.size() + n + 1024;
    // Data beyond what a file can hold is never written; it grows by half
    // again, so that an oversized input still costs time linear in its size.
    if (room > VARFILE_MAX_DATA + 1024 && room < data.capacity() + data.capacity() / 2)
      room = data.capacity() + data.capacity() / 2;
    data.reserve(room);
  }
  if (bytes == nullptr) data.insert(data.end(), n, 0);
  else data.insert(data.end(), bytes, bytes + n);
}

int byte_sum(const std::uint8_t* bytes, std::size_t n) {
  int sum = 0;
  for (std::size_t i = 0; i < n; i++) sum += bytes[i];
  return sum;
}

unsigned varfile_checksum(const std::uint8_t* data, std::size_t n) {
  return static_cast<unsigned>(byte_sum(data, n)) & 0xFFFF;
}

bool varfile_has_signature(const char* bytes, std::size_t n) {
  static const char prefix[] = "**TI8";
  return n >= sizeof prefix - 1 && std::memcmp(bytes, prefix, sizeof prefix - 1) == 0;
}

// The output's path: "-" is standard output.
static const char* varfile_path(const VarFile* file) { return file->has_path ? file->path.c_str() : "-"; }

// The data section's length: the sum of the entries' headers and data.
unsigned long varfile_data_length(const VarFile* file) {
  unsigned long total = 0;
  for (const std::unique_ptr<VarEntry>& entry : file->entries)
    total += VARFILE_ENTRY_HEADER_SIZE + entry->data.size();
  return total;
}

// False after "Cannot write PATH: contents too large (...)" when the data
// section does not fit its 16-bit length word. The figures are the
// variables' data and what they may hold: the data section less the header
// of each entry (65 518 bytes for one variable).
bool varfile_fits(const VarFile* file) {
  unsigned long total = varfile_data_length(file);
  if (total <= VARFILE_MAX_DATA) return true;
  unsigned long count = static_cast<unsigned long>(file->entries.size());
  unsigned long headers = count * VARFILE_ENTRY_HEADER_SIZE;
  unsigned long room = headers < VARFILE_MAX_DATA ? VARFILE_MAX_DATA - headers : 0;
  char limit[32];
  if (room >= 1000) std::snprintf(limit, sizeof limit, "%lu %03lu", room / 1000, room % 1000);
  else std::snprintf(limit, sizeof limit, "%lu", room);
  std::string name = output_display_name(varfile_path(file));
  if (count <= 1) {
    error("Cannot write %s: contents too large (%lu bytes; a variable holds at most %s)", name.c_str(),
          total - headers, limit);
  } else {
    error("Cannot write %s: contents too large (%lu bytes; %lu variables hold at most %s together)", name.c_str(),
          total - headers, count, limit);
  }
  return false;
}

static void varfile_put_word(std::uint8_t* out, unsigned value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

int varfile_write(std::FILE* stream, const VarFile* file) {
  if (!varfile_fits(file)) return 1;
  unsigned long total = varfile_data_length(file);

  std::uint8_t header[VARFILE_HEADER_SIZE + 2] = {};
  std::memcpy(header, VARFILE_SIGNATURE, sizeof VARFILE_SIGNATURE);
  varfile_put_word(header + sizeof header - 2, static_cast<unsigned>(total));
  errno = 0;
  bool ok = std::fwrite(header, 1, sizeof header, stream) == sizeof header;

  int checksum = 0;
  for (std::size_t i = 0; ok && i < file->entries.size(); i++) {
    const VarEntry& entry = *file->entries[i];
    unsigned n = static_cast<unsigned>(entry.data.size());
    // The header length word, the entry header, the data length again.
    std::uint8_t head[VARFILE_ENTRY_HEADER_SIZE] = {};
    varfile_put_word(head, VARFILE_ENTRY_HEADER_LENGTH);
    std::uint8_t* entry_header = head + 2;
    varfile_put_word(entry_header, n);
    entry_header[VARFILE_ENTRY_TYPE] = entry.type;
    std::memcpy(entry_header + VARFILE_ENTRY_NAME, entry.name, VARFILE_ENTRY_NAME_SIZE);
    entry_header[VARFILE_ENTRY_FLAGS] = entry.archived ? VARFILE_ARCHIVED : 0x00;
    varfile_put_word(head + 2 + VARFILE_ENTRY_HEADER_LENGTH, n);
    checksum += byte_sum(head, sizeof head) + byte_sum(entry.data.data(), n);
    ok = std::fwrite(head, 1, sizeof head, stream) == sizeof head &&
         (n == 0 || std::fwrite(entry.data.data(), 1, n, stream) == n);
  }
  if (ok) {
    std::uint8_t sum[VARFILE_CHECKSUM_SIZE];
    varfile_put_word(sum, static_cast<unsigned>(checksum) & 0xFFFF);
    ok = std::fwrite(sum, 1, sizeof sum, stream) == sizeof sum;
  }
  if (!ok) {
    output_report_write_error(stream, output_display_name(varfile_path(file)), errno);
    return 1;
  }
  return 0;
}

static int varfile_writer(std::FILE* stream, const void* ctx) {
  return varfile_write(stream, static_cast<const VarFile*>(ctx));
}

int varfile_save(const VarFile* file) {
  // Checked before any file is made for it.
  if (!varfile_fits(file)) return 1;
  return save_file_atomically(varfile_path(file), varfile_writer, file);
}

namespace {

// The input after the file header. The data section and its checksum are
// read ahead, so that damage is known before any entry is used; reads take
// those bytes first and then go on in the stream.
struct ReadAhead {
  std::FILE* stream = nullptr;
  std::vector<std::uint8_t> ahead;
  std::size_t position = 0;
  unsigned long total = 0;  // bytes read from the stream after the file header
};

bool read_bytes(ReadAhead* in, std::vector<std::uint8_t>* buffer, std::size_t wanted) {
  buffer->resize(wanted);
  std::size_t taken = std::min(wanted, in->ahead.size() - in->position);
  if (taken > 0) std::memcpy(buffer->data(), in->ahead.data() + in->position, taken);
  in->position += taken;
  if (taken == wanted) return true;
  std::size_t got = std::fread(buffer->data() + taken, 1, wanted - taken, in->stream);
  in->total += got;
  return got == wanted - taken;
}

// The bytes left in the stream, counted up to one more than VARFILE_TRAILING_COUNTED.
unsigned long count_rest(std::FILE* stream) {
  unsigned long count = 0;
  char buffer[4096];
  std::size_t got;
  while (count <= VARFILE_TRAILING_COUNTED && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
    count += got;
  return std::min(count, VARFILE_TRAILING_COUNTED + 1);
}

long read_word(ReadAhead* in) {
  std::vector<std::uint8_t> word;
  return read_bytes(in, &word, VARFILE_WORD_SIZE) ? word[0] | word[1] << 8 : -1;
}

VarFileChecksum read_ahead(ReadAhead* in, std::size_t section) {
  in->ahead.resize(section + VARFILE_CHECKSUM_SIZE);
  in->ahead.resize(std::fread(in->ahead.data(), 1, in->ahead.size(), in->stream));
  in->total += in->ahead.size();
  if (in->ahead.size() < section) return VARFILE_CHECKSUM_GOOD;
  if (in->ahead.size() < section + VARFILE_CHECKSUM_SIZE) return VARFILE_CHECKSUM_MISSING;
  unsigned stored = in->ahead[section] | in->ahead[section + 1] << 8;
  return varfile_checksum(in->ahead.data(), section) == stored ? VARFILE_CHECKSUM_GOOD : VARFILE_CHECKSUM_BAD;
}

}  // namespace

VarFileRead varfile_read(std::FILE* stream) {
  VarFileRead result;
  std::uint8_t header[VARFILE_HEADER_SIZE];
  if (std::fread(header, 1, sizeof header, stream) != sizeof header ||
      std::memcmp(header, VARFILE_SIGNATURE, VARFILE_SIGNATURE_CHECKED) != 0) {
    result.status = VARFILE_READ_NOT_VARFILE;
    return result;
  }
  result.signature_unusual =
      std::memcmp(header + VARFILE_SIGNATURE_CHECKED, VARFILE_SIGNATURE + VARFILE_SIGNATURE_CHECKED,
                  sizeof VARFILE_SIGNATURE - VARFILE_SIGNATURE_CHECKED) != 0;
  ReadAhead in;
  in.stream = stream;
  long remaining = read_word(&in);
  if (remaining < 0) {
    result.status = VARFILE_READ_CUT;
    result.cut_in_header = true;
    return result;
  }
  const unsigned long section = static_cast<unsigned long>(remaining);
  result.checksum = read_ahead(&in, section);
  const bool section_whole = in.ahead.size() >= section;
  std::vector<std::uint8_t> entry_header;
  while (remaining > 0) {
    long header_len = read_word(&in);
    if (header_len < 0) {
      result.status = VARFILE_READ_CUT;
      return result;
    }
    bool header_read = read_bytes(&in, &entry_header, static_cast<std::size_t>(header_len));
    std::unique_ptr<VarEntry> entry(new VarEntry);
    long data_len = header_read ? read_word(&in) : -1;
    bool data_read = data_len >= 0 && read_bytes(&in, &entry->data, static_cast<std::size_t>(data_len));
    if (header_read && entry_header.size() > VARFILE_ENTRY_TYPE) entry->type = entry_header[VARFILE_ENTRY_TYPE];
    for (std::size_t i = 0;
         header_read && i < VARFILE_ENTRY_NAME_SIZE && VARFILE_ENTRY_NAME + i < entry_header.size(); i++)
      entry->name[i] = static_cast<char>(entry_header[VARFILE_ENTRY_NAME + i]);
    if (header_read && entry_header.size() > VARFILE_ENTRY_FLAGS)
      entry->archived = (entry_header[VARFILE_ENTRY_FLAGS] & VARFILE_ARCHIVED) != 0;
    VarFileOddEntry odd;
    odd.index = result.file.entries.size();
    odd.name.assign(entry->name, strnlen(entry->name, VARFILE_ENTRY_NAME_SIZE));
    odd.header_length = header_len;
    if (header_read && entry_header.size() >= VARFILE_WORD_SIZE)
      odd.first_length = entry_header[0] | entry_header[1] << 8;
    odd.second_length = data_len;
    bool usual_header = header_len == VARFILE_ENTRY_HEADER_LENGTH || header_len == VARFILE_ENTRY_HEADER_SHORT;
    if (!data_read) {
      // In a file whose data section is all there, an entry header of
      // another length is the likely reason the rest seems cut: it is
      // said with the cut.
      if (!usual_header && section_whole) {
        odd.first_length = odd.second_length = -1;
        result.odd_entries.push_back(odd);
      }
      result.status = VARFILE_READ_CUT;
      return result;
    }
    if (!usual_header || odd.first_length != data_len) result.odd_entries.push_back(odd);
    result.file.entries.push_back(std::move(entry));
    // The entry's header and data, and the two length words before them.
    remaining -= header_len + data_len + 2 * VARFILE_WORD_SIZE;
  }
  // What follows the checksum (entries that run past the section have read some of it).
  unsigned long length = in.total + count_rest(stream);
  unsigned long end = VARFILE_WORD_SIZE + section + VARFILE_CHECKSUM_SIZE;
  if (length > end) result.trailing = std::min(length - end, VARFILE_TRAILING_COUNTED + 1);
  return result;
}
