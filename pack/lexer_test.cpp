/*
 * Feeds the expression lexer one operand text at a time and compares the node it returns, the text
 * left at the cursor and, where messages matter, all that reached stderr. Cases sit in local
 * tables, and a loop runs each row with its own cursor, so a row depends on others only through
 * the symbol table that the test shares. The same text can read differently by position (operand
 * or operator) and by dialect flags, so many rows come in pairs that differ in one of these.
 * Failures are checked twice over, as a null token and as the exact message with its position.
 */
#include "pack/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "pack/context.h"
#include "pack/symtab.h"

namespace {

// Passed as lex_token's operand_position. The position decides between unary and binary readings:
// "-1" starts with 0x92 where an operand is expected and with 0xA4 where an operator is, and "%1"
// is a binary number only in the first case.
constexpr bool OPERAND = true;
constexpr bool OPERATOR = false;

// GoogleTest builds a new fixture for each test, so symbols entered or counters changed in one
// test do not reach another.
class LexerTest : public testing::Test {
 protected:
  // Owns the table and must stay declared before the raw pointer below, since members are
  // initialised in declaration order.
  SymbolTablePtr table = symtab_new(SymbolCase::SENSITIVE);
  SymbolTable* symbols = table.get();
  // Expected messages spell this position out as "t.asm:3: ", so changing it means changing them
  // too.
  const SourcePosition where{"t.asm", 3};
};

// In the numeric rows the kind encodes width and notation. Decimals from 0 to 63 are 0xC0;
// otherwise 0x50 means a byte and 0x60 a word, plus 0 for decimal, 1 for hexadecimal, 2 for octal
// and 3 for binary. So 63 gives 0xC0, 64 gives 0x50, 256 gives 0x60, "$100" gives 0x61 and "%1010"
// gives 0x53.
TEST_F(LexerTest, TokensKindsValuesAndCursor) {
  struct Case {
    const char* input;
    bool position;
    unsigned flags;
    int kind;
    int value;         // register code for kind 0x96
    const char* rest;  // text left after the token
  };
  // With AT, "@17" is octal 15. With DL, a lone "$f" or "$B" is a local label reference, while
  // "$fe" has a further digit and stays the number 0xFE.
  const unsigned AT = DIALECT_AT_OCTAL, DL = DIALECT_DOLLAR_LOCALS;
  // Suffixes can overrule prefixes: "0B11" is binary 3, but "0B11h" is hexadecimal 0xB11. A
  // leading zero alone does not mean octal, so "017" is 17. The word "c" always comes back as
  // register code 1; the operand matcher turns it into the condition where a template asks for
  // one.
  const Case cases[] = {
      // numbers in every notation
      {"$FF", OPERAND, 0, 0x51, 255, ""},
      {"0FFh,", OPERAND, 0, 0x51, 255, ","},
      {"0xFF", OPERAND, 0, 0x51, 255, ""},
      {"0hFF", OPERAND, 0, 0x51, 255, ""},
      {"$3f", OPERAND, 0, 0x51, 63, ""},
      {"255", OPERAND, 0, 0x50, 255, ""},
      {"63", OPERAND, 0, 0xC0, 63, ""},
      {"64", OPERAND, 0, 0x50, 64, ""},
      {"256", OPERAND, 0, 0x60, 256, ""},
      {"65535", OPERAND, 0, 0x60, 65535, ""},
      {"0FFFFh", OPERAND, 0, 0x61, 65535, ""},
      {"0h-1", OPERAND, 0, 0x51, -1, ""},
      {"0h-8000", OPERAND, 0, 0x61, -32768, ""},  // 16 bits: a byte would hold 00h
      // the decimal suffix d
      {"1337d", OPERAND, 0, 0x60, 1337, ""},
      {"48D", OPERAND, 0, 0xC0, 48, ""},
      {"200d,", OPERAND, 0, 0x50, 200, ","},
      {"0d", OPERAND, 0, 0xC0, 0, ""},
      {"$100", OPERAND, 0, 0x61, 256, ""},
      {"%1010", OPERAND, 0, 0x53, 10, ""},
      {"%100000000", OPERAND, 0, 0x63, 256, ""},
      {"%2", OPERAND, 0, 0xA2, 0, "2"},
      {"%1", OPERATOR, 0, 0xA2, 0, "1"},
      {"101b", OPERAND, 0, 0x53, 5, ""},
      {"0b", OPERAND, 0, 0x53, 0, ""},
      // the 0b prefix, unless an 'h' ends the token
      {"0b1010", OPERAND, 0, 0x53, 10, ""},
      {"0B11,", OPERAND, 0, 0x53, 3, ","},
      {"0b100000000", OPERAND, 0, 0x63, 256, ""},
      {"0B11h", OPERAND, 0, 0x61, 0xB11, ""},
      {"0bh", OPERAND, 0, 0x51, 0x0B, ""},
      {"17o", OPERAND, 0, 0x52, 15, ""},
      {"0o17", OPERAND, 0, 0x52, 15, ""},
      {"0O777", OPERAND, 0, 0x62, 511, ""},
      {"017", OPERAND, 0, 0xC0, 17, ""},
      {"12 +", OPERAND, 0, 0xC0, 12, " +"},
      // strtol quirks after a prefix: white space and a sign are accepted
      {"0h-1", OPERAND, 0, 0x51, -1, ""},
      {"0h+1", OPERAND, 0, 0x51, 1, ""},
      {"0x 10)", OPERAND, 0, 0x51, 16, ")"},
      {"0x)", OPERAND, 0, 0x51, 0, ")"},
      // octal @ and dollar locals
      {"@17", OPERAND, AT, 0x52, 15, ""},
      {"@", OPERAND, AT, 0x43, 0, ""},
      {"@", OPERAND, 0, 0x43, 0, ""},
      {"@b", OPERAND, 0, 0x42, 0, ""},
      {"@F", OPERAND, 0, 0x43, 0, ""},
      {"$f", OPERAND, DL, 0x43, 0, ""},
      {"$B)", OPERAND, DL, 0x42, 0, ")"},
      {"$fe", OPERAND, DL, 0x51, 0xFE, ""},
      {"$f", OPERAND, 0, 0x51, 15, ""},
      {"$", OPERAND, 0, 0x40, 0, ""},
      {"$+1", OPERAND, 0, 0x40, 0, "+1"},
      {"$$", OPERAND, 0, 0x41, 0, ""},
      {"pc", OPERAND, 0, 0x40, 0, ""},
      {"LPC", OPERAND, 0, 0x41, 0, ""},
      // registers and conditions, any case
      {"HL", OPERAND, 0, 0x96, 12, ""},
      {"Hl", OPERAND, 0, 0x96, 12, ""},
      {"hl)", OPERAND, 0, 0x96, 12, ")"},
      {"af'", OPERAND, 0, 0x96, 20, ""},
      {"af '", OPERAND, 0, 0x96, 22, " '"},
      {"a", OPERAND, 0, 0x96, 7, ""},
      {"c", OPERAND, 0, 0x96, 1, ""},
      {"IXH", OPERAND, 0, 0x96, 28, ""},
      {"iyl", OPERAND, 0, 0x96, 37, ""},
      {"i", OPERAND, 0, 0x96, 24, ""},
      {"r", OPERAND, 0, 0x96, 25, ""},
      {"nz", OPERAND, 0, 0x96, 40, ""},
      {"po", OPERAND, 0, 0x96, 44, ""},
      {"M", OPERAND, 0, 0x96, 47, ""},
      // unary keywords
      {"lsb(x)", OPERAND, 0, 0x90, 0, "(x)"},
      {"low x", OPERAND, 0, 0x90, 0, " x"},
      {"HIGH", OPERAND, 0, 0x91, 0, ""},
      {"msb", OPERAND, 0, 0x91, 0, ""},
      // punctuation and operators
      {"-1", OPERAND, 0, 0x92, 0, "1"},
      {"-1", OPERATOR, 0, 0xA4, 0, "1"},
      {"+1", OPERAND, 0, 0xA3, 0, "1"},
      {"<>", OPERATOR, 0, 0xAC, 0, ""},
      {"!=", OPERATOR, 0, 0xAC, 0, ""},
      {"!x", OPERAND, 0, 0x94, 0, "x"},
      {"=", OPERATOR, 0, 0xAB, 0, ""},
      {"==", OPERATOR, 0, 0xAB, 0, ""},
      {"<<", OPERATOR, 0, 0xA5, 0, ""},
      {"<=", OPERATOR, 0, 0xAA, 0, ""},
      {"<", OPERATOR, 0, 0xA8, 0, ""},
      {">>", OPERATOR, 0, 0xA6, 0, ""},
      {">=", OPERATOR, 0, 0xA9, 0, ""},
      {">", OPERATOR, 0, 0xA7, 0, ""},
      {"&&", OPERATOR, 0, TOK_LOGAND, 0, ""},
      {"&", OPERATOR, 0, 0xAD, 0, ""},
      {"||", OPERATOR, 0, TOK_LOGOR, 0, ""},
      {"|", OPERATOR, 0, 0xAF, 0, ""},
      {"^", OPERATOR, 0, 0xAE, 0, ""},
      {"~", OPERAND, 0, 0x93, 0, ""},
      {"*", OPERATOR, 0, 0xA0, 0, ""},
      {"/", OPERATOR, 0, 0xA1, 0, ""},
      {" \t\f\r\n(", OPERAND, 0, TOK_LPAREN, 0, ""},
      {")", OPERATOR, 0, TOK_RPAREN, 0, ""},
      {"[", OPERAND, 0, TOK_LBRACKET, 0, ""},
      {"]", OPERATOR, 0, TOK_RBRACKET, 0, ""},
      {",", OPERATOR, 0, TOK_COMMA, 0, ""},
      // end of line does not move past ';' or '\'
      {"", OPERAND, 0, TOK_EOL, 0, ""},
      {"  ; x", OPERATOR, 0, TOK_EOL, 0, "; x"},
      {"\\ ld", OPERAND, 0, TOK_EOL, 0, "\\ ld"},
      // builtins
      {"_GetKey", OPERAND, 0, 0x64, 0x4972, ""},
      {"_GETKEY", OPERAND, 0, 0x64, 0x4972, ""},
      {"GetKey", OPERAND, STATEMENT_BCALL_OPERAND, 0x64, 0x4972, ""},
      {"op1", OPERAND, 0, 0x65, 0x8478, ""},
      {"kEnter", OPERAND, 0, 0x58, 0x05, ""},
      {"textFlags", OPERAND, 0, 0x55, 0x05, ""},
      {"textInverse", OPERAND, 0, 0xC0, 3, ""},
  };
  for (const Case& c : cases) {
    // lex_token advances the pointer it is given, so each row needs its own copy.
    const char* cursor = c.input;
    ExprPtr token = lex_token(&cursor, c.position, symbols, c.flags, where);
    // A fatal check, because the lines below dereference the token; it also ends the test, leaving
    // later rows unrun.
    ASSERT_TRUE(token) << c.input;
    EXPECT_EQ(token->kind, c.kind) << c.input;
    // A register's code is not in the node itself but in a small constant below it: "HL" is 0x96
    // over a 0xC0 node of value 12. The matcher relies on this shape and refuses a register node
    // without a left child.
    if (token->kind == 0x96) {
      ASSERT_TRUE(token->left) << c.input;
      EXPECT_EQ(token->left->kind, 0xC0) << c.input;
      EXPECT_EQ(token->left->value, c.value) << c.input;
    } else {
      EXPECT_EQ(token->value, c.value) << c.input;
    }
    // Catches a token that has the right value but took too much or too little text, such as
    // "0FFh," swallowing the comma.
    EXPECT_STREQ(cursor, c.rest) << c.input;
  }
}

// The sign and underscore form one token only under the spasm flag and only when no further name
// character follows. Otherwise just the sign is taken: "-_x" gives a unary minus and leaves "_x"
// for the next call.
TEST_F(LexerTest, ReusableLabelReferences) {
  struct Case {
    const char* input;
    unsigned flags;
    int kind;
    const char* rest;
    // The whole of stderr for the call; empty means that nothing may be printed.
    const char* message;
  };
  const unsigned RL = DIALECT_REUSABLE_LABELS;
  // A warning and not a failure: the row that expects it still gets its token. The loop leaves
  // `hinted` null, so no caller's flag holds the hint back.
  const char* const hint = "t.asm:3: warning: this looks like spasm source (try -f spasm)\n";
  const Case cases[] = {
      {"-_", RL, 0x42, "", ""},
      {"+_ ; next", RL, 0x43, " ; next", ""},
      {"-_)", RL, 0x42, ")", ""},
      {"-_x", RL, 0x92, "_x", ""},  // minus the symbol _x
      {"-__", RL, 0x92, "__", ""},
      {"- _", RL, 0x92, " _", ""},  // minus the symbol _
      // other dialects: read as before, with the hint
      {"-_", 0, 0x92, "_", hint},
      {"--_", 0, 0x92, "-_", ""},  // the hint comes with the second '-'
      {"-_x", 0, 0x92, "_x", ""},
      {"-_", DIALECT_PRINTED_TEXT, 0x92, "_", ""},  // srcunpack's text is no spasm source
      // a bare '_' is spasm's next reusable label; elsewhere a name
      {"_", RL, 0x43, "", ""},
      {"_ ; ahead", RL, 0x43, " ; ahead", ""},
      {"_)", RL, 0x43, ")", ""},
      {"_", 0, 0x00, "", ""},
      {"__", RL, 0x00, "", ""},
  };
  for (const Case& c : cases) {
    const char* cursor = c.input;
    testing::internal::CaptureStderr();
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, c.flags, where);
    // Ends the capture before the fatal check below can leave the function with stderr still
    // redirected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.input;
    ASSERT_TRUE(token) << c.input;
    EXPECT_EQ(token->kind, c.kind) << c.input;
    EXPECT_STREQ(cursor, c.rest) << c.input;
  }
  // in operator position '-' and '+' are the binary operators
  const char* cursor = "-_";
  ExprPtr token = lex_token(&cursor, OPERATOR, symbols, RL, where);
  ASSERT_TRUE(token);
  // Only the position differs from the first row of the table, where the same text and flag gave
  // 0x42.
  EXPECT_EQ(token->kind, 0xA4);
}

