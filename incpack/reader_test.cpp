// Reading whole include files: the forms of definitions, the lines that
// define nothing, and the messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "incpack/reader.h"
#include "tests/support/text.h"

namespace {

/// All of `lines`, fed one by one.
IncReading read_lines(const std::vector<std::string>& lines) {
  IncReading reading;
  IncReaderPtr reader = incpack_reader_new();
  // The result of the feed is dropped, so lines past the budget are still fed; the one test about
  // that limit calls `incpack_reader_feed` itself.
  for (const std::string& line : lines) incpack_reader_feed(reader.get(), line);
  // `incpack_reader_finish` takes the reader over, so nothing can be fed after this call. Values
  // exist only from here on, because names may be defined after their use.
  incpack_reader_finish(std::move(reader), &reading);
  return reading;
}

IncReading read_text(const std::string& text) { return read_lines(split_lines(text)); }

/// "line: text" for each message, one a line.
std::string messages(const IncReading& reading) {
  std::string out;
  // Messages are already sorted by line when they get here, and the sort is stable: two on one
  // line stay in the order they were reported.
  for (const IncMessage& m : reading.messages) out += std::to_string(m.line) + ": " + m.text + "\n";
  return out;
}

/// "label=value" for each definition, in input order; "(label)" for one that
/// is not stored.
std::string definitions(const IncReading& reading) {
  std::string out;
  // Each item ends in a blank, so expected strings do too, and an empty string means no
  // definitions at all. The value is printed in full, not cut to the 16 bits that a library
  // stores.
  for (const IncDefinition& d : reading.definitions)
    out += d.stored ? d.label + "=" + std::to_string(d.value) + " " : "(" + d.label + ") ";
  return out;
}

// `text` may hold several lines parted by \n; `definitions` is written the way `definitions()`
// prints them.
struct FormCase {
  const char* text;
  std::string definitions;
};

TEST(IncpackReader, DefinitionForms) {
  // Values can be checked by hand: in the mask case 1<<3 is 8, and ~8 & 0FFh is 247; in the chain,
  // aa1 is 3, bb1 is 3+1 = 4 and cc1 is 4*2 = 8. The semi case needs the quotes to be seen before
  // comments are removed, or its value would be cut at the first semicolon.
  const FormCase cases[] = {
      {"kEnter equ 5", "kEnter=5 "},
      {"\tkEnter\tequ\t5", "kEnter=5 "},
      {"   kEnter: EQU 5", "kEnter=5 "},
      {"kEnter:: .equ 5", "kEnter=5 "},
      {"kEnter .EQU 5", "kEnter=5 "},
      {"kEnter: .Equ 5", "kEnter=5 "},
      {"kEnter = 5", "kEnter=5 "},
      {"  kEnter=5", "kEnter=5 "},
      {"kEnter := 5", "kEnter=5 "},
      {"kEnter == 5", "kEnter=5 "},
      {"kEnter defl 5", "kEnter=5 "},
      {"kEnter equ(5)", "kEnter=5 "},
      {"defc kEnter = 5", "kEnter=5 "},
      {".equ kEnter, 5", "kEnter=5 "},
      {"\t.set kEnter, 5", "kEnter=5 "},
      {"#define kEnter 5", "kEnter=5 "},
      {"  #  define kEnter (2+3) // C comment", "kEnter=5 "},
      {".define kEnter 5", "kEnter=5 "},
      {"cName .equ 0x0A", "cName=10 "},
      {"cName .equ 0x0A /* C comment */", "cName=10 "},
      {"cName\t.equ\t0b1010\t; bits", "cName=10 "},
      {"semi equ ';' ; the character", "semi=59 "},
      {"dquote equ '\"'", "dquote=34 "},
      {"neg equ -1", "neg=-1 "},
      {"mask = ~(1<<3) & 0FFh", "mask=247 "},
      // Simple equate values keep what they always meant.
      {"neg equ $-1", "neg=-1 "},
      {"\tneg equ $-1", "neg=-1 "},
      {"foo equ 0x1Fh", "foo=31 "},
      {"foo equ7", "foo=7 "},
      // Names of other definitions, before and after.
      {"appTextSave equ 1\nappTextSaveF = 1<<appTextSave", "appTextSave=1 appTextSaveF=2 "},
      {"kDrawF equ kE1BT+1\nkE1BT equ 0E1h", "kDrawF=226 kE1BT=225 "},
      {"cc1 equ bb1*2\nbb1 equ aa1+1\naa1 equ 3", "cc1=8 bb1=4 aa1=3 "},
      {"#define BASE 100h\nnext equ BASE+1", "BASE=256 next=257 "},
      {"alias equ ORIGIN\norigin equ 7", "alias=7 origin=7 "},  // case ignored when unambiguous
      {"grBuf equ plotSScreen", "grBuf=37696 "},                // a system equate
      {"kRight equ 1\nkRightAlt equ kright", "kRight=1 kRightAlt=1 "},
  };
  for (const FormCase& c : cases) {
    IncReading reading = read_text(c.text);
    EXPECT_EQ(definitions(reading), c.definitions) << c.text;
    // A right value is not enough: an accepted form must also give no message and must not count
    // as a skipped line.
    EXPECT_EQ(messages(reading), "") << c.text;
    EXPECT_FALSE(reading.error) << c.text;
    EXPECT_EQ(reading.skipped, 0) << c.text;
  }
}

TEST(IncpackReader, BlankAndCommentLinesAreSilent) {
  // Two traps are in this text: `foo equ 1` inside the several-line comment must not become a
  // definition, and the free text between #comment and #endcomment must not become a syntax error.
  const char* const text =
      "\n"
      " \t \n"
      "\t\n"
      "\x1A\n"
      "; comment\n"
      "\t; indented comment\n"
      "        ;; more\n"
      "// C++ comment\n"
      "   // indented\n"
      "/* one line */\n"
      "/* several\n"
      "   lines foo equ 1\n"
      "*/\n"
      "#\n"
      "# a comment after a hash\n"
      "#-------\n"
      "* a star comment\n"
      "********\n"
      "#comment\n"
      "anything at all here\n"
      "#endcomment\n";
  IncReading reading = read_text(text);
  EXPECT_EQ(messages(reading), "");
  EXPECT_EQ(definitions(reading), "");
  // Blank and comment lines are not part of the skipped count, which is for lines holding code
  // that defines no constant.
  EXPECT_EQ(reading.skipped, 0);
  EXPECT_FALSE(reading.error);
}

// `skipped` counts input lines, not statements or blocks: a #define continued by a backslash onto
// a second line counts 2.
struct SkipCase {
  const char* text;
  int skipped;
};

TEST(IncpackReader, LinesThatDefineNothingAreCounted) {
  // Block ends are matched by nesting. In the `.if 0` case with another `.if` inside, the first
  // .endif closes only the inner one, so `foo equ 1` is still skipped and all 6 lines count. With
  // `else`, the count is 4 of 5 lines, since `new equ 2` is read. A #define whose value uses an
  // unknown name is merely skipped, while the same value after `equ` is an error.
  const SkipCase cases[] = {
      {"#ifndef KEYS_INC\n#define KEYS_INC\n#endif", 3},
      {"#include \"other.inc\"", 1},
      {"#define bcall(xxxx) rst 28h \\ .dw xxxx", 1},
      {"#define equ .equ\n#define EQU .equ", 2},
      {"#define TEXT ld a,b", 1},
      {"#define USES_UNKNOWN nowhere+1", 1},
      {"#define LONG \\\n  ld a,b", 2},
      {" .nolist\n .list\nnolist\n.LIST", 4},
      {"\t.org\tuserMem-2\n.db\t0BBh,6Dh\n\torg 9D95h", 3},
      {"label:\nother\n  third:", 3},
      {"label: .db 1,2\nlabel2 db 3\nstr .text \"x\"\nlabel3 #db 4", 4},
      {"zero macro\n\txor a\n\tendm", 3},
      {"zero: MACRO\n\txor a\n\tENDM", 3},
      {"\tmacro zero\n\txor a\n\tendm", 3},
      {".macro zero\n\txor a\n.endm", 3},
      {"#macro zeroA()\n\txor a\n\tld b,a\n#endmacro", 4},
      {"outer macro\ninner macro\n endm\n endm", 4},
      {"rept 3\n nop\nendr", 3},
      {"#if 0\nold equ 1\n#endif", 3},
      {"if 0\nold equ 1\nelse\nnew equ 2\nendif", 4},
      {"#ifdef X\n#else\n#endif", 3},
      {".if 0\n.if 1\nx equ 1\n.endif\nfoo equ 1\n.endif", 6},
      {"\tend", 1},
      {".addinstr BCALL * EF 3 NOP 1", 1},
  };
  for (const SkipCase& c : cases) {
    IncReading reading = read_text(c.text);
    // Definitions are not compared in this loop, because the case with `else` does define a name.
    EXPECT_EQ(reading.skipped, c.skipped) << c.text;
    EXPECT_EQ(messages(reading), "") << c.text;
    EXPECT_FALSE(reading.error) << c.text;
  }
  // The definitions around skipped lines are read.
  IncReading reading =
      read_text("zero macro\nfoo equ 1\nendm\nbar equ 2\nif 0\nbaz equ 3\nelse\nqux equ 4\nendif");
  // foo sits in the macro body and baz in the `if 0` branch, so neither appears; qux is in the
  // `else` branch, which is read.
  EXPECT_EQ(definitions(reading), "bar=2 qux=4 ");
}

// `messages` is the whole expected output of `messages()`, line numbers included, so an extra or
// missing message fails the case as well.
struct ErrorCase {
  const char* text;
  const char* messages;
};

TEST(IncpackReader, ErrorsNameWhatIsWrong) {
  // In a circle of names, every member gets its own message, and the chain shown starts and ends
  // at that member. A name that merely uses a broken one is reported on its own line with the line
  // of the broken one, which may come later in the file.
  const ErrorCase cases[] = {
      {"ramEnd equ 0FFFFh 1", "1: cannot read the value '0FFFFh 1' of 'ramEnd': unexpected '1'\n"},
      {"foo equ", "1: no value given for 'foo'\n"},
      {"foo: equ ; nothing", "1: no value given for 'foo'\n"},
      {"foo equ 12x", "1: cannot read the value '12x' of 'foo': unexpected 'x' in base-10 number '12x'\n"},
      {"foo equ (1", "1: cannot read the value '(1' of 'foo': missing ')'\n"},
      {"foo equ 5,", "1: cannot read the value '5,' of 'foo': unexpected ','\n"},
      {"foo equ 2+$",
       "1: cannot read the value '2+$' of 'foo': '$' (the current address) has no value in an "
       "include file\n"},
      {"foo equ bar+1", "1: unknown name 'bar' in the value of 'foo'\n"},
      {"foo equ 1/(2-2)", "1: cannot compute the value of 'foo': division by zero\n"},
      {"foo equ foo", "1: the value of 'foo' refers to itself: foo -> foo\n"},
      {"aa1 equ bb1\nbb1 equ aa1+1",
       "1: the value of 'aa1' refers to itself: aa1 -> bb1 -> aa1\n"
       "2: the value of 'bb1' refers to itself: bb1 -> aa1 -> bb1\n"},
      {"uses equ broken\nbroken equ nowhere",
       "1: the value of 'uses' uses 'broken', which has no value (line 2)\n"
       "2: unknown name 'nowhere' in the value of 'broken'\n"},
      {"\tset\ttrigDeg,(iy+trigFlags)", "1: syntax error\n"},
      {"1abc equ 1", "1: syntax error\n"},
      {"foo equate 5", "1: syntax error\n"},
      {"defc foo 5", "1: syntax error\n"},
      {".equ , 5", "1: syntax error\n"},
      {"!bang", "1: syntax error\n"},
  };
  for (const ErrorCase& c : cases) {
    IncReading reading = read_text(c.text);
    EXPECT_EQ(messages(reading), c.messages) << c.text;
    EXPECT_TRUE(reading.error) << c.text;
  }
  // An error stays on its line: the others are read.
  IncReading reading = read_text("good equ 1\nbad equ nowhere\nalso equ good+1");
  // A definition whose value cannot be computed is absent from the list; the parentheses are just
  // for names that cannot be stored.
  EXPECT_EQ(definitions(reading), "good=1 also=2 ");
}

TEST(IncpackReader, WarningsLeaveTheStatusAlone) {
  // Values from -32768 to 65535 pass without a warning; the lines on either side of that range
  // check both ends. The two long names differ only in their 33rd character and must not be taken
  // for duplicates.
  IncReading reading = read_text(
      "big equ 70000\n"
      "low equ -32768\n"
      "high equ 65535\n"
      "under equ -32769\n"
      "dup equ 1\n"
      "dup equ 2\n"
      "same equ 3\n"
      "same equ 3\n"
      "user equ dup\n"
      "on equ 1\n"
      "onMask equ 1<<on\n"
      "abcdefghijklmnopqrstuvwxyzABCDEFG equ 1\n"
      "abcdefghijklmnopqrstuvwxyzABCDEF equ 2\n"
      "huge equ 99999999999999999999\n"  // a simple equate: the largest 64-bit number
      "wide equ 100000001h\n");          // 64 bits on every platform, cut to 16
  // The stored number is the low 16 bits: 70000 - 65536 = 4464 = 1170h, -32769 + 65536 = 32767 =
  // 7FFFh, and 100000001h keeps 0001h. Repeating a name with the same value, as `same` does, gives
  // no warning.
  EXPECT_EQ(messages(reading),
            "1: value 70000 does not fit in 16 bits; stored as 1170h\n"
            "4: value -32769 does not fit in 16 bits; stored as 7FFFh\n"
            "6: 'dup' was defined at line 5 with another value; the first definition is used\n"
            "10: symbol 'on' is too short\n"
            "14: value " +
                std::to_string(LLONG_MAX) +
                " does not fit in 16 bits; stored as 0FFFFh\n"
                "15: value 4294967297 does not fit in 16 bits; stored as 0001h\n");
  EXPECT_FALSE(reading.error);
  // The second dup is dropped, but both lines of same stay. The name on cannot be stored, yet its
  // value still serves other expressions: onMask is 1<<1 = 2.
  EXPECT_EQ(definitions(reading),
            "big=70000 low=-32768 high=65535 under=-32769 dup=1 same=3 same=3 user=1 (on) onMask=2 "
            "abcdefghijklmnopqrstuvwxyzABCDEFG=1 abcdefghijklmnopqrstuvwxyzABCDEF=2 huge=" +
                std::to_string(LLONG_MAX) + " wide=4294967297 ");
}

TEST(IncpackReader, BlocksWithoutAnEndAreReadAgain) {
  IncReading reading = read_text("broken macro\nfoo equ 1\n\tld a,b\nbar equ 2");
  EXPECT_EQ(messages(reading),
            "1: macro has no end; the lines after it were read as usual\n"
            "3: syntax error\n");
  EXPECT_EQ(definitions(reading), "foo=1 bar=2 ");
  EXPECT_EQ(reading.skipped, 1);

  reading = read_text("foo equ 1 /* open\nbar equ 2\n#define TEXT ld /* open\nnolist\n");
  EXPECT_EQ(messages(reading), "1: comment has no end; the lines after it were read as usual\n");
  EXPECT_EQ(definitions(reading), "foo=1 bar=2 ");
  // The two are the #define and nolist, which are counted once although the lines were gone over
  // again.
  EXPECT_EQ(reading.skipped, 2);

  reading = read_text("#if 0\nfoo equ 1\n");
  EXPECT_EQ(messages(reading), "1: 'if 0' has no end; the lines after it were read as usual\n");
  EXPECT_EQ(definitions(reading), "foo=1 ");
  EXPECT_EQ(reading.skipped, 1);

  // Many blocks that never end still finish.
  std::string many;
  char line[32];
  // Every macro opens inside all those before it and none is closed, so reading the rest again in
  // full for each one would make the work grow with the square of their number.
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(line, sizeof line, "m%d macro\n", i);
    many += line;
  }
  many += "last equ 1\n";
  reading = read_text(many);
  EXPECT_EQ(definitions(reading), "last=1 ");

