/*
 * Checks the symbol table only through its public functions and node fields: names go in through
 * symtab_map_name, and the tests compare the calculator name, node pointer, ID and walk order that
 * come back. Order of calls matters, since IDs count up from 0 and name counters depend on what
 * the same table already holds; each test therefore builds its own tables. The limit tests first
 * use up the IDs or the counters of one base name, then capture stderr and ask for one name more.
 * They pin both the exact message and the state left behind by a refusal.
 */
#include "pack/symtab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/diag.h"
#include "pack/context.h"

namespace {

// Where the messages of these tests point.
const SourcePosition where{"t.asm", 5};

using Table = SymbolTablePtr;

Table new_table(SymbolCase mode) { return symtab_new(mode); }

// A refused name comes back as the text "(null)", so it fails as a readable string mismatch
// instead of dereferencing a null node.
std::string mapped(SymbolTable* table, const std::string& source) {
  SymbolNode* node = symtab_map_name(table, source.c_str(), where);
  return node == nullptr ? "(null)" : node->calc_name;
}

// Matches the callback type of symtab_walk, so the vector travels through the untyped context. The
// name is copied because calc_name points into the node's own key.
void collect_name(SymbolNode* node, void* out) {
  static_cast<std::vector<std::string>*>(out)->push_back(node->calc_name);
}

std::vector<std::string> walk_names(const SymbolTable* table) {
  std::vector<std::string> names;
  symtab_walk(table, collect_name, &names);
  return names;
}

// Checks stored heights and balance below `node`; returns the real height.
int checked_height(const SymbolNode* node) {
  if (node == nullptr) return 0;
  int left = checked_height(node->left);
  int right = checked_height(node->right);
  // The recursion has already measured both subtrees, so the stored heights are compared with real
  // ones and an error deep in the tree is reported at its own node. An empty subtree counts 0 and
  // a leaf 1.
  EXPECT_EQ(node->left_height, left) << node->calc_name;
  EXPECT_EQ(node->right_height, right) << node->calc_name;
  EXPECT_LE(std::abs(left - right), 1) << node->calc_name;
  return (left > right ? left : right) + 1;
}

struct MapCase {
  const char* source;
  const char* calc;
};

TEST(SymtabMapName, LegalNamesStayAndOthersAreMadeLegal) {
  // A legal name of up to 32 characters stays as it is. Any other gets '[' for each illegal
  // character and a four-character counter suffix, which leaves 28 for the base: 28 + 4 = 32. A
  // longer base is cut to the first letters of its words with the last word kept, so
  // "this_is_a_very_long_label_name_over_32" gives "t_i_a_v_l_l_n_o_32" before "_000".
  const MapCase cases[] = {
      {"abc", "abc"},
      {"_start", "_start"},
      {".local", ".local"},
      {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345"},
      {"abcdefghijklmnopqrstuvwxyzABC", "abcdefghijklmnopqrstuvwxyzABC"},
      // '@' of the source arrives as 0x5B, a legal name character.
      {"loop[2", "loop[2"},
      // '[' of the source arrives as 0xC1, which is not.
      {"a\xC1"
       "b",
       "a[b_000"},
      {"my-label", "my[label_000"},
      {"foo.bar", "foo[bar_000"},
      {"1abc", "[abc_000"},
      // 28 characters are kept whole, 29 are abbreviated.
      {"abcdefghijklmnopqrstuvwxy-ab", "abcdefghijklmnopqrstuvwxy[ab_000"},
      {"abcdefghijklmnopqrstuvwxyz-ab", "a_[_ab_000"},
      {"abcdefghijklmnopqrstuvwxyz0123456", "a_0123456_000"},
      {"this_is_a_very_long_label_name_over_32", "t_i_a_v_l_l_n_o_32_000"},
      {"LONG_UPPER_CASE_CONSTANT_NAME_VALUE_X", "L_U_C_C_N_V_X_000"},
      {"_private_label_with_many_words_in_it_ok", "_p_p_l_w_m_w_i_i_ok_000"},
      {"ThisIsAVeryLongCamelCaseLabelNameForTesting", "T_I_A_V_L_C_C_L_N_F_Testing_000"},
      {"first_middle_somewhatlongerlastwordthatislong", "f__somewhatlongerlastwordth_000"},
      {"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z", "a__o_p_q_r_s_t_u_v_w_x_y_z_000"},
  };
  for (const MapCase& c : cases) {
    // A fresh table for each case keeps the expected suffix at "_000"; in a shared one, two
    // sources with the same base would push each other's counter up.
    Table table = new_table(SymbolCase::SENSITIVE);
    EXPECT_EQ(mapped(table.get(), c.source), c.calc) << "source " << c.source;
  }
  // One word of 38 letters: its first 27 characters.
  Table table = new_table(SymbolCase::SENSITIVE);
  EXPECT_EQ(mapped(table.get(), std::string(38, 'a')), std::string(27, 'a') + "_000");
}

TEST(SymtabMapName, EmptyOrNullNameHasNoSymbol) {
  Table table = new_table(SymbolCase::SENSITIVE);
  EXPECT_EQ(symtab_map_name(table.get(), nullptr, where), nullptr);
  EXPECT_EQ(symtab_map_name(table.get(), "", where), nullptr);
  // Neither refusal may use up an ID.
  EXPECT_EQ(symtab_next_id(table.get()), 0);
}

TEST(SymtabMapName, SameBaseGetsCountersInOrderAndLookupsAreStable) {
  Table table = new_table(SymbolCase::SENSITIVE);
  // '-' and '+' both turn into '[', so the two sources meet at the base "a[b" and only the counter
  // tells them apart.
  SymbolNode* dash = symtab_map_name(table.get(), "a-b", where);
  SymbolNode* plus = symtab_map_name(table.get(), "a+b", where);
  ASSERT_NE(dash, nullptr);
  ASSERT_NE(plus, nullptr);
  EXPECT_STREQ(dash->calc_name, "a[b_000");
  EXPECT_STREQ(plus->calc_name, "a[b_001");
  EXPECT_EQ(dash->id, 0);
  EXPECT_EQ(plus->id, 1);
  // Asked again in the opposite order, each source must find its own node; a lookup that merely
  // took the first "a[b" name would fail here.
  EXPECT_EQ(symtab_map_name(table.get(), "a+b", where), plus);
  EXPECT_EQ(symtab_map_name(table.get(), "a-b", where), dash);
  EXPECT_EQ(symtab_next_id(table.get()), 2);
}

TEST(SymtabMapName, LegalNameTakesOverAMappedName) {
  Table table = new_table(SymbolCase::SENSITIVE);
  SymbolNode* first = symtab_map_name(table.get(), "a-b", where);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->calc_name, "a[b_000");
  EXPECT_EQ(first->id, 0);

  // This source name is legal, so it must keep its exact spelling although "a-b" already holds it.
  // The earlier owner moves to the next counter, "_001", but keeps ID 0, so records that already
  // refer to that ID stay valid.
  SymbolNode* legal = symtab_map_name(table.get(), "a[b_000", where);
  ASSERT_NE(legal, nullptr);
  EXPECT_STREQ(legal->calc_name, "a[b_000");
  EXPECT_EQ(legal->id, 1);

  SymbolNode* moved = symtab_map_name(table.get(), "a-b", where);
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->calc_name, "a[b_001");
  EXPECT_EQ(moved->id, 0);
  EXPECT_EQ(symtab_next_id(table.get()), 2);
  EXPECT_EQ(symtab_map_name(table.get(), "a[b_000", where), legal);
  EXPECT_EQ(legal->id, 1);
}