// The direction goes into the kind and the distance into the value, so "{--}" is 0x42 with 2.
// Spasm's "--_" is refused instead, as that notation can store only the nearest label. Empty and
// mixed runs are refused too, in the error table further down.
TEST_F(LexerTest, BrassReusableLabelReferences) {
  struct Case {
    const char* input;
    int kind;
    int run;  // the node's value: how many signs name the label
    const char* rest;
  };
  const Case cases[] = {
      {"{-}", 0x42, 1, ""},
      {"{--}", 0x42, 2, ""},
      {"{+}", 0x43, 1, ""},
      {"{+++},1", 0x43, 3, ",1"},
  };
  for (const Case& c : cases) {
    const char* cursor = c.input;
    // Without this flag an opening brace is an unexpected character.
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, DIALECT_SIGN_LABELS, where);
    ASSERT_TRUE(token) << c.input;
    EXPECT_EQ(token->kind, c.kind) << c.input;
    EXPECT_EQ(token->value, c.run) << c.input;
    EXPECT_STREQ(cursor, c.rest) << c.input;
  }
}

// Covers words that come close to a number or a builtin but must end up as names.
TEST_F(LexerTest, NamesBecomeUserSymbols) {
  struct Case {
    const char* input;
    unsigned flags;
    const char* name;  // as handed to the symbol table, in calculator codes
  };
  // "@18" stays a name even with octal '@' on, because 8 is no octal digit, while "@17" under that
  // flag would be the number 15. "GetKey" is a builtin only as a bcall operand, and a doubled
  // underscore is none even there. The '@' is stored as '['.
  const Case cases[] = {
      {"loop", 0, "loop"},
      {"@17", 0, "[17"},
      {"@18", DIALECT_AT_OCTAL, "[18"},
      {"GetKey", 0, "GetKey"},
      {"__GetKey", STATEMENT_BCALL_OPERAND, "__GetKey"},
      {"Kbd.Scan_2", 0, "Kbd.Scan_2"},
  };
  for (const Case& c : cases) {
    const char* cursor = c.input;
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, c.flags, where);
    ASSERT_TRUE(token) << c.input;
    // Kind 0 is a user symbol; a builtin or a local label reference would show another kind here.
    EXPECT_EQ(token->kind, 0) << c.input;
    ASSERT_TRUE(token->symbol) << c.input;
    EXPECT_EQ(token->symbol->source_name, c.name) << c.input;
    // The whole word must be consumed, including its dots, underscores and digits.
    EXPECT_EQ(*cursor, '\0') << c.input;
  }
  // The same name twice is the same symbol.
  const char* again = "loop";
  ExprPtr first = lex_token(&again, OPERAND, symbols, 0, where);
  again = "loop";
  ExprPtr second = lex_token(&again, OPERAND, symbols, 0, where);
  // Compares the pointers, not the names: both nodes must refer to one entry of the table.
  EXPECT_EQ(first->symbol, second->symbol);
}

