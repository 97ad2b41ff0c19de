/*
 * Feeds operand fields and labels to the expression parser and compares the resulting trees, the
 * cursor and the exact text on stderr with expected values. Trees are compared as strings: a
 * recursive printer turns each into prefix form, so a wrong grouping shows up as a readable
 * difference. A fixture gives each test its own symbol table, which the cases inside one test
 * share, and wraps parsing in a stderr capture. Node kinds are spelled as hex numbers in many
 * places, so renumbering the kinds breaks the printer and several expectations here.
 */
#include "pack/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "format/expr_code.h"
#include "pack/context.h"
#include "pack/symtab.h"

namespace {

// Where the messages of these tests point.
const SourcePosition where{"t.asm", 12};

// Passed as the whole flag set, so a run with it differs from a run with 0 in the precedence rule
// alone.
const unsigned NP = DIALECT_NO_PRECEDENCE;

/// Compact prefix form of a tree: "+(1,*(2,3))", "paren(x)", "reg(hl)", ",(1,2)".
std::string shape(const ExprNode* node) {
  // Indexed by kind minus 0xA0, so the order must follow the kinds: 0xA3 picks entry 3, "+", and
  // 0xAF picks "|".
  static const char* const binary[16] = {"*", "/",  "%",  "+",  "-",  "<<", ">>", ">",
                                         "<", ">=", "<=", "==", "!=", "&",  "^",  "|"};
  // Indexed by kind minus 0x90: 0x92 picks "neg".
  static const char* const unary[5] = {"lsb", "msb", "neg", "not", "lnot"};
  if (node == nullptr) return "null";
  int k = node->kind;
  if (k == 0x00) return node->symbol ? node->symbol->source_name : "nosymbol";
  // The register's number is the value of the left child, not of the node itself.
  if (k == 0x96) return std::string("reg(") + register_name(node->left->value) + ")";
  if (k == 0x95) return "paren(" + shape(node->left.get()) + ")";
  if (k >= 0x90 && k <= 0x94) return std::string(unary[k - 0x90]) + "(" + shape(node->left.get()) + ")";
  // The parser stores && and || under the kinds of & and |, so both spellings print alike: "x ||
  // y" gives "|(x,y)".
  if (k >= 0xA0 && k <= 0xAF)
    return std::string(binary[k - 0xA0]) + "(" + shape(node->left.get()) + "," + shape(node->right.get()) + ")";
  // The tail of a list hangs on the right, so this recurses once per item; very long lists have to
  // be walked with a loop instead.
  if (k == TOK_COMMA) return ",(" + shape(node->left.get()) + "," + shape(node->right.get()) + ")";
  if (k == TOK_STRING) return "'" + node->text + "'";
  // Only the value is printed, not the notation: %101 comes out as 5.
  if ((k >= 0x50 && k <= 0x53) || (k >= 0x60 && k <= 0x63) || k == 0xC0) return std::to_string(node->value);
  char other[16];
  // Kinds without a form of their own still print distinctly, 0x43 as "kind43", so an unexpected
  // node fails the comparison visibly.
  std::snprintf(other, sizeof other, "kind%X", k);
  return other;
}

class ParserTest : public testing::Test {
 protected:
  /// Parses `text` as an operand field; returns the shape and the messages.
  std::string parse(const char* text, unsigned flags, std::string* messages, const char** rest = nullptr) {
    const char* cursor = text;
    // Googletest allows one stderr capture at a time, so the capture is fetched right after the
    // parse, before anything else can start one.
    testing::internal::CaptureStderr();
    ExprPtr tree = parse_expression_list(&cursor, symbols, flags, where);
    *messages = testing::internal::GetCapturedStderr();
    // Set after a failed parse too. It points into `text`, which the caller must keep alive.
    if (rest != nullptr) *rest = cursor;
    // "FAIL" means no tree at all; "null" from shape would mean a missing child inside one.
    return tree ? shape(tree.get()) : "FAIL";
  }

