/*
 * Checks how operand trees are matched against byte templates, which instruction form is chosen
 * and what bytes an equate appends. Text goes through the real parser into an expression tree, the
 * matcher fills up to three slots from it, and slots or whole records are compared as hex strings.
 * The fixture's context hands out symbol IDs in order of first use, so expected bytes depend on
 * what a test has parsed before. Some tests bypass the form table and pass hand-written templates
 * straight to match_operand or match_operand_list. The equate tests read their result from the
 * variable that the context was created with.
 */
#include "pack/matcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/varfile.h"
#include "format/instructions.h"
#include "format/records.h"
#include "pack/context.h"
#include "pack/encode.h"
#include "pack/parser.h"
#include "pack/words.h"
#include "tests/support/bytes.h"

namespace {

// Where the messages of these tests point.
const SourcePosition where{"t.asm", 7};

// Encodes one slot as a record would hold it, so that tests compare bytes instead of trees. An
// empty slot gives "-", which no hex text equals. Registers and small numbers share codes: C0 is
// register b as well as the value 0, so the text alone does not tell which one was matched.
std::string slot_text(const ExprNode* node) {
  if (node == nullptr) return "-";
  std::uint8_t bytes[64];
  std::uint8_t* out = bytes;
  int room = 63;
  if (encode_expression(&out, &room, node, where) != 0) return "encode failed";
  return hex(bytes, static_cast<int>(out - bytes));
}

// A file context with its own symbol table: the first names parsed get IDs 0, 1, ...
struct MatcherTest : testing::Test {
  // Must stay declared before `context`, whose initializer takes its address; it is then also
  // destroyed after the context.
  VarEntry var;
  std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &var);

  // Empty text means "no operands" and gives null, which is also how a failed parse shows; a
  // caller that must tell them apart has to look at the text as well. New names in the text take
  // the next free symbol IDs of the current context.
  ExprPtr parse(const char* text) {
    if (*text == '\0') return nullptr;
    const char* cursor = text;
    return parse_expression_list(&cursor, context->symbols.get(), 0, where);
  }

  // Record of "mnemonic operands" as hex, or "no form".
  std::string instruction_record(const char* mnemonic, const char* operands) {
    ExprPtr tree = parse(operands);
    if (*operands != '\0' && !tree) return "parse failed";
    ExprPtr slots[3];
    // Another spelling ("sll") is looked up by its plain mnemonic, as the translator does.
    const Word word = word_find(mnemonic);
    // A spelling such as sll is replaced by the text of its word row before find_mnemonic sees it.
    // The form chosen for "sll b" is then DA, the index that find_mnemonic gives for slia.
    const bool spelled = word_is(word, WORD_SPELLING) && word.row->spelling == SPELL_MNEMONIC;
    const int form =
        choose_instruction_form(find_mnemonic(spelled ? word.row->text : mnemonic), tree.get(), slots, where);
    if (form == 0) return "no form";
    std::uint8_t record[65];
    if (encode_slot_record(record, RECORD_KIND_INSTRUCTION, form, slots, where) != 0) return "encode failed";
    // The length comes from the first byte, which counts the bytes after the form index: 02 6A C7
    // C5 has two of them, so four bytes are printed.
    return hex(record, record_length(record[0]));
  }
};