  // A comment that closes and opens again in one line, or opens in a line
  // continued with a backslash, has no end from that line on.
  reading = read_text("first equ 1 /* open\nstill comment\n*/ second equ 2 /* again\nthird equ 3\n");
  EXPECT_EQ(messages(reading), "3: comment has no end; the lines after it were read as usual\n");
  EXPECT_EQ(definitions(reading), "first=1 second=2 third=3 ");
  // Read again from the continued line on, as for a block opened there.
  reading = read_text("first equ 1\n#define TEXT \\\n  ld /* open\nsecond equ 2\n");
  EXPECT_EQ(messages(reading),
            "2: comment has no end; the lines after it were read as usual\n"
            "3: syntax error\n");
  EXPECT_EQ(definitions(reading), "first=1 second=2 ");
}

TEST(IncpackReader, MessagesPastTheBudgetAreCounted) {
  std::vector<std::string> lines(100000, "!bad");
  lines.push_back("good equ 1");
  IncReading reading = read_lines(lines);
  // An assertion that ends the test is needed here, since `front()` and `back()` below are
  // undefined on an empty vector.
  ASSERT_FALSE(reading.messages.empty());
  EXPECT_GT(reading.messages_left_out, 0);
  // Each bad line gives exactly one message, so those kept and those left out must add up to the
  // 100000 lines.
  EXPECT_EQ(static_cast<long long>(reading.messages.size()) + reading.messages_left_out, 100000);
  // The first ones are kept, in order.
  EXPECT_EQ(reading.messages.front().line, 1);
  // With one message a line, the last line number equals the number kept only if no message in
  // between was dropped.
  EXPECT_EQ(reading.messages.back().line, static_cast<long long>(reading.messages.size()));
  EXPECT_TRUE(reading.error);
  // Running out of room for messages does not stop the reading of definitions: this one comes
  // after all the bad lines.
  EXPECT_EQ(definitions(reading), "good=1 ");
}

