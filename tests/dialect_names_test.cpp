// The dialects of -f are named outside the program too: the web page's
// select, the bash completion, the fuzz target and the build comparison. Each
// must offer every dialect of srcpack's table and no name the table lacks, so
// that a new dialect cannot miss one of them silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pack/options.h"
#include "tests/support/files.h"

namespace {

const std::filesystem::path ROOT = QRN_SOURCE_DIR;

// The lower-case words of `text` that follow `before`, each up to the first
// character that is no lower-case letter; with `unless`, not those whose word
// is followed by it. (No std::regex: g++ 12 warns inside it under the sanitizers.)
std::vector<std::string> words_after(const std::string& text, const std::string& before,
                                     const std::string& unless = "") {
  std::vector<std::string> words;
  for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    std::size_t start = at + before.size(), end = start;
    while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') end++;
    if (end == start) continue;
    if (!unless.empty() && text.compare(end, unless.size(), unless) == 0) continue;
    words.push_back(text.substr(start, end - start));
  }
  return words;
}

// The blank-separated words of `text`.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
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
       words_after(between(page, "<select id=\"format\"", "</select>"), "<option value=\"", "\" data-none")},
      {"completion/qrntools.bash after -f",
       words_of(between(between(completion, "-f | --format)", "return 0"), "-W \"", "\" ").substr(4))},
      {"fuzz/srcpack_fuzz.cpp's formats", words_after(between(fuzz, "formats[", "};"), "\"")},
      {"tests/compare_builds.sh's option sets", words_after(between(compare, "option_sets=(", ")"), "-f ")},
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
