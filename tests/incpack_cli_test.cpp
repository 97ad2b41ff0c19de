// End-to-end tests of the incpack program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "tests/support/bytes.h"
#include "tests/support/run.h"
#include "tests/support/varfile.h"

namespace fs = std::filesystem;

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class IncpackCli : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  RunResult incpack(const std::string& args, const std::string& input = "") {
    return run_command(program("incpack") + " " + args, dir, input);
  }

  /// Names of the files in the test directory.
  std::vector<std::string> files() { return file_names(dir); }

  TempDir dir;
};

const char* const FOUR_LINES = "kEnter equ 5\nOP1 equ $8478\n_GetKey equ 4972h\nset equ 1\n";

/// AppVar data of the four-line example: entries _GetKey, kEnter, OP1.
const Bytes FOUR_LINE_DATA = {
    0x2D, 0x00, 'Q',  'r',  'n',  'S',  0x01, 0x01, 0x01, 0x00, 0x14, 0x00, 0x14, 0x00, 0x15, 0x00,
    0x2D, 0x00, 0x2D, 0x00, 0x2D, 0x00, 0x00, 0x01, 0x01, 0x00, 0x72, 0x49, 0xBD, 0x73, 0xAD, 0xB3,
    0xFF, 0x00, 0x05, 0x00, 0xF7, 0xD5, 0x6A, 0x38, 0x00, 0x78, 0x84, 0xDF, 0xEF, 0xCE, 0x00,
};

TEST_F(IncpackCli, WritesTheWholeVariableFile) {
  RunResult r = incpack("-", FOUR_LINES);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "standard input:4: warning: symbol 'set' is too short\n");
  EXPECT_EQ(r.out, "");
  Bytes file = to_bytes(read_file(dir / "OUT.8xv"));

  Bytes expected = to_bytes("**TI83F*");
  expected.insert(expected.end(), {0x1A, 0x0A, 0x00});
  expected.resize(53, 0);
  std::size_t length = 17 + FOUR_LINE_DATA.size();
  expected.insert(expected.end(), {std::uint8_t(length), std::uint8_t(length >> 8)});
  expected.insert(expected.end(),
                  {0x0D, 0x00, 0x2F, 0x00, 0x15, 'O', 'U', 'T', 0, 0, 0, 0, 0, 0x00, 0x80, 0x2F, 0x00});
  expected.insert(expected.end(), FOUR_LINE_DATA.begin(), FOUR_LINE_DATA.end());
  unsigned sum = 0;
  for (std::size_t i = 55; i < expected.size(); ++i) sum += expected[i];
  expected.insert(expected.end(), {std::uint8_t(sum), std::uint8_t(sum >> 8)});
  EXPECT_EQ(file, expected);

  RunResult to_stdout = incpack("-o - -", FOUR_LINES);
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_bytes(to_stdout.out), expected);

  RunResult strict = incpack("--strict -o - -", FOUR_LINES);
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.err, r.err);
  EXPECT_EQ(to_bytes(strict.out), expected);
}

TEST_F(IncpackCli, NamesTheVariableAndOutput) {
  struct Case {
    const char* args;
    const char* output;
    std::string name;  // without its zero padding
  };
  const Case cases[] = {
      {"inc/keys.old.inc", "KEYS.OLD.8xv", "KEYS.OLD"},
      {"-n myconst inc/keys.old.inc", "myconst.8xv", "myconst"},
      {"-", "OUT.8xv", "OUT"},
      {"-n Longername9 inc/keys.old.inc", "Longername9.8xv", "Longerna"},
      {"-output.8xv inc/keys.old.inc", "utput.8xv", "KEYS.OLD"},
      {"-o lib.8xv -nLIB inc/keys.old.inc", "lib.8xv", "LIB"},
  };
  fs::create_directory(dir / "inc");
  write_file(dir / "inc" / "keys.old.inc", "abc equ 1\n");
  for (const Case& c : cases) {
    RunResult r = incpack(c.args, "abc equ 1\n");
    ASSERT_EQ(r.status, 0) << c.args << r.err;
    fs::path out = dir / c.output;
    ASSERT_TRUE(fs::exists(out)) << c.args;
    TestVariable var = test_read_one_variable(read_file(out));
    EXPECT_EQ(var.name, c.name) << c.args;
    EXPECT_EQ(var.type, 0x15) << c.args;
    EXPECT_EQ(var.flag, 0x80) << c.args;
    fs::remove(out);
  }
}

