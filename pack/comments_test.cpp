/*
 * Checks how comment text becomes records: the packed bytes, the split of long text, the joining
 * of lines into paragraphs and the wrapping by pixel width. Each test feeds text through the
 * comment functions into one variable's data, then compares either the raw bytes or the text
 * unpacked from them. With wrapping on, text stays pending in the context until something flushes
 * it, so many tests call flush_comment before they compare. Tests that run several cases clear the
 * data between them, since records are appended.
 */
#include "pack/comments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "format/records.h"
#include "pack/context.h"
#include "tests/support/bytes.h"

namespace {

// The comment options: wrapped (the default), -l, and -b.
constexpr CommentOptions WRAP{false, true};
constexpr CommentOptions LONG{false, false};
// The first value is blank_lines, the second wrap: here paragraphs are joined and a blank line is
// stored as an empty record.
constexpr CommentOptions WRAP_BLANK{true, true};

// The context writes its records into `var`, which is declared first so that it outlives the
// context.
class Comments : public ::testing::Test {
 protected:
  VarEntry var;
  std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &var);

  void SetUp() override { context->position = {"c.asm", 1}; }

  // An empty string stands for a blank line of the source. The source line number does not advance
  // here, and nothing is flushed at the end, so a paragraph can go on into the next call.
  void lines(std::initializer_list<const char*> fields, const CommentOptions& options) {
    context->comments = options;
    for (const char* field : fields) {
      if (field[0] == '\0') {
        take_blank_line(context.get());
      } else {
        take_comment(context.get(), field);
      }
    }
  }

  // Cuts the data into records by the length that each first byte gives, and expects comments and
  // nothing else, with the last record ending inside the data.
  std::vector<Bytes> records() const {
    std::vector<Bytes> out;
    for (std::size_t at = 0; at < var.data.size();) {
      std::size_t n = static_cast<std::size_t>(record_length(var.data[at]));
      EXPECT_EQ(record_kind(var.data[at]), RECORD_COMMENT);
      EXPECT_LE(at + n, var.data.size());
      out.emplace_back(var.data.begin() + at, var.data.begin() + at + n);
      at += n;
    }
    return out;
  }

  // The first byte of a record holds its kind and size, so the text begins at the second.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Bytes& record : records()) {
      out.push_back(unpack_comment_text(record.data() + 1, static_cast<int>(record.size()) - 1));
    }
    return out;
  }
};

TEST_F(Comments, EmitCommentRecordBytes) {
  struct Case {
    std::string text;
    Bytes record;
  };
  // The first byte is 80h plus the number of packed bytes less one. For "a b" the nibbles are 1, 0
  // and F1, which make the two bytes 10 F1 and so the first byte 81. An odd number of nibbles is
  // filled up with a 0, as in "abc": 1, F1, F2, 0.
  const Case cases[] = {
      {"", {0x80, 0x00}},
      {"   ", {0x80, 0x00}},
      {"a", {0x80, 0x10}},
      {"a b", {0x81, 0x10, 0xF1}},
      {"abc   ", {0x82, 0x1F, 0x1F, 0x20}},
      {"abc\t", {0x82, 0x1F, 0x1F, 0x20}},
      // Bytes of UTF-8 become '?' (code C0).
      {"caf\xC3\xA9", {0x84, 0xF2, 0x1F, 0x3C, 0x0C, 0x00}},
  };
  for (const Case& c : cases) {
    var.data.clear();
    // An empty comment right after another one adds no record, so without this reset the second
    // empty case would find no data.
    context->last_was_empty_comment = false;
    emit_comment(context.get(), c.text.c_str());
    EXPECT_EQ(var.data, c.record) << "text '" << c.text << "'";
  }
}

