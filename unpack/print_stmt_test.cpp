/*
 * Checks the exact text that print_section and print_var_ref give for small hand-written byte
 * sequences. Tables of records go through expect_records to print_records, which puts a section
 * entry behind each record, prints that section and strips the heading before the comparison.
 * Tests of headings, section bounds and damaged bodies build the body themselves and call
 * print_body_section. Symbols resolve through sample_names, where ID 5 is "start" and ID 4 has no
 * name.
 */
#include "unpack/print_stmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/stream.h"
#include "tests/support/unpack.h"

namespace {

// Writes the 13 bytes print_section reads: flags, start and end with the low byte first, then the
// name. An end of 600 (258h) becomes 58 02.
void append_section_entry(Bytes* body, std::uint8_t flags, int start, int end, const char* name) {
  body->push_back(flags);
  body->push_back(static_cast<std::uint8_t>(start));
  body->push_back(static_cast<std::uint8_t>(start >> 8));
  body->push_back(static_cast<std::uint8_t>(end));
  body->push_back(static_cast<std::uint8_t>(end >> 8));
  std::string padded(name);
  // Pads a short name with zeros to exactly eight bytes; "EIGHTCHR" fills the field and gets no
  // zero.
  padded.resize(8, '\0');
  body->insert(body->end(), padded.begin(), padded.end());
}

std::string print_body_section(const Bytes& body, long entry) {
  NameTable names = sample_names();
  return capture([&](std::FILE* out) {
    // Fresh ranges for each call, so no section here counts as printed before and no overlap is
    // reported.
    PrintedRanges printed;
    print_section(out, body.data(), static_cast<long>(body.size()), entry, &names, 1, &printed);
  });
}

const char* const MAIN_HEADING = ";#SECTION \"MAIN\", CODE\n\n";

// The lines printed for `records`, laid out as a section from body offset 0.
std::string print_records(const Bytes& records) {
  Bytes body = records;
  // The entry goes behind the records, so their total size is both the section's end and the
  // entry's offset.
  append_section_entry(&body, 1, 0, static_cast<int>(records.size()), "MAIN");
  std::string text = print_body_section(body, static_cast<long>(records.size()));
  EXPECT_EQ(text.compare(0, std::string(MAIN_HEADING).size(), MAIN_HEADING), 0) << text;
  return text.substr(std::string(MAIN_HEADING).size());
}

struct RecordCase {
  Bytes record;
  const char* text;
};

void expect_records(const RecordCase* begin, const RecordCase* end) {
  for (const RecordCase* c = begin; c != end; c++) {
    EXPECT_EQ(print_records(c->record), c->text) << testing::PrintToString(c->record);
  }
}

TEST(PrintSection, InstructionRecords) {
  // The low bits of the first byte count the bytes after the second: 01 5D C0 is three bytes long.
  // The template decides how a slot reads: in 02 6C C7 C5, C7 stands in a register place and
  // prints as a, while C5 prints as the number 5.
  const RecordCase cases[] = {
      {{0x01, 0x5D, 0xC0}, "\tld\ta, b\n"},
      {{0x00, 0x90}, "\tnop\n"},
      {{0x00, 0x00}, "\txxx\n"},
      {{0x02, 0x6C, 0xC7, 0xC5}, "\tld\t(ix + 5), a\n"},
      {{0x03, 0xA7, 0xC5, 0xC3, 0xC0}, "\tres\t3, b, (ix + 5)\n"},
      {{0x03, 0x1D, 0xEB, 0x00, 0x05}, "\tcall\tc, start\n"},
      {{0x00, 0x36}, "\tex\taf, af'\n"},
      {{0x00, 0x3E}, "\tim\t1\n"},
      {{0x00, 0x9A}, "\tout\t(c), 0\n"},
      {{0x04, 0x7F, 0xCA, 0x61, 0x40, 0x93}, "\tld\t(9340h), de\n"},
      // Operands missing from a truncated record print as placeholders.
      {{0x00, 0x5D}, "\tld\ta, {**REGISTER**}({**INCOMPLETE**})\n"},
      // A register slot holding a reference to the next slot prints what that slot holds.
      {{0x03, 0x5D, 0x97, 0xC1, 0xC5}, "\tld\ta, {**REGISTER**}(5)\n"},
      // Opcodes outside the table keep their payload visible.
      {{0x01, 0xF5, 0xC5}, "\t{**OPCODE-F5**}\t5\n"},
      {{0x00, 0xFF}, "\t{**OPCODE-FF**}\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

TEST(PrintSection, BlankLineAfterUnconditionalJumpsAndReturns) {
  // Two newlines are expected where control cannot go on to the next line. The conditional jp, jr
  // and ret and the djnz can fall through, so they end with one.
  const RecordCase cases[] = {
      {{0x00, 0x4F}, "\tjp\t(hl)\n\n"},
      {{0x00, 0x50}, "\tjp\t(ix)\n\n"},
      {{0x00, 0x51}, "\tjp\t(iy)\n\n"},
      {{0x01, 0x52, 0xC5}, "\tjp\t5\n\n"},
      {{0x01, 0x54, 0xC5}, "\tjr\t5\n\n"},
      {{0x00, 0xA9}, "\tret\n\n"},
      {{0x00, 0xAB}, "\treti\n\n"},
      {{0x00, 0xAC}, "\tretn\n\n"},
      {{0x02, 0x53, 0xE9, 0xC5}, "\tjp\tz, 5\n"},
      {{0x02, 0x55, 0xEA, 0xC5}, "\tjr\tnc, 5\n"},
      {{0x01, 0xAA, 0xE8}, "\tret\tnz\n"},
      {{0x01, 0x34, 0xC5}, "\tdjnz\t5\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

TEST(PrintSection, FlagBitNamesOnlyInIyBitResSet) {
  // The record holds the displacement first, then the bit, then a register if there is one; the
  // template puts them in source order. In 03 D2 55 05 C3 the displacement 05 and the bit C3
  // together select textInverse. Displacement A7h has no name, so the bit stays 3 and the
  // hexadecimal gets a leading zero, 0A7h.
  const RecordCase cases[] = {
      {{0x03, 0xD2, 0x55, 0x05, 0xC3}, "\tset\ttextInverse, (iy + textFlags)\n"},
      {{0x03, 0xD2, 0x55, 0xA7, 0xC3}, "\tset\t3, (iy + 0A7h)\n"},
      {{0x03, 0x1B, 0x55, 0x05, 0xC3}, "\tbit\ttextInverse, (iy + textFlags)\n"},
      {{0x03, 0xA6, 0x55, 0x00, 0xC2}, "\tres\ttrigDeg, (iy + kbdFlags)\n"},
      {{0x04, 0xA8, 0x55, 0x05, 0xC3, 0xC7}, "\tres\ttextInverse, a, (iy + textFlags)\n"},
      {{0x04, 0xD4, 0x55, 0x05, 0xC4, 0xC0}, "\tset\ttextInsMode, b, (iy + textFlags)\n"},
      // A bit of a named flag byte that has no name of its own.
      {{0x03, 0xD2, 0x55, 0x05, 0xC0}, "\tset\t0, (iy + textFlags)\n"},
      // Not a class 55h displacement, or not the iy form: numbers stay.
      {{0x03, 0xD2, 0x51, 0x05, 0xC3}, "\tset\t3, (iy + 05h)\n"},
      {{0x03, 0xD1, 0x55, 0x05, 0xC3}, "\tset\t3, (ix + textFlags)\n"},
      // A bit number that is not a small constant is printed as it stands.
      {{0x04, 0xD2, 0x55, 0x05, 0x51, 0x03}, "\tset\t03h, (iy + textFlags)\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

TEST(PrintSection, LabelAndCommentRecords) {
  // Symbol 4 has no name, so its label prints as a placeholder with the ID. The anonymous label
  // 43h prints as "@" because print_section passes EXPR_LABEL; as an operand it would be "@F".
  const RecordCase cases[] = {
      {{0x41, 0x00, 0x05}, "start:\n"},
      {{0x41, 0x00, 0x04}, "__Invalid_Sym_4:\n"},
      {{0x40, 0x43}, "@:\n"},
      {{0x80, 0x00}, ";\n"},
      {{0x81, 0x10, 0xF1}, "; a b\n"},
      {{0x80, 0x10}, "; a\n"},
      // '[' is the two-nibble code B0h, '\' is E3h.
      {{0x81, 0xB0, 0xE3}, "; [\\\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

// A comment of the source that begins with '*' (BAh) is set apart from a
// statement that srcpack kept, whose text follows the '*' directly.
TEST(PrintSection, MarkedCommentsAndKeptStatements) {
  // The first four must fail printed_is_kept_statement and get ";; "; the others take the ordinary
  // "; " path.
  const RecordCase cases[] = {
      {{0x82, 0xBA, 0xBD, 0xBA}, ";; *-*\n"},
      {{0x80, 0xBA}, ";; *\n"},
      {{0x81, 0xBA, 0x01}, ";; * a\n"},
      {{0x82, 0xBA, 0xC2, 0xBA}, ";; *=*\n"},
      // kept statements print as before: a word, ':' or '=' after the '*', or a '*' inside
      {{0x81, 0xBA, 0x10}, "; *a\n"},
      {{0x82, 0xBA, 0x1B, 0xA0}, "; *a*\n"},
      {{0x82, 0xBA, 0xC5, 0x01}, "; *: a\n"},
      {{0x82, 0xBA, 0xC2, 0x01}, "; *= a\n"},
      {{0x81, 0xBA, 0xBA}, "; **\n"},
      {{0x81, 0xBA, 0xB3}, "; *#\n"},
      {{0x81, 0x1B, 0xA0}, "; a*\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

TEST(PrintSection, DirectiveRecords) {
  // Codes 05h and 06h carry the same operand, but B_JUMP ends the flow and gets a blank line.
  // Words are stored low byte first, so 61 34 12 prints as 1234h. In string data a quote, a
  // backslash and 5Bh are escaped. Codes without a table row, such as 18h and C8h, still list
  // their operands.
  const RecordCase cases[] = {
      {{0xC3, 0x05, 0x64, 0x72, 0x49}, "\tB_CALL\t_GetKey\n"},
      {{0xC3, 0x06, 0x64, 0x72, 0x49}, "\tB_JUMP\t_GetKey\n\n"},
      {{0xC0, 0x07}, "\tbreak\n"},
      {{0xC1, 0x08, 0xE8}, "\tbreak\tnz\n"},
      {{0xC3, 0x09, 0x00, 0x05, 0xC7}, "start equ\t7\n"},
      {{0xC5, 0x09, 0x00, 0x05, 0xA3, 0x40, 0xC1}, "start equ\t$ + 1\n"},
      {{0xC1, 0x0A, 0xC5}, "\tjq\t5\n\n"},
      {{0xC3, 0x0B, 0xE8, 0x00, 0x05}, "\tjq\tnz, start\n"},
      {{0xC1, 0x0C, 0xC8}, "\talign\t8\n"},
      {{0xC3, 0x0D, 0xA8, 0x40, 0xC5}, "\tassert\t$ < 5\n"},
      {{0xC2, 0x0E, 0x50, 0x64}, "\tds\t100\n"},
      {{0xC2, 0x0F, 0xC1, 0xC2}, "\tdb\t1, 2\n"},
      {{0xC0, 0x10}, "\telse\n"},
      {{0xC0, 0x11}, "\tendif\n"},
      {{0xC1, 0x12, 0xC1}, "\tif\t1\n"},
      {{0xC2, 0x13, 0x00, 0x05}, "\tifdef\tstart\n"},
      {{0xC2, 0x14, 0x00, 0x05}, "\tifndef\tstart\n"},
      {{0xC3, 0x15, 0x61, 0x00, 0x40}, "\torg\t4000h\n"},
      {{0xC3, 0x16, 0x61, 0x00, 0x80}, "\trorg\t8000h\n"},
      {{0xC5, 0x17, 0x00, 0x05, 0x61, 0x34, 0x12}, "\tdw\tstart, 1234h\n"},
      {{0xC2, 0x82, 0x48, 0x69}, "\tdb\t\"Hi\", 0\n"},
      {{0xC2, 0x81, 0x22, 0x5B}, "\tdb\t\"\\\"\\x5b\"\n"},
      {{0xC2, 0x81, 0x5C, 0x27}, "\tdb\t\"\\\\'\"\n"},
      {{0xC0, 0x81}, "\tdb\t\"\"\n"},
      {{0xC3, 0x83, 0x01, 0xA0, 0xFF}, "\tdb\t01h, 0A0h, 0FFh\n"},
      {{0xC0, 0x83}, "\tdb\n"},
      {{0xC4, 0x84, 0x05, 0x46, 0x4F, 0x4F}, "\tincbin\t\"prgmFOO\"\n"},
      {{0xC3, 0x84, 0x07, 0x60, 0x09}, "\tincbin\t\"Pic0\"\n"},
      {{0xC3, 0x84, 0x15, 0x41, 0x42}, "\tincbin\t\"AB\"\n"},
      {{0xC1, 0x84, 0x07}, "\tincbin\t{**INCOMPLETE**}\n"},
      {{0xC0, 0x84}, "\tincbin\t\"\"\n"},
      {{0xC1, 0xC8, 0xC5}, "\t##SPECIAL-C8##\t5\n"},
      {{0xC0, 0x00}, "\t##SPECIAL-00##\n"},
      {{0xC3, 0x18, 0xC1, 0x00, 0x05}, "\t##SPECIAL-18##\t1, start\n"},
  };
  expect_records(std::begin(cases), std::end(cases));
}

TEST(PrintSection, HeadingsAndEmptySections) {
  // Bit 80h gives the DISABLED_ prefix and the low bits choose the kind, so 84h reads as a header
  // like 00h. The name goes through calc_to_ascii, which turns '[' into '@'.
  struct {
    std::uint8_t flags;
    const char* name;
    const char* text;
  } cases[] = {
      {0x82, "DATA", ";#SECTION \"DATA\", DISABLED_DATA\n\n"},
      {0x00, "HEAD", ";#SECTION \"HEAD\", HEADER\n\n"},
      {0x03, "ENDING", ";#SECTION \"ENDING\", FOOTER\n\n"},
      {0x84, "EIGHTCHR", ";#SECTION \"EIGHTCHR\", DISABLED_HEADER\n\n"},
      {0x01, "[x", ";#SECTION \"@x\", CODE\n\n"},
  };
  for (const auto& c : cases) {
    Bytes body = {0x00, 0x90};
    // Start equals end, so just the heading is printed although the body holds a record.
    append_section_entry(&body, c.flags, 1, 1, c.name);
    EXPECT_EQ(print_body_section(body, 2), c.text);
  }
  // A start past the end, or past the body, prints no records.
  Bytes body = {0x00, 0x90};
  append_section_entry(&body, 1, 2, 0, "MAIN");
  EXPECT_EQ(print_body_section(body, 2), MAIN_HEADING);
  body = {0x00, 0x90};
  append_section_entry(&body, 1, 500, 600, "MAIN");
  EXPECT_EQ(print_body_section(body, 2), MAIN_HEADING);
}

TEST(PrintSection, RecordsFollowOneAnotherUpToTheEnd) {
  // Three records; the section ends inside the second, which is still whole.
  Bytes body = {0x40, 0x43, 0x01, 0x5D, 0xC7, 0x00, 0xA9};
  // The records begin at 0, 2 and 5. With the end at 3 the second still begins inside and prints
  // whole, and the third is left out.
  append_section_entry(&body, 1, 0, 3, "MAIN");
  EXPECT_EQ(print_body_section(body, 7), std::string(MAIN_HEADING) + "@:\n\tld\ta, a\n");
  body = {0x40, 0x43, 0x01, 0x5D, 0xC7, 0x00, 0xA9};
  append_section_entry(&body, 1, 0, 7, "MAIN");
  EXPECT_EQ(print_body_section(body, 7), std::string(MAIN_HEADING) + "@:\n\tld\ta, a\n\tret\n\n");
}

TEST(PrintSection, RecordRunningPastTheBodyReadsZeros) {
  // The db record claims five bytes but the body ends after three.
  Bytes body = {0x00, 0x90};
  // The entry takes offsets 2 to 14, so the record begins at 15 and the body ends at 18. C3h
  // claims five bytes, 15 to 19; the missing 18 and 19 (12h and 13h in the messages) read as 00
  // 00, which is symbol 0. Position 20 is then past the body, so the loop stops although the
  // section's end is 40.
  append_section_entry(&body, 1, 15, 40, "MAIN");
  body.insert(body.end(), {0xC3, 0x0F, 0xC5});
  testing::internal::CaptureStderr();
  std::string text = print_body_section(body, 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, std::string(MAIN_HEADING) + "\tdb\t5, __Invalid_Sym_0\n");
  EXPECT_EQ(err,
            "Input file corrupted (offset 12 out of bounds)\n"
            "Input file corrupted (offset 13 out of bounds)\n");
}

TEST(PrintSection, EntryPastTheBodyReadsAsEmptyHeaderSection) {
  // Entry offset 100 is 64h. The flags are reported there, and start and end at the second byte of
  // their words, 66h and 68h. The name stops at its first zero, so 69h is its one message. Start
  // and end both read as 0, so no records follow.
  Bytes body = {0x00, 0x90};
  testing::internal::CaptureStderr();
  std::string text = print_body_section(body, 100);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, ";#SECTION \"\", HEADER\n\n");
  EXPECT_EQ(err,
            "Input file corrupted (offset 64 out of bounds)\n"
            "Input file corrupted (offset 66 out of bounds)\n"
            "Input file corrupted (offset 68 out of bounds)\n"
            "Input file corrupted (offset 69 out of bounds)\n");
}

TEST(PrintVarRef, ProgramsAppVarsPicturesAndOthers) {
  // Type 25h is masked to 05h and gets the program prefix. A picture needs three bytes, and its
  // digit is the third plus one, with 09h giving 0. Type 07h followed by 61h or 5Fh is not a
  // picture; there the second byte is enough for the placeholder. An eight-character name ends at
  // the length, not at a zero.
  struct {
    Bytes bytes;
    const char* text;
  } cases[] = {
      {{}, "\"\""},
      {{0x15, 'A', 'B', 'C', 0, 0, 0, 0, 0}, "\"ABC\""},
      {{0x05, 'P', 'R', 'O', 'G', 0, 0, 0, 0}, "\"prgmPROG\""},
      {{0x06, 'P', 0, 0, 0, 0, 0, 0, 0}, "\"prgmP\""},
      {{0x16, 'T', 0, 0, 0, 0, 0, 0, 0}, "\"prgmT\""},
      {{0x25, 'X', 0, 0, 0, 0, 0, 0, 0}, "\"prgmX\""},
      {{0x15, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "\"ABCDEFGH\""},
      {{0x15, 'A', '"', 0x5B, 0xC1, 0, 0, 0, 0}, "\"A\\\"\\x5b\\xc1\""},
      {{0x07, 0x60, 0x00, 0, 0, 0, 0, 0, 0}, "\"Pic1\""},
      {{0x07, 0x60, 0x08, 0, 0, 0, 0, 0, 0}, "\"Pic9\""},
      {{0x07, 0x60, 0x09, 0, 0, 0, 0, 0, 0}, "\"Pic0\""},
      {{0x07, 0x61, 0x09, 0, 0, 0, 0, 0, 0}, "{**VAR-61**}"},
      {{0x01, 0x41, 0x00, 0, 0, 0, 0, 0, 0}, "{**VAR-41**}"},
      {{0x15}, "\"\""},
      {{0x05}, "\"prgm\""},
      {{0x07}, "{**INCOMPLETE**}"},
      {{0x03}, "{**INCOMPLETE**}"},
      {{0x07, 0x60}, "{**INCOMPLETE**}"},
      {{0x07, 0x5F}, "{**VAR-5F**}"},
  };
  for (const auto& c : cases) {
    // The vector holds exactly the reference, so a read past it is caught.
    std::string text =
        capture([&](std::FILE* out) { print_var_ref(out, c.bytes.data(), static_cast<int>(c.bytes.size())); });
    EXPECT_EQ(text, c.text) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