TEST_F(IncpackCli, CommandLineErrors) {
  const std::string p = "incpack";  // messages name the program, not its path
  const std::string usage = "Usage: " + p +
                            " [-o 8xv-file] [-n name] [-v] [--strict] inc-file ...\n"
                            "Try 'incpack --help' for more information.\n";
  write_file(dir / "a.inc", "abc equ 1\n");
  write_file(dir / "b.inc", "abc equ 2\n");
  const std::pair<const char*, std::string> cases[] = {
      {"", usage},
      {"-o lib.8xv", usage},
      {"--strict", usage},
      {"-o", p + ": -o: requires an argument\n"},
      {"a.inc -n", p + ": -n: requires an argument\n"},
      {"a.inc --output", p + ": --output: requires an argument\n"},
      {"-q a.inc", p + ": unknown option -q\n" + usage},
      {"--outputx=x a.inc", p + ": unknown option --outputx=x\n" + usage},
      {"-H", p + ": unknown option -H\n" + usage},
      {"-x --help", p + ": unknown option -x\n" + usage},
      {"--help=3", p + ": --help takes no value (--help=3)\n"},
      {"--STRICT=yes a.inc", p + ": --strict takes no value (--STRICT=yes)\n"},
      {"-o lib.8xv a.inc b.inc",
       p + ": -o names one library, but 2 inc-files were given; run incpack once for each\n"},
      {"a.inc b.inc -n LIB",
       p + ": -n names one library, but 2 inc-files were given; run incpack once for each\n"},
      {"a.inc b.inc ./A.inc",
       p + ": a.inc and ./A.inc would both be written to A.8xv; run incpack once for each\n"},
  };
  for (const auto& [args, err] : cases) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, err) << args;
    EXPECT_EQ(files(), (std::vector<std::string>{"a.inc", "b.inc"})) << args;
  }
}

TEST_F(IncpackCli, HelpAndVersion) {
  const std::string p = "incpack";  // messages name the program, not its path
  const std::string usage = "Usage: " + p + " [-o 8xv-file] [-n name] [-v] [--strict] inc-file ...\n";
  write_file(dir / "a.inc", "abc equ 1\n");
  for (const char* args : {"--help", "--HELP a.inc", "a.inc --help -x", "-h"}) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
    // The usage line as it is, then a line for each option it leaves out.
    ASSERT_EQ(r.out.rfind(usage, 0), 0u) << args << r.out;
    std::string more = r.out.substr(usage.size());
    more.insert(0, 1, '\n');
    for (const char* option : {" -o, --output FILE:", " -n, --name NAME:", " -v, --verbose:", " --strict:",
                               " -h, --help:", " --version:"})
      EXPECT_NE(more.find(std::string("\n") + option), std::string::npos) << option << "\n" << more;
  }
  RunResult r = incpack("--version a.inc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("incpack (qrntools) " QRN_VERSION "\n", 0), 0u) << r.out;
  EXPECT_EQ(files(), std::vector<std::string>{"a.inc"});
}

