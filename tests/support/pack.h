// Test helpers of the packer: a fresh variable and its context, lines
// translated into it as the driver translates them, and the records they give.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/charset.h"
#include "common/varfile.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "format/records.h"
#include "pack/comments.h"
#include "pack/complete.h"
#include "pack/context.h"
#include "pack/driver.h"
#include "pack/options.h"
#include "pack/translate.h"
#include "tests/support/bytes.h"
#include "tests/support/stream.h"

/// The dialect flags of srcpack without options and with -f tasm, spasm,
/// zmasm, as the driver's dialect table gives them.
inline const unsigned FLAGS_DEFAULT = *srcpack_dialect_flags(nullptr);
inline const unsigned FLAGS_TASM = *srcpack_dialect_flags("tasm");
inline const unsigned FLAGS_SPASM = *srcpack_dialect_flags("spasm");
inline const unsigned FLAGS_ZMASM = *srcpack_dialect_flags("zmasm");

/// Where the helpers' messages point: t.asm, line 1 unless a test says otherwise.
inline const char TEST_FILE[] = "t.asm";

/// A context on a fresh variable with its size word and header reserved.
struct TestPacker {
  VarEntry var;
  std::unique_ptr<PackContext> context;
  explicit TestPacker(SymbolCase mode = SymbolCase::SENSITIVE, const CommentOptions& comments = CommentOptions()) {
    varentry_append(&var, nullptr, APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE);
    context = pack_context_new(mode, &var, comments);
    context->position = {TEST_FILE, 1};
  }
  /// Everything appended after the size word and the header.
  Bytes records() const { return Bytes(var.data.begin() + APPVAR_SIZE_WORD + SOURCE_HEADER_SIZE, var.data.end()); }
};

/// What translating some lines gave.
struct Packed {
  Bytes records;
  std::string messages;  // standard error
};

/// Translate `lines` (numbered from 1) into a fresh variable as the driver
/// does, then end the input as it does.
inline Packed pack_lines(const std::vector<std::string>& lines, unsigned flags = FLAGS_DEFAULT,
                         SymbolCase mode = SymbolCase::SENSITIVE,
                         const CommentOptions& comments = CommentOptions()) {
  TestPacker p(mode, comments);
  testing::internal::CaptureStderr();
  int line_number = 1;
  for (const std::string& line : lines) translate_line(p.context.get(), line.c_str(), line_number++, flags);
  translate_end(p.context.get());
  Packed result;
  result.messages = testing::internal::GetCapturedStderr();
  result.records = p.records();
  return result;
}

/// The records of a line-table row: hexadecimal text ("C1 0E CA") or bytes.
struct LineRecords {
  Bytes bytes;
  LineRecords(const char* hex_text) : bytes(hex(hex_text)) {}  // NOLINT: rows read best unwrapped
  LineRecords(Bytes records) : bytes(std::move(records)) {}    // NOLINT
};

/// One row of a line table: a source line, the records it gives, and the
/// messages it gives (none when left out), each message line without the
/// "t.asm:1: " that the helper puts before it.
struct LineCase {
  const char* line;
  LineRecords records;
  const char* messages = "";
};

/// `messages`, each of its lines prefixed with "t.asm:1: ".
inline std::string messages_at_line_1(const char* messages) {
  std::string result;
  std::string text = messages;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result += std::string(TEST_FILE) + ":1: " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return result;
}

/// Packs each row's line alone, with `flags`, and checks its records and messages.
template <typename Rows>
void expect_lines(const Rows& rows, unsigned flags = FLAGS_DEFAULT) {
  for (const LineCase& c : rows) {
    Packed p = pack_lines({c.line}, flags);
    EXPECT_EQ(p.records, c.records.bytes) << "'" << c.line << "'";
    EXPECT_EQ(p.messages, messages_at_line_1(c.messages)) << "'" << c.line << "'";
  }
}
inline void expect_lines(std::initializer_list<LineCase> rows, unsigned flags = FLAGS_DEFAULT) {
  expect_lines<std::initializer_list<LineCase>>(rows, flags);
}

/// One row of a table of short sources: lines packed together in a symbol
/// table of `mode`, the records they give, and all their messages as printed.
struct SourceCase {
  std::vector<std::string> lines;
  SymbolCase mode;
  Bytes records;
  const char* messages;
};

/// Packs each row's lines as one input (without -f) and checks its records and messages.
template <typename Rows>
void expect_sources(const Rows& rows) {
  for (const SourceCase& c : rows) {
    Packed p = pack_lines(c.lines, FLAGS_DEFAULT, c.mode);
    EXPECT_EQ(p.records, c.records) << c.lines[0];
    EXPECT_EQ(p.messages, c.messages) << c.lines[0];
  }
}

/// The comment record of a text of at most 64 characters (trailing blanks are
/// never stored; no text gives the empty comment record).
inline Bytes comment_record(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  Bytes packed = pack_comment_text(ascii_to_calc(text));
  if (packed.empty()) return hex("80 00");
  return Bytes{static_cast<std::uint8_t>(RECORD_KIND_COMMENT + packed.size() - 1)} + packed;
}

/// The body srcpack makes of the whole `text` as one input in symbol table
/// `mode`: read as the driver reads a file, then completed. Standard error goes
/// to *messages, or must be empty when that is null.
inline Bytes pack_source(const std::string& text, unsigned flags = FLAGS_DEFAULT,
                         SymbolCase mode = SymbolCase::SENSITIVE, std::string* messages = nullptr,
                         const CommentOptions& comments = CommentOptions()) {
  TestPacker p(mode, comments);
  std::string input = text;
  std::FILE* stream = test_stream_reading(input);
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return Bytes();
  testing::internal::CaptureStderr();
  EXPECT_EQ(srcpack_translate_stream(p.context.get(), stream, flags), READ_COMPLETE);
  translate_end(p.context.get());
  srcpack_complete_variable(p.context.get());
  std::string err = testing::internal::GetCapturedStderr();
  if (messages != nullptr) *messages = err;
  else EXPECT_EQ(err, "");
  std::fclose(stream);
  return Bytes(p.var.data.begin() + 2, p.var.data.end());
}
