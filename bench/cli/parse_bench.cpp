// The cost of try-parsing the legacy `_psyche-wrapper` command line, next to
// a command line that uses options and a trailing list, and to the help page
// of the top level.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "cli/try_parse.hpp"

namespace {

void parse_each_time(benchmark::State& state, const std::vector<std::string>& argv,
                     bool expect_command) {
    for (auto _ : state) {
        auto result = cli::try_parse(argv);
        if (std::holds_alternative<cli::Cli>(result) != expect_command) {
            state.SkipWithError("the command line did not parse as expected");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

void try_parse_legacy_wrapper(benchmark::State& state) {
    parse_each_time(state, {"rook", "_psyche-wrapper", "quarry", "480", "30", "quarry-session"},
                    true);
}

void try_parse_options_and_list(benchmark::State& state) {
    parse_each_time(
        state,
        {"rook", "new-alarm", "--message-file=body.txt", "me", "5m", "--", "wake", "up", "-h"},
        true);
}

void try_parse_top_level_help(benchmark::State& state) {
    parse_each_time(state, {"rook", "--help"}, false);
}

BENCHMARK(try_parse_legacy_wrapper)->Unit(benchmark::kMicrosecond);
BENCHMARK(try_parse_options_and_list)->Unit(benchmark::kMicrosecond);
BENCHMARK(try_parse_top_level_help)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