TEST_F(IncpackCli, InputThatCannotBeOpened) {
  RunResult r = incpack("nosuch.inc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "nosuch.inc: No such file or directory\n");
  EXPECT_TRUE(files().empty());

  // A directory opens but cannot be read.
  fs::create_directory(dir / "sub");
  r = incpack("sub");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sub: Is a directory\n");
  EXPECT_FALSE(fs::exists(dir / "SUB.8xv"));

  // Each input in turn, up to the one that cannot be read.
  write_file(dir / "a.inc", "abc equ 1\n");
  r = incpack("nosuch.inc a.inc");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "nosuch.inc: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "A.8xv"));
  r = incpack("a.inc nosuch.inc");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(fs::exists(dir / "A.8xv"));
}

// Lines that the simple line rules refuse, among simple equates.
const char* const BAD_LINES =
    "\tkEnter equ 5\n"
    "kEnter equ 5\n"
    "foo: equ 1\n"
    "; only a comment\n"
    "\n"
    "OP1 equ $8478\n"
    "foo equ bar\n"
    "foo equ 5 6\n"
    "_GetKey equ 4972h ; comment\n"
    "neg equ -1\n"
    "set equ 1";

TEST_F(IncpackCli, SyntaxErrorsAreReportedAndTheRestWritten) {
  write_file(dir / "bad.inc", BAD_LINES);
  RunResult r = incpack("--strict -o lib.8xv bad.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "bad.inc:1: syntax error\n"
            "bad.inc:3: syntax error\n"
            "bad.inc:7: syntax error\n"
            "bad.inc:8: syntax error\n"
            "bad.inc:10: syntax error\n"
            "bad.inc:11: warning: symbol 'set' is too short\n");
  EXPECT_EQ(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), FOUR_LINE_DATA);

  r = incpack("--strict -o lib.8xv -", "x\nkEnter equ 5\r\n\r\ny\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "standard input:1: syntax error\nstandard input:4: syntax error\n");
}

TEST_F(IncpackCli, NoDefinitionsWritesNothing) {
  write_file(dir / "lib.8xv", "old library");
  write_file(dir / "empty.inc", "; comments\n\n;only\n");
  write_file(dir / "zero.inc", "");
  const std::pair<const char*, const char*> cases[] = {
      {"-o lib.8xv empty.inc", "empty.inc: no definitions\n"},
      {"-o lib.8xv zero.inc", "zero.inc: no definitions\n"},
      {"empty.inc", "empty.inc: no definitions\n"},
  };
  for (const auto& [args, err] : cases) {
    RunResult r = incpack(args);
    EXPECT_EQ(r.status, 3) << args;
    EXPECT_EQ(r.err, err) << args;
  }
  EXPECT_EQ(read_file(dir / "lib.8xv"), "old library");
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.inc", "lib.8xv", "zero.inc"}));

  // Only errors, or only lines that define nothing: the messages, still no output.
  RunResult r = incpack("--strict -", " abc equ 1\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "standard input:1: syntax error\nstandard input: no definitions\n");
  r = incpack("-", "#ifndef X\n\t.nolist\nm macro\n\tnop\n\tendm\n#endif\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "standard input: 6 lines define no constant and were skipped (macros, directives)\n"
            "standard input: no definitions\n");
  EXPECT_FALSE(fs::exists(dir / "OUT.8xv"));
}

TEST_F(IncpackCli, OnlyNamesTooShortWriteAnEmptyLibrary) {
  // The definition is read, so the file is not empty; its name cannot be stored.
  RunResult strict = incpack("--strict -o - -", "set equ 1\n");
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.err, "standard input:1: warning: symbol 'set' is too short\n");
  RunResult full = incpack("-o - -", "set equ 1\n");
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.err, strict.err);
  EXPECT_EQ(full.out, strict.out);
  // Size word, header, name block byte and constants head: no entry.
  EXPECT_EQ(to_bytes(test_read_one_variable(full.out).data).size(), 26u);
}