  // Owns the table. It must stay declared before `symbols`, which is initialized from it.
  SymbolTablePtr table = symtab_new(SymbolCase::SENSITIVE);
  SymbolTable* symbols = table.get();
};

// In "1+2*3" the '+' asks for a right operand of the levels below its own, which takes in 2*3.
// Without precedence every operator is at level 1, so the right operand is parsed at level 0, just
// the 2, and '*' then takes the whole sum as its left side.
TEST_F(ParserTest, TreeShapesInBothPrecedenceRegimes) {
  struct Case {
    const char* source;
    const char* normal;
    const char* strict;  // DIALECT_NO_PRECEDENCE
  };
  // The position decides how '%' is read: behind x in "x%2" it is the remainder, while in operand
  // position in "x-%101" it starts a binary number. Unary operators bind more tightly than any
  // binary one, hence "lsb x+1" is lsb(x) plus 1. Parentheses and square brackets both leave a
  // paren node.
  const Case cases[] = {
      {"1+2*3", "+(1,*(2,3))", "*(+(1,2),3)"},
      {"(1+2)*3", "*(paren(+(1,2)),3)", "*(paren(+(1,2)),3)"},
      {"x-y-w", "-(-(x,y),w)", "-(-(x,y),w)"},
      {"x<<1+1", "<<(x,+(1,1))", "+(<<(x,1),1)"},
      {"x || y && w", "|(x,&(y,w))", "&(|(x,y),w)"},
      {"x && y || w", "|(&(x,y),w)", "|(&(x,y),w)"},
      {"x & y == w", "&(x,==(y,w))", "==(&(x,y),w)"},
      {"x | y ^ w & 1", "|(x,^(y,&(w,1)))", "&(^(|(x,y),w),1)"},
      {"x == y < w >> 1", "==(x,<(y,>>(w,1)))", ">>(<(==(x,y),w),1)"},
      {"x <> y = w", "==(!=(x,y),w)", "==(!=(x,y),w)"},
      {"x*y/w%2", "%(/(*(x,y),w),2)", "%(/(*(x,y),w),2)"},
      {"1 + 2 * (3 - 4) / 5", "+(1,/(*(2,paren(-(3,4))),5))", "/(*(+(1,2),paren(-(3,4))),5)"},
      {"-x*y", "*(neg(x),y)", "*(neg(x),y)"},
      {"lsb x+1", "+(lsb(x),1)", "+(lsb(x),1)"},
      {"low x", "lsb(x)", "lsb(x)"},
      {"HIGH(x)", "msb(paren(x))", "msb(paren(x))"},
      {"- -x", "neg(neg(x))", "neg(neg(x))"},
      {"lsb -x", "lsb(neg(x))", "lsb(neg(x))"},
      {"~!x", "not(lnot(x))", "not(lnot(x))"},
      {"-5", "neg(5)", "neg(5)"},
      {"x%2", "%(x,2)", "%(x,2)"},
      {"x-%101", "-(x,5)", "-(x,5)"},
      {"a-1", "-(reg(a),1)", "-(reg(a),1)"},
      {"[hl]", "paren(reg(hl))", "paren(reg(hl))"},
      {"(hl)", "paren(reg(hl))", "paren(reg(hl))"},
      {"[x+1]", "paren(+(x,1))", "paren(+(x,1))"},
      {"(ix+5)", "paren(+(reg(ix),5))", "paren(+(reg(ix),5))"},
      {"1, 2, 3", ",(1,,(2,3))", ",(1,,(2,3))"},
      {"a,(hl)", ",(reg(a),paren(reg(hl)))", ",(reg(a),paren(reg(hl)))"},
      {"\"AB\",0", ",('AB',0)", ",('AB',0)"},
  };
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(parse(c.source, 0, &messages), c.normal) << c.source;
    EXPECT_EQ(messages, "") << c.source;
    EXPECT_EQ(parse(c.source, NP, &messages), c.strict) << c.source;
    EXPECT_EQ(messages, "") << c.source;
  }
}

