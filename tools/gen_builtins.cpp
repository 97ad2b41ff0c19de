// Build-time generator of the builtin constant tables: reads data/builtins.tsv
// (class<TAB>name<TAB>value, hexadecimal) and writes C++ tables sorted by name
// (lower-case names, for srcpack) and by value (for srcunpack).
#include <algorithm>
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
  out << "static const BuiltinRow " << prefix << index << "[] = {\n";
  for (const Row& r : rows) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%05Xu", r.value);
    out << "  {" << buf << ", \"" << r.name << "\"},\n";
  }
  out << "};\n";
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
    tables[t].push_back({static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 16)), name});
  }

  std::ofstream out(argv[2]);
  out << "// Generated from data/builtins.tsv by tools/gen_builtins.cpp; do not edit.\n";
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
  for (int t = 0; t < 4; t++)
    out << "  {by_name_" << t << ", " << tables[t].size() << "},\n";
  out << "};\nconst BuiltinTable builtins_by_value[4] = {\n";
  for (int t = 0; t < 4; t++)
    out << "  {by_value_" << t << ", " << tables[t].size() << "},\n";
  out << "};\n";
  return out ? 0 : 1;
}