TEST_F(IncpackCli, OutputFailures) {
  write_file(dir / "a.inc", "abc equ 1\n");
  RunResult r = incpack("-o nodir/x.8xv a.inc");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "cannot write nodir/x.8xv: No such file or directory\n");

  // 10000 labels Q0000..Q9999 of 6 packed bytes each: 24 + 80000 body bytes,
  // 80026 data bytes, 80043 in the data section.
  std::string big;
  char line[32];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(line, sizeof line, "Q%04d equ %d\n", i, i);
    big += line;
  }
  write_file(dir / "big.inc", big);
  write_file(dir / "lib.8xv", "old library");
  r = incpack("-o lib.8xv big.inc");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "Cannot write lib.8xv: contents too large (80026 bytes; a variable holds at most 65 518)\n");
  EXPECT_EQ(read_file(dir / "lib.8xv"), "old library");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.inc", "big.inc", "lib.8xv"}));
}

/// The constants of a library body: name -> values, in body order in `order`.
std::multimap<std::string, unsigned> read_constants(const Bytes& data, std::vector<std::string>* order) {
  std::multimap<std::string, unsigned> constants;
  const std::uint8_t* body = data.data() + 2;
  int end = body[14] | (body[15] << 8);
  int p = (body[12] | (body[13] << 8)) + 3;
  while (p + 2 < end) {
    unsigned value = body[p] | (body[p + 1] << 8);
    std::string name = unpack_name_text(body + p + 2, end - (p + 2));
    constants.emplace(name, value);
    order->push_back(name);
    p += 2 + name_text_length(body + p + 2, end - (p + 2));
  }
  return constants;
}

/// The rows of a table in `folder`: tab-separated fields, '#' lines left out.
std::vector<std::vector<std::string>> read_table(const char* name, const char* folder = "tests/data") {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(read_file(fs::path(QRN_SOURCE_DIR) / folder / name));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

/// name -> value of every equate that keys.inc defines and the library holds:
/// the simple equates, and with `all` also the other definitions.
std::multimap<std::string, unsigned> expected_keys(bool all) {
  std::multimap<std::string, unsigned> expected;
  for (const char* table : {"keys.tsv", "keys_expr.tsv"}) {
    for (const auto& row : read_table(table)) expected.emplace(row[0], std::stoul(row[1], nullptr, 16));
    if (!all) break;
  }
  return expected;
}

/// The system equates of data/builtins.tsv as an include file writes them,
/// with their values: a routine with its '_', a flag bit as its bit number, a
/// flags offset or key code as its byte.
std::vector<std::pair<std::string, unsigned>> system_equates() {
  std::vector<std::pair<std::string, unsigned>> rows;
  for (const auto& row : read_table("builtins.tsv", "data")) {
    unsigned v = static_cast<unsigned>(std::stoul(row[2], nullptr, 16));
    if (row[0] == "0") v = (v & 0xFF) - 0xC0;
    else if (row[0] != "64" && row[0] != "65") v &= 0xFF;
    rows.emplace_back(row[0] == "64" ? "_" + row[1] : row[1], v);
  }
  return rows;
}

/// The first `count` system equates as equate lines.
std::string builtin_equates(std::size_t count) {
  std::string text;
  std::vector<std::pair<std::string, unsigned>> rows = system_equates();
  for (std::size_t n = 0; n < count && n < rows.size(); ++n)
    text += rows[n].first + " equ " + std::to_string(rows[n].second) + "\n";
  return text;
}

/// How many of `constants` are system equates with their values (names in any case).
long long count_system_equates(const std::multimap<std::string, unsigned>& constants) {
  std::map<std::string, unsigned> system;
  for (const auto& [name, value] : system_equates()) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    system.emplace(lower, value);
  }
  long long count = 0;
  for (const auto& [name, value] : constants) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = system.find(lower);
    count += it != system.end() && it->second == value;
  }
  return count;
}

/// The closing note on a system include: `counts` is "N of its M".
std::string system_note(const std::string& file, const std::string& counts) {
  return file + ": these are the calculator's system equates: " + counts +
         " names are built in (in srcpack and on the calculator), so a library of them is not needed; it was "
         "written all the same\n";
}