TEST_F(Comments, SixtyFourTwoNibbleCharactersFillOneRecord) {
  testing::internal::CaptureStderr();
  emit_comment(context.get(), std::string(64, 'b').c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Each 'b' takes the two nibbles F1, so 64 of them fill the 64 bytes a record can hold, and the
  // first byte is 80h + 63 = BFh.
  Bytes expected(65, 0xF1);
  expected[0] = 0xBF;
  EXPECT_EQ(var.data, expected);
}

TEST_F(Comments, TooLongTextIsSplitWithOneWarning) {
  context->position.line = 12;
  testing::internal::CaptureStderr();
  // 65 characters are one more than a piece holds. Without wrapping the text is written at once,
  // so the warning comes inside the capture with no flush.
  lines({("; " + std::string(64, 'x') + "y").c_str()}, LONG);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c.asm:12: warning: comment line too long\n");
  EXPECT_EQ(texts(), (std::vector<std::string>{std::string(64, 'x'), "y"}));
}

TEST_F(Comments, SourceCommentFlushesParagraphAndGetsStar) {
  lines({"; abc"}, WRAP);
  // The length 6 ends the kept text after "ld a,b"; the rest of the string is not stored.
  emit_source_comment(context.get(), "ld a,b  ; x", 6);
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "*ld a,b"}));

  var.data.clear();
  std::string source(64, 'q');
  testing::internal::CaptureStderr();
  // The star counts as a character: 64 letters and the star make 65, so the last letter goes to a
  // second record.
  emit_source_comment(context.get(), source.c_str(), 64);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c.asm:1: warning: comment line too long\n");
  EXPECT_EQ(texts(), (std::vector<std::string>{"*" + std::string(63, 'q'), "q"}));
}

TEST_F(Comments, EmptyCommentsAndBlankLines) {
  // Two comments without text in a row give one empty record, and two blank lines below do the
  // same.
  lines({";", ";"}, WRAP);
  EXPECT_EQ(var.data, (Bytes{0x80, 0x00}));

  var.data.clear();
  context->last_was_empty_comment = false;
  lines({"", ""}, WRAP_BLANK);
  EXPECT_EQ(var.data, (Bytes{0x80, 0x00}));

  // Without -b a blank line adds nothing but still ends the paragraph.
  var.data.clear();
  lines({"; abc", ""}, WRAP);
  EXPECT_TRUE(context->pending_text.empty());
  EXPECT_EQ(context->pending_semicolons, 0);
  EXPECT_EQ(context->pending_indent, 0);
  // This starts a new paragraph that stays pending, hence the flush before the comparison. Had the
  // blank line not ended the first one, the result would be "abc def".
  lines({"; def"}, WRAP);
  flush_comment(context.get());
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "def"}));
}

TEST_F(Comments, SemicolonsAndIndentAreNotStored) {
  lines({";;;   Title"}, WRAP);
  EXPECT_TRUE(var.data.empty());  // still pending
  flush_comment(context.get());
  // T = EB, i = 4, t = A, l = 5, e = 3.
  EXPECT_EQ(var.data, (Bytes{0x82, 0xEB, 0x4A, 0x53}));
}

TEST_F(Comments, ParagraphJoiningAndBreaks) {
  struct Case {
    const char* second;
    std::vector<std::string> texts;
  };
  // The first line has one semicolon and an indent of 1. A different number of semicolons, a
  // smaller indent, or a text that begins with '-' or '*' starts a new paragraph.
  const Case cases[] = {
      {"; def", {"abc def"}},        {";    def", {"abc def"}},  // a greater indent continues
      {";; def", {"abc", "def"}},    {";def", {"abc", "def"}},      {"; - def", {"abc", "- def"}},
      {"; * def", {"abc", "* def"}}, {"; def  \t", {"abc", "def"}},  // a tab anywhere: a line of its own
  };
  for (const Case& c : cases) {
    var.data.clear();
    lines({"; abc", c.second}, WRAP);
    flush_comment(context.get());
    EXPECT_EQ(texts(), c.texts) << "second line '" << c.second << "'";
  }
}

TEST_F(Comments, TabCommentStandsAloneAtOnce) {
  lines({"; abc", "; a\tb"}, WRAP);
  // Both records are there without a flush: the tab comment first pushes out the pending "abc" and
  // is then written directly. The tab itself reads back as a blank.
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "a b"}));
  lines({"; def"}, WRAP);
  flush_comment(context.get());
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "a b", "def"}));
}

TEST_F(Comments, LongCommentsAreNeverJoined) {
  // Nothing is left pending without wrapping, so no flush is needed before the comparison.
  lines({"; abc", "; def"}, LONG);
  EXPECT_EQ(texts(), (std::vector<std::string>{"abc", "def"}));
}