TEST_F(LexerTest, RefusedSymbolFailsWithoutASecondMessage) {
  // Moves the id counter to its limit, so that the first new name is refused without filling the
  // table.
  symbols->next_id = SYMBOL_ID_LIMIT;
  const char* cursor = "fresh";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lex_token(&cursor, OPERAND, symbols, 0, where));
  // The comparison covers all of stderr, so a further message from the lexer on top of the table's
  // own would fail it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:3: too many symbols (at most 16384 in one file)\n");
}

// The base is settled by prefix or suffix before the digits are checked, and the message names the
// first character that does not fit. So "1g2h" complains of 'g' in base 16 because of its final h,
// while "12q" complains in base 10.
TEST_F(LexerTest, ErrorsReportTheOffendingCharacter) {
  struct Case {
    const char* input;
    unsigned flags;
    // Without position and line end, which the loop adds.
    const char* message;
  };
  // The range rows sit just outside the accepted limits: 65535 and -8000h are read, 65536 and
  // -8001h are not. Values are shown unshortened, so 4294967296 appears as 100000000h. A byte
  // above 127 is printed as it is, and only the first byte of a UTF-8 character is named.
  const Case cases[] = {
      {"0b102", 0, "Unexpected '2' in base-2 numeric constant"},
      {"0b0b1", 0, "Unexpected 'b' in base-2 numeric constant"},  // one prefix, on every C library
      {"%0b1", 0, "Unexpected 'b' in base-2 numeric constant"},
      {"0b1b", 0, "Unexpected 'b' in base-2 numeric constant"},
      {"{-}", 0, "Unexpected '{' in expression"},  // Brass's references only where Brass is read
      {"{-+}", DIALECT_SIGN_LABELS, "Unexpected '{' in expression"},
      {"{}", DIALECT_SIGN_LABELS, "Unexpected '{' in expression"},
      {"12q", 0, "Unexpected 'q' in base-10 numeric constant"},
      {"1g2h", 0, "Unexpected 'g' in base-16 numeric constant"},
      {"12abc", 0, "Unexpected 'a' in base-10 numeric constant"},
      {"12.5", 0, "Unexpected '.' in base-10 numeric constant"},
      {"9x", 0, "Unexpected 'x' in base-10 numeric constant"},
      {"$FFh", 0, "Unexpected 'h' in base-16 numeric constant"},
      {"1012b", 0, "Unexpected '2' in base-2 numeric constant"},
      {"%10a", 0, "Unexpected 'a' in base-2 numeric constant"},
      {"0x1g", 0, "Unexpected 'g' in base-16 numeric constant"},
      {"12ad", 0, "Unexpected 'a' in base-10 numeric constant"},
      // wider than the 16 bits the format stores, whatever the notation
      {"65536", 0, "value 10000h does not fit in 16 bits"},
      {"70000", 0, "value 11170h does not fit in 16 bits"},
      {"$ffff0000", 0, "value FFFF0000h does not fit in 16 bits"},
      {"100000001h", 0, "value 100000001h does not fit in 16 bits"},
      {"4294967296", 0, "value 100000000h does not fit in 16 bits"},
      {"%10000000000000000", 0, "value 10000h does not fit in 16 bits"},
      {"0h-8001", 0, "value -8001h does not fit in 16 bits"},
      // reusable labels of spasm: only the nearest ones can be stored
      {"--_", DIALECT_REUSABLE_LABELS,
       "'--_' refers to the reusable label 2 back; only the nearest one (-_ or +_) can be stored"},
      {"+++_", DIALECT_REUSABLE_LABELS,
       "'+++_' refers to the reusable label 3 ahead; only the nearest one (-_ or +_) can be stored"},
      {"#5", 0, "Unexpected '#' in expression"},
      {":", 0, "Unexpected ':' in expression"},
      {"?", 0, "Unexpected '?' in expression"},
      {"{", 0, "Unexpected '{' in expression"},
      // control characters are shown escaped, as in file names
      {"\v1", 0, "Unexpected '\\x0b' in expression"},
      {"\x7F", 0, "Unexpected '\\x7f' in expression"},
      {"\xC3\xA9t\xC3\xA9", 0, "Unexpected '\xC3' in expression"},
  };
  for (const Case& c : cases) {
    const char* cursor = c.input;
    testing::internal::CaptureStderr();
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, c.flags, where);
    // Exact equality also proves that one fault gives one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("t.asm:3: ") + c.message + "\n") << c.input;
    EXPECT_FALSE(token) << c.input;
  }
}

