// Cost of translate_line on generated sources of 5 000 to 20 000 lines
// (instructions, labels, comments, data), per line, to show that it stays
// linear in the number of lines.
//
// `translate_bench --write-source FILE [LINES]` writes the generated source
// (20 000 lines by default) for timing srcpack as a whole process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/varfile.h"
#include "pack/comments.h"
#include "pack/context.h"
#include "pack/translate.h"

namespace {

// srcpack without options.
constexpr unsigned DEFAULT_FLAGS = DIALECT_AT_OCTAL;

// Blocks of 20 lines: a comment, a label, instructions of several forms, a
// loop back to the label and blank lines. Dense enough to be realistic, small
// enough that 20 000 lines still fit one variable.
const char* const block_body[] = {
    "        ld a, b",    "        inc hl", "        add hl, de", "        push bc", "        xor a",
    "        ld (hl), a", "        pop bc", "        ex de, hl",  "        or a",    "        dec c",
    "        rla",        "        cpl",    "        ld e, (hl)", "        ret z",
};

std::vector<std::string> make_source(int lines) {
  std::vector<std::string> source;
  source.reserve(static_cast<std::size_t>(lines));
  char text[64];
  for (int block = 0; source.size() < static_cast<std::size_t>(lines); block++) {
    std::snprintf(text, sizeof text, "; step %d", block);
    source.push_back(text);
    std::snprintf(text, sizeof text, "L%d:", block);
    source.push_back(text);
    for (const char* line : block_body) source.push_back(line);
    std::snprintf(text, sizeof text, "        djnz L%d", block);
    source.push_back(text);
    source.push_back("");
    source.push_back("");
    source.push_back("");
  }
  source.resize(static_cast<std::size_t>(lines));
  return source;
}

// A heavier mix: indexed operands, bcalls, equates, data with strings.
std::vector<std::string> make_dense_source(int lines) {
  std::vector<std::string> source;
  source.reserve(static_cast<std::size_t>(lines));
  char text[96];
  for (int i = 0; source.size() < static_cast<std::size_t>(lines); i++) {
    std::snprintf(text, sizeof text, "Value%d .equ Base + %d * 2  ; slot %d", i, i, i);
    source.push_back(text);
    std::snprintf(text, sizeof text, "Entry%d: ld a, (ix+%d)", i, i % 64);
    source.push_back(text);
    source.push_back("        bcall(_PutS) \\ res textInverse, (iy+textFlags)");
    std::snprintf(text, sizeof text, "        .db \"item %d\", 0, Value%d & 0FFh", i, i);
    source.push_back(text);
    source.push_back(";; a comment paragraph that continues over");
    source.push_back(";; two lines and is wrapped to the screen");
  }
  source.resize(static_cast<std::size_t>(lines));
  return source;
}

void translate_all(benchmark::State& state, const std::vector<std::string>& source) {
  for (auto _ : state) {
    VarEntry var;
    varentry_append(&var, nullptr, 22);
    std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &var);
    int line_number = 1;
    for (const std::string& line : source) {
      translate_line(context.get(), line.c_str(), line_number++, DEFAULT_FLAGS);
    }
    flush_comment(context.get());
    benchmark::DoNotOptimize(var.data.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(source.size()));
}

void BM_TranslateSource(benchmark::State& state) {
  translate_all(state, make_source(static_cast<int>(state.range(0))));
}

void BM_TranslateDenseSource(benchmark::State& state) {
  translate_all(state, make_dense_source(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_TranslateSource)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateDenseSource)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--write-source") == 0) {
    int lines = argc >= 4 ? std::atoi(argv[3]) : 20000;
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    for (const std::string& line : make_source(lines)) std::fprintf(out, "%s\n", line.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