TEST_F(ParserTest, ParseLevelStopsAtItsLevel) {
  // Level 0 is one operand; level 2 takes '+' but leaves '<<' to a higher level.
  const char* cursor = "-x*2+1<<3";
  // Level 0 returns straight after the operand without looking for an operator, so the cursor
  // stays directly behind x.
  ExprPtr operand = parse_level(&cursor, 0, symbols, 0, where);
  EXPECT_EQ(shape(operand.get()), "neg(x)");
  EXPECT_STREQ(cursor, "*2+1<<3");
  cursor = "-x*2+1<<3";
  // The cursor moves past an operator only once its level is accepted, so the refused '<<' remains
  // unread.
  ExprPtr sum = parse_level(&cursor, 2, symbols, 0, where);
  EXPECT_EQ(shape(sum.get()), "+(*(neg(x),2),1)");
  EXPECT_STREQ(cursor, "<<3");
}

TEST_F(ParserTest, CursorStopsInFrontOfCommentOrSeparator) {
  struct Case {
    const char* source;
    const char* tree;
    const char* rest;
  };
  // Blanks in front of the stop character are already passed. A ';' inside quotes belongs to the
  // string and ends nothing.
  const Case cases[] = {
      {"1, 2 ; two", ",(1,2)", "; two"},
      {"x \\ ld a,b", "x", "\\ ld a,b"},
      {"'a;b' ; c", "'a;b'", "; c"},
      {"x", "x", ""},
  };
  for (const Case& c : cases) {
    std::string messages;
    const char* rest = nullptr;
    EXPECT_EQ(parse(c.source, 0, &messages, &rest), c.tree) << c.source;
    EXPECT_STREQ(rest, c.rest) << c.source;
    EXPECT_EQ(messages, "") << c.source;
  }
}

TEST_F(ParserTest, SyntaxErrors) {
  struct Case {
    const char* source;
    const char* tree;  // "FAIL" when the parse fails
    const char* messages;
  };
  // '(' and '[' behind a complete operand fail differently. '(' stops the expression like a
  // closing bracket does, and the list parser then refuses it "at end of expression"; '[' is no
  // stop token, so the operator loop reports it. In "(1,2)" the comma ends the inner expression,
  // where only ')' may follow.
  const Case cases[] = {
      {"(1+2", "FAIL", "Unexpected end of line (expected ')')"},
      {"[1+2)", "FAIL", "Unexpected ')' (expected ']')"},
      {"(1,2)", "FAIL", "Unexpected ',' (expected ')')"},
      {"+5", "FAIL", "Unexpected '+' (expected value or unary operator)"},
      {"1+", "FAIL", "Unexpected end of line (expected value or unary operator)"},
      {"1+ ; note", "FAIL", "Unexpected end of line (expected value or unary operator)"},
      {"()", "FAIL", "Unexpected ')' (expected value or unary operator)"},
      {"1,,2", "FAIL", "Unexpected ',' (expected value or unary operator)"},
      {"1,", "FAIL", "Unexpected end of line (expected value or unary operator)"},
      {"%2", "FAIL", "Unexpected '%' (expected value or unary operator)"},
      {"x y", "FAIL", "Unexpected symbol (expected binary operator)"},
      {"a b", "FAIL", "Unexpected register name (expected binary operator)"},
      {"1 2", "FAIL", "Unexpected numeric constant (expected binary operator)"},
      {"1 [2]", "FAIL", "Unexpected '[' (expected binary operator)"},
      {"x -", "FAIL", "Unexpected end of line (expected value or unary operator)"},
      {"1+#", "FAIL", "Unexpected '#' in expression"},
      {"9x+1", "FAIL", "Unexpected 'x' in base-10 numeric constant"},
      // the first error ends the parse: nothing more is reported
      {"1 'ab", "FAIL", "Unterminated character constant"},
      {"1 + 'ab, 2", "FAIL", "Unterminated character constant"},
      // a stray bracket after a complete expression fails the whole field
      {"x)", "FAIL", "Unexpected ')' at end of expression"},
      {"1)2", "FAIL", "Unexpected ')' at end of expression"},
      {"1,x]", "FAIL", "Unexpected ']' at end of expression"},
      {"x (1)", "FAIL", "Unexpected '(' at end of expression"},
      {"4(ix)", "FAIL", "Unexpected '(' at end of expression"},
  };
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(parse(c.source, 0, &messages), c.tree) << c.source;
    // The whole captured text is compared, so a second message for the same field would fail the
    // case too.
    EXPECT_EQ(messages, std::string("t.asm:12: ") + c.messages + "\n") << c.source;
  }
}