TEST_F(Comments, WrapsBelowNinetyPixels) {
  std::string aaaa;
  // Each word brings its own leading blank, so the ';' needs none after it. The twelve words fall
  // into lines of five, five and two.
  for (int i = 0; i < 12; i++) aaaa += " aaaa";
  struct Case {
    std::string line;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // 'a' is 4 pixels, a space 1: five words are 84, the sixth reaches 90.
      {";" + aaaa, {"aaaa aaaa aaaa aaaa aaaa", "aaaa aaaa aaaa aaaa aaaa", "aaaa aaaa"}},
      // 84 + 1 + 2 + 2 = 89 pixels fits; one more 'i' reaches 91.
      {"; aaaa aaaa aaaa aaaa aaaa ii x", {"aaaa aaaa aaaa aaaa aaaa ii", "x"}},
      {"; aaaa aaaa aaaa aaaa aaaa iii x", {"aaaa aaaa aaaa aaaa aaaa", "iii x"}},
      // 84 + 1 + 3 + 2 = exactly 90 at the 'i': cut before "fi".
      {"; aaaa aaaa aaaa aaaa aaaa fi x", {"aaaa aaaa aaaa aaaa aaaa", "fi x"}},
      // A form feed is white space too.
      {"; aaaa aaaa aaaa aaaa aaaa\faaaa", {"aaaa aaaa aaaa aaaa aaaa", "aaaa"}},
      // Several spaces between words: the cut is before the last of them.
      {"; aaaa aaaa aaaa aaaa aaaa    aaaa", {"aaaa aaaa aaaa aaaa aaaa", "aaaa"}},
      // Non-ASCII bytes are 4 pixels wide, like '?'.
      {"; \xC3\xA9\xC3\xA9 aaaa aaaa aaaa aaaa aaaa", {"???? aaaa aaaa aaaa aaaa", "aaaa"}},
  };
  for (const Case& c : cases) {
    var.data.clear();
    lines({c.line.c_str()}, WRAP);
    flush_comment(context.get());
    EXPECT_EQ(texts(), c.texts) << "line '" << c.line << "'";
  }
}

// With no white space to cut at, the wrapping passes on the whole rest, 100 characters, and the
// split at 64 characters leaves 64 and 36.
TEST_F(Comments, UnbreakableWordIsSplitWhenFlushed) {
  context->position.line = 3;
  lines({("; " + std::string(100, 'w')).c_str()}, WRAP);
  context->position.line = 4;
  testing::internal::CaptureStderr();
  take_blank_line(context.get());
  // the warning names the line where the comment begins, not the one that flushed it
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "c.asm:3: warning: comment line too long\n");
  EXPECT_EQ(texts(), (std::vector<std::string>{std::string(64, 'w'), std::string(36, 'w')}));
}

TEST_F(Comments, TooLongWarningNamesTheParagraphsFirstLine) {
  struct Case {
    const char* what;
    std::vector<std::string> fields;  // from line 5 on
    int flush_line;                   // where the paragraph is flushed
    const char* message;
  };
  const std::string word(70, 'w');
  const Case cases[] = {
      {"joined paragraph", {"; abc", "; " + word, "; def"}, 9, "c.asm:5: warning: comment line too long\n"},
      {"flushed at the end of the file", {"; " + word}, 6, "c.asm:5: warning: comment line too long\n"},
      // a paragraph break starts a new paragraph with its own first line
      {"after a break", {"; abc", ";; " + word}, 8, "c.asm:6: warning: comment line too long\n"},
      {"after a flushed paragraph",
       {"; " + word, "", "; x", "; " + word},
       10,
       "c.asm:5: warning: comment line too long\nc.asm:7: warning: comment line too long\n"},
  };
  for (const Case& c : cases) {
    var.data.clear();
    context->diag_input = diag_begin_input();  // each case is a file of its own
    testing::internal::CaptureStderr();
    context->position.line = 5;
    for (const std::string& field : c.fields) {
      // One field goes in per call so that the line number can advance between them.
      lines({field.c_str()}, WRAP);
      context->position.line++;
    }
    // The flush happens on a later line than the text, so a warning that took the current line
    // would not match.
    context->position.line = c.flush_line;
    flush_comment(context.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
  }
}

}  // namespace