// The node carries the decoded bytes in its text and their number in its value. The matcher
// accepts a quoted constant as a plain value only when that number is 1, so a wrong count would
// change which operands are allowed.
TEST_F(LexerTest, QuotedConstants) {
  struct Case {
    const char* input;
    // A std::string because escapes can produce zero bytes, at which a C string would end.
    std::string bytes;
    const char* rest;
  };
  // In "\1234" the three digits 123 are octal for 'S' and the 4 stays text. "\777" is 511, of
  // which the low byte FFh is kept. "\08" stops before the 8, giving a zero byte and then '8'. An
  // unknown escape such as "\q" yields the letter itself.
  const Case cases[] = {
      {"'A',1", "A", ",1"},
      {"'\\x41'", "A", ""},
      {"'\\101'", "A", ""},
      {"\"\\q\"", "q", ""},
      {"''", "", ""},
      {"\"a;b\\c\" ;", "a;bc", " ;"},
      {"'\\a\\b\\e\\f\\n\\r\\t\\v'", "\a\b\x1B\f\n\r\t\v", ""},
      {"'\\A\\B\\E\\F\\N\\R\\T\\V'", "\a\b\x1B\f\n\r\t\v", ""},
      {"'\\\\\\'\\\"'", "\\'\"", ""},
      {"\"it's\"", "it's", ""},
      {"'say \"hi\"'", "say \"hi\"", ""},
      // \x takes at most two hex digits, octal at most three digits
      {"\"x\\x5b1]\"", "x[1]", ""},
      {"'\\xfff'",
       "\xFF"
       "f",
       ""},
      {"'\\X7e'", "~", ""},
      {"'\\x'", std::string(1, '\0'), ""},
      {"'\\xg'", std::string(1, '\0') + "g", ""},
      {"'\\x 41'", std::string(1, '\0') + " 41", ""},
      {"'\\1234'", "S4", ""},
      {"'\\08'", std::string(1, '\0') + "8", ""},
      {"'\\777'", "\xFF", ""},
  };
  for (const Case& c : cases) {
    const char* cursor = c.input;
    testing::internal::CaptureStderr();
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, 0, where);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(token) << c.input;
    EXPECT_EQ(token->kind, TOK_STRING) << c.input;
    EXPECT_EQ(token->text, c.bytes) << c.input;
    EXPECT_EQ(token->value, static_cast<int>(c.bytes.size())) << c.input;
    EXPECT_STREQ(cursor, c.rest) << c.input;
    // Even odd escapes, such as "\x" without digits, must pass without a warning.
    EXPECT_EQ(err, "") << c.input;
  }
}

