#include "pack/context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/diag.h"
#include "pack/translate.h"
#include "tests/support/bytes.h"

namespace {

struct Fixture {
  VarEntry var;
  std::unique_ptr<PackContext> context;
  Fixture() { context = pack_context_new(SymbolCase::SENSITIVE, &var); }
  void append(const Bytes& record) { append_record(context.get(), record.data()); }
};

TEST(AppendRecord, DropsAnEmptyCommentRightAfterAnother) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;
    Bytes stored;
  };
  const Case cases[] = {
      {"two in a row", {{0x80, 0x00}, {0x80, 0x00}}, {0x80, 0x00}},
      {"three in a row", {{0x80, 0x00}, {0x80, 0x00}, {0x80, 0x00}}, {0x80, 0x00}},
      {"a label between", {{0x80, 0x00}, {0x40, 0x43}, {0x80, 0x00}}, {0x80, 0x00, 0x40, 0x43, 0x80, 0x00}},
      // 80 05 is a one-byte comment with text, not the empty one
      {"a comment with text between",
       {{0x80, 0x00}, {0x80, 0x05}, {0x80, 0x00}},
       {0x80, 0x00, 0x80, 0x05, 0x80, 0x00}},
      {"text comments are never dropped", {{0x80, 0x05}, {0x80, 0x05}}, {0x80, 0x05, 0x80, 0x05}},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const Bytes& r : c.records) f.append(r);
    EXPECT_EQ(f.var.data, c.stored) << c.what;
  }
}

TEST(AppendRecord, StoresExactlyTheRecordLengthFromItsHeader) {
  Fixture f;
  const Bytes buffer = {0x01, 0x10, 0xC5, 0xEE, 0xEE};  // 3-byte record, then unrelated bytes
  append_record(f.context.get(), buffer.data());
  EXPECT_EQ(f.var.data, (Bytes{0x01, 0x10, 0xC5}));
  EXPECT_EQ(pack_body_length(f.context.get()), 1);  // the first two bytes are the size word
}

TEST(AppendRecord, CountsReferencesOnlyInRecordsWithExpressionCode) {
  struct Case {
    const char* what;
    Bytes record;
    std::vector<std::pair<int, std::uint32_t>> counts;  // ID, expected count
  };
  const Case cases[] = {
      {"label of symbol 5", {0x41, 0x00, 0x05}, {{5, 1}}},
      {"label of the highest ID", {0x41, 0x3F, 0xFF}, {{0x3FFF, 1}}},
      {"anonymous label", {0x40, 0x43}, {}},
      // the opcode byte 05 is not expression code, so 05 00 is no reference to 0x500
      {"instruction scanned after its opcode", {0x02, 0x05, 0x00, 0x07}, {{7, 1}, {0x500, 0}}},
      {"equate directive", {0xC3, 0x09, 0x00, 0x05, 0xC7}, {{5, 1}}},
      {"directive code 0 still carries expression code", {0xC2, 0x00, 0x00, 0x02}, {{2, 1}, {0, 0}}},
      {"string data is raw bytes", {0xC2, 0x81, 0x00, 0x05}, {{5, 0}}},
      {"byte list is raw bytes", {0xC2, 0x83, 0x00, 0x05}, {{5, 0}}},
      {"incbin is raw bytes", {0xC2, 0x84, 0x00, 0x05}, {{5, 0}}},
      {"comment text is not scanned", {0x81, 0x00, 0x05}, {{5, 0}}},
      // 50 xx and 60 xx xx carry data bytes that look like symbol leads
      {"constants are stepped over whole",
       {0x07, 0x01, 0x50, 0x00, 0x60, 0x00, 0x01, 0x00, 0x09},
       {{9, 1}, {0, 0}, {1, 0}}},
      {"operators and small constants take one byte", {0x04, 0x01, 0xA3, 0x00, 0x02, 0xC5}, {{2, 1}, {0xC5, 0}}},
      {"undefined lead 70 takes one byte", {0x03, 0x01, 0x70, 0x00, 0x04}, {{4, 1}}},
      {"two references in one record", {0x05, 0x01, 0xA4, 0x00, 0x03, 0x00, 0x03}, {{3, 2}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.append(c.record);
    std::uint32_t total = 0;
    for (std::uint32_t n : f.context->ref_counts) total += n;
    std::uint32_t expected_total = 0;
    for (const auto& [id, count] : c.counts) {
      EXPECT_EQ(f.context->ref_counts[id], count) << c.what << ", ID " << id;
      expected_total += count;
    }
    EXPECT_EQ(total, expected_total) << c.what;
  }
}

TEST(AppendRecord, NeverScansPastTheRecordEnd) {
  // Each record ends before its symbol reference is complete, or right after
  // its code byte; the bytes after it would complete a reference.
  const Bytes cases[] = {
      {0x40, 0x00, 0x00, 0x07},        // label cut after a symbol lead
      {0x01, 0x01, 0x00, 0x00, 0x07},  // instruction cut after a symbol lead
      {0x00, 0x01, 0x00, 0x07},        // no operands at all
  };
  for (const Bytes& buffer : cases) {
    Fixture f;
    append_record(f.context.get(), buffer.data());
    std::uint32_t total = 0;
    for (std::uint32_t n : f.context->ref_counts) total += n;
    EXPECT_EQ(total, 0u) << "record with header " << int(buffer[0]);
  }
}

TEST(AppendRecord, CountsAccumulateOverRecordsAndEmptyCommentStateResets) {
  Fixture f;
  f.append({0x80, 0x00});
  f.append({0x41, 0x00, 0x05});
  f.append({0x80, 0x00});
  f.append({0x02, 0x00, 0x00, 0x05});
  EXPECT_EQ(f.context->ref_counts[5], 2u);
  EXPECT_EQ(f.var.data, (Bytes{0x80, 0x00, 0x41, 0x00, 0x05, 0x80, 0x00, 0x02, 0x00, 0x00, 0x05}));
}

// Each context is an input of its own for the summary of repeated warnings,
// as the driver makes one per variable: the next one may be made before the
// last is freed, and one freed before its end gives no summary and leaves no
// input open.
TEST(PackContext, EachContextSummarisesItsOwnWarnings) {
  VarEntry first_var, second_var, third_var;
  const auto warn_four = [](PackContext* context) {
    for (long long line = 1; line <= 4; line++)
      warning_at(SourcePosition{context->position.file, line}, "comment line too long");
  };
  testing::internal::CaptureStderr();
  std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &first_var);
  context->position.file = "a.asm";
  warn_four(context.get());
  translate_end(context.get());
  std::unique_ptr<PackContext> next = pack_context_new(SymbolCase::SENSITIVE, &second_var);
  next->position.file = "b.asm";
  context = std::move(next);  // the first is freed after the second began
  warn_four(context.get());
  translate_end(context.get());
  context = pack_context_new(SymbolCase::SENSITIVE, &third_var);
  context->position.file = "c.asm";
  warn_four(context.get());
  context.reset();  // not read to its end
  warning_at(SourcePosition{"c.asm", 9}, "comment line too long");
  const std::string shown = ": warning: comment line too long\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "a.asm:1" + shown + "a.asm:2" + shown + "a.asm:3" + shown +
                "a.asm: 1 more warning like 'comment line too long' (first at line 4)\n" + "b.asm:1" + shown +
                "b.asm:2" + shown + "b.asm:3" + shown +
                "b.asm: 1 more warning like 'comment line too long' (first at line 4)\n" + "c.asm:1" + shown +
                "c.asm:2" + shown + "c.asm:3" + shown + "c.asm:9" + shown);
}

}  // namespace
