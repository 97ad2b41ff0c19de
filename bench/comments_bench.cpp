// Cost of wrapping one comment paragraph of 10 000 words into records.
#include <benchmark/benchmark.h>

#include <string>

#include "common/varfile.h"
#include "pack/comments.h"
#include "pack/context.h"

namespace {

void BM_FlushParagraph(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));
  std::string paragraph;
  for (int i = 0; i < words; i++) {
    if (i > 0) paragraph += ' ';
    // The test for 5 comes first, so word 15 is "register" although 3 divides it too; words 0 to 5
    // are register, loop, loop, a, loop, register.
    paragraph += i % 5 == 0 ? "register" : i % 3 == 0 ? "a" : "loop";
  }
  VarEntry var;
  std::unique_ptr<PackContext> context = pack_context_new(SymbolCase::SENSITIVE, &var);
  for (auto _ : state) {
    state.PauseTiming();
    // Reset with the clock stopped, so that each iteration flushes the same paragraph into empty
    // data and the copying is not timed.
    var.data.clear();
    context->pending_text = paragraph;
    state.ResumeTiming();
    flush_comment(context.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(paragraph.size()));
}

BENCHMARK(BM_FlushParagraph)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