// A backslash takes the next character with it, so the quote in '\' does not close the constant
// and the scan runs on to the end of the line. A semicolon inside quotes does not stop it either.
TEST_F(LexerTest, UnterminatedConstantsGiveNoToken) {
  // what such a constant would hold is a guess: the line is kept as written
  for (const char* input : {"'ab", "\"a;b", "'a\\", "'\\'", "'\\', 1", "\"", "'a\\'"}) {
    const char* cursor = input;
    testing::internal::CaptureStderr();
    ExprPtr token = lex_token(&cursor, OPERAND, symbols, 0, where);
    // The opening quote selects the wording: a double quote is reported as a string constant, a
    // single one as a character constant.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), input[0] == '"'
                                                          ? "t.asm:3: Unterminated string constant\n"
                                                          : "t.asm:3: Unterminated character constant\n")
        << input;
    EXPECT_FALSE(token) << input;
  }
}

// The first call takes "ab" and leaves the cursor on the terminating zero.
TEST_F(LexerTest, ReadingPastTheEndKeepsGivingEndOfLine) {
  const char* cursor = "ab";
  ExprPtr symbol = lex_token(&cursor, OPERAND, symbols, 0, where);
  ASSERT_TRUE(symbol);
  // The second round shows that the first end-of-line token did not step over the terminator.
  for (int i = 0; i < 2; i++) {
    ExprPtr token = lex_token(&cursor, OPERATOR, symbols, 0, where);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->kind, TOK_EOL);
    EXPECT_EQ(*cursor, '\0');
  }
}

