// Cost of symbol lookups: first use of 10 000 distinct names (legal ones, and
// ones that need a counter), and lookups of names already in the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/context.h"
#include "pack/symtab.h"

namespace {

// Both the count of generated names and the modulus that numbers them, so the multiplier in
// make_names must share no factor with it.
constexpr int NAME_COUNT = 10000;
const SourcePosition where{"bench.asm", 1};

std::vector<std::string> make_names(const char* format) {
  std::vector<std::string> names;
  char name[64];
  // 7919 has no factor in common with 10000, so the remainders are all different: 0, 7919, 5838
  // and so on. A repeated number would turn a first use into a lookup.
  for (int i = 0; i < NAME_COUNT; i++) {
    // Scatter the numbers so that insertions do not arrive in key order.
    std::snprintf(name, sizeof name, format, (i * 7919) % NAME_COUNT);
    names.push_back(name);
  }
  return names;
}

void run_new_names(benchmark::State& state, const char* format) {
  // Built before the timed loop, so formatting the names is not measured.
  std::vector<std::string> names = make_names(format);
  for (auto _ : state) {
    // A fresh table in each iteration makes every name new again; creating and destroying it is
    // part of the time.
    SymbolTablePtr table = symtab_new(SymbolCase::SENSITIVE);
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(symtab_map_name(table.get(), name.c_str(), where));
    }
  }
  // Counts names, not iterations, so the reported rate is per name.
  state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}

void BM_MapNewLegalNames(benchmark::State& state) { run_new_names(state, "label_%05d"); }
void BM_MapNewIllegalNames(benchmark::State& state) { run_new_names(state, "my-label-%05d"); }
void BM_MapNewLongNames(benchmark::State& state) {
  run_new_names(state, "ThisIsAVeryLongCamelCaseLabelNameNumber%05d");
}

void BM_LookUpKnownNames(benchmark::State& state) {
  std::vector<std::string> names = make_names("label_%05d");
  SymbolTablePtr table = symtab_new(SymbolCase::INSENSITIVE);
  // Fills the table before timing starts, so the loop below meets only known names.
  for (const std::string& name : names) symtab_map_name(table.get(), name.c_str(), where);
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(symtab_map_name(table.get(), name.c_str(), where));
    }
  }
  state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}

BENCHMARK(BM_MapNewLegalNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapNewIllegalNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapNewLongNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpKnownNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