TEST(SymtabMapName, CaseModes) {
  struct ModeCase {
    SymbolCase mode;
    std::vector<std::string> names;  // calculator names after Loop, loop
  };
  const ModeCase cases[] = {
      {SymbolCase::SENSITIVE, {"Loop", "loop"}},
      {SymbolCase::INSENSITIVE, {"Loop"}},
      {SymbolCase::FOLD, {"loop"}},
  };
  for (const ModeCase& c : cases) {
    Table table = new_table(c.mode);
    SymbolNode* upper = symtab_map_name(table.get(), "Loop", where);
    SymbolNode* lower = symtab_map_name(table.get(), "loop", where);
    EXPECT_EQ(upper == lower, c.mode != SymbolCase::SENSITIVE) << c.names[0];
    EXPECT_EQ(walk_names(table.get()), c.names) << c.names[0];
    // One ID for each distinct symbol: 2 when case matters, 1 in the other modes, where the second
    // spelling finds the first node.
    EXPECT_EQ(symtab_next_id(table.get()), static_cast<int>(c.names.size()));
  }
}

TEST(SymtabMapName, CaseInsensitiveModesShareMappedNames) {
  for (SymbolCase mode : {SymbolCase::INSENSITIVE, SymbolCase::FOLD}) {
    Table table = new_table(mode);
    SymbolNode* first = symtab_map_name(table.get(), "My-Label", where);
    EXPECT_EQ(symtab_map_name(table.get(), "my-label", where), first) << static_cast<int>(mode);
    EXPECT_EQ(symtab_next_id(table.get()), 1);
  }
  // With case kept, the bases "My[Label" and "my[label" differ, so both start at "_000".
  Table table = new_table(SymbolCase::SENSITIVE);
  EXPECT_EQ(mapped(table.get(), "My-Label"), "My[Label_000");
  EXPECT_EQ(mapped(table.get(), "my-label"), "my[label_000");
}

