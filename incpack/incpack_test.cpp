#include "incpack/incpack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "common/varfile.h"
#include "tests/support/bytes.h"
#include "tests/support/stream.h"

namespace {

// One accepted line with the label and the full value expected from it, before any cut to 16 bits.
struct ValueCase {
  const char* line;
  const char* label;
  long long value;
};

// Keywords match in any case, but the label keeps its spelling. The base comes from a mark on
// either side of the digits: $8478 and 8478h both give 0x8478, and %101 and 101b both give 5.
TEST(IncpackLine, AcceptsEveryValueForm) {
  const ValueCase cases[] = {
      {"kEnter equ 5", "kEnter", 5},
      {"kEnter .EQU 5", "kEnter", 5},
      {"kEnter=5", "kEnter", 5},
      {"kEnter EQU 05h", "kEnter", 5},
      {"kEnter\tEqU\t5\t", "kEnter", 5},
      {"kEnter .eQu\t5", "kEnter", 5},
      {"OP1 equ $8478", "OP1", 0x8478},
      {"OP1 equ 8478h", "OP1", 0x8478},
      {"OP1 equ 33912", "OP1", 33912},
      {"OP1 equ $84aF", "OP1", 0x84AF},
      {"OP1 equ 84a0H", "OP1", 0x84A0},
      {"mask equ %101", "mask", 5},
      {"mask equ 101b", "mask", 5},
      {"mask equ 101B", "mask", 5},
      {"neg equ $-1", "neg", -1},
      {"foo equ 5 ; comment", "foo", 5},
      {"foo equ 5;comment", "foo", 5},
      {"foo equ7", "foo", 7},  // no blank needed after the keyword
      {"foo .equ$10", "foo", 16},
      {"foo = 09", "foo", 9},          // decimal, not octal
      {"foo equ 1Bh", "foo", 0x1B},    // the h rule comes before the b rule
      {"foo equ $0x1F", "foo", 0x1F},  // hexadecimal may carry a 0x prefix
      {"foo equ 0x1Fh", "foo", 0x1F},
      {"foo equ 70000", "foo", 70000},  // kept as read; only 16 bits are stored
      {"_GetKey equ 4972h", "_GetKey", 0x4972},
      {"a_1 equ 1", "a_1", 1},
  };
  for (const ValueCase& c : cases) {
    // A fresh definition for each case, so a value left by the case before cannot satisfy the
    // checks.
    IncDefinition definition;
    // The label and value mean something only for a definition, hence ASSERT, which ends the test
    // at the first line of another kind.
    ASSERT_EQ(incpack_parse_line(c.line, &definition), INC_LINE_DEFINITION) << c.line;
    EXPECT_EQ(definition.label, c.label) << c.line;
    EXPECT_EQ(definition.value, c.value) << c.line;
  }
}

// These lines must give INC_LINE_ERROR, not INC_LINE_EMPTY, even when they hold only blanks. The
// simple parser stays this narrow on purpose of the format: 101b is binary 5, while 102b is no
// number at all.
TEST(IncpackLine, RejectsWhatIsNotASimpleEquate) {
  const char* const cases[] = {
      "\tfoo equ 1",  // definitions start in the first column
      " foo equ 1",
      "   ",          // blanks only
      "\t; comment",  // blanks and a comment
      "foo: equ 1",   "foo equ bar", "foo equ 5 6",
      "neg equ -1",  // a decimal value must begin with a digit
      "1abc equ 1",   "foo",         "foo equ",     "foo equ  ",
      "foo equ $",  // no digit at all
      "foo equ %",    "foo equ h",   "foo equ b",   "foo equ $G1",  "foo equ 12x", "foo equ 102b",  "foo equ 1A",
      "foo equ 0x10",  // decimal conversion stops at the x
      "foo equ 1+2",  "foo equ 5,",  "foo == 5",    "foo equate 5", "foo eq 5",    "#define foo 1", ".org 9D95h",
      "foo .org 5",
  };
  for (const char* line : cases) {
    IncDefinition definition;
    EXPECT_EQ(incpack_parse_line(line, &definition), INC_LINE_ERROR) << line;
  }
}

// A line counts as empty only with no characters or with ';' in the first column; the same comment
// after a tab is an error in the test above.
TEST(IncpackLine, SkipsEmptyAndCommentLines) {
  for (const char* line : {"", ";", "; comment", ";foo equ 5"}) {
    IncDefinition definition;
    EXPECT_EQ(incpack_parse_line(line, &definition), INC_LINE_EMPTY) << line;
  }
}

TEST(IncpackOrder, ComparesInCalculatorNameOrder) {
  // Each pair is in strictly ascending order.
  const char* const pairs[][2] = {
      {"ab", "abc"},                   // shorter first on a common prefix
      {"_x", "0x"},                    // '_' before digits
      {"a_b", "a0"},  {"9", "A"},      // digits before letters
      {"a", "B"},                      // letters without regard to case
      {"Abc", "aBD"}, {"ABC", "abc"},  // ties broken by exact bytes
      {"Ab", "ab"},   {"kEnter", "OP1"},
  };
  // Both directions are checked, since a sort needs an order that reverses when its arguments are
  // swapped. Only the sign is tested, as with strcmp.
  for (const auto& pair : pairs) {
    EXPECT_LT(incpack_compare_labels(pair[0], pair[1]), 0) << pair[0] << " " << pair[1];
    EXPECT_GT(incpack_compare_labels(pair[1], pair[0]), 0) << pair[0] << " " << pair[1];
  }
  // Zero is for identical bytes alone; "ABC" and "abc" are ordered, not equal.
  EXPECT_EQ(incpack_compare_labels("kEnter", "kEnter"), 0);
}

// The two kEnter entries, 1 and 4, must come out in that order, which shows that the sort is
// stable. ABC moves ahead of abc although it was read later, by the exact-byte tie break.
TEST(IncpackOrder, SortKeepsDuplicates) {
  std::vector<IncDefinition> definitions = {{"kEnter", 1}, {"abc", 2}, {"ABC", 3},
                                            {"kEnter", 4}, {"_x", 5},  {"a0", 6}};
  incpack_sort(&definitions);
  std::vector<std::string> labels;
  std::vector<long long> values;
  for (const IncDefinition& d : definitions) {
    labels.push_back(d.label);
    values.push_back(d.value);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"_x", "a0", "ABC", "abc", "kEnter", "kEnter"}));
  EXPECT_EQ(values, (std::vector<long long>{5, 6, 3, 2, 1, 4}));
}

