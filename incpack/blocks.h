// One reading of the lines of an include file: the blocks that the lines
// stand in (a macro, an `if 0`, a `#comment`), preprocessor lines continued
// with a backslash, and the reading again of a block that never ends.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/diag.h"
#include "incpack/classify.h"
#include "incpack/reader.h"
#include "incpack/resolve.h"

// A block that never ends is read again from the line after its start, as if
// it had not opened; after this many the rest of the file is read without
// blocks. The reading again goes on beside the first while the block is open
// (`Reader::again`), so that no line is kept.
constexpr int READER_MAX_REREADS = 20;

// What the reading may keep of the messages; the definitions (and their
// expressions) of all readings under way have INC_READING_BUDGET.
constexpr std::size_t READER_MESSAGE_BUDGET = std::size_t(4) << 20;
// The most that a preprocessor line continued with backslashes may gather.
constexpr std::size_t READER_GROUP_LIMIT = 4 * INC_LINE_LIMIT;

/// The block that the lines stand in: a macro, an `if 0` or a `#comment`,
/// nested blocks of its kind counted in `depth`.
struct ReaderBlocks {
  ReaderBlock block = BLOCK_NONE;
  long long depth = 0;    // nested blocks of its kind, the block itself included
  long long start = 0;    // index of the line that opened the block
  long long skipped = 0;  // the skip count just after that line
};

/// A preprocessor line that a backslash continues: its lines gather here.
struct ReaderGroup {
  bool open = false;
  std::string code;
  std::size_t first = 0;          // where the line's code begins, past its blanks
  long long start = 0;            // index of its first line
  std::vector<std::string> more;  // the lines after the first, as read
  std::size_t bytes = 0;          // their length
};

/// What all readings under way keep, in bytes.
struct ReaderBudget {
  std::size_t definitions = 0;
  std::size_t messages = 0;
  bool exceeded = false;  // the definitions are past their budget: reading stops
};

struct Reader {
  ReaderBudget* budget = nullptr;
  std::size_t charged_definitions = 0;  // this reading's part of the budget
  std::size_t charged_messages = 0;
  IncReading part;  // messages, skip count and error flag so far
  std::vector<ReaderPending> pending;
  ReaderBlocks blocks;
  ReaderComment comment;
  ReaderGroup group;
  int rereads = 0;
  long long next_index = 0;  // index of the next line
  // While a block (or C comment) is open: the reading from the line after its
  // start as if it had not opened, which counts if it never ends.
  std::unique_ptr<Reader> again;
  long long again_start = 0;
  bool again_comment = false;
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (budget == nullptr) return;
    budget->definitions -= charged_definitions;
    budget->messages -= charged_messages;
  }
};

/// Keep a warning about line `line`, of the kind `format`; past the budget,
/// count it.
void reader_warning(Reader* r, long long line, const char* format, ...) DIAG_PRINTF(3);
/// The same for an error, which the exit status counts.
void reader_error(Reader* r, long long line, const std::string& text);
/// The next line, for this reading and the one beside it.
void reader_feed(Reader* r, const std::string& raw);
/// The end of the lines: a preprocessor line that ends the file with a
/// backslash is read as it stands; so the readings beside.
void reader_end(Reader* r);
/// A block still open at the end: the reading beside it counts, and its
/// results join this one's.
void reader_take_again(Reader* r);
