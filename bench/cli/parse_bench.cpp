// The cost of try-parsing the legacy `_psyche-wrapper` command line, which
// builds a new command definition on every call, next to the cost of
// building the definition alone.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/definition.hpp"
#include "cli/try_parse.hpp"

namespace {

void try_parse_legacy_wrapper(benchmark::State& state) {
    const std::vector<std::string> argv = {"rook", "_psyche-wrapper", "quarry", "480",
                                           "30",   "quarry-session"};
    for (auto _ : state) {
        auto result = cli::try_parse(argv);
        if (!std::holds_alternative<cli::Cli>(result)) {
            state.SkipWithError("the legacy vector did not parse");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

void build_definition(benchmark::State& state) {
    for (auto _ : state) {
        auto definition = cli::make_definition();
        benchmark::DoNotOptimize(definition.get());
    }
}

BENCHMARK(try_parse_legacy_wrapper)->Unit(benchmark::kMicrosecond);
BENCHMARK(build_definition)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
