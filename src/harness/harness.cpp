#include "harness/harness.hpp"

#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "harness/interrupts.hpp"
#include "harness/options.hpp"
#include "harness/reporter.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"

namespace harness {
namespace {

constexpr int exit_all_passed = 0;
constexpr int exit_usage_error = 2;
constexpr int exit_case_failed = 101;

std::string program_name(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) {
        return "tests";
    }
    std::string_view path = argv[0];
    return std::string(path.substr(path.rfind('/') + 1));
}

SuiteSummary summarize(const Selection& selection, const RunOutcome& outcome) {
    SuiteSummary summary;
    summary.filtered_out = selection.filtered_out;
    for (const PlannedCase& planned : selection.cases) {
        summary.ignored += planned.run ? 0 : 1;
    }
    for (const CaseResult& result : outcome.results) {
        (result.status == CaseStatus::passed ? summary.passed : summary.failed) += 1;
    }
    summary.not_started = outcome.not_started;
    return summary;
}

void report_ignored(const Selection& selection, Reporter& reporter) {
    for (const PlannedCase& planned : selection.cases) {
        if (!planned.run) {
            reporter.case_finished(CaseResult{
                planned.test, CaseStatus::ignored, std::nullopt, planned.ignore_reason, {}});
        }
    }
}

std::vector<const TestDescriptor*> cases_to_run(const Selection& selection) {
    std::vector<const TestDescriptor*> cases;
    for (const PlannedCase& planned : selection.cases) {
        if (planned.run) {
            cases.push_back(planned.test);
        }
    }
    return cases;
}

int run_selected(const Selection& selection, const Options& options, const std::string& program) {
    auto started_at = std::chrono::steady_clock::now();
    std::unique_ptr<Reporter> reporter =
        make_reporter(ReportStyle{options.format, use_color(options.color), program}, std::cout);

    // Before any thread exists, so that every thread inherits the mask.
    BlockedInterrupts blocked;
    std::stop_source interrupt;
    InterruptWatcher watcher(interrupt);

    reporter->suite_started(selection.cases.size());
    report_ignored(selection, *reporter);
    RunSettings settings{options.test_threads.value_or(0),
                         CaseContext{options.run_timeout, interrupt.get_token()},
                         long_run_threshold};
    RunOutcome outcome = run_cases(cases_to_run(selection), settings, *reporter);
    auto elapsed = std::chrono::steady_clock::now() - started_at;
    watcher.stop();

    SuiteSummary summary = summarize(selection, outcome);
    summary.elapsed = elapsed;
    summary.interrupted_by = watcher.received();
    reporter->suite_finished(summary);

    if (summary.interrupted_by) {
        return 128 + *summary.interrupted_by;
    }
    return summary.failed == 0 ? exit_all_passed : exit_case_failed;
}

}  // namespace

int run_main(std::span<const TestDescriptor> cases, int argc, char** argv) {
    std::string program = program_name(argc, argv);
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    auto parsed = parse_options(args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "error: " << error->message << "\n"
                  << "Run '" << program << " --help' for the options.\n";
        return exit_usage_error;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << help_text(program) << std::flush;
        return exit_all_passed;
    }
    Selection selection = select_cases(cases, options);
    if (options.list) {
        print_listing(std::cout, selection, options.format);
        return exit_all_passed;
    }
    try {
        return run_selected(selection, options, program);
    } catch (const std::exception& error) {
        std::cerr << "error: the run could not go on: " << error.what() << "\n";
        return exit_case_failed;
    }
}

}  // namespace harness
