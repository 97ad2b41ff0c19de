// Reading include files as people write them: definitions in every common
// form, values as constant expressions, and the lines that define nothing.
//
// Each line goes to one reading (blocks.cpp): its comments are removed and
// its code classified (classify.cpp), unless it stands inside a macro, an
// `if 0` or a `#comment` block. After the last line the values are computed
// (resolve.cpp), and the messages put in line order.
#include "incpack/reader.h"

#include <algorithm>
#include <string>

#include "format/nibble.h"
#include "incpack/blocks.h"
#include "incpack/resolve.h"

struct IncReader {
  ReaderBudget budget;
  Reader root;
};

void IncReaderFree::operator()(IncReader* reader) const { delete reader; }

IncReaderPtr incpack_reader_new() {
  IncReaderPtr reader(new IncReader);
  reader->root.budget = &reader->budget;
  return reader;
}

bool incpack_reader_feed(IncReader* reader, const std::string& line) {
  reader_feed(&reader->root, line);
  return !reader->budget.exceeded;
}

bool incpack_reader_feed_too_long(IncReader* reader) {
  reader_error(&reader->root, reader->root.next_index + 1,
               "line longer than " + std::to_string(INC_LINE_LIMIT) + " characters; it was not read");
  return incpack_reader_feed(reader, "");
}

void incpack_reader_finish(IncReaderPtr reader, IncReading* reading) {
  Reader* r = &reader->root;
  reader_end(r);
  reader_take_again(r);
  reader_resolve(r);
  reader_evaluate(r);
  reader_collect(r);
  *reading = std::move(r->part);
  std::stable_sort(reading->messages.begin(), reading->messages.end(),
                   [](const IncMessage& a, const IncMessage& b) { return a.line < b.line; });
}

bool incpack_name_storable(const std::string& label) { return pack_name_text(label).size() >= 3; }
