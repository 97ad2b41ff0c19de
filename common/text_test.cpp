#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// All lines read_text_line yields for `bytes`; `cut` gets, for each line,
// whether it was too long.
std::vector<std::string> read_all_lines(const std::string& bytes, std::vector<bool>* cut = nullptr,
                                        std::size_t limit = 1 << 20) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  std::vector<std::string> lines;
  std::string line;
  bool too_long = false;
  while (read_text_line(f, &line, limit, &too_long)) {
    lines.push_back(line);
    if (cut != nullptr) cut->push_back(too_long);
  }
  // Once at the end it stays at the end.
  EXPECT_FALSE(read_text_line(f, &line, limit, &too_long));
  std::fclose(f);
  return lines;
}

TEST(ReadTextLine, LineEndConventions) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\n", {"abc"}},
      {"a\nb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\r\nb\r", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {std::string("ab\0cd\n", 6), {"ab", "cd"}},
      {std::string("\0", 1), {""}},
      {"a\n\rb\n", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all_lines(c.input), c.lines) << "input: " << c.input;
}

TEST(TextStripByteOrderMark, OnlyAWholeMarkAtTheStart) {
  struct Case {
    std::string line;
    bool stripped;
    std::string rest;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFstart: nop", true, "start: nop"},
      {"\xEF\xBB\xBF", true, ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", true, "\xEF\xBB\xBF"},
      {"\xEF\xBB", false, "\xEF\xBB"},
      {" \xEF\xBB\xBF", false, " \xEF\xBB\xBF"},
      {"caf\xC3\xA9", false, "caf\xC3\xA9"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(text_strip_byte_order_mark(&line), c.stripped) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

TEST(ReadTextLine, LongLinesAreReturnedWhole) {
  std::string long_line(250, 'x');
  long_line[99] = 'a';
  long_line[249] = 'z';
  std::string longer(1000, 'q');
  EXPECT_EQ(read_all_lines(long_line + "\n" + longer), (std::vector<std::string>{long_line, longer}));
}

TEST(ReadTextLine, LinesPastTheLimitAreCut) {
  const std::size_t limit = 300;  // more than the 128 bytes read at a time
  std::string exact(limit, 'e');
  std::string over = std::string(limit, 'o') + "tail";
  // The rest of a cut line is dropped up to its end, whichever line end it
  // has, and the next line is read whole.
  std::vector<bool> cut;
  std::vector<std::string> lines =
      read_all_lines(exact + "\n" + over + "\r\nnext\n" + over + std::string("\0", 1) + "x\r" + over, &cut, limit);
  EXPECT_EQ(lines, (std::vector<std::string>{exact, std::string(limit, 'o'), "next", std::string(limit, 'o'), "x",
                                             std::string(limit, 'o')}));
  EXPECT_EQ(cut, (std::vector<bool>{false, true, false, true, false, true}));
}

}  // namespace