TEST(IncpackReader, ReadingStopsPastWhatALibraryCouldHold) {
  // This reader is never finished; `IncReaderPtr` frees it when the test ends, also when the
  // assertion in the loop leaves early.
  IncReaderPtr reader = incpack_reader_new();
  long long fed = 0;
  // Names inside a block that never ends are kept too: the reading beside it keeps them.
  incpack_reader_feed(reader.get(), "open macro");
  // Each name is new and refers to the next one, so both names and expressions pile up. The
  // increment is inside the assertion, which also ends the loop at 2000000 if the reader never
  // returns false.
  while (incpack_reader_feed(reader.get(),
                             "name" + std::to_string(fed) + " equ name" + std::to_string(fed + 1) + "+1"))
    ASSERT_LT(++fed, 2000000) << "reading did not stop";
  // A library holds at most 65535 bytes, 5 or more for each definition.
  EXPECT_GT(fed, 65535 / 5);
}

TEST(IncpackReader, LongReferenceChains) {
  // Each name uses the one after it, so the first needs all 20000 below it.
  std::string text;
  // A resolver that called itself once for each name would go this many levels deep, starting from
  // num0.
  const int n = 20000;
  char line[48];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "num%d equ num%d+1\n", i, i + 1);
    text += line;
  }
  std::snprintf(line, sizeof line, "num%d equ 0\n", n);
  text += line;
  IncReading reading = read_text(text);
  ASSERT_EQ(reading.definitions.size(), static_cast<std::size_t>(n + 1));
  // Definitions keep input order, so the front one is num0. The chain ends in num20000 = 0 and
  // each step up adds 1, which makes num0 equal to n; 20000 still fits in 16 bits, so no warning
  // is due.
  EXPECT_EQ(reading.definitions.front().value, n);
  EXPECT_EQ(messages(reading), "");
}

}  // namespace
