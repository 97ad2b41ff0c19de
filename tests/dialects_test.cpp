// srcpack run as a process on a small source in the style of each dialect; the
// whole variable file is compared with a table worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/bytes.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// The 53 bytes that begin every variable file: signature and empty comment.
std::string file_signature() { return hex_string("2A 2A 54 49 38 33 46 2A 1A 0A 00") + std::string(42, '\0'); }

struct Dialect {
  const char* options;
  const char* file;  // input name; the variable is named after it
  const char* source;
  const char* errors;  // expected standard error
  const char* packed;  // the rest of the file after its signature, in hex
};

// Header words of a packed source body: indexStart, namesStart,
// constantsStart = importsStart = sectionsStart, sectionsEnd.
// Comment text in nibbles: space 0, a 1, d 2, e 3, i 4, l 5, n 6, o 7, r 8,
// s 9, t A; others take two nibbles (Bx punctuation, Cx digits, Dx/Ex capitals,
// Fx other small letters). Names: the same for a-t, '_' B, terminator 0.
const Dialect dialects[] = {
    {"", "plain.asm",
     "; Count down\n"
     "start:  ld b, @17\n"
     "loop    djnz loop\n"
     "        jp start+1*2\n",
     "plain.asm:4: note: the usual operator precedence reads this as start + (1 * 2); TASM and spasm group from "
     "left to "
     "right, as (start + 1) * 2, which -f tasm, -f spasm or --no-precedence chooses (said once per input)\n",
     // data section length 62h = 17 + 51h
     "62 00"
     // entry header: 0D 00, data length 51h, AppVar, "PLAIN", version 0, flag 0, length again
     "0D 00 51 00 15 50 4C 41 49 4E 00 00 00 00 00 51 00"
     "4F 00"                                   // size word: body of 79 bytes
     "51 72 6E 53 01 01 00 00"                 // "QrnS", 1, 1, 0, 0
     "33 00 39 00 42 00 42 00 42 00 4F 00"     // offsets 51, 57, 66, 66, 66, 79
     "86 D3 7F B6 A0 27 FD 60"                 // 20: comment "Count down"
     "41 00 00"                                // 28: label start (ID 0)
     "03 83 C0 52 0F"                          // 31: ld r,n  b, @17 = octal 15
     "41 00 01"                                // 36: label loop (ID 1), no colon at column 0
     "02 34 00 01"                             // 39: djnz loop
     "06 52 A3 00 00 A0 C1 C2"                 // 43: jp start+(1*2): normal precedence
     "06 00 02  02 00 02"                      // 51: index: start at 6, 2 refs; loop at 2, 2 refs
     "00  03 57 7F 90  01 9A 18 A0"            // 57: names in key order: loop (tag 3), start (tag 1)
     "01 14 00 33 00 4D 41 49 4E 00 00 00 00"  // 66: section CODE 20..51 "MAIN"
     "F4 13"},                                 // checksum
    {"-f tasm", "tasm.asm",
     "#include \"ti83plus.inc\"\n"
     "COUNT   .equ  1+2*3     ; nine, not seven\n"
     "        .org  $9D95\n"
     "main:   ld    a, COUNT\n"
     "        .db   \"Hi\", 0\n"
     "        .end\n",
     "tasm.asm:1: note: the system equates of ti83plus.inc are built in; the line is kept as a comment\n"
     "tasm.asm:2: note: operators group from left to right in this format, so this reads as (1 + 2) * 3; by the "
     "usual "
     "precedence it is 1 + (2 * 3), which --normal-precedence chooses (said once per input)\n",
     "7D 00"
     "0D 00 6C 00 15 54 41 53 4D 00 00 00 00 00 00 6C 00"
     "6A 00"  // body of 106 bytes
     "51 72 6E 53 01 01 00 00"
     "4B 00 51 00 5D 00 5D 00 5D 00 6A 00"  // offsets 75, 81, 93, 93, 93, 106
     // 20: comment '*#include "ti83plus.inc"': * BA, # B3, i, n, c F2, l, u FB, d, e, ...
     "91 BA B3 46 F2 5F B2 30 B2 A4 C7 CC F9 5F B9 BE 46 F2 B2"
     "C7 09 00 00 A0 A3 C1 C2 C3"              // 39: equate COUNT = (1+2)*3, no precedence
     "88 64 63 BC 06 7A 09 3F C3 60"           // 48: comment "nine, not seven", flushed by .org
     "C3 15 61 95 9D"                          // 58: org $9D95
     "41 00 01"                                // 63: label main (ID 1)
     "03 83 C7 00 00"                          // 66: ld a, COUNT
     "C2 82 48 69"                             // 71: "Hi" with its zero byte; .end stores nothing
     "02 00 02  09 00 01"                      // 75: index: COUNT at 2, 2 refs; main at 9, 1 ref
     "00  01 D3 DF EA DE EB 00  03 F8 14 60"   // 81: names: COUNT (tag 1), main (tag 3)
     "01 14 00 4B 00 4D 41 49 4E 00 00 00 00"  // 93: section 20..75
     "FB 27"},
    {"-f spasm", "spasm.asm",
     ".org userMem-2\n"
     ".db $BB,$6D\n"
     "Start:\n"
     "    ld hl,Msg\n"
     "    bcall(_PutS)\n"
     "    jr start\n"
     "Msg: .db \"OK\",0\n",
     "",
     "69 00"
     "0D 00 58 00 15 53 50 41 53 4D 00 00 00 00 00 58 00"
     "56 00"  // body of 86 bytes
     "51 72 6E 53 01 01 00 00"
     "39 00 3F 00 49 00 49 00 49 00 56 00"     // offsets 57, 63, 73, 73, 73, 86
     "C5 16 A4 65 95 9D C2"                    // 20: org stored as rorg: userMem - 2
     "C4 0F 51 BB 51 6D"                       // 27: db $BB, $6D
     "41 00 00"                                // 33: label Start (ID 0)
     "03 88 CC 00 01"                          // 36: ld rr,n  hl, Msg (ID 1)
     "C3 05 64 0A 45"                          // 41: bcall _PutS
     "02 54 00 00"                             // 46: jr start: the same symbol as Start
     "41 00 01"                                // 50: label Msg
     "C2 82 4F 4B"                             // 53: "OK", 0
     "06 00 02  02 00 02"                      // 57: index: Start at 6, Msg at 2; 2 refs each
     "00  03 DD 9F 40  01 EC A1 8A 00"         // 63: names as first written: Msg, Start
     "01 14 00 39 00 4D 41 49 4E 00 00 00 00"  // 73: section 20..57
     "30 17"},
    {"-f zmasm", "zmasm.asm",
     "; zmasm locals\n"
     "$$:     djnz $b\n"
     "        jr $f\n"
     "        ld a, @17\n"
     "$$:     ret\n"
     "table:  dw 1+2*3\n",
     "zmasm.asm:6: note: the usual operator precedence reads this as 1 + (2 * 3); TASM and spasm group from left "
     "to "
     "right, as (1 + 2) * 3, which -f tasm, -f spasm or --no-precedence chooses (said once per input)\n",
     "69 00"
     "0D 00 58 00 15 5A 4D 41 53 4D 00 00 00 00 00 58 00"
     "56 00"  // body of 86 bytes
     "51 72 6E 53 01 01 00 00"
     "38 00 3E 00 49 00 49 00 49 00 56 00"     // offsets 56, 62, 73, 73, 73, 86
     "87 E1 F8 19 F8 05 7F 21 59"              // 20: comment "zmasm locals"
     "40 43"                                   // 29: $$ defines an anonymous label, no warning
     "01 34 42"                                // 31: djnz $b
     "01 54 43"                                // 34: jr $f
     "03 83 C7 00 00"                          // 37: ld a, @17: a symbol, not octal (ID 0)
     "40 43"                                   // 42: $$
     "00 A9"                                   // 44: ret
     "41 00 01"                                // 46: label table (ID 1)
     "C5 17 A3 C1 A0 C2 C3"                    // 49: dw 1+(2*3)
     "07 00 01  02 00 01"                      // 56: index: @17 at 7, table at 2; 1 ref each
     "00  03 A1 F1 53 00  01 E4 CE C8 00"      // 62: names: table, then [17 ('@' is 5Bh, after letters)
     "01 14 00 38 00 4D 41 49 4E 00 00 00 00"  // 73: section 20..56
     "DE 18"},
};

