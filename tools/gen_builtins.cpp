// Build-time generator of the builtin constant tables: reads data/builtins.tsv
// (class<TAB>name<TAB>value, hexadecimal) and writes C++ tables sorted by name
// (lower-case names, for srcpack) and by value (for srcunpack).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  unsigned value;
  std::string name;
};

int table_of_class(unsigned cls) {
  if (cls == 0x65) return 0;
  if (cls >= 0x55 && cls <= 0x5A) return 1;
  if (cls == 0) return 2;
  if (cls == 0x64) return 3;
  return -1;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void write_table(std::ostream& out, const char* prefix, int index, const std::vector<Row>& rows) {
  // constexpr: srcpack's name index is built from these rows by the compiler.
  out << "constexpr BuiltinRow " << prefix << index << "[] = {\n";
  for (const Row& r : rows) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%05Xu", r.value);
    out << "  {" << buf << ", \"" << r.name << "\"},\n";
  }
  out << "};\n";
}

// A row that does not fit its class, or a name with other characters than
// letters, digits and underscores, is an error in the data file.
bool row_is_valid(unsigned cls, const Row& r) {
  if (r.name.empty()) return false;
  for (char c : r.name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  if (cls == 0) return r.value <= 0xFFFF && (r.value & 0xF8) == 0xC0;
  if (cls >= 0x55 && cls <= 0x5A) return (r.value >> 8) == cls;
  return r.value <= 0xFFFF;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_builtins builtins.tsv output.inc\n";
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  std::vector<Row> tables[4];
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    line_no++;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string cls, name, value;
    if (!std::getline(fields, cls, '\t') || !std::getline(fields, name, '\t') ||
        !std::getline(fields, value, '\t')) {
      std::cerr << argv[1] << ":" << line_no << ": malformed row\n";
      return 1;
    }
    int t = table_of_class(static_cast<unsigned>(std::strtoul(cls.c_str(), nullptr, 16)));
    if (t < 0) {
      std::cerr << argv[1] << ":" << line_no << ": unknown class " << cls << "\n";
      return 1;
    }
    Row row{static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 16)), name};
    if (!row_is_valid(static_cast<unsigned>(std::strtoul(cls.c_str(), nullptr, 16)), row)) {
      std::cerr << argv[1] << ":" << line_no << ": invalid row for class " << cls << "\n";
      return 1;
    }
    tables[t].push_back(row);
  }

  // Names must stay distinct when case is ignored, across all classes.
  std::vector<std::string> all_names;
  std::size_t longest = 0;
  for (const std::vector<Row>& table : tables)
    for (const Row& r : table) {
      all_names.push_back(lower(r.name));
      longest = std::max(longest, r.name.size());
    }
  std::sort(all_names.begin(), all_names.end());
  auto duplicate = std::adjacent_find(all_names.begin(), all_names.end());
  if (duplicate != all_names.end()) {
    std::cerr << argv[1] << ": name " << *duplicate << " occurs twice (case ignored)\n";
    return 1;
  }

  std::ofstream out(argv[2]);
  out << "// Generated from data/builtins.tsv by tools/gen_builtins.cpp; do not edit.\n";
  out << "constexpr int BUILTIN_NAME_MAX = " << longest << ";  // longest name\n";
  for (int t = 0; t < 4; t++) {
    std::vector<Row> by_name = tables[t];
    for (Row& r : by_name) r.name = lower(r.name);
    std::sort(by_name.begin(), by_name.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    write_table(out, "by_name_", t, by_name);
    std::vector<Row> by_value = tables[t];
    // Stable: of two names with one value the first in the data file is kept first.
    std::stable_sort(by_value.begin(), by_value.end(),
                     [](const Row& a, const Row& b) { return a.value < b.value; });
    write_table(out, "by_value_", t, by_value);
  }
  out << "const BuiltinTable builtins_by_name[4] = {\n";
  for (int t = 0; t < 4; t++) out << "  {by_name_" << t << ", " << tables[t].size() << "},\n";
  out << "};\nconst BuiltinTable builtins_by_value[4] = {\n";
  for (int t = 0; t < 4; t++) out << "  {by_value_" << t << ", " << tables[t].size() << "},\n";
  out << "};\n";
  return out ? 0 : 1;
}