// Lines of keys.inc that are not simple equates: preprocessor lines, macros,
// indented lines, blank-only lines, expressions and names as values.
const int KEYS_BAD_LINES[] = {6,   7,   9,   11,  12,  18,  43,  69,  71,  99,  126, 127, 128, 196,
                              212, 214, 217, 222, 238, 271, 288, 371, 495, 547, 548, 550, 551};

// What the simple line rules report on keys.inc, in line order: a syntax
// error for each of those lines, and the three names too short to store.
std::string keys_errors(const std::string& path) {
  std::map<int, std::string> messages = {
      {543, "warning: symbol 'on' is too short"},
      {544, "warning: symbol 'iso' is too short"},
      {545, "warning: symbol 'dot' is too short"},
  };
  for (int n : KEYS_BAD_LINES) messages[n] = "syntax error";
  std::string err;
  for (const auto& [line, text] : messages) err += path + ":" + std::to_string(line) + ": " + text + "\n";
  // The file is a copy of system equates: 465 names packed and 3 too short.
  return err + system_note(path, std::to_string(count_system_equates(expected_keys(false))) + " of its 468");
}

// What reading keys.inc in full reports: the one value with a stray number,
// the bare instruction, the value beyond 16 bits and the short names; and
// that it is a copy of system equates (476 names packed, 3 too short).
std::string keys_messages(const std::string& path) {
  return path + ":222: cannot read the value '0FFFFh 1' of 'ramEnd': unexpected '1'\n" + path +
         ":269: warning: value 1048576 does not fit in 16 bits; stored as 0000h\n" + path +
         ":495: syntax error\n" + path + ":543: warning: symbol 'on' is too short\n" + path +
         ":544: warning: symbol 'iso' is too short\n" + path + ":545: warning: symbol 'dot' is too short\n" +
         path + ": 12 lines define no constant and were skipped (macros, directives)\n" +
         system_note(path, std::to_string(count_system_equates(expected_keys(true))) + " of its 479");
}