TEST(SymtabWalk, VisitsNamesInKeyOrder) {
  // Inserted out of order; "ab" comes before "aB", so modes 1 and 2 keep "ab".
  const char* names[] = {"a[", "ab", "a1", "aB", ".z", "a", "_z", "a_"};
  struct OrderCase {
    SymbolCase mode;
    std::vector<std::string> order;
  };
  // The place of '[' depends on the mode: "a[" comes before "ab" in INSENSITIVE but after it in
  // the other two. Eight names go in; the modes that merge "aB" with "ab" list seven.
  const OrderCase cases[] = {
      {SymbolCase::SENSITIVE, {"_z", ".z", "a", "a_", "a1", "aB", "ab", "a["}},
      {SymbolCase::INSENSITIVE, {"_z", ".z", "a", "a_", "a1", "a[", "ab"}},
      {SymbolCase::FOLD, {"_z", ".z", "a", "a_", "a1", "ab", "a["}},
  };
  for (const OrderCase& c : cases) {
    Table table = new_table(c.mode);
    for (const char* name : names) ASSERT_NE(symtab_map_name(table.get(), name, where), nullptr);
    EXPECT_EQ(walk_names(table.get()), c.order) << static_cast<int>(c.mode);
  }
  Table empty = new_table(SymbolCase::SENSITIVE);
  EXPECT_TRUE(walk_names(empty.get()).empty());
}

TEST(SymtabWalk, TreeStaysBalancedAndIdsAreDense) {
  // Ascending, descending and zig-zag insertions exercise all four rotations.
  Table table = new_table(SymbolCase::SENSITIVE);
  const int count = 3000;
  char name[16];
  for (int i = 0; i < count; i++) {
    // Three interleaved runs: i = 0, 1, 2, 3, 4, 5 gives 0, 99999, 49998, 3, 99996, 50005. For
    // 3000 names the runs stay in separate ranges, so no name repeats and the ID count must equal
    // the number of insertions.
    int k = i % 3 == 0 ? i : i % 3 == 1 ? 100000 - i : 50000 + (i % 2 ? i : -i);
    std::snprintf(name, sizeof name, "n%06d", k);
    ASSERT_NE(symtab_map_name(table.get(), name, where), nullptr);
  }
  ASSERT_EQ(symtab_next_id(table.get()), count);
  int height = checked_height(table->root);
  // An AVL tree of n nodes is at most about 1.44 * log2(n + 2) high; for 3000 nodes the limit here
  // works out to 16.
  EXPECT_LE(height, static_cast<int>(1.45 * std::log2(count + 2.0)));

  struct Seen {
    std::vector<int> ids;
    std::vector<std::string> keys;
  } seen;
  symtab_walk(
      table.get(),
      [](SymbolNode* node, void* out) {
        static_cast<Seen*>(out)->ids.push_back(node->id);
        static_cast<Seen*>(out)->keys.push_back(node->key);
      },
      &seen);
  ASSERT_EQ(seen.keys.size(), static_cast<size_t>(count));
  // Strictly less, so a node visited twice or a duplicate key fails as well as a wrong order.
  for (size_t i = 1; i < seen.keys.size(); i++) EXPECT_LT(seen.keys[i - 1], seen.keys[i]);
  // With 3000 IDs, all within 0 to 2999 and none repeated, every ID is in use: no gaps.
  std::vector<bool> used(count);
  for (int id : seen.ids) {
    ASSERT_GE(id, 0);
    ASSERT_LT(id, count);
    EXPECT_FALSE(used[id]);
    used[id] = true;
  }
}

class SymtabLimits : public ::testing::Test {
 protected:
  void SetUp() override {}
  // Adds `count` legal names, each taking one new ID and no counter. It returns void because the
  // ASSERT macros leave the function with a plain return.
  static void fill(SymbolTable* table, int count) {
    char name[16];
    for (int i = 0; i < count; i++) {
      std::snprintf(name, sizeof name, "s%05d", i);
      ASSERT_NE(symtab_map_name(table, name, where), nullptr);
    }
  }
};