// Brackets and unary operators share one depth counter with a limit of 64: 32 times "-(" uses it
// up, and one more '~' in front makes 65.
TEST_F(ParserTest, NestingIsLimited) {
  struct Case {
    std::string source;
    bool fits;
  };
  auto wrap = [](const std::string& open, int n, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < n; i++) s += open;
    s += inner;
    for (int i = 0; i < n; i++) s += close;
    return s;
  };
  // The last case has no operand or closing bracket, yet reports only the nesting: parsing ends at
  // the 65th '(', long before the end of the text.
  const Case cases[] = {
      {wrap("(", 64, "1", ")"), true},
      {wrap("(", 65, "1", ")"), false},
      {wrap("[", 64, "1", "]"), true},
      {wrap("-", 64, "1", ""), true},
      {wrap("-", 65, "1", ""), false},
      {wrap("-(", 32, "1", ")"), true},
      {std::string("~") + wrap("-(", 32, "1", ")"), false},
      {wrap("(", 100000, "", ""), false},
  };
  for (const Case& c : cases) {
    std::string messages;
    std::string tree = parse(c.source.c_str(), 0, &messages);
    // Keeps the failure output short, as one source is 100000 characters long.
    std::string head = c.source.substr(0, 12);
    if (c.fits) {
      EXPECT_NE(tree, "FAIL") << head;
      EXPECT_EQ(messages, "") << head;
    } else {
      EXPECT_EQ(tree, "FAIL") << head;
      EXPECT_EQ(messages, "t.asm:12: expression nested too deeply\n") << head;
    }
  }
}

TEST_F(ParserTest, OperatorCountIsLimitedPerListItem) {
  // The argument counts operators, so the text has one operand more.
  auto ones = [](int operators) {
    std::string s = "1";
    for (int i = 0; i < operators; i++) s += "+1";
    return s;
  };
  std::string messages;
  EXPECT_NE(parse(ones(255).c_str(), 0, &messages), "FAIL");
  EXPECT_EQ(messages, "");
  // 400 operators in all, but the count starts again at each comma, so neither item passes the
  // limit of 255.
  std::string two_items = ones(200) + "," + ones(200);
  EXPECT_NE(parse(two_items.c_str(), NP, &messages), "FAIL");
  EXPECT_EQ(messages, "");
  EXPECT_EQ(parse(ones(256).c_str(), 0, &messages), "FAIL");
  EXPECT_EQ(messages, "t.asm:12: expression too complex\n");
  // Parentheses do not restart the count: 128 + 1 + 127 = 256, one too many.
  std::string in_parens = std::string("(") + ones(128) + ")*(" + ones(127) + ")";
  EXPECT_EQ(parse(in_parens.c_str(), NP, &messages), "FAIL");
  EXPECT_EQ(messages, "t.asm:12: expression too complex\n");
}

