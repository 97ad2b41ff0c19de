// Reading include files as people write them, one line at a time: the
// definitions in every common form with their values, and the messages.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/// One accepted equate: the label as written and its value (low 16 bits stored).
struct IncDefinition {
  std::string label;
  long long value = 0;  // 64 bits on every platform
  long long line = 0;   // input line, for messages
  bool stored = true;   // false: the name cannot be stored, and was reported so
};

/// One message about a line, without the "file:line: " in front.
struct IncMessage {
  long long line = 0;
  const char* kind = "";  // a warning's format: what makes its kind for the limit of each kind
  std::string text;
  bool error = false;  // an error, which the exit status counts; otherwise a warning
};

/// What reading a whole include file found.
struct IncReading {
  std::vector<IncDefinition> definitions;  // in input order, each with its value
  std::vector<IncMessage> messages;        // in line order
  bool error = false;                      // a line could not be read: exit status 3
  long long skipped = 0;                   // lines that define no constant
  long long messages_left_out = 0;         // messages past what is kept, counted only
};

/// Reading the lines of an include file in every common form, one line at a
/// time: definitions, with expressions computed at the end, and messages.
struct IncReader;
struct IncReaderFree {
  void operator()(IncReader* reader) const;
};
using IncReaderPtr = std::unique_ptr<IncReader, IncReaderFree>;
IncReaderPtr incpack_reader_new();
/// The next line; false when the definitions kept take more than
/// INC_READING_BUDGET, and reading must stop.
bool incpack_reader_feed(IncReader* reader, const std::string& line);
/// What reading may keep of the definitions (with their expressions) before it
/// stops: far more than any library needs, which holds at most about 13000.
constexpr std::size_t INC_READING_BUDGET = std::size_t(12) << 20;
/// The longest include-file line read.
constexpr std::size_t INC_LINE_LIMIT = 65536;
/// The next line was longer than INC_LINE_LIMIT: an error, and the line
/// read as empty. False as for incpack_reader_feed.
bool incpack_reader_feed_too_long(IncReader* reader);
/// After the last line: the definitions with their values, and the messages
/// in line order.
void incpack_reader_finish(IncReaderPtr reader, IncReading* reading);
/// A name that packs into fewer than 3 bytes cannot be stored in a library.
bool incpack_name_storable(const std::string& label);
/// The warning for such a name.
constexpr char INC_NAME_TOO_SHORT[] = "symbol '%s' is too short";
