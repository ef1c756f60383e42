#include "harness/harness.hpp"

#include <chrono>
#include <exception>
#include <iostream>
#include <random>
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
constexpr int exit_no_tests = 4;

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
                planned.test, CaseStatus::ignored, std::nullopt, planned.ignore_reason, {}, {}});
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

// The console's reporter, and beside it that of --logfile; nothing when the file
// cannot be written (said on standard error).
std::unique_ptr<Reporter> reporters_for(const Options& options, const std::string& program) {
    ReportDetail detail{options.report_time, options.show_output};
    std::unique_ptr<Reporter> console = make_reporter(
        ReportStyle{options.format, use_color(options.color), program, detail}, std::cout);
    if (!options.logfile) {
        return console;
    }
    auto file = open_report_file(*options.logfile, options.logfile_format, program, detail);
    if (auto* error = std::get_if<std::string>(&file)) {
        std::cerr << "error: cannot write the report file " << *options.logfile << ": " << *error
                  << "\n";
        return nullptr;
    }
    return make_tee_reporter(std::move(console),
                             std::move(std::get<std::unique_ptr<Reporter>>(file)));
}

std::vector<const TestDescriptor*> ordered_cases(const Selection& selection,
                                                 const Options& options) {
    std::vector<const TestDescriptor*> cases = cases_to_run(selection);
    if (options.shuffle) {
        std::uint64_t seed = options.shuffle_seed.value_or(std::random_device{}());
        std::cerr << "shuffling the cases with seed " << seed << " (replay: --shuffle-seed " << seed
                  << ")\n";
        shuffle_cases(cases, seed);
    }
    return cases;
}

// Says on standard error that nothing was selected; true when that fails the run.
bool nothing_selected(const Selection& selection, const Options& options) {
    if (!selection.cases.empty()) {
        return false;
    }
    std::cerr << (options.fail_if_no_tests ? "error" : "warning") << ": no test case was selected ("
              << selection.filtered_out << " filtered out by the filters, --skip and --ignored)"
              << (options.fail_if_no_tests ? "; --fail-if-no-tests makes this a failure" : "")
              << "\n";
    return options.fail_if_no_tests;
}

int run_selected(const Selection& selection, const Options& options, const std::string& program) {
    auto started_at = std::chrono::steady_clock::now();
    std::unique_ptr<Reporter> reporter = reporters_for(options, program);
    if (!reporter) {
        return exit_usage_error;
    }

    // Before any thread exists, so that every thread inherits the mask.
    BlockedInterrupts blocked;
    std::stop_source interrupt;
    InterruptWatcher watcher(interrupt);

    reporter->suite_started(selection.cases.size());
    report_ignored(selection, *reporter);
    RunSettings settings{options.test_threads.value_or(0),
                         CaseContext{options.run_timeout, interrupt.get_token()},
                         long_run_threshold};
    RunOutcome outcome = run_cases(ordered_cases(selection, options), settings, *reporter);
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
    bool fail_for_nothing = nothing_selected(selection, options);
    if (options.list) {
        print_listing(std::cout, selection, options.format);
        return fail_for_nothing ? exit_no_tests : exit_all_passed;
    }
    try {
        int status = run_selected(selection, options, program);
        return fail_for_nothing && status == exit_all_passed ? exit_no_tests : status;
    } catch (const std::exception& error) {
        std::cerr << "error: the run could not go on: " << error.what() << "\n";
        return exit_case_failed;
    }
}

}  // namespace harness
