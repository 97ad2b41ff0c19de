// The text srcunpack prints packs back into the variable it came from: the
// same text is printed again, for the test sources and for variables built
// byte by byte with sections of every kind and imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/varfile.h"
#include "format/layout.h"
#include "format/nibble.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/driver.h"
#include "tests/support/pack.h"
#include "tests/support/run.h"
#include "tests/support/stream.h"
#include "tests/support/text.h"
#include "tests/support/varfile.h"
#include "unpack/driver.h"

namespace {

namespace fs = std::filesystem;

// What srcunpack prints for one body, in this process.
std::string print_in_process(const Bytes& body) {
  testing::internal::CaptureStderr();
  std::string text =
      capture([&](std::FILE* out) { unpack_print_variable(out, body.data(), static_cast<long>(body.size())); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return text;
}

std::string tool(const char* name, const std::string& args) {
  return std::string("'") + program(name) + "' " + args;
}

// --- Test sources --------------------------------------------------------

struct Source {
  std::string what;
  std::string options;  // for the first srcpack run
  std::string text;
};

// The sources of the dialect tests, each in its own dialect.
const Source dialect_sources[] = {
    {"default dialect", "",
     "; Count down\n"
     "start:  ld b, @17\n"
     "loop    djnz loop\n"
     "        jp start+1*2\n"},
    {"tasm", "-f tasm",
     "#include \"ti83plus.inc\"\n"
     "COUNT   .equ  1+2*3     ; nine, not seven\n"
     "        .org  $9D95\n"
     "main:   ld    a, COUNT\n"
     "        .db   \"Hi\", 0\n"
     "        .end\n"},
    {"spasm", "-f spasm",
     ".org userMem-2\n"
     ".db $BB,$6D\n"
     "Start:\n"
     "    ld hl,Msg\n"
     "    bcall(_PutS)\n"
     "    jr start\n"
     "Msg: .db \"OK\",0\n"},
    {"zmasm", "-f zmasm",  // "@17" is a name here, and prints as one
     "; zmasm locals\n"
     "$$:     djnz $b\n"
     "        jr $f\n"
     "        ld a, @17\n"
     "$$:     ret\n"
     "table:  dw 1+2*3\n"},
    {"quarn", "-f quarn",
     "loop:   jq nz, @f\n"
     "        break z\n"
     "@:      jq loop     ; again\n"},
};

// Record kinds, operators and notations of the srcunpack round-trip sample,
// and lines that srcpack keeps as comments, wraps or splits.
const Source sample_sources[] = {
    {"sample", "",
     "; Round trip sample\n"
     "\t.org $9D93\n"
     "WIDTH\t.equ 96\n"
     "HEIGHT\t= WIDTH / 2 - (3 * 4)\n"
     "MASK\t.equ (1 << 3) | $0F & %1010\n"
     "start:\n"
     "\tld a, 'A'\n"
     "\tld b, '\\''\n"
     "\tld hl, -WIDTH + HEIGHT * 2\n"
     "\tld de, lsb(start) + msb(start)\n"
     "\tld bc, 017o\n"
     "\tadd a, (ix - 5)\n"
     "\tset trigDeg, (iy + kbdFlags)\n"
     "\tbit 3, (iy + 5)\n"
     "\tres 2, a, (ix + 7)\n"
     "\tjp nz, start\n"
     "\tjr c, @f\n"
     "\tcall _GetKey\n"
     "\tld a, (OP1)\n"
     "\tcp kEnter\n"
     "@:\n"
     "\tdjnz @b\n"
     "\tjp (hl)\n"
     "\tout (c), 0\n"
     "\tex af, af'\n"
     "\t.db \"Q\\\"uote\\\\d\", 0\n"
     "\t.db 1, 2, $FF, 'z'\n"
     "\t.dw start, $ + 2, $$\n"
     "\t.ds 10\n"
     "\tret nc\n"},
    {"kept, wrapped and split comments", "-b",
     ";;;   Title\n"
     "; abc\n"
     ";    def continues the paragraph that began on the line before\n"
     "; - a bullet\n"
     "; tab\tinside\n"
     "\n"
     ";\n"
     ";\n"
     "  loop nop\n"
     "equ 5\n"
     "x .set 5\n"
     "x2 equ\n"
     "label: #include \"file.inc\" ; c\n"
     "ld a,b \\ ld c,d ; both\n"
     "foo: (1)\n"
     "ld a, 1+ ; note\n"
     "; " +
         std::string(100, 'w') +
         " then a few words after the long one\n"
         "; aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa\n"
         "\t.db \"Hi\", 0 ; trailing\n"
         "\tbcall(_GetKey)\n"
         "\t#define X 1\n"
         ";#SECTION \"X\", CODE\n"},
};

const char* const file_options[] = {"", "-f tasm", "-f spasm", "-f zmasm", "-b", "-l", "-I"};

// Options that would change how ordinary source is read; srcunpack's text is
// read alike with or without them.
const char* const reading_options = "-f spasm -I --no-precedence -b";

std::vector<Source> all_sources() {
  std::vector<Source> sources(std::begin(dialect_sources), std::end(dialect_sources));
  sources.insert(sources.end(), std::begin(sample_sources), std::end(sample_sources));
  std::vector<fs::path> files;
  for (const char* dir : {"examples", "tests/data"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QRN_SOURCE_DIR) / dir)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".asm" || extension == ".inc") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    for (const char* options : file_options) {
      sources.push_back({file.filename().string(), options, read_file(file)});
    }
  }
  return sources;
}

// v = srcpack(source), t1 = srcunpack(v), v2 = srcpack(t1), t2 = srcunpack(v2):
// t2 must be t1, so that v2 is v but for symbol IDs and t1 is a fixpoint.
TEST(Roundtrip, PrintedTextOfEveryTestSourcePacksBackToItself) {
  TempDir dir;
  for (const Source& source : all_sources()) {
    std::string what = source.what + " [" + source.options + "]";
    write_file(dir / "source.asm", source.text);
    RunResult pack1 = run_command(tool("srcpack", "-F " + source.options + " -o v.8xv source.asm"), dir);
    ASSERT_EQ(pack1.status, 0) << what << pack1.err;
    RunResult print1 = run_command(tool("srcunpack", "-o - v.8xv"), dir);
    ASSERT_EQ(print1.status, 0) << what << print1.err;
    ASSERT_EQ(print1.out.rfind(";#SECTION \"MAIN\", CODE\n\n", 0), 0u) << what;
    EXPECT_GT(print1.out.size(), 30u) << what;
    write_file(dir / "printed.asm", print1.out);

    for (const char* options : {"", reading_options}) {
      RunResult pack2 = run_command(tool("srcpack", std::string("-F ") + options + " -o v2.8xv printed.asm"), dir);
      ASSERT_EQ(pack2.status, 0) << what << pack2.err;
      EXPECT_EQ(pack2.err, "") << what << " read with [" << options << "]";
      RunResult print2 = run_command(tool("srcunpack", "-o - v2.8xv"), dir);
      ASSERT_EQ(print2.status, 0) << what << print2.err;
      EXPECT_EQ(print2.out, print1.out) << what << " read with [" << options << "]";
    }
  }
}

// --- Variables built byte by byte ----------------------------------------

struct BuiltSection {
  std::uint8_t flags;
  std::string name;
  std::vector<std::string> records;  // in hex
};

// A packed source body: the records of `sections` in the order given, one
// named symbol per entry of `symbols` (its index is its ID), `imports` (9
// bytes each, in hex), and the section table in `table_order`.
Bytes build_body(const std::vector<BuiltSection>& sections, const std::vector<int>& table_order,
                 const std::vector<std::string>& symbols, const std::vector<const char*>& imports) {
  Bytes body(20, 0);
  std::vector<std::pair<int, int>> ranges;
  for (const BuiltSection& section : sections) {
    int start = static_cast<int>(body.size());
    for (const std::string& record : section.records) {
      Bytes bytes = hex(record.c_str());
      body.insert(body.end(), bytes.begin(), bytes.end());
    }
    ranges.emplace_back(start, static_cast<int>(body.size()));
  }
  auto put_word = [&body](std::size_t at, int value) {
    body[at] = static_cast<std::uint8_t>(value & 0xFF);
    body[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  int index_start = static_cast<int>(body.size());
  body.resize(body.size() + 3 * symbols.size());
  int names_start = static_cast<int>(body.size());
  body.push_back(0);
  for (std::size_t id = 0; id < symbols.size(); id++) {
    body.push_back(static_cast<std::uint8_t>(2 * id + 1));
    put_word(static_cast<std::size_t>(index_start) + 3 * id, static_cast<int>(body.size()) - names_start);
    body[static_cast<std::size_t>(index_start) + 3 * id + 2] = 1;
    Bytes name = pack_name_text(ascii_to_calc(symbols[id]));
    body.insert(body.end(), name.begin(), name.end());
  }
  int constants_start = static_cast<int>(body.size());
  for (const char* ref : imports) {
    Bytes bytes = hex(ref);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  int sections_start = static_cast<int>(body.size());
  for (int i : table_order) {
    std::uint8_t entry[SECTION_ENTRY_SIZE] = {sections[i].flags};
    entry[1] = static_cast<std::uint8_t>(ranges[i].first & 0xFF);
    entry[2] = static_cast<std::uint8_t>(ranges[i].first >> 8);
    entry[3] = static_cast<std::uint8_t>(ranges[i].second & 0xFF);
    entry[4] = static_cast<std::uint8_t>(ranges[i].second >> 8);
    std::string name = ascii_to_calc(sections[i].name);
    std::memcpy(entry + 5, name.data(), std::min<std::size_t>(name.size(), 8));
    body.insert(body.end(), entry, entry + SECTION_ENTRY_SIZE);
  }
  std::memcpy(body.data(), "QrnS\x01\x01\x00\x00", 8);
  put_word(8, index_start);
  put_word(10, names_start);
  put_word(12, constants_start);
  put_word(14, constants_start);
  put_word(16, sections_start);
  put_word(18, static_cast<int>(body.size()));
  return body;
}

// A comment record of 64 bytes, each "aa" in one-nibble codes.
std::string long_comment_record() {
  std::string record = "BF";
  for (int i = 0; i < 64; i++) record += " 11";
  return record;
}

// Sections of every kind, enabled and disabled, stored in one order, listed in
// the table in another and printed in a third; imports of types 5, 6, 7 and 21.
const std::vector<BuiltSection> built_sections = {
    {0x01,
     "MAIN",
     {"41 00 00",                                           // start:
      "01 5D C0",                                           // ld a, b
      long_comment_record(),                                // 128 times 'a' in one record
      "02 54 00 00",                                        // jr start
      "C3 05 64 72 49",                                     // B_CALL _GetKey
      "C3 0B E8 00 00"}},                                   // jq nz, start
    {0x00, "HEAD", {"83 F5 31 23 80", "C2 82 48 69"}},      // "header"; db "Hi", 0
    {0x02, "TABLE", {"C3 83 01 A0 FF", "C3 09 00 00 C7"}},  // db 01h, 0A0h, 0FFh; start equ 7
    {0x03, "END", {"80 00", "00 90"}},                      // ;  nop
    {0x81, "OLD", {"00 90"}},
    {0x80, "H2", {}},
    {0x83, "a\"b", {"81 36 20", "C2 81 78 79"}},  // "end"; db "xy"
    {0x02, "", {}},
};
const std::vector<int> built_table_order = {0, 2, 1, 3, 4, 5, 6, 7};
const std::vector<const char*> built_imports = {
    "05 46 4F 4F 00 00 00 00 00",  // ProgObj FOO
    "06 42 41 52 00 00 00 00 00",  // ProtProgObj BAR: prints like a program, packs as one
    "07 60 09 00 00 00 00 00 00",  // Pic0
    "07 60 00 00 00 00 00 00 00",  // Pic1
    "15 41 42 43 00 00 00 00 00",  // AppVar ABC
    "15 41 5B 22 5C 00 00 00 00",  // AppVar with escaped bytes
    "15 4C 4F 4E 47 4E 41 4D 45",  // eight bytes, no zero
};

// What srcunpack prints for the built variable, worked out from its printing
// rules: header sections first, then the others, each in table order.
const std::string built_text =
    ";#SECTION \"HEAD\", HEADER\n\n"
    "; header\n"
    "\tdb\t\"Hi\", 0\n"
    ";#SECTION \"H2\", DISABLED_HEADER\n\n"
    ";#SECTION \"MAIN\", CODE\n\n"
    "start:\n"
    "\tld\ta, b\n"
    "; " +
    std::string(128, 'a') +
    "\n"
    "\tjr\tstart\n\n"
    "\tB_CALL\t_GetKey\n"
    "\tjq\tnz, start\n"
    ";#SECTION \"TABLE\", DATA\n\n"
    "\tdb\t01h, 0A0h, 0FFh\n"
    "start equ\t7\n"
    ";#SECTION \"END\", FOOTER\n\n"
    ";\n"
    "\tnop\n"
    ";#SECTION \"OLD\", DISABLED_CODE\n\n"
    "\tnop\n"
    ";#SECTION \"a\"b\", DISABLED_FOOTER\n\n"
    "; end\n"
    "\tdb\t\"xy\"\n"
    ";#SECTION \"\", DATA\n\n"
    ";#IMPORT \"prgmFOO\"\n"
    ";#IMPORT \"prgmBAR\"\n"
    ";#IMPORT \"Pic0\"\n"
    ";#IMPORT \"Pic1\"\n"
    ";#IMPORT \"ABC\"\n"
    ";#IMPORT \"A\\x5b\\\"\\\\\"\n"
    ";#IMPORT \"LONGNAME\"\n";

TEST(Roundtrip, BuiltVariablePrintsAgainAfterPackingItsText) {
  Bytes body = build_body(built_sections, built_table_order, {"start"}, built_imports);
  ASSERT_EQ(print_in_process(body), built_text);

  Bytes packed = pack_source(built_text);
  EXPECT_EQ(print_in_process(packed), built_text);

  // The table lists the sections in the order of the text; the records of
  // each lie between its start and end, one after another. The byte list of
  // TABLE comes back as the db list of the same values (C6 0F 51 01 51 A0 51 FF).
  const int index_start = word_at(packed, 8), imports_start = word_at(packed, 14);
  const int sections_start = word_at(packed, 16), sections_end = word_at(packed, 18);
  ASSERT_EQ(sections_end - sections_start, 8 * SECTION_ENTRY_SIZE);
  const int flags[8] = {0x00, 0x80, 0x01, 0x02, 0x03, 0x81, 0x83, 0x02};
  const int lengths[8] = {9, 0, 3 + 3 + 65 + 4 + 5 + 5, 8 + 5, 4, 2, 7, 0};
  int expected_start = 20;
  for (int i = 0; i < 8; i++) {
    std::size_t entry = static_cast<std::size_t>(sections_start + i * SECTION_ENTRY_SIZE);
    EXPECT_EQ(packed[entry], flags[i]) << "section " << i;
    EXPECT_EQ(word_at(packed, entry + 1), expected_start) << "section " << i;
    expected_start += lengths[i];
    EXPECT_EQ(word_at(packed, entry + 3), expected_start) << "section " << i;
  }
  EXPECT_EQ(expected_start, index_start);
  EXPECT_EQ(packed[20 + 9 + 6], 0xBF);  // the 128 letters stay one record

  // The import block holds the references in order; the protected program
  // comes back as an ordinary one, the type its printed form names.
  ASSERT_EQ(sections_start - imports_start, 7 * VAR_REF_SIZE);
  Bytes imports(packed.begin() + imports_start, packed.begin() + sections_start);
  Bytes expected_imports;
  for (const char* ref : built_imports) {
    Bytes bytes = hex(ref);
    expected_imports.insert(expected_imports.end(), bytes.begin(), bytes.end());
  }
  expected_imports[VAR_REF_SIZE] = 0x05;
  EXPECT_EQ(imports, expected_imports);
}

TEST(Roundtrip, BuiltVariableFileGoesThroughBothPrograms) {
  TempDir dir;
  Bytes body = build_body(built_sections, built_table_order, {"start"}, built_imports);
  std::unique_ptr<VarFile> file = varfile_new((dir / "built.8xv").string().c_str());
  VarEntry* entry = varfile_add(file.get(), APPVAR_TYPE, "BUILT", false);
  const std::uint8_t size[2] = {static_cast<std::uint8_t>(body.size() & 0xFF),
                                static_cast<std::uint8_t>(body.size() >> 8)};
  varentry_append(entry, size, 2);
  varentry_append(entry, body.data(), body.size());
  ASSERT_EQ(varfile_save(file.get()), 0);

  RunResult print1 = run_command(tool("srcunpack", "-F built.8xv"), dir);
  ASSERT_EQ(print1.status, 0) << print1.err;
  EXPECT_EQ(read_file(dir / "built.asm"), built_text);
  RunResult pack = run_command(tool("srcpack", "-F built.asm"), dir);
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.err, "");
  RunResult print2 = run_command(tool("srcunpack", "-o - built.8xv"), dir);
  ASSERT_EQ(print2.status, 0) << print2.err;
  EXPECT_EQ(print2.out, built_text);
}

// The variables of a variable file: name and data of each, in file order.
std::vector<std::pair<std::string, Bytes>> variables_of(const fs::path& path) {
  std::string image = read_file(path);
  std::FILE* in = test_stream_reading(image);
  std::vector<std::pair<std::string, Bytes>> variables;
  if (in == nullptr) return variables;
  VarFileRead read = varfile_read(in);
  std::fclose(in);
  EXPECT_EQ(read.status, VARFILE_READ_OK) << path;
  for (const std::unique_ptr<VarEntry>& entry : read.file.entries)
    variables.emplace_back(entry->name, entry->data);
  return variables;
}

std::vector<std::string> names_of(const std::vector<std::pair<std::string, Bytes>>& variables) {
  std::vector<std::string> names;
  for (const auto& v : variables) names.push_back(v.first);
  return names;
}

TEST(Roundtrip, SeveralVariablesComeBackWithTheirNames) {
  TempDir dir;
  write_file(dir / "a.asm", "start:\tld a, 1\n\tret\n");
  write_file(dir / "b.asm", "; data\n\t.db 1, 2\n");
  write_file(dir / "gamelevel1.asm", "\tnop\n");
  ASSERT_EQ(run_command(tool("srcpack", "-F -o both.8xv a.asm b.asm"), dir).status, 0);
  ASSERT_EQ(run_command(tool("srcpack", "-F -o levels.8xv gamelevel1.asm"), dir).status, 0);
  ASSERT_EQ(names_of(variables_of(dir / "both.8xv")), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(names_of(variables_of(dir / "levels.8xv")), (std::vector<std::string>{"GAMELEVE"}));

  struct Case {
    const char* what;
    const char* file;                  // packed above
    const char* printed;               // srcunpack -o printed file
    std::vector<std::string> markers;  // the marker lines of the text, in order
  };
  const Case cases[] = {
      {"two variables", "both.8xv", "both.asm", {";#VARIABLE \"A\"", ";#VARIABLE \"B\""}},
      // srcpack would name levels.asm's variable LEVELS
      {"a name that is not the output's", "levels.8xv", "levels.asm", {";#VARIABLE \"GAMELEVE\""}},
      {"the output's own name", "levels.8xv", "gameleve.asm", {}},
  };
  for (const Case& c : cases) {
    RunResult print = run_command(tool("srcunpack", std::string("-F -o ") + c.printed + " " + c.file), dir);
    ASSERT_EQ(print.status, 0) << c.what << print.err;
    std::vector<std::string> markers;
    for (const std::string& line : split_lines(read_file(dir / c.printed))) {
      if (line.rfind(";#VARIABLE", 0) == 0) markers.push_back(line);
    }
    EXPECT_EQ(markers, c.markers) << c.what;
    if (!c.markers.empty()) {
      EXPECT_EQ(split_lines(read_file(dir / c.printed))[0], c.markers[0]) << c.what;
    }
    // Packing the text again makes the same variables, byte for byte.
    RunResult pack = run_command(tool("srcpack", std::string("-F -o again.8xv ") + c.printed), dir);
    EXPECT_EQ(pack.status, 0) << c.what;
    EXPECT_EQ(pack.err, "") << c.what;
    EXPECT_EQ(variables_of(dir / "again.8xv"), variables_of(dir / c.file)) << c.what;
  }

  // A text that begins with a marker takes no name from its file name, so a
  // file name too long for one brings no warning.
  fs::copy_file(dir / "both.asm", dir / "all-the-levels.asm");
  RunResult long_name = run_command(tool("srcpack", "-F -o long.8xv all-the-levels.asm"), dir);
  EXPECT_EQ(long_name.status, 0);
  EXPECT_EQ(long_name.err, "");
  EXPECT_EQ(variables_of(dir / "long.8xv"), variables_of(dir / "both.8xv"));
  write_file(dir / "all-the-levels.asm", "\tnop\n");
  long_name = run_command(tool("srcpack", "-F -o long.8xv all-the-levels.asm"), dir);
  EXPECT_NE(long_name.err.find("warning: the variable is named 'ALL-THE-'"), std::string::npos) << long_name.err;

  // Standard output has no file name to give a variable one: one variable
  // prints as it is, several with their markers.
  RunResult one = run_command(tool("srcunpack", "-o - levels.8xv"), dir);
  EXPECT_EQ(one.out.rfind(";#SECTION \"MAIN\", CODE\n", 0), 0u) << one.out;
  RunResult two = run_command(tool("srcunpack", "-o - both.8xv"), dir);
  EXPECT_EQ(two.out.rfind(";#VARIABLE \"A\"\n\n;#SECTION \"MAIN\", CODE\n", 0), 0u) << two.out;
}

// The flag bytes of a file's variables (0x80: archived), read by the tests' own reader.
std::vector<int> flags_of(const fs::path& path) {
  std::vector<int> flags;
  for (const TestVariable& v : test_read_varfile(read_file(path))) flags.push_back(v.flag);
  return flags;
}

// An archived variable says so in its marker, also where no marker would be
// printed otherwise, and srcpack gives it back to archive memory without -a.
TEST(Roundtrip, TheArchiveFlagComesBack) {
  TempDir dir;
  write_file(dir / "gamelevel1.asm", "\tnop\n");
  ASSERT_EQ(run_command(tool("srcpack", "-a -F -o arch.8xv gamelevel1.asm"), dir).status, 0);
  ASSERT_EQ(flags_of(dir / "arch.8xv"), std::vector<int>{0x80});
  RunResult print = run_command(tool("srcunpack", "-F -o gameleve.asm arch.8xv"), dir);
  ASSERT_EQ(print.status, 0) << print.err;
  EXPECT_EQ(read_file(dir / "gameleve.asm"),
            ";#VARIABLE \"GAMELEVE\" archived\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n");
  RunResult pack = run_command(tool("srcpack", "-F -o again.8xv gameleve.asm"), dir);
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.err, "");
  EXPECT_EQ(read_file(dir / "again.8xv"), read_file(dir / "arch.8xv"));

  // One variable of two archived: each marker says its own flag; -a archives both.
  const std::string mixed =
      ";#VARIABLE \"RAM\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n"
      ";#VARIABLE \"ARC\" archived\n\n;#SECTION \"MAIN\", CODE\n\n\tret\n\n";
  write_file(dir / "mixed.asm", mixed);
  ASSERT_EQ(run_command(tool("srcpack", "-F -o mixed.8xv mixed.asm"), dir).status, 0);
  EXPECT_EQ(flags_of(dir / "mixed.8xv"), (std::vector<int>{0, 0x80}));
  EXPECT_EQ(run_command(tool("srcunpack", "-o - mixed.8xv"), dir).out, mixed);
  ASSERT_EQ(run_command(tool("srcpack", "-a -F -o all.8xv mixed.asm"), dir).status, 0);
  EXPECT_EQ(flags_of(dir / "all.8xv"), (std::vector<int>{0x80, 0x80}));
}

// A line that begins as a marker but is none is said, and kept as a comment;
// '@' in a marker's name is stored as -n stores it.
TEST(Roundtrip, AMarkerThatIsNoneIsReported) {
  TempDir dir;
  write_file(dir / "bad.asm",
             ";#VARIABLE \"ONE\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n"
             ";#VARIABLE \"NINECHARS\"\n\tret\n"
             ";#VARIABLE \"TWO\" in RAM\n\tret\n"
             ";#VARIABLE\n"
             ";#VARIABLE \"\"\n"
             ";#VARIABLE \"A@B\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n");
  RunResult pack = run_command(tool("srcpack", "-F -o bad.8xv bad.asm"), dir);
  EXPECT_EQ(pack.status, 0);
  const std::string needs = ": ;#VARIABLE needs a quoted name of 1 to 8 characters\n";
  EXPECT_EQ(pack.err, "bad.asm:6" + needs + "bad.asm:8" + needs + "bad.asm:10" + needs + "bad.asm:11" + needs);
  std::vector<TestVariable> vars = test_read_varfile(read_file(dir / "bad.8xv"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].name, "ONE");
  EXPECT_EQ(vars[1].name,
            "A\x5B"
            "B");  // the calculator's code of '@'
  RunResult print = run_command(tool("srcunpack", "-o - bad.8xv"), dir);
  EXPECT_EQ(print.out,
            ";#VARIABLE \"ONE\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n"
            "; #VARIABLE \"NINECHARS\"\n\tret\n\n"
            "; #VARIABLE \"TWO\" in RAM\n\tret\n\n"
            "; #VARIABLE\n"
            "; #VARIABLE \"\"\n"
            ";#VARIABLE \"A@B\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n");
}

TEST(Roundtrip, AMarkerNamingAVariableTwiceIsReadAsAComment) {
  TempDir dir;
  write_file(dir / "twice.asm",
             ";#VARIABLE \"X\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n"
             ";#VARIABLE \"Y\"\n\n;#SECTION \"MAIN\", CODE\n\n\tret\n\n"
             ";#VARIABLE \"X\"\n\n\tnop\n");
  RunResult pack = run_command(tool("srcpack", "-F -o twice.8xv twice.asm"), dir);
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.err, "twice.asm:12: the variable X is already in twice.8xv; this marker is read as a comment\n");
  EXPECT_EQ(names_of(variables_of(dir / "twice.8xv")), (std::vector<std::string>{"X", "Y"}));
  // -n names the input's own variable; the markers after the first name the rest.
  RunResult named = run_command(tool("srcpack", "-F -n FIRST -o named.8xv twice.asm"), dir);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(names_of(variables_of(dir / "named.8xv")), (std::vector<std::string>{"FIRST", "Y", "X"}));
  RunResult print = run_command(tool("srcunpack", "-o - twice.8xv"), dir);
  EXPECT_EQ(print.out,
            ";#VARIABLE \"X\"\n\n;#SECTION \"MAIN\", CODE\n\n\tnop\n"
            ";#VARIABLE \"Y\"\n\n;#SECTION \"MAIN\", CODE\n\n\tret\n\n"
            "; #VARIABLE \"X\"\n\tnop\n");
}

}  // namespace
