/*
 * Checks the builtin tables first and then the two lookups that rely on them. The table tests pin
 * the row count per class, the sort order and the equality of the by-name and by-value copies;
 * builtin_name needs the value order because it searches by halves. Fixed cases then cover
 * builtin_find and builtin_name, and the last test walks the by-value tables and sends each name
 * through both. row_class gives the class byte of a row for the counts and for that walk.
 */
#include "format/builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Changes only A-Z and works on its own copy, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Class of a row of table set `set` (0: 0x65, 1: 0x55-0x5A, 2: 0, 3: 0x64).
int row_class(int set, const BuiltinRow& row) {
  // Set 1 mixes several classes, so the class comes from the row itself: kEnter is stored as
  // 0x5805, and 0x5805 >> 8 is 0x58. The -1 only fills the place of set 1 and is not returned.
  const int classes[4] = {0x65, -1, 0x00, 0x64};
  return set == 1 ? static_cast<int>(row.value >> 8) : classes[set];
}

TEST(BuiltinTables, CountsPerClass) {
  std::map<int, int> by_name_counts;
  std::map<int, int> by_value_counts;
  for (int set = 0; set < 4; set++) {
    for (int i = 0; i < builtins_by_name[set].count; i++)
      by_name_counts[row_class(set, builtins_by_name[set].rows[i])]++;
    for (int i = 0; i < builtins_by_value[set].count; i++)
      by_value_counts[row_class(set, builtins_by_value[set].rows[i])]++;
  }
  // These counts add up to 1380, the total the next test expects. Comparing whole maps also fails
  // on a class that is not listed, because counting its first row adds a key.
  const std::map<int, int> expected = {
      {0x00, 117}, {0x55, 40}, {0x56, 49},  {0x57, 24},  {0x58, 129},
      {0x59, 138}, {0x5A, 26}, {0x64, 485}, {0x65, 372},
  };
  EXPECT_EQ(by_name_counts, expected);
  EXPECT_EQ(by_value_counts, expected);
}

TEST(BuiltinTables, SortedAndDistinctIgnoringCase) {
  std::vector<std::string> all;
  for (int set = 0; set < 4; set++) {
    const BuiltinTable& names = builtins_by_name[set];
    const BuiltinTable& values = builtins_by_value[set];
    // The strict order also rules out the same name twice within a set.
    for (int i = 1; i < names.count; i++)
      EXPECT_LT(std::strcmp(names.rows[i - 1].name, names.rows[i].name), 0) << names.rows[i].name;
    // Equal values are allowed here, since two names can share an address.
    for (int i = 1; i < values.count; i++)
      EXPECT_LE(values.rows[i - 1].value, values.rows[i].value) << values.rows[i].name;

    // The same rows in both orders, lower case in the by-name table.
    std::vector<std::pair<std::string, std::uint32_t>> a, b;
    for (int i = 0; i < names.count; i++) {
      EXPECT_EQ(lower(names.rows[i].name), names.rows[i].name);
      a.push_back({names.rows[i].name, names.rows[i].value});
    }
    for (int i = 0; i < values.count; i++) {
      b.push_back({lower(values.rows[i].name), values.rows[i].value});
      all.push_back(lower(values.rows[i].name));
    }
    // The two tables run in different orders, so both lists are sorted as name and value pairs
    // before they are compared.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "set " << set;
  }
  // Sorting the names of all sets together puts a name used by two sets side by side. The name
  // index is shared by the sets, so a search would reach only the row that was entered first.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), 1380u);
}