TEST_F(ParserTest, LongListIsARightLeaningChain) {
  const int items = 500000;
  std::string line = "1";
  for (int i = 1; i < items; i++) line += ",x";
  const char* cursor = line.c_str();
  // The list parser loops over the commas instead of recursing, which is what lets a list of this
  // length through.
  ExprPtr list = parse_expression_list(&cursor, symbols, 0, where);
  ASSERT_TRUE(list);
  EXPECT_EQ(*cursor, '\0');
  int nodes = 0;
  const ExprNode* node = list.get();
  EXPECT_EQ(node->left->kind, 0xC0);
  for (; node->kind == TOK_COMMA; node = node->right.get()) {
    nodes++;
    // Has to be an ASSERT: the next step of the loop dereferences `right`.
    ASSERT_TRUE(node->left && node->right);
    ASSERT_NE(node->left->kind, TOK_COMMA);
  }
  // Each comma node holds one item on its left and the last one holds two, hence one node fewer
  // than items.
  EXPECT_EQ(nodes, items - 1);
  EXPECT_EQ(shape(node), "x");
}

TEST_F(ParserTest, Labels) {
  struct Case {
    const char* text;
    unsigned flags;
    int kind;  // -1: refused
    const char* messages;
  };
  // "$$" without its dialect flag only warns and is still accepted. "GetKey" is free for use
  // because the routine's system name includes the '_'. "x+1" and "x,y" parse without error and
  // are refused for the kind of their root node, whereas "9x" fails in the lexer, whose message
  // stands alone.
  const Case cases[] = {
      {"$$", DIALECT_DOLLAR_LOCALS, 0x43, ""},
      {"$$", 0, 0x43, "t.asm:12: warning: this looks like ZMASM source (try -f zmasm)\n"},
      {"@", 0, 0x43, ""},
      {"@f", 0, 0x43, ""},
      {"loop", 0, 0x00, ""},
      {"GetKey", 0, 0x00, ""},
      {"kEnter", 0, -1, "t.asm:12: 'kEnter' is a system name; choose another label\n"},
      {"KENTER", 0, -1, "t.asm:12: 'KENTER' is the system name 'kEnter'; choose another label\n"},
      {"_GetKey", 0, -1, "t.asm:12: '_GetKey' is a system name; choose another label\n"},
      // a routine's name in the form of every other class, its '_' kept
      {"_getkey", 0, -1, "t.asm:12: '_getkey' is the system name '_GetKey'; choose another label\n"},
      {"op1", 0, -1, "t.asm:12: 'op1' is the system name 'OP1'; choose another label\n"},
      {"textFlags", 0, -1, "t.asm:12: 'textFlags' is a system name; choose another label\n"},
      {"textinverse", 0, -1, "t.asm:12: 'textinverse' is the system name 'textInverse'; choose another label\n"},
      {"_", 0, 0x00, ""},
      {"_", DIALECT_REUSABLE_LABELS, 0x43, ""},
      {"__", DIALECT_REUSABLE_LABELS, 0x00, ""},
      {"5", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"a", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"$", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"@b", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"x+1", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"x,y", 0, -1, "t.asm:12: invalid label syntax\n"},
      {"9x", 0, -1, "t.asm:12: Unexpected 'x' in base-10 numeric constant\n"},
      {"caf\xC3\xA9", 0, -1, "t.asm:12: Unexpected '\xC3' in expression\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Without the last argument the text counts as a label, not an equate, so system names get the
    // "choose another label" wording.
    ExprPtr label = parse_label(c.text, symbols, c.flags, where);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.text;
    if (c.kind < 0) {
      EXPECT_FALSE(label) << c.text;
      continue;
    }
    ASSERT_TRUE(label) << c.text;
    EXPECT_EQ(label->kind, c.kind) << c.text;
    // An anonymous label has no name to compare; a symbol must keep the spelling it was given.
    if (c.kind == 0x00) {
      EXPECT_EQ(shape(label.get()), c.text);
    }
  }
}

}  // namespace
