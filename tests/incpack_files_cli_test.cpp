// End-to-end tests of incpack on whole include files: a file of system
// equates of every form (keys.inc) in full and by the simple line rules, the
// include files of other tools, and the calculator's own system include.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/incpack.h"
#include "tests/support/run.h"
#include "tests/support/text.h"
#include "tests/support/varfile.h"

namespace fs = std::filesystem;

namespace {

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
  return file + ": note: these are the calculator's system equates: " + counts +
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
  EXPECT_EQ(library_constants(to_bytes(test_read_one_variable(read_file(dir / "KEYS.8xv")).data), &order),
            expected);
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
  EXPECT_EQ(library_constants(to_bytes(var.data), &order), expected);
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
    EXPECT_EQ(library_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order),
              expected[c.file])
        << c.file;
  }
}

// A short copy of the calculator's system include, written for this test: five system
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
  library_constants(to_bytes(test_read_one_variable(read_file(dir / "lib.8xv")).data), &order);
  EXPECT_EQ(order, (std::vector<std::string>{"_ClrLCDFull", "_GetKey", "_PutS", "kEnter", "OP1"}));
}

}  // namespace