TEST_F(IncpackCli, ReadsAWholeIncludeFile) {
  write_file(dir / "keys.inc", read_file(fs::path(QRN_SOURCE_DIR) / "tests" / "data" / "keys.inc"));
  RunResult r = incpack("keys.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, keys_messages("keys.inc"));
  std::vector<std::string> order;
  std::multimap<std::string, unsigned> expected = expected_keys(true);
  EXPECT_EQ(expected.size(), 476u);
  EXPECT_EQ(read_constants(to_bytes(test_read_one_variable(read_file(dir / "KEYS.8xv")).data), &order), expected);
}

TEST_F(IncpackCli, PacksARealIncludeFileByTheSimpleLineRules) {
  std::string text = read_file(fs::path(QRN_SOURCE_DIR) / "tests" / "data" / "keys.inc");
  write_file(dir / "keys.inc", text);
  RunResult r = incpack("--strict keys.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, keys_errors("keys.inc"));
  const std::string file = read_file(dir / "KEYS.8xv");
  TestVariable var = test_read_one_variable(file);
  ASSERT_GT(var.data.size(), 26u);
  EXPECT_EQ(var.name, "KEYS");

  std::vector<std::string> order;
  std::multimap<std::string, unsigned> expected = expected_keys(false);
  EXPECT_EQ(expected.size(), 465u);
  EXPECT_EQ(read_constants(to_bytes(var.data), &order), expected);
  // A few neighbours whose order is checked by hand: '_' names first, then
  // digits before letters, case ignored.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front().substr(0, 1), "_");
  auto before = [&](const std::string& a, const std::string& b) {
    auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia < ib;
  };
  EXPECT_TRUE(before("sk2nd", "sk7"));
  EXPECT_TRUE(before("sk7", "skAlpha"));
  EXPECT_TRUE(before("kDecimalPoint", "kDel"));
  EXPECT_TRUE(before("apdAble", "apdAbleMask"));
  EXPECT_TRUE(before("EndUserMem", "EquObj"));

  // The same file with CR LF line ends packs to the same bytes.
  write_file(dir / "crlf.inc", replace_all(text, "\n", "\r\n"));
  r = incpack("--strict -o crlf.8xv -n KEYS crlf.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, keys_errors("crlf.inc"));
  EXPECT_EQ(read_file(dir / "crlf.8xv"), file);
}

TEST_F(IncpackCli, UnpackerListsEveryConstant) {
  write_file(dir / "keys.inc", read_file(fs::path(QRN_SOURCE_DIR) / "tests" / "data" / "keys.inc"));
  ASSERT_EQ(incpack("keys.inc").status, 3);
  RunResult r = run_command(program("srcunpack") + " -o - KEYS.8xv", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::multimap<std::string, unsigned> listed;
  std::istringstream in(r.out);
  std::string line;
  // A library goes to archive memory, and its marker says so.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, ";#VARIABLE \"KEYS\" archived");
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, ";#CONSTANTS");
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string name, keyword, value;
    fields >> name >> keyword >> value;
    EXPECT_EQ(keyword, "equ") << line;
    ASSERT_FALSE(value.empty()) << line;
    EXPECT_EQ(value.back(), 'h') << line;
    listed.emplace(name, std::stoul(value, nullptr, 16));
  }
  EXPECT_EQ(listed, expected_keys(true));
}

TEST_F(IncpackCli, ConvertsIncludeFilesOfEveryKind) {
  struct Case {
    const char* file;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"sdk_style.inc", 0, "sdk_style.inc: 7 lines define no constant and were skipped (macros, directives)\n"},
      {"c_header.inc", 0, "c_header.inc: 7 lines define no constant and were skipped (macros, directives)\n"},
      {"shell_tokens.inc", 0,
       "shell_tokens.inc:36: warning: value 74565 does not fit in 16 bits; stored as 2345h\n"
       "shell_tokens.inc: 7 lines define no constant and were skipped (macros, directives)\n"},
  };
  std::map<std::string, std::multimap<std::string, unsigned>> expected;
  for (const auto& row : read_table("include_forms.tsv"))
    expected[row[0]].emplace(row[1], std::stoul(row[2], nullptr, 16));
  for (const Case& c : cases) {
    write_file(dir / c.file, read_file(fs::path(QRN_SOURCE_DIR) / "tests" / "data" / c.file));
    RunResult r = incpack(std::string("-o lib.8xv -n LIB ") + c.file);
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
    std::vector<std::string> order;
    EXPECT_EQ(read_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order),
              expected[c.file])
        << c.file;
  }
}

TEST_F(IncpackCli, ReadInFullTheSameLinesDefineMore) {
  write_file(dir / "bad.inc", BAD_LINES);
  RunResult r = incpack("-o lib.8xv bad.inc");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "bad.inc:7: unknown name 'bar' in the value of 'foo'\n"
            "bad.inc:8: cannot read the value '5 6' of 'foo': unexpected '6'\n"
            "bad.inc:11: warning: symbol 'set' is too short\n");
  // kEnter twice with one value is written twice, as the simple rules write it.
  std::vector<std::string> order;
  std::multimap<std::string, unsigned> constants =
      read_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order);
  EXPECT_EQ(constants,
            (std::multimap<std::string, unsigned>{
                {"_GetKey", 0x4972}, {"foo", 1}, {"kEnter", 5}, {"kEnter", 5}, {"neg", 0xFFFF}, {"OP1", 0x8478}}));
  EXPECT_EQ(order, (std::vector<std::string>{"_GetKey", "foo", "kEnter", "kEnter", "neg", "OP1"}));
}

