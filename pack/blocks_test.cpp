// Blocks of lines kept as comments: macro definitions, #comment blocks, the block ends of fasmg.
#include "pack/blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/varfile.h"
#include "format/nibble.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/symtab.h"
#include "tests/support/pack.h"

namespace {

TEST(BlockLines, MacroDefinitionsAreKeptAsComments) {
  // The body is the macro's text: no record of it is code. One message, at the definition.
  const char* const message = "t.asm:1: macro definitions are not supported; the definition is kept as comments\n";
  Packed p = pack_lines({"#macro swap(a,b)", "\tpush a", "", "\tld a,b ; body", "\tpop b", "#endmacro", "\tnop"});
  EXPECT_EQ(p.records, comment_record("*#macro swap(a,b)") + comment_record("*push a") +
                           comment_record("*ld a,b ; body") + comment_record("*pop b") +
                           comment_record("*#endmacro") + hex("00 90"));
  EXPECT_EQ(p.messages, message);

  // the spellings of the dialects, with and without a name and parameters
  struct Spelling {
    const char* definition;
    const char* definition_kept;
    const char* end;
    const char* end_kept;
  };
  const Spelling spellings[] = {
      {".macro name", "*.macro name", ".endm", "*.endm"},
      {"name macro p1,p2", "*name macro p1,p2", "  endm", "*endm"},
      {"\tMACRO", "*MACRO", "#ENDM", "*#ENDM"},
      {"swap: .macro", "*swap: .macro", ".endmacro", "*.endmacro"},
      {"#macro m ; note", "*#macro m ; note", "  ENDMACRO", "*ENDMACRO"},
      {"name .MACRO", "*name .MACRO", "name .endm", "*name .endm"},
      {"macro name arg", "*macro name arg", "end macro", "*end macro"},  // fasmg's
      {"\tmacro m", "*macro m", "\tEND  MACRO ; done", "*END  MACRO ; done"},
  };
  for (const Spelling& spelling : spellings) {
    Packed q = pack_lines({spelling.definition, "\tld a,b", spelling.end, "\tnop"});
    EXPECT_EQ(q.records, comment_record(spelling.definition_kept) + comment_record("*ld a,b") +
                             comment_record(spelling.end_kept) + hex("00 90"))
        << spelling.definition;
    EXPECT_EQ(q.messages, message) << spelling.definition;
  }

  // a definition that never ends keeps the rest of the file, and says so
  Packed open = pack_lines({"#macro m", "\tnop", "\tret"});
  EXPECT_EQ(open.records, comment_record("*#macro m") + comment_record("*nop") + comment_record("*ret"));
  EXPECT_EQ(open.messages, std::string(message) +
                               "t.asm:1: this macro definition has no end; the lines to the end of the file "
                               "are kept as comments\n");
  // an end word outside a definition is unknown, as before
  expect_lines({{" endm", comment_record("*endm"), "Unknown instruction 'endm'"},
                {" end macro", comment_record("*end macro"), "Unknown instruction 'end macro'"}});

  // fasmg's other block ends inside a macro are its text, not its end
  Packed inner = pack_lines({"macro m x", "\tif x", "\tend if", "end macro", "\tnop"});
  EXPECT_EQ(inner.records, comment_record("*macro m x") + comment_record("*if x") + comment_record("*end if") +
                               comment_record("*end macro") + hex("00 90"));
  EXPECT_EQ(inner.messages, message);
}

TEST(BlockLines, BlockEndsOfFasmg) {
  // "end if" is endif (C0 11) to the if (C1 12 and the value); the ends of
  // blocks that are reported where they begin are reported too; "end" with
  // a name is the entry point, kept as a comment as before.
  Packed p = pack_lines({"\tif 1", "\tnop", "\tend if ; one"});
  EXPECT_EQ(p.records, hex("C1 12 C1 00 90 C0 11") + comment_record("one"));
  EXPECT_EQ(p.messages, "");
  expect_lines({
      {"\tEND IF", hex("C0 11"), ""},
      {"\tend if 1", comment_record("*end if 1"), "Invalid arguments to 'end if'"},
      {"\tend repeat", comment_record("*end repeat"), "Unknown instruction 'end repeat'"},
      {"\tend namespace ; ns", comment_record("*end namespace") + comment_record("ns"),
       "Unknown instruction 'end namespace'"},
      {"\tend start", comment_record("*end start"), ""},
      {"\tend iffy", comment_record("*end iffy"), ""},
  });
}

TEST(BlockLines, CommentBlocksOfSpasmAreComments) {
  // Between #comment and #endcomment nothing is code: the lines are comments.
  Packed p = pack_lines({"#comment", "\tld a,b  ", "  notes {here}", "#ENDCOMMENT", "\tnop"});
  EXPECT_EQ(p.records, comment_record("*#comment") + comment_record("ld a,b") + comment_record("notes [here]") +
                           comment_record("*#ENDCOMMENT") + hex("00 90"));
  EXPECT_EQ(
      p.messages,
      "t.asm:3: warning: 2 characters of comments have no calculator form and were replaced ('{' shows as '[')\n");
  Packed open = pack_lines({"#comment", "\tret"});
  EXPECT_EQ(open.records, comment_record("*#comment") + comment_record("ret"));
  EXPECT_EQ(
      open.messages,
      "t.asm:1: warning: this #comment block has no #endcomment; the lines to the end of the file are kept as "
      "comments\n");
}

}  // namespace