TEST(BuiltinFind, ByName) {
  struct Case {
    const char* name;
    bool bcall_operand;
    int kind;
    int value;
  };
  // A flag bit gives back its bit number without the offset: textInverse is stored as 0x05C3, and
  // 0x05C3 & 7 is 3. The op1 case shows that bcall_operand does not hide an address.
  const Case cases[] = {
      {"_GetKey", false, 0x64, 0x4972},
      {"_getkey", false, 0x64, 0x4972},
      {"_GETKEY", false, 0x64, 0x4972},
      {"_GetKey", true, 0x64, 0x4972},
      {"GetKey", true, 0x64, 0x4972},
      {"PutS", true, 0x64, 0x450A},
      {"OP1", false, 0x65, 0x8478},
      {"op1", true, 0x65, 0x8478},
      {"plotSScreen", false, 0x65, 0x9340},
      {"kEnter", false, 0x58, 0x05},
      {"textFlags", false, 0x55, 0x05},
      {"ProgObj", false, 0x57, 0x05},
      {"kLsmalln", false, 0x5A, 0xEF},
      {"kExtendEcho3", false, 0x59, 0xFB},
      {"textInverse", false, 0xC0, 3},
      {"HWLinkErrF", false, 0xC0, 7},
      {"_Find_E_UndefOrArchived", false, 0x64, 0x4B67},  // longest name
  };
  for (const Case& c : cases) {
    // Neither -1 is an expected result, so an output that was left unwritten fails the checks
    // below.
    int kind = -1;
    int value = -1;
    ASSERT_TRUE(builtin_find(c.name, c.bcall_operand, &kind, &value)) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST(BuiltinFind, NotBuiltins) {
  const std::string long_name(1000, 'a');
  // The empty name and the lone underscore both lead to a search for an empty key, which must
  // match no row. The long name is refused while the key is being filled, before any search.
  const char* names[] = {
      "GetKey",    // a bcall needs the underscore outside a bcall operand
      "__GetKey",  // only one underscore is removed
      "_OP1",      // the underscore selects bcalls only
      "_textFlags", "GetKey_", "_Find_E_UndefOrArchivedX", "", "_", long_name.c_str(),
  };
  for (const char* name : names) {
    int kind = -1;
    int value = -1;
    EXPECT_FALSE(builtin_find(name, false, &kind, &value)) << name;
  }
  // A bcall operand accepts the bare name, but "__GetKey" still loses just one underscore, and
  // "_getkey" is no row name.
  int kind = -1;
  int value = -1;
  EXPECT_FALSE(builtin_find("__GetKey", true, &kind, &value));
  EXPECT_FALSE(builtin_find("mysymbol", true, &kind, &value));
}

TEST(BuiltinName, ByClassAndValue) {
  struct Case {
    int cls;
    unsigned value;
    const char* name;
  };
  // For class 0 the value packs offset and bit: 0x05C3 is offset 5, 0xC0 and bit 3, so 0x0503
  // without the 0xC0 finds nothing. The value 0x105 must be refused for class 0x58, or 0x5800 +
  // 0x105 = 0x5905 would be searched as a row of class 0x59.
  const Case cases[] = {
      {0x64, 0x4972, "GetKey"},     {0x64, 0x4540, "ClrLCDFull"}, {0x64, 0x4000, "JErrorNo"},
      {0x64, 0x80BA, "GetHWVer"},   {0x65, 0x8478, "OP1"},        {0x65, 0x86EC, "saveSScreen"},
      {0x65, 0x0008, "rOP1TOOP2"},  {0x65, 0xFE66, "symTable"},   {0x65, 0x8660, "RectFillPHeight"},
      {0x58, 0x05, "kEnter"},       {0x57, 0x05, "ProgObj"},      {0x55, 0x05, "textFlags"},
      {0x56, 0x38, "skDel"},        {0x5A, 0xE2, "kLa"},          {0x00, 0x05C3, "textInverse"},
      {0x00, 0x3DC7, "HWLinkErrF"}, {0x64, 0x1234, nullptr},      {0x65, 0x0000, nullptr},
      {0x56, 0x00, nullptr},        {0x58, 0x105, nullptr},       {0x00, 0x0503, nullptr},
      {0x00, 0x05, nullptr},        {0x5B, 0x10, nullptr},        {0x54, 0x41, nullptr},
      {0x66, 0x8478, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = builtin_name(c.cls, c.value);
    // The message is built only when the check fails, and name is not null then.
    if (c.name == nullptr) EXPECT_EQ(name, nullptr) << std::hex << c.cls << " " << c.value << " gave " << name;
    else EXPECT_STREQ(name, c.name) << std::hex << c.cls << " " << c.value;
  }
}

// Every name found by builtin_find comes back from builtin_name with TI's spelling.
TEST(BuiltinName, RoundTripsEveryName) {
  for (int set = 0; set < 4; set++) {
    const BuiltinTable& table = builtins_by_value[set];
    for (int i = 0; i < table.count; i++) {
      const BuiltinRow& row = table.rows[i];
      // The search below passes false for bcall_operand, so a bcall is found only with its
      // underscore.
      std::string source = set == 3 ? std::string("_") + row.name : std::string(row.name);
      int kind = -1;
      int value = -1;
      ASSERT_TRUE(builtin_find(source.c_str(), false, &kind, &value)) << source;
      int cls = row_class(set, row);
      // A flag bit keeps the whole row value as its key, because the kind and bit number from
      // builtin_find no longer hold the offset.
      unsigned key = row.value;
      if (set == 1) {
        EXPECT_EQ(kind, cls) << source;
        EXPECT_EQ(static_cast<unsigned>(value), row.value & 0xFF) << source;
        // builtin_name adds the class byte itself, so it takes the low byte alone.
        key = row.value & 0xFF;
      } else if (set == 2) {
        EXPECT_EQ(kind, 0xC0) << source;
        EXPECT_EQ(value, static_cast<int>(row.value & 7)) << source;
      } else {
        EXPECT_EQ(kind, cls) << source;
        EXPECT_EQ(static_cast<unsigned>(value), row.value) << source;
      }
      // Of equal values the search returns the first row, here RectFillPHeight, so this name can
      // be read but does not come back.
      if (std::strcmp(row.name, "dImageWidth") == 0) continue;  // shares 8660h
      EXPECT_STREQ(builtin_name(cls, key), row.name) << source;
    }
  }
}

}  // namespace