// tpasm, miniasm and quarn read the same source alike.
const char* const quarn_source =
    "loop:   jq nz, @f\n"
    "        break z\n"
    "@:      jq loop     ; again\n";
const char* const quarn_packed =
    "50 00"
    "0D 00 3F 00 15 51 55 41 52 4E 00 00 00 00 00 3F 00"
    "3D 00"  // body of 61 bytes
    "51 72 6E 53 01 01 00 00"
    "28 00 2B 00 30 00 30 00 30 00 3D 00"     // offsets 40, 43, 48, 48, 48, 61
    "41 00 00"                                // 20: label loop (ID 0)
    "C2 0B E8 43"                             // 23: jq nz, @f
    "C1 08 E9"                                // 27: break z
    "40 43"                                   // 30: anonymous label @
    "C2 0A 00 00"                             // 32: jq loop, without a condition
    "82 1F 41 46"                             // 36: comment "again", flushed at the end
    "02 00 02"                                // 40: index: loop at 2, 2 refs
    "00  01 57 7F 90"                         // 43: names: loop
    "01 14 00 28 00 4D 41 49 4E 00 00 00 00"  // 48: section 20..40
    "39 0E";

void expect_packed(const char* options, const char* file, const char* source, const char* errors,
                   const char* packed) {
  TempDir dir;
  write_file(dir / file, source);
  RunResult run = run_command(program("srcpack") + " " + options + " " + file, dir);
  EXPECT_EQ(run.status, 0) << options;
  EXPECT_EQ(run.err, errors) << options;
  std::string output = fs::path(file).stem().string() + ".8xv";
  EXPECT_EQ(read_file(dir / output), file_signature() + hex_string(packed)) << options;
}

TEST(Dialects, EachDialectPacksItsOwnStyle) {
  for (const Dialect& d : dialects) expect_packed(d.options, d.file, d.source, d.errors, d.packed);
}

TEST(Dialects, TpasmMiniasmAndQuarnAreOneDialect) {
  for (const char* options : {"-f tpasm", "-f miniasm", "-f quarn", "-f m", "-f TP"}) {
    expect_packed(options, "quarn.asm", quarn_source, "", quarn_packed);
  }
}

TEST(Dialects, TheBundledExampleConvertsWithoutADiagnostic) {
  std::string example = std::string(QRN_SOURCE_DIR) + "/examples/hello.asm";
  for (const char* options : {"", "-f tasm", "-f spasm", "-f zmasm", "-f tpasm", "-l", "-b"}) {
    TempDir dir;
    RunResult run = run_command(program("srcpack") + " " + options + " '" + example + "'", dir);
    EXPECT_EQ(run.status, 0) << options;
    EXPECT_EQ(run.err, "") << options;
    EXPECT_GT(read_file(dir / "hello.8xv").size(), 2000u) << options;
  }
}

}  // namespace
