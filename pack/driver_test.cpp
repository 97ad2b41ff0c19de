/*
 * Checks two ends of srcpack in memory, without packing an input file: how arguments become
 * options, and which bytes a finished variable holds. The ReadOptions tests pass argument lists
 * through parse, which builds an argv and returns the outcome together with the strings it points
 * into. The later tests take a packer with a fresh variable, map symbols and set or build up their
 * reference counts, then call srcpack_complete_variable. Completion has to come before any look at
 * the header words, the index or the name block, since it fills them in. Expected bytes are
 * written out by hand, so a change of layout shows up here.
 */
#include "pack/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/nibble.h"
#include "pack/complete.h"
#include "pack/context.h"
#include "pack/symtab.h"
#include "tests/support/pack.h"

namespace {

// Where the messages of these tests point.
const SourcePosition where{"t.asm", 1};

// Runs srcpack_read_options over "srcpack" and `args`; argv is writable
// because the option matcher marks consumed values. The arguments are kept
// with the result, since the options point into them.
struct ParsedOptions {
  // Moving the result keeps the vector's buffer, and with it the addresses of the strings, so the
  // pointers in the other two fields stay good. A copy would still point into the strings of the
  // one it was copied from.
  std::vector<std::string> args;
  CommandLine command_line;
  PackOptions options;
};

ParsedOptions parse(std::vector<std::string> args) {
  ParsedOptions result;
  result.args = std::move(args);
  // The program name goes in front, so the first argument of a test is args[1]. The insertion must
  // come before argv is filled: it can move the strings, and the pointers taken from them would
  // dangle.
  result.args.insert(result.args.begin(), "srcpack");
  // argv holds exactly argc pointers, with no closing null pointer after them.
  std::vector<char*> argv;
  for (std::string& a : result.args) argv.push_back(a.data());
  result.command_line = srcpack_read_options(static_cast<int>(argv.size()), argv.data(), &result.options);
  return result;
}

TEST(ReadOptions, DialectFlagsAndTableMode) {
  struct Case {
    std::vector<std::string> args;
    unsigned flags;
    SymbolCase mode;
  };
  // The rows pair options in both orders to show that a case or precedence option survives a later
  // -f: "-s -f spasm" and "-f spasm -s" both end as FLAGS_SPASM without its case bit. They also
  // cover values joined to their option ("-ft"), shortened format names ("m", "s") and mixed case
  // ("Zds").
  const Case cases[] = {
      {{"x.asm"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE},
      {{"-l", "x.asm"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE},
      {{"-b", "x.asm"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE},
      {{"-f", "SPASM", "x.asm"}, FLAGS_SPASM, SymbolCase::INSENSITIVE},
      {{"-f", "spasm", "-s", "x.asm"}, FLAGS_SPASM & ~DIALECT_CASE_INSENSITIVE, SymbolCase::SENSITIVE},
      {{"-s", "-f", "spasm", "x.asm"}, FLAGS_SPASM & ~DIALECT_CASE_INSENSITIVE, SymbolCase::SENSITIVE},
      {{"-f", "tasm", "--normal-precedence", "x.asm"}, FLAGS_TASM & ~DIALECT_NO_PRECEDENCE, SymbolCase::SENSITIVE},
      {{"--normal-precedence", "-ft", "x.asm"}, FLAGS_TASM & ~DIALECT_NO_PRECEDENCE, SymbolCase::SENSITIVE},
      {{"--no-precedence", "x.asm"}, FLAGS_DEFAULT | DIALECT_NO_PRECEDENCE, SymbolCase::SENSITIVE},
      {{"--no-precedence", "-f", "zmasm", "x.asm"}, FLAGS_ZMASM | DIALECT_NO_PRECEDENCE, SymbolCase::SENSITIVE},
      {{"-I", "x.asm"}, FLAGS_DEFAULT | DIALECT_FOLD_CASE, SymbolCase::FOLD},
      {{"-i", "-f", "tasm", "x.asm"}, FLAGS_TASM | DIALECT_CASE_INSENSITIVE, SymbolCase::INSENSITIVE},
      {{"-I", "-f", "spasm", "x.asm"},
       (FLAGS_SPASM & ~DIALECT_CASE_INSENSITIVE) | DIALECT_FOLD_CASE,
       SymbolCase::FOLD},
      {{"-I", "-i", "x.asm"},
       FLAGS_DEFAULT | DIALECT_CASE_INSENSITIVE,
       SymbolCase::INSENSITIVE},  // the last case option wins
      {{"-i", "-s", "x.asm"}, FLAGS_DEFAULT, SymbolCase::SENSITIVE},
      {{"--format=Zds", "x.asm"}, FLAGS_ZMASM, SymbolCase::SENSITIVE},
      {{"-fquarn", "x.asm"}, 0, SymbolCase::SENSITIVE},
      {{"-f", "m", "-f", "s", "x.asm"}, FLAGS_SPASM, SymbolCase::INSENSITIVE},  // the last format wins
      {{"--FOLD-CASE", "--Blank-Lines", "x.asm"}, FLAGS_DEFAULT | DIALECT_FOLD_CASE, SymbolCase::FOLD},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    ParsedOptions parsed = parse(c.args);
    EXPECT_TRUE(parsed.command_line.go_on) << joined;
    EXPECT_EQ(parsed.options.flags, c.flags) << joined;
    // The table mode is not an option field of its own but is worked out from the flags, by the
    // same call that pack_input makes for its context. A wrong flag bit would therefore also
    // change which symbols count as one.
    EXPECT_EQ(symtab_case_for(parsed.options.flags), c.mode) << joined;
  }
  // -b and -l are comment options, whatever the dialect; the last -f does not undo them.
  struct CommentCase {
    std::vector<std::string> args;
    // The two fields start out opposite: blank_lines is off until -b sets it, while wrap is on
    // until -l clears it.
    bool blank_lines, wrap;
  };
  const CommentCase comment_cases[] = {
      {{"x.asm"}, false, true},
      {{"-l", "x.asm"}, false, false},
      {{"-b", "-f", "spasm", "x.asm"}, true, true},
      {{"--long-comments", "--Blank-Lines", "-f", "quarn", "x.asm"}, true, false},
  };
  for (const CommentCase& c : comment_cases) {
    ParsedOptions parsed = parse(c.args);
    EXPECT_EQ(parsed.options.comments.blank_lines, c.blank_lines) << c.args[0];
    EXPECT_EQ(parsed.options.comments.wrap, c.wrap) << c.args[0];
  }
}

// The flags the test helpers take for a dialect are those srcpack runs with.
TEST(ReadOptions, DialectFlagsOfAFormatAreThoseOfItsOption) {
  // The result may be empty, and an empty one equals no flags, so a format name that the lookup
  // refused would fail the comparison instead of passing as 0.
  EXPECT_EQ(srcpack_dialect_flags(nullptr), parse({"x.asm"}).options.flags);
  for (const char* name :
       {"tasm", "T", "spasm", "s", "zmasm", "z", "ZDS", "tpasm", "tp", "miniasm", "m", "quarn"}) {
    ParsedOptions parsed = parse({"-f", name, "x.asm"});
    EXPECT_TRUE(parsed.command_line.go_on) << name;
    EXPECT_EQ(srcpack_dialect_flags(name), parsed.options.flags) << name;
  }
  // The refused format prints a message; capturing it keeps it out of the test log. Its wording is
  // checked in UsageErrorsAndImmediateExits.
  testing::internal::CaptureStderr();
  EXPECT_EQ(parse({"-f", "nasm", "x.asm"}).command_line.status, STATUS_USAGE_ERROR);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(srcpack_dialect_flags("nasm").has_value());
}

TEST(ReadOptions, OutputForceAndArchive) {
  ParsedOptions parsed = parse({"a.asm", "-o", "all.8xv", "-F", "--archive", "b.asm"});
  EXPECT_TRUE(parsed.command_line.go_on);
  // Vectors of const char* compare addresses, not text, so this holds only if the inputs are the
  // very pointers of argv. With "srcpack" at 0, "a.asm" is args[1] and "b.asm" is args[6], which
  // also shows that options may stand between inputs.
  EXPECT_EQ(parsed.command_line.inputs,
            (std::vector<const char*>{parsed.args[1].c_str(), parsed.args[6].c_str()}));
  ASSERT_NE(parsed.options.output_path, nullptr);
  EXPECT_STREQ(parsed.options.output_path, "all.8xv");
  EXPECT_TRUE(parsed.options.force);
  EXPECT_TRUE(parsed.options.archive);

  // This parse starts from new PackOptions, so the two false values below are the defaults and not
  // leftovers of the first parse.
  parsed = parse({"--output=x.8xv", "a.asm"});
  EXPECT_STREQ(parsed.options.output_path, "x.8xv");
  EXPECT_FALSE(parsed.options.force);
  EXPECT_FALSE(parsed.options.archive);
}

TEST(ReadOptions, UsageErrorsAndImmediateExits) {
  struct Case {
    std::vector<std::string> args;
    int status;                // GO_ON: the inputs are to be packed
    const char* stderr_start;  // null: nothing on standard error
  };
  // Stands in the status column for "no exit"; the value must differ from the exit statuses
  // listed, here 0 and 1. The status field is compared only when go_on is false.
  const int GO_ON = -1;
  const Case cases[] = {
      {{}, 1, "Usage: srcpack [options] asm-file ...\n"},
      {{"-f", "nasm", "x.asm"}, 1, "srcpack: unknown format 'nasm'\n"},
      {{"-x", "x.asm"}, 1, "srcpack: unknown option -x\nUsage: srcpack"},
      {{"--outputx", "x.asm"}, 1, "srcpack: unknown option --outputx\n"},
      {{"x.asm", "--output"}, 1, "srcpack: --output: requires an argument\n"},
      {{"--help", "-x"}, 0, nullptr},  // nothing after --help is examined
      {{"--version", "-f", "nasm"}, 0, nullptr},
      {{"-", "x.asm"}, GO_ON, nullptr},  // "-" alone names standard input
  };
  for (const Case& c : cases) {
    // Both streams are captured because --help and --version print to standard output. Each
    // capture has to be ended within the round, as Google Test allows only one at a time per
    // stream.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ParsedOptions parsed = parse(c.args);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(parsed.command_line.go_on ? GO_ON : parsed.command_line.status, c.status) << what;
    if (c.stderr_start == nullptr) {
      EXPECT_EQ(err, "") << what;
    } else {
      EXPECT_EQ(err.substr(0, std::strlen(c.stderr_start)), c.stderr_start) << what;
    }
  }
}

TEST(ReadOptions, HelpListsEveryOption) {
  testing::internal::CaptureStdout();
  ParsedOptions parsed = parse({"--help"});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(parsed.command_line.go_on);
  EXPECT_EQ(parsed.command_line.status, STATUS_DONE);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(out.rfind("Usage: srcpack [options] asm-file ...\nOptions may include:\n", 0), 0u);
  // The options of the first 19 lines, then -n, --strict, -v, -j, --include-dir and --help itself.
  EXPECT_NE(out.find("('1+2*3' = 7; default for other formats)\n -n, --name NAME:"), std::string::npos);
  // The patterns join the end of one option's text to the start of the next, so they fix the order
  // as well as the wording: an option put between --name and --strict breaks this one.
  EXPECT_NE(out.find("base name in upper case\n --strict:"), std::string::npos);
  EXPECT_NE(out.find("(the output is written all the same)\n -v, --verbose:"), std::string::npos);
  EXPECT_NE(out.find("(else three of a kind per file)\n -j, --inline:"), std::string::npos);
  EXPECT_NE(out.find("(may be given again)\n -h, --help:"), std::string::npos);
  EXPECT_NE(out.find("\n -s, --case-sensitive: consider case when comparing symbols\n"), std::string::npos);
  EXPECT_NE(out.find("\n -i, --preserve-case:  symbols that differ only in case are one, named as\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n                       ('1+2*3' = 7; default for other formats)\n"), std::string::npos);
}

// A fresh variable, with a header word of its body read back.
struct Fixture : TestPacker {
  // Skips the two-byte size word in front of the body, so the argument is an offset as the header
  // counts it: word(8) is the index start and word(18) the end of the body.
  int word(int body_offset) const { return word_at(var.data, 2 + static_cast<std::size_t>(body_offset)); }
};

// The 34 bytes are a header of 20, no index, one zero byte of name block, and a section record of
// 13: a type byte, two words for the start and end of its records, and a name padded to 8. Start
// and end are both 20 because there are no records.
TEST(CompleteVariable, EmptyFileGivesThe34ByteBody) {
  Fixture f;
  srcpack_complete_variable(f.context.get());
  const Bytes expected = {
      0x22, 0x00,                                                 // size word 34
      'Q',  'r',  'n', 'S', 1,  1,   0,   0,                      // magic, version, minor, kind, reserved
      20,   0,    20,  0,   21, 0,   21,  0,   21,  0, 34, 0,     // the six offsets
      0x00,                                                       // name block: the zero byte
      0x01, 20,   0,   20,  0,  'M', 'A', 'I', 'N', 0, 0,  0, 0,  // section "MAIN"
  };
  EXPECT_EQ(f.var.data, expected);
  EXPECT_EQ(f.context->index_start, 20);
  EXPECT_EQ(f.context->names_start, 20);
}

TEST(CompleteVariable, IndexAndNamesOfReferencedSymbols) {
  Fixture f;
  SymbolNode* a = symtab_map_name(f.context->symbols.get(), "a", where);
  SymbolNode* unused = symtab_map_name(f.context->symbols.get(), "unused", where);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(unused, nullptr);
  ASSERT_NE(a->id, unused->id);
  // 300 label records of "a": its count passes 255
  const std::uint8_t label[] = {0x41, static_cast<std::uint8_t>(a->id >> 8),
                                static_cast<std::uint8_t>(a->id & 0xFF)};
  // Each record is 3 bytes, so 300 of them make the 900 used below. Appending also counts the
  // reference, which the next line confirms before completion reads the count.
  for (int i = 0; i < 300; i++) append_record(f.context.get(), label);
  EXPECT_EQ(f.context->ref_counts[a->id], 300u);
  srcpack_complete_variable(f.context.get());

  const int index_start = 20 + 900;
  // An index entry takes 3 bytes for every mapped symbol, referenced or not, so that an entry can
  // be found at 3 times its ID.
  const int names_start = index_start + 3 * 2;
  EXPECT_EQ(f.word(8), index_start);
  EXPECT_EQ(f.word(10), names_start);
  const std::uint8_t* body = f.var.data.data() + 2;
  const std::uint8_t* entry_a = body + index_start + 3 * a->id;
  const std::uint8_t* entry_unused = body + index_start + 3 * unused->id;
  EXPECT_EQ(entry_a[0] | entry_a[1] << 8, 2);  // past the zero byte and the name tag
  // The count saturates in its single byte; cut to its low byte, 300 would have read as 44.
  EXPECT_EQ(entry_a[2], 255);
  // An unreferenced symbol keeps a blank entry. Offset 0 cannot be mistaken for a name, since the
  // block opens with the zero byte and the first name text lies at 2.
  EXPECT_EQ(Bytes(entry_unused, entry_unused + 3), (Bytes{0, 0, 0}));

  // name block: zero byte, tag 2*ID+1, "a" in name nibble text, nothing for "unused"
  const int constants_start = f.word(12);
  EXPECT_EQ(body[names_start], 0);
  EXPECT_EQ(body[names_start + 1], 2 * a->id + 1);
  const int name_bytes = constants_start - (names_start + 2);
  // Only one name was written, so its text must reach exactly to the constants; a stray byte after
  // the terminator would make the two lengths differ.
  EXPECT_EQ(name_bytes, name_text_length(body + names_start + 2, name_bytes));
  EXPECT_EQ(unpack_name_text(body + names_start + 2, name_bytes), "a");

  EXPECT_EQ(f.word(14), constants_start);
  EXPECT_EQ(f.word(16), constants_start);
  EXPECT_EQ(f.word(18), constants_start + 13);
  EXPECT_EQ(f.word(18), static_cast<int>(f.var.data.size()) - 2);
  EXPECT_EQ(f.var.data[0] | f.var.data[1] << 8, f.word(18));
  const std::uint8_t* section = body + constants_start;
  EXPECT_EQ(Bytes(section, section + 13),
            (Bytes{0x01, 20, 0, static_cast<std::uint8_t>(index_start & 0xFF),
                   static_cast<std::uint8_t>(index_start >> 8), 'M', 'A', 'I', 'N', 0, 0, 0, 0}));
}

// The index and name block of a completed variable without records: the
// index at body offset 20, the name block with its zero byte after it, up to
// constantsStart.
struct NameBlock {
  // Must be declared before context, which is a reference bound to a member of it; members are
  // initialized in the order of their declaration.
  TestPacker packer;
  std::unique_ptr<PackContext>& context = packer.context;
  explicit NameBlock(SymbolCase mode) : packer(mode) {}
  // Has to run before index() and names(), which take their bounds from names_start and from the
  // header word at body offset 12.
  void write() { srcpack_complete_variable(context.get()); }
  std::vector<std::uint8_t> index() const {
    const Bytes& data = packer.var.data;
    return {data.begin() + 2 + SOURCE_HEADER_SIZE, data.begin() + 2 + context->names_start};
  }
  std::vector<std::uint8_t> names() const {
    const Bytes& data = packer.var.data;
    int constants_start = data[2 + 12] | data[2 + 13] << 8;
    return {data.begin() + 2 + context->names_start, data.begin() + 2 + constants_start};
  }
};

TEST(WriteSymbolName, NamesInKeyOrderWithIndexEntries) {
  NameBlock block(SymbolCase::SENSITIVE);
  SymbolNode* b = symtab_map_name(block.context->symbols.get(), "b", where);
  SymbolNode* a = symtab_map_name(block.context->symbols.get(), "a", where);
  SymbolNode* c = symtab_map_name(block.context->symbols.get(), "c", where);
  ASSERT_EQ(b->id, 0);
  ASSERT_EQ(a->id, 1);
  ASSERT_EQ(c->id, 2);
  // The counts are set by hand instead of by appending records, so the body has no records and the
  // index follows the header directly.
  block.context->ref_counts[0] = 1;
  block.context->ref_counts[1] = 2;  // c stays unreferenced
  block.write();
  // 'a' packs to 0x10; 'b' is the two-nibble code F1, then the terminator.
  EXPECT_EQ(block.names(), (std::vector<std::uint8_t>{0x00, 0x03, 0x10, 0x01, 0xF1, 0x00}));
  // Entries go by ID while names go by key. "a" (ID 1) comes first in the block, with tag 3 at
  // offset 1 and text at 2; "b" (ID 0) follows, with tag 1 at offset 3 and text at 4. So entry 0
  // reads offset 4, count 1, and entry 1 reads offset 2, count 2.
  EXPECT_EQ(block.index(), (std::vector<std::uint8_t>{0x04, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00}));
}

TEST(WriteSymbolName, CountIsCappedAndTagWraps) {
  NameBlock block(SymbolCase::SENSITIVE);
  char name[16];
  // Goes up to 128 because that is the first ID whose tag passes a byte: 127 still gives 255,
  // while 128 gives 257, stored as 1, the same tag as ID 0.
  for (int i = 0; i <= 128; i++) {
    std::snprintf(name, sizeof name, "s%03d", i);
    ASSERT_EQ(symtab_map_name(block.context->symbols.get(), name, where)->id, i);
  }
  block.context->ref_counts[128] = 300;
  block.write();
  // Tag (2 * 128 + 1) mod 256 = 1; "s128" = s 9, digit 1 CE, 2 CD, 8 C7, end 0.
  EXPECT_EQ(block.names(), (std::vector<std::uint8_t>{0x00, 0x01, 0x9C, 0xEC, 0xDC, 0x70}));
  std::vector<std::uint8_t> index = block.index();
  ASSERT_EQ(index.size(), 3u * 129);
  EXPECT_EQ(index[3 * 128], 2);
  EXPECT_EQ(index[3 * 128 + 1], 0);
  EXPECT_EQ(index[3 * 128 + 2], 255);
  // Just the offset 2 and the capped count 255 are not zero, so the entries of the other 128
  // symbols must be blank.
  EXPECT_EQ(std::count(index.begin(), index.end(), 0), 3 * 129 - 2);
}

}  // namespace
