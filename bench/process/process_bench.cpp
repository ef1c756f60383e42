// The cost of one run of /bin/true through process::run, next to a bare
// posix_spawn + waitpid of the same program, and the ratio of the two.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "process/process.hpp"

extern char** environ;

namespace {

constexpr const char* program = "/bin/true";

void run_through_runner(benchmark::State& state) {
    const process::Command command{program, {}, {}, {}, {}, {}};
    for (auto _ : state) {
        auto outcome = process::run(command);
        if (!outcome) {
            state.SkipWithError("process::run failed");
            break;
        }
    }
}

void bare_spawn_and_wait(benchmark::State& state) {
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
    }
}

// The child's work does not show in this process's CPU time, so wall time counts.
// Repetitions (interleaved with --benchmark_enable_random_interleaving) spread the
// noise of a shared machine over both.
BENCHMARK(bare_spawn_and_wait)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(run_through_runner)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints as usual and keeps each benchmark's time per iteration, one per repetition;
// the ratio compares medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratio() {
        double bare = median("bare_spawn_and_wait");
        double runner = median("run_through_runner");
        if (bare > 0 && runner > 0) {
            std::printf(
                "median per run: process::run %.0f us, posix_spawn+waitpid %.0f us, "
                "ratio %.2f\n",
                runner, bare, runner / bare);
        }
    }

private:
    double median(const std::string& name) {
        std::vector<double>& times = times_[name];
        if (times.empty()) {
            return 0;
        }
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }

    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