TEST_F(SymtabLimits, NoIdBeyond14BitsAndOneMessagePerFile) {
  Table table = new_table(SymbolCase::SENSITIVE);
  fill(table.get(), SYMBOL_ID_LIMIT);
  // Capture starts after the fill, so the text holds only what the two refused names print. One is
  // legal and one needs mapping; together they may give a single message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(symtab_map_name(table.get(), "extra", where), nullptr);
  EXPECT_EQ(symtab_map_name(table.get(), "my-label", where), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:5: too many symbols (at most 16384 in one file)\n");
  EXPECT_EQ(symtab_next_id(table.get()), SYMBOL_ID_LIMIT);
  // A full table still answers for names it knows, since a lookup needs no new ID.
  SymbolNode* known = symtab_map_name(table.get(), "s16383", where);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->id, SYMBOL_ID_LIMIT - 1);
}

// The message is given once per table: reached in text read quietly (to see
// whether it is an expression), it is still given, not lost for good.
TEST_F(SymtabLimits, LimitIsReportedEvenInsideMutedText) {
  Table table = new_table(SymbolCase::SENSITIVE);
  fill(table.get(), SYMBOL_ID_LIMIT);
  testing::internal::CaptureStderr();
  {
    DiagMute quiet;
    EXPECT_EQ(symtab_map_name(table.get(), "extra", where), nullptr);
    // Control for the mute: this ordinary error must be missing from the captured text, while the
    // limit message gets through.
    error_at(where, "muted");
  }
  EXPECT_EQ(symtab_map_name(table.get(), "more", where), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:5: too many symbols (at most 16384 in one file)\n");
}

TEST_F(SymtabLimits, TakeoverAtTheLimitIsRefusedAndChangesNothing) {
  Table table = new_table(SymbolCase::SENSITIVE);
  SymbolNode* mapped_node = symtab_map_name(table.get(), "a-b", where);
  // "a-b" holds ID 0 and these names take the remaining 16383, so the takeover below has no ID for
  // the legal name. The refusal must come before "a-b" is renamed.
  fill(table.get(), SYMBOL_ID_LIMIT - 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(symtab_map_name(table.get(), "a[b_000", where), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "t.asm:5: too many symbols (at most 16384 in one file)\n");
  EXPECT_EQ(symtab_map_name(table.get(), "a-b", where), mapped_node);
  EXPECT_STREQ(mapped_node->calc_name, "a[b_000");
  EXPECT_EQ(mapped_node->id, 0);
}

TEST_F(SymtabLimits, AllCountersTakenRefusesTheNameAndGoesOn) {
  Table table = new_table(SymbolCase::SENSITIVE);
  char name[16];
  // Claims "a[b_000" to "a[b_999" as source names in their own right, leaving no three-digit
  // counter for the base "a[b".
  for (int i = 0; i < 1000; i++) {
    std::snprintf(name, sizeof name, "a[b_%03d", i);
    ASSERT_NE(symtab_map_name(table.get(), name, where), nullptr);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(symtab_map_name(table.get(), "a-b", where), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: can't generate a unique name for 'a-b'\n");
  EXPECT_EQ(mapped(table.get(), "a-c"), "a[c_000");
  // 1000 names and "a-c" make 1001; the refused "a-b" used no ID.
  EXPECT_EQ(symtab_next_id(table.get()), 1001);
}

TEST_F(SymtabLimits, TakeoverWithoutAFreeCounterKeepsTheEarlierOwner) {
  Table table = new_table(SymbolCase::SENSITIVE);
  SymbolNode* first = symtab_map_name(table.get(), "a-b", where);
  char name[16];
  // Starts at 1 because "a-b" already holds "a[b_000"; all 1000 counters are then taken.
  for (int i = 1; i < 1000; i++) {
    std::snprintf(name, sizeof name, "a[b_%03d", i);
    ASSERT_NE(symtab_map_name(table.get(), name, where), nullptr);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(symtab_map_name(table.get(), "a[b_000", where), nullptr);
  // The message names "a-b", the owner that cannot be moved, not the name that was asked for.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: can't generate a unique name for 'a-b'\n");
  EXPECT_EQ(symtab_map_name(table.get(), "a-b", where), first);
  EXPECT_STREQ(first->calc_name, "a[b_000");
  EXPECT_EQ(first->id, 0);
}

}  // namespace