// Needs no fixture, since the words depend on the kind alone. Unary and binary minus, 0x92 and
// 0xA4, share one wording, and kinds without a meaning of their own still give a printable text
// instead of null.
TEST(LexerTokenName, WordsOfTheMessages) {
  struct Case {
    int kind;
    const char* words;
  };
  const Case cases[] = {
      {0x00, "symbol"},
      {0x42, "symbol"},
      {0x5A, "symbol"},
      {0x65, "symbol"},
      {0x57, "unknown token"},
      {0x41, "register name"},
      {0x96, "register name"},
      {0x63, "numeric constant"},
      {0xC0, "numeric constant"},
      {0x54, "character constant"},
      {0x90, "'lsb'"},
      {0x91, "'msb'"},
      {0x92, "'-'"},
      {0xA4, "'-'"},
      {0xA2, "'%'"},
      {0xAB, "'='"},
      {0xAC, "'!='"},
      {0xAF, "'|'"},
      {TOK_EOL, "end of line"},
      {TOK_RBRACKET, "']'"},
      {TOK_LOGOR, "'||'"},
      {TOK_STRING, "string constant"},
      {0x95, "unknown token"},
      {0x97, "unknown token"},
  };
  // Compares characters, not pointers, and prints a failing kind in hexadecimal to match the
  // table.
  for (const Case& c : cases) EXPECT_STREQ(token_name(c.kind), c.words) << std::hex << c.kind;
}

}  // namespace