// One command line and what it must yield. When status is not 0, the fields after it are not
// looked at.
struct ArgsCase {
  std::vector<const char*> args;  // after the program name
  int status;
  std::vector<std::string> inputs;
  const char* output;  // null: no -o
  const char* name;    // null: no -n
};

// A repeated -o takes the last value, and a short option takes the rest of its own argument, so
// -output.8xv means -o with "utput.8xv".
TEST(IncpackArgs, ReadsOptionsAndInputs) {
  const ArgsCase cases[] = {
      {{"keys.inc"}, 0, {"keys.inc"}, nullptr, nullptr},
      {{"-"}, 0, {"-"}, nullptr, nullptr},
      {{"-o", "lib.8xv", "keys.inc"}, 0, {"keys.inc"}, "lib.8xv", nullptr},
      {{"-olib.8xv", "keys.inc"}, 0, {"keys.inc"}, "lib.8xv", nullptr},
      {{"-output.8xv", "keys.inc"}, 0, {"keys.inc"}, "utput.8xv", nullptr},
      {{"keys.inc", "-n", "myconst"}, 0, {"keys.inc"}, nullptr, "myconst"},
      {{"-nmyconst", "keys.inc"}, 0, {"keys.inc"}, nullptr, "myconst"},
      {{"-o", "-", "-"}, 0, {"-"}, "-", nullptr},
      {{"-o", "-n", "keys.inc"}, 0, {"keys.inc"}, "-n", nullptr},  // the next argument, whatever it is
      // Each input gives its own library.
      {{"a.inc", "b.inc", "--strict", "c.inc"}, 0, {"a.inc", "b.inc", "c.inc"}, nullptr, nullptr},
      {{"-o", "x", "-o", "y", "a.inc"}, 0, {"a.inc"}, "y", nullptr},
      {{"--", "-x.inc", "-"}, 0, {"-x.inc", "-"}, nullptr, nullptr},
      {{"-o", "--", "--", "--strict"}, 0, {"--strict"}, "--", nullptr},  // the first "--" is the value of -o
      {{}, 1, {}, nullptr, nullptr},
      {{"-o", "lib.8xv"}, 1, {}, nullptr, nullptr},
      {{"keys.inc", "-o"}, 1, {}, nullptr, nullptr},
      {{"keys.inc", "-n"}, 1, {}, nullptr, nullptr},
      {{"--output=x", "keys.inc"}, 0, {"keys.inc"}, "x", nullptr},
      {{"--OUTPUT", "x", "--name", "LIB", "keys.inc"}, 0, {"keys.inc"}, "x", "LIB"},
      {{"--name=", "keys.inc"}, 0, {"keys.inc"}, nullptr, ""},
      {{"keys.inc", "--strict"}, 0, {"keys.inc"}, nullptr, nullptr},
      {{"-x", "keys.inc"}, 1, {}, nullptr, nullptr},
      {{"--outputx", "keys.inc"}, 1, {}, nullptr, nullptr},
      {{"keys.inc", "--output"}, 1, {}, nullptr, nullptr},
      // One library has one name and one file.
      {{"-o", "lib.8xv", "a.inc", "b.inc"}, 1, {}, nullptr, nullptr},
      {{"a.inc", "-n", "LIB", "b.inc"}, 1, {}, nullptr, nullptr},
      {{"a.inc", "sub/A.inc"}, 1, {}, nullptr, nullptr},
      {{"-", "-"}, 1, {}, nullptr, nullptr},
  };
  for (const ArgsCase& c : cases) {
    // The vector holds exactly argc pointers with no null after them, so the parser must go by the
    // count.
    std::vector<char*> argv = {const_cast<char*>("incpack")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    IncOptions options;
    testing::internal::CaptureStderr();
    CommandLine command_line = incpack_parse_args(static_cast<int>(argv.size()), argv.data(), &options);
    std::string err = testing::internal::GetCapturedStderr();
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    ASSERT_EQ(command_line.status, c.status) << shown << " " << err;
    EXPECT_EQ(command_line.go_on, c.status == 0) << shown;
    // A refused command line must say something on standard error; the exact words are checked for
    // some cases in the next test.
    if (c.status != 0) {
      EXPECT_FALSE(err.empty()) << shown;
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_EQ(std::vector<std::string>(command_line.inputs.begin(), command_line.inputs.end()), c.inputs) << shown;
    EXPECT_EQ(options.has_output, c.output != nullptr) << shown;
    // A null expectation means the option is absent, and comparing a std::string with a null
    // pointer is undefined, so the text is compared only when there is one.
    if (c.output) {
      EXPECT_EQ(options.output, c.output) << shown;
    }
    // The flag tells an empty name from none: "--name=" sets has_name and leaves the name empty.
    EXPECT_EQ(options.has_name, c.name != nullptr) << shown;
    if (c.name) {
      EXPECT_EQ(options.name, c.name) << shown;
    }
  }
}

// The messages are compared whole, including the count of inputs. In the last case the directory
// and extension drop out and case is folded, so keys.inc and old/Keys.h both become KEYS.8xv,
// while b.inc between them is not named.
TEST(IncpackArgs, SeveralInputsWithOneNameAreRefusedWithTheReason) {
  struct Case {
    std::vector<const char*> args;
    const char* err;
  };
  const Case cases[] = {
      {{"-o", "lib.8xv", "a.inc", "b.inc"},
       "incpack: -o names one library, but 2 inc-files were given; run incpack once for each\n"},
      {{"-nLIB", "a.inc", "b.inc", "c.inc"},
       "incpack: -n names one library, but 3 inc-files were given; run incpack once for each\n"},
      {{"keys.inc", "b.inc", "old/Keys.h"},
       "incpack: keys.inc and old/Keys.h would both be written to KEYS.8xv; run incpack once for each\n"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("incpack")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    IncOptions options;
    testing::internal::CaptureStderr();
    incpack_parse_args(static_cast<int>(argv.size()), argv.data(), &options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
}

/// Read `lines` as keys.inc by the simple line rules, sort and build; the
/// AppVar data, with stderr in `*err`.
Bytes build_library(const std::vector<std::string>& lines, std::string* err, std::uint8_t* archived = nullptr,
                    std::uint8_t* type = nullptr) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::FILE* in = test_stream_reading(text);
  EXPECT_NE(in, nullptr);
  std::vector<IncDefinition> definitions;
  testing::internal::CaptureStderr();
  EXPECT_EQ(incpack_read(in, "keys.inc", true, &definitions), STATUS_DONE);
  std::fclose(in);
  incpack_sort(&definitions);
  std::unique_ptr<VarFile> file = incpack_build(definitions, "KEYS", "keys.8xv");
  *err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(file->entries.size(), 1u);
  const VarEntry* entry = file->entries[0].get();
  EXPECT_STREQ(entry->name, "KEYS");
  if (archived) *archived = entry->archived;
  if (type) *type = entry->type;
  return entry->data;
}

TEST(IncpackBuild, FourLineExample) {
  std::string err;
  std::uint8_t archived = 0, type = 0;
  Bytes data =
      build_library({"kEnter equ 5", "OP1 equ $8478", "_GetKey equ 4972h", "set equ 1"}, &err, &archived, &type);
  // _GetKey: _ D7 e t DB e FF 0 -> BD 73 AD B3 FF 00; kEnter: F7 D5 6A 38 00;
  // OP1: DF EF CE 00.
  const Bytes expected = {
      0x2D, 0x00,  // size word: 45
      'Q',  'r',  'n',  'S',  0x01, 0x01, 0x01, 0x00, 0x14, 0x00,
      0x14, 0x00, 0x15, 0x00, 0x2D, 0x00, 0x2D, 0x00, 0x2D, 0x00,
      0x00,                                            // name block
      0x01, 0x01, 0x00,                                // constants head
      0x72, 0x49, 0xBD, 0x73, 0xAD, 0xB3, 0xFF, 0x00,  // _GetKey
      0x05, 0x00, 0xF7, 0xD5, 0x6A, 0x38, 0x00,        // kEnter
      0x78, 0x84, 0xDF, 0xEF, 0xCE, 0x00,              // OP1
  };
  EXPECT_EQ(data, expected);
  EXPECT_EQ(err, "keys.inc:4: warning: symbol 'set' is too short\n");
  EXPECT_NE(archived, 0);
  EXPECT_EQ(type, 0x15);
}

TEST(IncpackBuild, ShortLabelsAreLeftOut) {
  std::string err;
  Bytes data =
      build_library({"set equ 1", "res equ 2", "ret equ 3", "ab equ 4", "x equ 5", "abc equ 6", "AB equ 7"}, &err);
  // In line order, three of the kind and then their count.
  EXPECT_EQ(err,
            "keys.inc:1: warning: symbol 'set' is too short\n"
            "keys.inc:2: warning: symbol 'res' is too short\n"
            "keys.inc:3: warning: symbol 'ret' is too short\n"
            "keys.inc: 2 more warnings like 'symbol 'ab' is too short' (first at line 4)\n");
  // Sorted: AB, abc (set, res, ret, ab, x dropped).
  const Bytes entries = {0x07, 0x00, 0xD1, 0xD2, 0x00, 0x06, 0x00, 0x1F, 0x1F, 0x20};
  ASSERT_EQ(data.size(), 26 + entries.size());
  EXPECT_EQ(Bytes(data.begin() + 26, data.end()), entries);
  EXPECT_EQ(data[0], 34);  // body length 24 + 10
  EXPECT_EQ(data[2 + 14], 34);
  EXPECT_EQ(data[2 + 18], 34);
}

TEST(IncpackBuild, StoresLowSixteenBitsOfValues) {
  std::string err;
  Bytes data = build_library({"neg equ $-1", "big equ 12345h", "huge equ 99999999999999999999"}, &err);
  // Cutting a value to 16 bits is not reported by the build.
  EXPECT_EQ(err, "");
  // Sorted: big, huge, neg. Values: 2345h, LLONG_MAX (FFFFh), FFFFh.
  ASSERT_GE(data.size(), 28u);
  EXPECT_EQ(data[26], 0x45);
  EXPECT_EQ(data[27], 0x23);
  // big packs to F1 4F 40 (3 bytes), so huge's value follows at 31.
  EXPECT_EQ(data[28], 0xF1);
  EXPECT_EQ(data[31], 0xFF);
  EXPECT_EQ(data[32], 0xFF);
  // Counted from the end, as neg sorts last and takes 2 value bytes and 3 name bytes, so the
  // packed length of huge does not matter.
  std::size_t neg = data.size() - 5;  // neg packs to 63 F4 00
  EXPECT_EQ(data[neg], 0xFF);
  EXPECT_EQ(data[neg + 1], 0xFF);
  EXPECT_EQ(data[neg + 2], 0x63);
}

}  // namespace