// A short copy of the calculator's system include, of my own: five system
// equates with their built-in values, a macro, and four character codes whose
// names are too short to store (L takes two nibbles, a, d, e and i one each,
// and the end one: two bytes).
const char* const SMALL_SYSTEM_INCLUDE =
    "; the system equates, shortened\n"
    "#define bcall(xxxx) rst 28h \\ .dw xxxx\n"
    "_PutS equ 450Ah\n"
    "_GetKey equ 4972h\n"
    "_ClrLCDFull equ 4540h\n"
    "OP1 equ 8478h\n"
    "kEnter equ 05h\n"
    "La equ 0B0h\n"
    "Ld equ 0B3h\n"
    "Le equ 0B4h\n"
    "Li equ 0B8h\n";

TEST_F(IncpackCli, SaysOnceThatTheSystemIncludeIsBuiltIn) {
  auto noted = system_note;
  auto short_names = [](const std::string& file, bool all) {
    std::string err = file + ":8: warning: symbol 'La' is too short\n" + file +
                      ":9: warning: symbol 'Ld' is too short\n" + file +
                      ":10: warning: symbol 'Le' is too short\n";
    return err + (all ? file + ":11: warning: symbol 'Li' is too short\n"
                      : file + ": 1 more warning like 'symbol 'Li' is too short' (first at line 11)\n");
  };
  const std::string skipped = ": 1 line defines no constant and was skipped (macros, directives)\n";
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    const char* options;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"named so, in any case", "Ti83Plus.inc", SMALL_SYSTEM_INCLUDE, "", 0,
       short_names("Ti83Plus.inc", false) + "Ti83Plus.inc" + skipped + noted("Ti83Plus.inc", "5 of its 9")},
      {"every warning with -v", "TI84PLUS.INC", SMALL_SYSTEM_INCLUDE, "-v ", 0,
       short_names("TI84PLUS.INC", true) + "TI84PLUS.INC" + skipped + noted("TI84PLUS.INC", "5 of its 9")},
      {"by the simple line rules", "ti83plus.inc", SMALL_SYSTEM_INCLUDE, "--strict ", 3,
       "ti83plus.inc:2: syntax error\n" + short_names("ti83plus.inc", false) +
           noted("ti83plus.inc", "5 of its 9")},
      {"the same lines under another name", "mine.inc", SMALL_SYSTEM_INCLUDE, "", 0,
       short_names("mine.inc", false) + "mine.inc" + skipped},
      {"one's own file named so", "ti83plus.inc", "myLevel equ 1\nmyScore equ 2\n_PutS equ 450Ah\n", "", 0, ""},
      {"a system equate with another value", "ti83plus.inc", "_PutS equ 1\nOP1 equ 2\n", "", 0, ""},
      {"200 system equates, whatever the name", "equates.inc", builtin_equates(200) + "myLevel equ 1\n", "", 0,
       noted("equates.inc", "200 of its 201")},
      {"199 are not enough", "equates.inc", builtin_equates(199), "", 0, ""},
  };
  for (const Case& c : cases) {
    write_file(dir / c.file, c.text);
    RunResult r = incpack(std::string(c.options) + "-o lib.8xv " + c.file);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // The library is made all the same.
    EXPECT_TRUE(fs::exists(dir / "lib.8xv")) << c.what;
    fs::remove(dir / "lib.8xv");
    fs::remove(dir / c.file);
  }
  // The library holds the names that can be stored, in the calculator's order.
  write_file(dir / "ti83plus.inc", SMALL_SYSTEM_INCLUDE);
  ASSERT_EQ(incpack("-o lib.8xv ti83plus.inc").status, 0);
  std::vector<std::string> order;
  read_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order);
  EXPECT_EQ(order, (std::vector<std::string>{"_ClrLCDFull", "_GetKey", "_PutS", "kEnter", "OP1"}));
}

}  // namespace
