// The dialects of -f are named outside the program too: the web page's
// select, the bash completion, the fuzz target and the build comparison. Each
// must offer every dialect of srcpack's table and no name the table lacks, so
// that a new dialect cannot miss one of them silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pack/options.h"
#include "tests/support/files.h"

namespace {

const std::filesystem::path ROOT = QRN_SOURCE_DIR;

// Every match of the first group of `pattern` in `text`.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

// The part of `text` from `start` up to the next `stop`.
std::string between(const std::string& text, const std::string& start, const std::string& stop) {
  std::size_t from = text.find(start);
  if (from == std::string::npos) return "";
  std::size_t to = text.find(stop, from + start.size());
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(DialectNames, EveryPlaceThatNamesTheDialectsOffersTheTablesOwn) {
  std::vector<std::string> table = srcpack_dialect_names();
  ASSERT_GE(table.size(), 6u);
  const std::set<std::string> primary(table.begin(), table.end());

  const std::string page = read_file(ROOT / "web" / "index.html");
  const std::string completion = read_file(ROOT / "completion" / "qrntools.bash");
  const std::string fuzz = read_file(ROOT / "fuzz" / "srcpack_fuzz.cpp");
  const std::string compare = read_file(ROOT / "tests" / "compare_builds.sh");
  const struct {
    const char* place;
    std::vector<std::string> names;
  } places[] = {
      {"web/index.html's format select",
       // A choice marked data-none gives no -f (Brass sources are read without one).
       matches(between(page, "<select id=\"format\"", "</select>"), "<option value=\"([a-z]+)\"(?! data-none)")},
      {"completion/qrntools.bash after -f",
       matches(between(between(completion, "-f | --format)", "return 0"), "-W \"", "\" "), "([a-z]+)")},
      {"fuzz/srcpack_fuzz.cpp's formats", matches(between(fuzz, "formats[", "};"), "\"([a-z]+)\"")},
      {"tests/compare_builds.sh's option sets", matches(between(compare, "option_sets=(", ")"), "-f ([a-z]+)")},
  };
  for (const auto& p : places) {
    ASSERT_FALSE(p.names.empty()) << p.place << " names no dialect: has it moved?";
    std::set<std::string> offered;
    for (const std::string& name : p.names) {
      // Short names (t, zds...) are fine where a place tries them; an unknown name is not.
      EXPECT_TRUE(srcpack_dialect_flags(name.c_str()).has_value())
          << p.place << " names '" << name << "', no dialect";
      if (primary.count(name) != 0) offered.insert(name);
    }
    EXPECT_EQ(offered, primary) << p.place << " does not offer every dialect";
  }
}

}  // namespace