// Lookup is by the exact lower-case word: the prefix "l", the longer "ldx" and "LD" all give 0. A
// form index is also the second byte of a record (nop is 00 90), so a shifted form table changes
// the written data, not just this test.
TEST(FindMnemonic, FirstFormOrZero) {
  const struct {
    const char* word;
    int index;
  } cases[] = {
      {"adc", 0x01},
      {"ld", 0x56},
      {"jp", 0x4F},
      {"xor", 0xEF},
      {"ex", 0x36},
      {"im", 0x3D},
      {"slia", 0xDA},
      {"sla", 0xD5},
      {"ldir", 0x8E},
      {"rr", 0xBA},
      // Absent: the placeholder, upper case, prefixes and neighbours of real mnemonics.
      {"xxx", 0},
      {"LD", 0},
      {"l", 0},
      {"ldx", 0},
      {"a", 0},
      {"zzz", 0},
      {"", 0},
      {"sl", 0},
      {"sl2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(find_mnemonic(c.word), c.index) << c.word;
}

// Operand text -> chosen form and the whole record. Fresh symbols get IDs 0, 1 in order.
TEST_F(MatcherTest, InstructionRecords) {
  // To read a row, take "c,(ix+x-y)": 06 bytes follow form 6A, C1 is register c, and A4 is the
  // subtraction with its two operands, symbols 00 00 (x) and 00 01 (y). With "(ix-5)" the minus
  // becomes the sign of the displacement, 92 C5, and a bare "(ix)" gets displacement C0, zero.
  const struct {
    const char* mnemonic;
    const char* operands;
    const char* record;
  } cases[] = {
      {"ld", "a,(ix+5)", "02 6A C7 C5"},
      {"ld", "(ix-5),a", "03 6C C7 92 C5"},  // the register, second in the source, is slot 0
      {"ld", "a,(ix)", "02 6A C7 C0"},
      {"ld", "a,( IX + 5 )", "02 6A C7 C5"},
      {"ld", "a,[ix+5]", "02 6A C7 C5"},
      {"ld", "(iy),0", "02 87 C0 C0"},
      {"ld", "c,(ix+x-y)", "06 6A C1 A4 00 00 00 01"},  // displacement (x)-y
      {"ld", "a,(hl)", "01 5D C6"},
      {"ld", "a,[hl]", "01 5D C6"},
      {"ld", "a,label", "03 83 C7 00 00"},
      {"ld", "a,(label)", "02 7A 00 00"},
      {"ld", "hl,(label)", "02 82 00 00"},
      {"ld", "de,(label)", "03 80 CA 00 00"},
      {"jr", "c,loop", "03 55 EB 00 00"},
      {"jp", "m,loop", "03 53 EF 00 00"},
      {"call", "c,loop", "03 1D EB 00 00"},
      {"ret", "c", "01 AA EB"},
      {"in", "a,(c)", "01 40 C7"},  // register c in parentheses is not a port number
      {"jp", "(label)", "02 52 00 00"},
      {"ex", "af,af'", "00 36"},
      {"ex", "af,af", "00 36"},
      {"sll", "b", "01 DA C0"},
      {"sl1", "B", "01 DA C0"},
      {"slia", "b", "01 DA C0"},
      {"nop", "", "00 90"},
      {"rst", "38h", "02 C7 51 38"},
      {"bit", "3,(iy+textFlags)", "03 1B 55 05 C3"},
      {"im", "1", "00 3E"},
  };
  for (const auto& c : cases) {
    // A new symbol table for each row makes its first label ID 0 again; with a shared one the
    // expected bytes would depend on the rows before.
    context = pack_context_new(SymbolCase::SENSITIVE, &var);
    EXPECT_EQ(instruction_record(c.mnemonic, c.operands), c.record) << c.mnemonic << " " << c.operands;
  }
}

// Operands that parse but fit no template of their mnemonic. Constants in a template are matched
// as written, not by value: "im 1" has a form while "im 01h" has none. An index register must come
// first in its sum, so (5+ix) is refused, and jr takes fewer conditions than jp, so "m" fails
// there.
TEST_F(MatcherTest, OperandsNoFormAccepts) {
  const struct {
    const char* mnemonic;
    const char* operands;
  } cases[] = {
      {"sub", "a,b"},     {"ld", "(hl),(hl)"}, {"im", "01h"},     {"im", "3"},        {"out", "(c),1"},
      {"ld", "a,b,c"},    {"nop", "1"},        {"jr", "po,loop"}, {"jr", "m,loop"},   {"ld", "a,(5+ix)"},
      {"ld", "(ix+b),a"}, {"push", "sp"},      {"add", "ix,hl"},  {"add", "ix,iy"},   {"ld", "ixh,h"},
      {"ld", "a"},        {"ld", "ixh,iyl"},   {"pop", "af'"},    {"ex", "af',af"},   {"jp", "(bc)"},
      {"ld", "a,\"AB\""}, {"djnz", ""},        {"ret", "c,1"},    {"ld", "(hl),ixh"},
  };
  for (const auto& c : cases) {
    // A syntax error would give "parse failed" instead, so this also proves that the refusal comes
    // from the matcher.
    EXPECT_EQ(instruction_record(c.mnemonic, c.operands), "no form") << c.mnemonic << " " << c.operands;
  }
}

TEST_F(MatcherTest, OperandCountMustEqualTemplate) {
  ExprPtr slots[3];
  static const std::uint8_t none[] = {0x00};
  // The first byte is the length of what follows, here 5. 96 C7 demands register a itself; 96 97
  // C4 accepts a register of category C4 and stores it in slot 0.
  static const std::uint8_t two[] = {0x05, 0x96, 0xC7, 0x96, 0x97, 0xC4};  // a, r:0
  ExprPtr one_operand = parse("a");
  ExprPtr two_operands = parse("a,b");
  ExprPtr three_operands = parse("a,b,c");
  EXPECT_TRUE(match_operand_list(none, nullptr, slots, where));
  EXPECT_FALSE(match_operand_list(none, one_operand.get(), slots, where));
  EXPECT_FALSE(match_operand_list(two, nullptr, slots, where));
  EXPECT_FALSE(match_operand_list(two, one_operand.get(), slots, where));
  EXPECT_FALSE(match_operand_list(two, three_operands.get(), slots, where));
  ASSERT_TRUE(match_operand_list(two, two_operands.get(), slots, where));
  // Only slot references fill slots: the fixed register a leaves nothing behind, so b (C0) lands
  // in slot 0 and the others stay empty.
  EXPECT_EQ(slot_text(slots[0].get()), "C0");
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(slots[2], nullptr);
}

TEST_F(MatcherTest, EachAttemptStartsWithEmptySlots) {
  // Leftovers as an earlier form might leave them. If they survived into the next attempt, they
  // could end up in the record of a form that never set them.
  ExprPtr slots[3] = {expr_new_value(0xC0, 1), expr_new_value(0xC0, 2), expr_new_value(0xC0, 3)};
  static const std::uint8_t none[] = {0x00};
  EXPECT_TRUE(match_operand_list(none, nullptr, slots, where));
  for (const ExprPtr& slot : slots) EXPECT_EQ(slot, nullptr);

  slots[2] = expr_new_value(0xC0, 3);
  static const std::uint8_t value[] = {0x02, 0x97, 0xC0};
  ExprPtr register_operand = parse("b");
  // The slots are cleared even when the match fails: a value reference refuses register b, yet the
  // old slot 2 is gone afterwards.
  EXPECT_FALSE(match_operand_list(value, register_operand.get(), slots, where));
  EXPECT_EQ(slots[2], nullptr);
}

// The register code is copied into its slot before the category is checked. Slots are therefore
// meaningful only after a true result; here h (C4) is refused but still sits in slot 1. The
// reference CD is category CC plus slot number 1.
TEST_F(MatcherTest, FailedRegisterMatchKeepsCopiedCode) {
  static const std::uint8_t short_register[] = {0x96, 0x97, 0xCD};  // r-:1
  ExprPtr slots[3];
  ExprPtr h = parse("h");
  EXPECT_FALSE(match_operand(short_register, h.get(), slots, where));
  EXPECT_EQ(slot_text(slots[1].get()), "C4");
  EXPECT_EQ(slots[0], nullptr);
}

// The parser reads a lone "c" as register C1. Categories E4 and E8 store it as condition EB
// instead, while a register category keeps C1, so "jr c,loop" and "ld c,..." differ only through
// the template.
TEST_F(MatcherTest, ConditionCategoriesTurnRegisterCIntoConditionC) {
  static const std::uint8_t condition[] = {0x96, 0x97, 0xE4};        // cc:0
  static const std::uint8_t short_condition[] = {0x96, 0x97, 0xE8};  // jc:0
  static const std::uint8_t r_register[] = {0x96, 0x97, 0xC4};       // r:0
  ExprPtr c = parse("c");
  ExprPtr slots[3];
  ASSERT_TRUE(match_operand(condition, c.get(), slots, where));
  EXPECT_EQ(slot_text(slots[0].get()), "EB");
  ASSERT_TRUE(match_operand(short_condition, c.get(), slots, where));
  EXPECT_EQ(slot_text(slots[0].get()), "EB");
  ASSERT_TRUE(match_operand(r_register, c.get(), slots, where));
  EXPECT_EQ(slot_text(slots[0].get()), "C1");
  EXPECT_EQ(slot_text(c->left.get()), "C1");  // the operand tree is only read
}

// Every register and condition name against every register category.
TEST_F(MatcherTest, CategoryAcceptanceSets) {
  // The last name, "(bc)", and others such as ix, i and af' belong to no category below; they are
  // here to show that they are refused.
  const char* names[] = {"b",   "c",   "d",  "e",  "h",   "l",  "(hl)", "a", "bc",  "de",
                         "hl",  "sp",  "ix", "iy", "af'", "af", "i",    "r", "ixh", "ixl",
                         "iyh", "iyl", "nz", "z",  "nc",  "po", "pe",   "p", "m",   "(bc)"};
  const struct {
    int reference;
    const char* accepted;
  } categories[] = {
      // accepted names in the order of `names`
      {0xC4, "b c d e h l (hl) a"},  {0xC8, "b c d e h l a"}, {0xCC, "b c d e a"}, {0xD0, "bc de hl sp"},
      {0xD4, "bc de hl af"},         {0xD8, "bc de sp"},      {0xDC, "ixh ixl"},   {0xE0, "iyh iyl"},
      {0xE4, "c nz z nc po pe p m"}, {0xE8, "c nz z nc"},
  };
  for (const auto& category : categories) {
    // The low two bits of the reference are the slot number, which is why the categories lie four
    // apart; all of these use slot 0.
    const std::uint8_t reference[] = {0x96, 0x97, static_cast<std::uint8_t>(category.reference)};
    std::string accepted;
    for (const char* name : names) {
      ExprPtr operand = parse(name);
      ExprPtr slots[3];
      if (!match_operand(reference, operand.get(), slots, where)) continue;
      if (!accepted.empty()) accepted += " ";
      accepted += name;
    }
    EXPECT_EQ(accepted, category.accepted) << std::hex << category.reference;
  }
}

// A bad template must end in a message and a false result. The category printed is the reference
// byte less C0, so EC is reported as 2c. C4 without the 96 in front is an error too, since a
// register category is valid only inside a register operand.
TEST_F(MatcherTest, MalformedTemplatesReportInternalErrors) {
  const struct {
    std::vector<std::uint8_t> template_expr;
    const char* operand;
    const char* message;
  } cases[] = {
      {{0x97, 0xC4}, "5", "INTERNAL ERROR: unhandled arg category 04\n"},
      {{0x96, 0x97, 0xEC}, "b", "INTERNAL ERROR: unhandled arg category 2c\n"},
      {{0x96, 0x97, 0xC0}, "b", "INTERNAL ERROR: unhandled arg category 00\n"},
      {{0x40}, "5", "INTERNAL ERROR: unhandled template bytecode 40\n"},
      {{0x60, 0x00, 0x01}, "256", "INTERNAL ERROR: unhandled template bytecode 60\n"},
  };
  for (const auto& c : cases) {
    ExprPtr operand = parse(c.operand);
    ExprPtr slots[3];
    testing::internal::CaptureStderr();
    const bool matched = match_operand(c.template_expr.data(), operand.get(), slots, where);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(matched) << c.message;
    EXPECT_EQ(output, std::string("t.asm:7: ") + c.message);
  }
}

// A plain value has no register anywhere in its tree, is not a list, and holds only strings of
// exactly one character: "'A'" passes, "''" and "'AB'" do not, not even inside a sum.
TEST_F(MatcherTest, PlainValues) {
  const struct {
    const char* text;
    bool plain;
  } cases[] = {
      {"5", true},       {"x+1", true},      {"-(x*2)", true},    {"'A'", true},   {"\"A\"", true},
      {"$", true},       {"lsb(x)", true},   {"textFlags", true}, {"(5)", true},   {"b", false},
      {"1+b", false},    {"lsb(hl)", false}, {"(x-(a))", false},  {"'AB'", false}, {"''", false},
      {"1+'AB'", false}, {"1,2", false},
  };
  for (const auto& c : cases) {
    ExprPtr tree = parse(c.text);
    // is_plain_value gives false for null, so without this check a failed parse would pass as one
    // of the refused rows.
    ASSERT_TRUE(tree) << c.text;
    EXPECT_EQ(is_plain_value(tree.get()), c.plain) << c.text;
  }
  EXPECT_FALSE(is_plain_value(nullptr));
}

// With a million levels, one stack frame per level would exhaust a usual stack. The walk has to
// cope with that depth, and so does the destruction of the chain at the end.
TEST(PlainValue, LongOperatorChainIsSafe) {
  // 1+1+...+1 built by hand, far longer than the parser allows.
  ExprPtr chain = expr_new_value(0xC0, 1);
  for (int i = 0; i < 1000000; ++i) {
    // The old chain becomes the left child, so the tree grows downwards on the left and the first
    // 1 ends up deepest.
    ExprPtr sum = expr_new_left(0xA3, std::move(chain));
    sum->right = expr_new_value(0xC0, 1);
    chain = std::move(sum);
  }
  EXPECT_TRUE(is_plain_value(chain.get()));
  ExprNode* deepest = chain.get();
  while (deepest->left) deepest = deepest->left.get();
  // Turning the bottom leaf into a register node shows that the walk really reaches the last
  // level.
  deepest->kind = 0x96;
  EXPECT_FALSE(is_plain_value(chain.get()));
}

TEST_F(MatcherTest, EquateRecord) {
  ExprPtr earlier = parse("x,y");  // IDs 0 and 1
  ExprPtr value = parse("5");
  // The record C3 09 00 02 C5 holds three bytes after the 09: the label's ID 2, as x and y took 0
  // and 1, then the value 5.
  ASSERT_TRUE(encode_equate(context.get(), "count", "equ", value.get(), 0));
  EXPECT_EQ(hex(var.data.data(), static_cast<int>(var.data.size())), "C3 09 00 02 C5");
  EXPECT_EQ(context->ref_counts[2], 1u);

  ExprPtr anonymous_value = parse("x+1");
  ASSERT_TRUE(encode_equate(context.get(), "@", "equ", anonymous_value.get(), 0));
  // The first record is 5 bytes long, so the second starts at offset 5. The label "@" takes the
  // single byte 43 in place of a two-byte ID, and x keeps its ID 0 from the first parse.
  EXPECT_EQ(hex(var.data.data() + 5, static_cast<int>(var.data.size()) - 5), "C5 09 43 A3 00 00 C1");
}

TEST_F(MatcherTest, EquateFailuresAppendNothing) {
  ExprPtr register_value = parse("a");
  ExprPtr two_values = parse("1,2");
  ExprPtr string_value = parse("\"AB\"");
  ExprPtr value = parse("5");
  // No value, a register, a list and a long string are refused, each with a
  // message that names the equate word as written.
  const ExprNode* refused[] = {nullptr, register_value.get(), two_values.get(), string_value.get()};
  for (const ExprNode* operands : refused) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(encode_equate(context.get(), "count", ".equ", operands, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ":0: Invalid arguments to '.equ'\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(encode_equate(context.get(), "5", "equ", value.get(), 0));
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("invalid label syntax"), std::string::npos) << output;
  // Covers all five refusals at once, as they share one variable: nothing may be appended before
  // both the value and the label have been accepted.
  EXPECT_TRUE(var.data.empty());
}

TEST_F(MatcherTest, EquateFlushesPendingComment) {
  context->pending_text = "hello";
  context->pending_semicolons = 1;
  ExprPtr value = parse("5");
  ASSERT_TRUE(encode_equate(context.get(), "count", "equ", value.get(), 0));
  EXPECT_TRUE(context->pending_text.empty());
  // Guards the reads below: with fewer than five bytes, size() - 5 would wrap around or point
  // before the data.
  ASSERT_GT(var.data.size(), 5u);
  EXPECT_EQ(var.data[0] & 0xC0, 0x80);  // a comment record comes first
  EXPECT_EQ(hex(var.data.data() + var.data.size() - 5, 5), "C3 09 00 00 C5");
}

}  // namespace
