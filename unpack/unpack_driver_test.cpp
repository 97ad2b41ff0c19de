#include "unpack/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "tests/support/bytes.h"
#include "tests/support/stream.h"

namespace {

void put_word(Bytes* bytes, std::size_t at, int value) {
  (*bytes)[at] = static_cast<std::uint8_t>(value);
  (*bytes)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes section_entry(std::uint8_t flags, int start, int end, const char* name) {
  Bytes entry = {flags, static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
                 static_cast<std::uint8_t>(end), static_cast<std::uint8_t>(end >> 8)};
  std::string padded(name);
  padded.resize(8, '\0');
  entry.insert(entry.end(), padded.begin(), padded.end());
  return entry;
}

// The six regions after the header, back to back from offset 20, with the
// header's offsets pointing at them. Records start at offset 20.
struct Regions {
  Bytes records, index, names, constants, imports, sections;
};

Bytes layout_body(const Regions& r) {
  Bytes body = {'Q', 'r', 'n', 'S', 1, 1, 0, 0};
  body.resize(20);
  body += r.records;
  put_word(&body, 8, static_cast<int>(body.size()));
  body += r.index;
  put_word(&body, 10, static_cast<int>(body.size()));
  body += r.names;
  put_word(&body, 12, static_cast<int>(body.size()));
  body += r.constants;
  put_word(&body, 14, static_cast<int>(body.size()));
  body += r.imports;
  put_word(&body, 16, static_cast<int>(body.size()));
  body += r.sections;
  put_word(&body, 18, static_cast<int>(body.size()));
  return body;
}

std::string print_variable(const Bytes& body, std::string* err = nullptr) {
  testing::internal::CaptureStderr();
  std::string text =
      capture([&](std::FILE* out) { unpack_print_variable(out, body.data(), static_cast<long>(body.size())); });
  std::string captured = testing::internal::GetCapturedStderr();
  if (err != nullptr) *err = captured;
  else EXPECT_EQ(captured, "");
  return text;
}

// "start" and "abc" in name nibble text.
const Bytes NAME_START = {0x9A, 0x18, 0xA0};
const Bytes NAME_ABC = {0x1F, 0x1F, 0x20};

// A variable laid out as srcpack writes it: symbols 0 "start" and 1 "abc",
// symbol 2 allocated but never named.
Regions source_regions() {
  Regions r;
  r.records = {0x41, 0x00, 0x00, 0x01, 0x5D, 0xC0, 0x00, 0xA9, 0xC3, 0x09, 0x00, 0x01, 0xC7, 0x41, 0x00, 0x02};
  r.index = {0x02, 0x00, 0x01, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00};
  r.names = {0x00, 0x01};
  r.names += NAME_START;
  r.names.push_back(0x03);
  r.names += NAME_ABC;
  r.sections = section_entry(1, 20, 20 + static_cast<int>(r.records.size()), "MAIN");
  return r;
}

const char* const SOURCE_TEXT =
    ";#SECTION \"MAIN\", CODE\n\n"
    "start:\n"
    "\tld\ta, b\n"
    "\tret\n\n"
    "abc equ\t7\n"
    "__Invalid_Sym_2:\n";

TEST(UnpackVariable, SourceVariablePrintsItsSectionOnly) {
  EXPECT_EQ(print_variable(layout_body(source_regions())), SOURCE_TEXT);
}

TEST(UnpackVariable, ConstantsLibraryPrintsAlignedEquates) {
  Regions r;
  r.names = {0x00};
  // "tortellini" (ten characters) = 0A000h, "abc" = 12h.
  r.constants = {0x01, 0x01, 0x00, 0x00, 0xA0, 0xA7, 0x8A, 0x35, 0x54, 0x64, 0x00, 0x12, 0x00};
  r.constants += NAME_ABC;
  Bytes body = layout_body(r);
  body[6] = 1;
  // Names are padded with blanks to 32 columns, then one more blank.
  EXPECT_EQ(print_variable(body),
            ";#CONSTANTS\n\n"
            "tortellini" +
                std::string(22, ' ') +
                " equ\t0A000h\n"
                "abc" +
                std::string(29, ' ') +
                " equ\t0012h\n"
                "\n");
}

TEST(UnpackVariable, HeaderSectionsFirstThenTheRestInTableOrder) {
  Regions r;
  r.sections += section_entry(0x01, 20, 20, "C");
  r.sections += section_entry(0x00, 20, 20, "H");
  r.sections += section_entry(0x84, 20, 20, "X");
  r.sections += section_entry(0x80, 20, 20, "H2");
  r.sections += section_entry(0x02, 20, 20, "D");
  EXPECT_EQ(print_variable(layout_body(r)),
            ";#SECTION \"H\", HEADER\n\n"
            ";#SECTION \"H2\", DISABLED_HEADER\n\n"
            ";#SECTION \"C\", CODE\n\n"
            ";#SECTION \"X\", DISABLED_HEADER\n\n"
            ";#SECTION \"D\", DATA\n\n");
}

// Records at 20: nop (20-21), ret (22-23), ld a,b (24-26), nop (27-28).
const Bytes FOUR_RECORDS = {0x00, 0x90, 0x00, 0xA9, 0x01, 0x5D, 0xC0, 0x00, 0x90};

TEST(UnpackVariable, OverlappingSectionsPrintEachRecordOnce) {
  struct Case {
    const char* what;
    Bytes sections;
    const char* text;
    const char* err;
  };
  auto table = [](std::initializer_list<Bytes> entries) {
    Bytes all;
    for (const Bytes& e : entries) all += e;
    return all;
  };
  const Case cases[] = {
      {"a section inside and one over the whole",
       table({section_entry(1, 20, 24, "A"), section_entry(1, 22, 29, "B"), section_entry(1, 20, 29, "C")}),
       ";#SECTION \"A\", CODE\n\n\tnop\n\tret\n\n"
       ";#SECTION \"B\", CODE\n\n\tld\ta, b\n\tnop\n"
       ";#SECTION \"C\", CODE\n\n",
       "section 2 overlaps section 1 (the file is damaged)\n"},
      // The header section is printed first, so the other one overlaps it.
      {"printing order decides", table({section_entry(1, 20, 29, "CODE"), section_entry(0, 24, 27, "HEAD")}),
       ";#SECTION \"HEAD\", HEADER\n\n\tld\ta, b\n"
       ";#SECTION \"CODE\", CODE\n\n\tnop\n\tret\n\n\tnop\n",
       "section 1 overlaps section 2 (the file is damaged)\n"},
      // Sections that only touch do not overlap.
      {"back to back", table({section_entry(1, 20, 24, "A"), section_entry(1, 24, 29, "B")}),
       ";#SECTION \"A\", CODE\n\n\tnop\n\tret\n\n"
       ";#SECTION \"B\", CODE\n\n\tld\ta, b\n\tnop\n",
       ""},
  };
  for (const Case& c : cases) {
    Regions r;
    r.records = FOUR_RECORDS;
    r.names = {0x00};
    r.sections = c.sections;
    std::string err;
    EXPECT_EQ(print_variable(layout_body(r), &err), c.text) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
  }
}

// The figure: however the table is damaged, the text stays a small
// multiple of the body. 400 entries that all span the whole records area.
TEST(UnpackVariable, SectionsSpanningTheBodyPrintItOnce) {
  Regions r;
  for (int i = 0; i < 200; i++) r.records += FOUR_RECORDS;
  r.names = {0x00};
  int end = 20 + static_cast<int>(r.records.size());
  for (int i = 0; i < 400; i++) r.sections += section_entry(1, 20, end, "ALL");
  Bytes body = layout_body(r);
  std::string err;
  std::string text = print_variable(body, &err);
  EXPECT_EQ(err, "section 2 overlaps section 1 (the file is damaged)\n");
  std::size_t nops = 0;
  for (std::size_t at = text.find("\tnop\n"); at != std::string::npos; at = text.find("\tnop\n", at + 1)) nops++;
  EXPECT_EQ(nops, 400u);  // two in each of the 200 groups, in the first section only
  EXPECT_LE(text.size(), 64 * body.size());
}

Bytes repeated(const Bytes& bytes, int times) {
  Bytes all;
  for (int i = 0; i < times; i++) all += bytes;
  return all;
}

TEST(UnpackVariable, NamesThatRunIntoEachOtherAreDamage) {
  // Twenty symbols whose index entries all point at one 60-character name.
  Regions r;
  r.records = {0xC2, 0x17, 0x00, 0x13};  // dw of symbol 19, the last
  r.index = repeated({0x01, 0x00, 0x01}, 20);
  r.names = {0x00};
  r.names += pack_name_text(std::string(60, 'q'));
  r.sections = section_entry(1, 20, 24, "MAIN");
  std::string err;
  std::string text = print_variable(layout_body(r), &err);
  EXPECT_EQ(text, ";#SECTION \"MAIN\", CODE\n\n\tdw\t__Invalid_Sym_19\n");
  EXPECT_EQ(err, "symbol names overlap; the rest print as __Invalid_Sym_N (the file is damaged)\n");
}

TEST(UnpackVariable, ALongNameReferredToEverywhereIsCut) {
  // dw records of 31 references each to one 200-character name.
  Regions r;
  Bytes dw = {0xFE, 0x17};
  dw += repeated({0x00, 0x00}, 31);
  r.records = repeated(dw, 8);
  r.index = {0x01, 0x00, 0xFF};
  r.names = {0x00, 0x01};
  r.names += pack_name_text(std::string(200, 'w'));
  r.sections = section_entry(1, 20, 20 + static_cast<int>(r.records.size()), "MAIN");
  Bytes body = layout_body(r);
  std::string err;
  std::string text = print_variable(body, &err);
  EXPECT_EQ(err,
            "symbol names print more than the file can hold; the rest print as __Invalid_Sym_N "
            "(the file is damaged)\n");
  EXPECT_NE(text.find(std::string(200, 'w')), std::string::npos);
  EXPECT_NE(text.find("__Invalid_Sym_0"), std::string::npos);
  EXPECT_LE(text.size(), 64 * body.size() + 4096);
}

TEST(UnpackVariable, ImportsComeAfterSectionsAndOnlyWholeEntries) {
  Regions r;
  r.records = {0x00, 0x90};
  r.imports = {0x15, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0x05, 'P', 'R', 'G', 0, 0, 0, 0, 0, 0x15, 'Z', 'Z', 'Z', 'Z'};
  r.sections = section_entry(1, 20, 22, "MAIN");
  EXPECT_EQ(print_variable(layout_body(r)),
            ";#SECTION \"MAIN\", CODE\n\n"
            "\tnop\n"
            ";#IMPORT \"ABC\"\n"
            ";#IMPORT \"prgmPRG\"\n");
}

TEST(UnpackVariable, UnorderedIndexLeavesEverySymbolInvalid) {
  Bytes body = layout_body(source_regions());
  put_word(&body, 10, body[8]);  // namesStart = indexStart
  std::string text = print_variable(body);
  EXPECT_NE(text.find("__Invalid_Sym_0:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("__Invalid_Sym_1 equ\t7\n"), std::string::npos) << text;
}

TEST(UnpackVariable, NamesStopAtTheBodyEnd) {
  // Section table before the index; the name block is cut after "star" while
  // the header says it runs to offset 1000.
  Bytes body = {'Q', 'r', 'n', 'S', 1, 1, 0, 0};
  body.resize(20);
  body += {0x41, 0x00, 0x00, 0x41, 0x00, 0x01};
  int sections = static_cast<int>(body.size());
  body += section_entry(1, 20, 26, "MAIN");
  int index = static_cast<int>(body.size());
  body += {0x02, 0x00, 0x01, 0xF0, 0xFF, 0x01};  // the second name is far outside
  int names = static_cast<int>(body.size());
  body += {0x00, 0x01, 0x9A, 0x18};
  put_word(&body, 8, index);
  put_word(&body, 10, names);
  put_word(&body, 12, 1000);
  put_word(&body, 14, 1000);
  put_word(&body, 16, sections);
  put_word(&body, 18, sections + 13);
  EXPECT_EQ(print_variable(body), ";#SECTION \"MAIN\", CODE\n\nstar:\n:\n");
}

TEST(UnpackVariable, ConstantNamesStopAtTheBodyEnd) {
  Regions r;
  r.names = {0x00};
  r.constants = {0x01, 0x01, 0x00, 0x34, 0x12, 0x9A, 0x18};  // "star", cut before its end
  Bytes body = layout_body(r);
  put_word(&body, 14, static_cast<int>(body.size()) + 1);  // importsStart one past the end
  put_word(&body, 16, static_cast<int>(body.size()) + 1);
  std::string err;
  EXPECT_EQ(print_variable(body, &err), ";#CONSTANTS\n\nstar" + std::string(28, ' ') + " equ\t1234h\n\n");
  EXPECT_EQ(err, "");
}

TEST(UnpackVariable, SectionTableRunningPastTheBody) {
  // A 100-byte body whose section table claims to end at 1000: the one entry
  // inside the body is printed, and the first one outside is reported once.
  Bytes body = {'Q', 'r', 'n', 'S', 1, 1, 0, 0};
  body.resize(87);
  body[20] = 0x00;
  body[21] = 0x90;
  for (int at : {8, 10}) put_word(&body, at, 22);
  for (int at : {12, 14, 16}) put_word(&body, at, 87);
  put_word(&body, 18, 1000);
  body += section_entry(1, 20, 22, "MAIN");
  ASSERT_EQ(body.size(), 100u);
  std::string err;
  std::string text = print_variable(body, &err);
  EXPECT_EQ(text, ";#SECTION \"MAIN\", CODE\n\n\tnop\n");
  EXPECT_EQ(err, "Input file corrupted (offset 64 out of bounds)\n");
}

}  // namespace
