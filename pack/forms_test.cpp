// Every instruction form, chosen from one source operand list as the line
// translator chooses it, with its operand slots encoded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/varfile.h"
#include "format/instructions.h"
#include "pack/context.h"
#include "pack/encode.h"
#include "pack/matcher.h"
#include "pack/parser.h"
#include "pack/test_bytes.h"

namespace {

// One source instruction split into mnemonic and operands, with the form it must select and the
// bytes its slots must give. Rows have to stay in form order without gaps, because the test counts
// along with them.
struct FormCase {
  // Position in the instruction tables and also the code byte of the record. No row has 0, which
  // choose_form returns when nothing matches.
  int index;
  const char* mnemonic;
  // Empty for an instruction without operands; nothing is parsed then, and the matcher gets a null
  // list.
  const char* operands;
  // Slot order need not be source order: `bit 3,(ix+2)` gives C2 C3, the displacement before the
  // bit number, and `res 2,b,(ix+1)` gives C1 C2 C0. What the form itself fixes takes no byte: `ld
  // b,c` yields only C1 for the source register, and `ld a,(bc)` yields nothing. A negative
  // displacement is an expression like others, so (iy-3) is 92 C3, a minus applied to 3.
  const char* slots;  // encoded slots 0-2 in order, hex
};

// Register codes as small constants: b C0 c C1 d C2 e C3 h C4 l C5 (hl) C6 a C7,
// bc C8 de CA hl CC sp CE ix D0 iy D2 af D6, ixh DC ixl DD iyh E4 iyl E5,
// nz E8 z E9 nc EA c EB po EC pe ED p EE m EF.
const FormCase form_cases[] = {
    {0x01, "adc", "a,b", "C0"},
    {0x02, "adc", "a,ixh", "DC"},
    {0x03, "adc", "a,iyl", "E5"},
    {0x04, "adc", "a,(ix+5)", "C5"},
    {0x05, "adc", "a,(iy-3)", "92 C3"},
    {0x06, "adc", "a,$12", "51 12"},
    {0x07, "adc", "hl,sp", "CE"},
    {0x08, "add", "a,(hl)", "C6"},
    {0x09, "add", "a,ixl", "DD"},
    {0x0A, "add", "a,iyh", "E4"},
    {0x0B, "add", "a,(ix)", "C0"},
    {0x0C, "add", "a,[iy+10]", "CA"},
    {0x0D, "add", "a,100", "50 64"},
    {0x0E, "add", "hl,bc", "C8"},
    {0x0F, "add", "ix,de", "CA"},
    {0x10, "add", "iy,sp", "CE"},
    {0x11, "add", "ix,ix", ""},
    {0x12, "add", "iy,iy", ""},
    {0x13, "and", "e", "C3"},
    {0x14, "and", "ixh", "DC"},
    {0x15, "and", "iyl", "E5"},
    {0x16, "and", "(ix+7)", "C7"},
    {0x17, "and", "(iy+1+2)", "A3 C1 C2"},
    {0x18, "and", "$0F", "51 0F"},
    {0x19, "bit", "7,h", "C7 C4"},
    {0x1A, "bit", "3,(ix+2)", "C2 C3"},
    {0x1B, "bit", "0,(iy-1)", "92 C1 C0"},
    {0x1C, "call", "1234", "60 D2 04"},
    {0x1D, "call", "nz,$4000", "E8 61 00 40"},
    {0x1E, "ccf", "", ""},
    {0x1F, "cp", "a", "C7"},
    {0x20, "cp", "ixl", "DD"},
    {0x21, "cp", "iyh", "E4"},
    {0x22, "cp", "(ix-1)", "92 C1"},
    {0x23, "cp", "(iy+20)", "D4"},
    {0x24, "cp", "'A'", "54 41"},
    {0x25, "cpd", "", ""},
    {0x26, "cpdr", "", ""},
    {0x27, "cpi", "", ""},
    {0x28, "cpir", "", ""},
    {0x29, "cpl", "", ""},
    {0x2A, "daa", "", ""},
    {0x2B, "dec", "l", "C5"},
    {0x2C, "dec", "ixh", "DC"},
    {0x2D, "dec", "iyh", "E4"},
    {0x2E, "dec", "(ix+63)", "FF"},
    {0x2F, "dec", "(iy+64)", "50 40"},
    {0x30, "dec", "sp", "CE"},
    {0x31, "dec", "ix", ""},
    {0x32, "dec", "iy", ""},
    {0x33, "di", "", ""},
    {0x34, "djnz", "-2", "92 C2"},
    {0x35, "ei", "", ""},
    {0x36, "ex", "af,af'", ""},
    {0x37, "ex", "de,hl", ""},
    {0x38, "ex", "(sp),hl", ""},
    {0x39, "ex", "(sp),ix", ""},
    {0x3A, "ex", "[sp],iy", ""},
    {0x3B, "exx", "", ""},
    {0x3C, "halt", "", ""},
    {0x3D, "im", "0", ""},
    {0x3E, "im", "1", ""},
    {0x3F, "im", "2", ""},
    {0x40, "in", "d,(c)", "C2"},
    {0x41, "in", "a,($FE)", "51 FE"},
    {0x42, "in", "(c)", ""},
    {0x43, "inc", "(hl)", "C6"},
    {0x44, "inc", "ixl", "DD"},
    {0x45, "inc", "iyl", "E5"},
    {0x46, "inc", "(ix+2*3)", "A0 C2 C3"},
    {0x47, "inc", "(iy)", "C0"},
    {0x48, "inc", "de", "CA"},
    {0x49, "inc", "ix", ""},
    {0x4A, "inc", "iy", ""},
    {0x4B, "ind", "", ""},
    {0x4C, "indr", "", ""},
    {0x4D, "ini", "", ""},
    {0x4E, "inir", "", ""},
    {0x4F, "jp", "(hl)", ""},
    {0x50, "jp", "(ix)", ""},
    {0x51, "jp", "[iy]", ""},
    {0x52, "jp", "$8000", "61 00 80"},
    {0x53, "jp", "m,$8000", "EF 61 00 80"},
    {0x54, "jr", "$+5", "A3 40 C5"},
    {0x55, "jr", "c,$-2", "EB A4 40 C2"},
    {0x56, "ld", "b,c", "C1"},
    {0x57, "ld", "c,(hl)", "C6"},
    {0x58, "ld", "d,a", "C7"},
    {0x59, "ld", "e,e", "C3"},
    {0x5A, "ld", "h,l", "C5"},
    {0x5B, "ld", "l,h", "C4"},
    {0x5C, "ld", "(hl),d", "C2"},
    {0x5D, "ld", "a,b", "C0"},
    {0x5E, "ld", "b,ixh", "C0"},
    {0x5F, "ld", "e,iyh", "C3"},
    {0x60, "ld", "a,ixl", "C7"},
    {0x61, "ld", "c,iyl", "C1"},
    {0x62, "ld", "ixh,d", "C2"},
    {0x63, "ld", "iyh,a", "C7"},
    {0x64, "ld", "ixl,b", "C0"},
    {0x65, "ld", "iyl,e", "C3"},
    {0x66, "ld", "ixh,ixl", "DD"},
    {0x67, "ld", "iyh,iyh", "E4"},
    {0x68, "ld", "ixl,ixh", "DC"},
    {0x69, "ld", "iyl,iyh", "E4"},
    {0x6A, "ld", "h,(ix+4)", "C4 C4"},
    {0x6B, "ld", "a,(iy-8)", "C7 92 C8"},
    {0x6C, "ld", "(ix+1),l", "C5 C1"},
    {0x6D, "ld", "(iy+2),b", "C0 C2"},
    {0x6E, "ld", "(bc),a", ""},
    {0x6F, "ld", "a,(bc)", ""},
    {0x70, "ld", "(de),a", ""},
    {0x71, "ld", "a,(de)", ""},
    {0x72, "ld", "a,i", ""},
    {0x73, "ld", "a,r", ""},
    {0x74, "ld", "i,a", ""},
    {0x75, "ld", "r,a", ""},
    {0x76, "ld", "sp,hl", ""},
    {0x77, "ld", "sp,ix", ""},
    {0x78, "ld", "sp,iy", ""},
    {0x79, "ld", "($8000),a", "61 00 80"},
    {0x7A, "ld", "a,($8000)", "61 00 80"},
    {0x7B, "ld", "(1234),ix", "60 D2 04"},
    {0x7C, "ld", "(1234),iy", "60 D2 04"},
    {0x7D, "ld", "ix,(1234)", "60 D2 04"},
    {0x7E, "ld", "iy,(1234)", "60 D2 04"},
    {0x7F, "ld", "($C000),de", "CA 61 00 C0"},
    {0x80, "ld", "sp,($C000)", "CE 61 00 C0"},
    {0x81, "ld", "($C000),hl", "61 00 C0"},
    {0x82, "ld", "hl,($C000)", "61 00 C0"},
    {0x83, "ld", "(hl),$FF", "C6 51 FF"},
    {0x84, "ld", "ixl,10", "DD CA"},
    {0x85, "ld", "iyh,$80", "E4 51 80"},
    {0x86, "ld", "(ix+3),7", "C3 C7"},
    {0x87, "ld", "(iy),0", "C0 C0"},
    {0x88, "ld", "hl,1234", "CC 60 D2 04"},
    {0x89, "ld", "ix,$4000", "61 00 40"},
    {0x8A, "ld", "iy,-1", "92 C1"},
    {0x8B, "ldd", "", ""},
    {0x8C, "lddr", "", ""},
    {0x8D, "ldi", "", ""},
    {0x8E, "ldir", "", ""},
    {0x8F, "neg", "", ""},
    {0x90, "nop", "", ""},
    {0x91, "or", "c", "C1"},
    {0x92, "or", "ixh", "DC"},
    {0x93, "or", "iyh", "E4"},
    {0x94, "or", "(ix+10h)", "51 10"},
    {0x95, "or", "(iy-0)", "92 C0"},
    {0x96, "or", "%1010", "53 0A"},
    {0x97, "otdr", "", ""},
    {0x98, "otir", "", ""},
    {0x99, "out", "(c),e", "C3"},
    {0x9A, "out", "(c),0", ""},
    {0x9B, "out", "($10),a", "51 10"},
    {0x9C, "outd", "", ""},
    {0x9D, "outi", "", ""},
    {0x9E, "pop", "af", "D6"},
    {0x9F, "pop", "ix", ""},
    {0xA0, "pop", "iy", ""},
    {0xA1, "push", "bc", "C8"},
    {0xA2, "push", "ix", ""},
    {0xA3, "push", "iy", ""},
    {0xA4, "res", "0,(hl)", "C0 C6"},
    {0xA5, "res", "7,(ix-128)", "92 50 80 C7"},
    {0xA6, "res", "1,(iy+9)", "C9 C1"},
    {0xA7, "res", "2,b,(ix+1)", "C1 C2 C0"},
    {0xA8, "res", "3,a,(iy+4)", "C4 C3 C7"},
    {0xA9, "ret", "", ""},
    {0xAA, "ret", "c", "EB"},
    {0xAB, "reti", "", ""},
    {0xAC, "retn", "", ""},
    {0xAD, "rl", "d", "C2"},
    {0xAE, "rl", "(ix+1)", "C1"},
    {0xAF, "rl", "(iy+2)", "C2"},
    {0xB0, "rl", "b,(ix+5)", "C5 C0"},
    {0xB1, "rl", "l,(iy-5)", "92 C5 C5"},
    {0xB2, "rla", "", ""},
    {0xB3, "rlc", "(hl)", "C6"},
    {0xB4, "rlc", "(ix+0)", "C0"},
    {0xB5, "rlc", "(iy+3)", "C3"},
    {0xB6, "rlc", "c,(ix+6)", "C6 C1"},
    {0xB7, "rlc", "h,(iy+7)", "C7 C4"},
    {0xB8, "rlca", "", ""},
    {0xB9, "rld", "", ""},
    {0xBA, "rr", "a", "C7"},
    {0xBB, "rr", "(ix+8)", "C8"},
    {0xBC, "rr", "(iy+9)", "C9"},
    {0xBD, "rr", "e,(ix+1)", "C1 C3"},
    {0xBE, "rr", "d,(iy+2)", "C2 C2"},
    {0xBF, "rra", "", ""},
    {0xC0, "rrc", "b", "C0"},
    {0xC1, "rrc", "(ix+11)", "CB"},
    {0xC2, "rrc", "(iy+12)", "CC"},
    {0xC3, "rrc", "a,(ix+13)", "CD C7"},
    {0xC4, "rrc", "b,(iy+14)", "CE C0"},
    {0xC5, "rrca", "", ""},
    {0xC6, "rrd", "", ""},
    {0xC7, "rst", "38h", "51 38"},
    {0xC8, "sbc", "a,c", "C1"},
    {0xC9, "sbc", "a,ixh", "DC"},
    {0xCA, "sbc", "a,iyl", "E5"},
    {0xCB, "sbc", "a,(ix+15)", "CF"},
    {0xCC, "sbc", "a,(iy+16)", "D0"},
    {0xCD, "sbc", "a,0", "C0"},
    {0xCE, "sbc", "hl,de", "CA"},
    {0xCF, "scf", "", ""},
    {0xD0, "set", "4,e", "C4 C3"},
    {0xD1, "set", "5,(ix+17)", "D1 C5"},
    {0xD2, "set", "6,(iy+18)", "D2 C6"},
    {0xD3, "set", "1,h,(ix+19)", "D3 C1 C4"},
    {0xD4, "set", "2,l,(iy+20)", "D4 C2 C5"},
    {0xD5, "sla", "h", "C4"},
    {0xD6, "sla", "(ix+21)", "D5"},
    {0xD7, "sla", "(iy+22)", "D6"},
    {0xD8, "sla", "a,(ix+23)", "D7 C7"},
    {0xD9, "sla", "b,(iy+24)", "D8 C0"},
    {0xDA, "slia", "l", "C5"},
    {0xDB, "slia", "(ix+25)", "D9"},
    {0xDC, "slia", "(iy+26)", "DA"},
    {0xDD, "slia", "c,(ix+27)", "DB C1"},
    {0xDE, "slia", "d,(iy+28)", "DC C2"},
    {0xDF, "sra", "e", "C3"},
    {0xE0, "sra", "(ix+29)", "DD"},
    {0xE1, "sra", "(iy+30)", "DE"},
    {0xE2, "sra", "e,(ix+31)", "DF C3"},
    {0xE3, "sra", "h,(iy+32)", "E0 C4"},
    {0xE4, "srl", "(hl)", "C6"},
    {0xE5, "srl", "(ix+33)", "E1"},
    {0xE6, "srl", "(iy+34)", "E2"},
    {0xE7, "srl", "l,(ix+35)", "E3 C5"},
    {0xE8, "srl", "a,(iy+36)", "E4 C7"},
    {0xE9, "sub", "d", "C2"},
    {0xEA, "sub", "ixl", "DD"},
    {0xEB, "sub", "iyh", "E4"},
    {0xEC, "sub", "(ix+37)", "E5"},
    {0xED, "sub", "(iy+38)", "E6"},
    {0xEE, "sub", "$FF", "51 FF"},
    {0xEF, "xor", "a", "C7"},
    {0xF0, "xor", "ixh", "DC"},
    {0xF1, "xor", "iyl", "E5"},
    {0xF2, "xor", "(ix+39)", "E7"},
    {0xF3, "xor", "(iy+40)", "E8"},
    {0xF4, "xor", "1+2", "A3 C1 C2"},
};
// The compiler counts the rows, so a form added to the instruction tables without a row here stops
// the build. One is subtracted because index 0 has no row. The count alone would accept a
// duplicate beside a gap; the running index in the test below catches that.
static_assert(sizeof form_cases / sizeof form_cases[0] == INSTRUCTION_COUNT - 1, "one case per form 1-244");

// The line translator's choice: forms of the mnemonic in table order, first match wins.
int choose_form(const char* mnemonic, const ExprNode* operands, ExprPtr* slots) {
  // Index of the first form with this mnemonic. The loop below walks on from it, so all forms of
  // one mnemonic must be neighbours in the table; one placed after another mnemonic would not be
  // reached.
  const int first = find_mnemonic(mnemonic);
  if (first == 0) return 0;
  // The bound matters for the last mnemonic, xor, whose forms run to the end of the table with no
  // other name behind them to stop the loop.
  for (int i = first; i < INSTRUCTION_COUNT; ++i) {
    // Compares with the table's own spelling rather than the caller's, so find_mnemonic alone
    // decides which spellings are accepted.
    if (std::strcmp(instruction_mnemonics[i], instruction_mnemonics[first]) != 0) break;
    // The table order decides when several templates would accept the same operands, so moving a
    // form can change the choice. For `jp m,$8000` the search starts at 0x4F and passes four forms
    // before 0x53 matches. The matcher receives `slots` on each try, and the caller encodes what
    // the successful one leaves there.
    if (match_operand_list(instruction_templates[i], operands, slots)) return i;
  }
  // The mnemonic exists but none of its forms takes these operands. The result is the same 0 as
  // for an unknown mnemonic, so callers cannot tell the two apart.
  return 0;
}

// Takes each row through lookup, parsing, matching and encoding, and checks the outcome of each
// stage. One context, and so one symbol table, serves all rows, while operands, slots and record
// are new for each. Most checks let the loop go on, so one run can report several bad rows; an
// operand list that does not parse or a record that does not encode ends the test.
TEST(Forms, EveryFormFromOneOperandList) {
  // Declared before the context, which is given its address, and therefore destroyed after it.
  VarEntry var;
  std::unique_ptr<PackContext> context = pack_context_new(0, &var);
  int expected_index = 1;
  for (const FormCase& c : form_cases) {
    // Adds the source instruction to each failure reported in this pass, since the values compared
    // below would not show which row they belong to.
    SCOPED_TRACE(std::string(c.mnemonic) + " " + c.operands);
    // The counter moves on even when the check fails, so two swapped rows give two reports and the
    // rows after them still agree.
    EXPECT_EQ(c.index, expected_index++);  // the table itself lists the forms in order
    // Ties the row to the instruction table: a form inserted there shifts the later indexes, and
    // this shows at which mnemonic the two part.
    EXPECT_STREQ(instruction_mnemonics[c.index], c.mnemonic);
    ExprPtr operands;
    if (*c.operands != '\0') {
      const char* cursor = c.operands;
      operands = parse_expression_list(&cursor, context->symbols, 0);
      // Must stop here: a null tree would pass for an empty operand list further down and give
      // misleading results.
      ASSERT_TRUE(operands);
    }
    // New for each row, so that no slot is carried over from the row before. Slots the form does
    // not fill stay null, and the encoder skips them.
    ExprPtr slots[3];
    // Only this line checks the choice of form. The encoder below is given the expected index, not
    // the chosen one, so the code byte in the record would be right even after a wrong match.
    EXPECT_EQ(choose_form(c.mnemonic, operands.get(), slots), c.index);
    // Left uninitialized: the header and code byte are read only after the encoder has succeeded,
    // and the payload only as far as the header's length. The size is 2 bytes plus the largest
    // payload, 63.
    std::uint8_t record[65];
    ASSERT_EQ(encode_slot_record(record, 0x00, c.index, slots), 0);
    // The low six bits hold the payload length, the top two the kind. `ld (1234),ix` gives header
    // 03, code 7B and payload 60 D2 04, as 1234 is 0x04D2 with its low byte first.
    const int slot_bytes = record[0] & 0x3F;
    EXPECT_EQ(record[0] & 0xC0, 0x00);
    EXPECT_EQ(record[1], c.index);
    // The length comes from the header, so a wrong one shows as missing or extra bytes. For `jr
    // $+5` it is 3, covering A3 for the plus, 40 for $ and C5 for 5.
    EXPECT_EQ(hex(record + 2, slot_bytes), c.slots);
  }
}

}  // namespace
