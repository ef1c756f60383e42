#include "harness/harness.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <exception>
#include <system_error>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "harness/interrupts.hpp"
#include "harness/options.hpp"
#include "harness/reporter.hpp"
#include "harness/run_guard.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"
#include "tempdir/temp_dir.hpp"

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

// Passes the runner's events to the reporter and flushes the report after each, so
// that a report which can no longer be written stops the run as an interrupt does:
// a green status must never stand for a report nobody received.
class CheckedReport final : public RunListener {
public:
    CheckedReport(Reporter& reporter, std::ostream& out, std::stop_source on_loss)
        : reporter_(reporter), out_(out), on_loss_(std::move(on_loss)) {}

    void case_started(const TestDescriptor& test) override {
        reporter_.case_started(test);
        check();
    }
    void case_running_long(const TestDescriptor& test) override {
        reporter_.case_running_long(test);
        check();
    }
    void case_finished(const CaseResult& result) override {
        reporter_.case_finished(result);
        check();
    }

    void check() {
        if (lost_) {
            return;
        }
        out_.flush();
        if (!out_) {
            lost_ = true;
            error_number_ = reason_of_loss();
            on_loss_.request_stop();
        }
    }

    bool lost() const { return lost_; }

    // The stream keeps no error number; one more byte straight to the descriptor
    // (harmless to a report that is already broken) shows why writing fails.
    static int reason_of_loss() {
        ssize_t written = -1;
        do {
            written = ::write(STDOUT_FILENO, "\n", 1);
        } while (written < 0 && errno == EINTR);
        return written < 0 ? errno : EIO;
    }

    int error_number() const { return error_number_; }

private:
    Reporter& reporter_;
    std::ostream& out_;
    std::stop_source on_loss_;
    bool lost_ = false;
    int error_number_ = 0;
};

std::filesystem::path configured_temp_base() {
    const char* configured = getenv("TMPDIR");
    return configured != nullptr && *configured != '\0' ? configured : "/tmp";
}

// The run's own temporary directory, which the cases and their children get as
// TMPDIR, so that one removal, here or by the guard, leaves nothing behind.
class RunDirectory {
public:
    static std::optional<RunDirectory> create() {
        const std::filesystem::path base = configured_temp_base();
        auto created = tempdir::TempDir::create_in(base, "handoff-run-");
        if (auto* error = std::get_if<std::error_code>(&created)) {
            std::cerr << "error: cannot create a temporary directory in " << base << ": "
                      << error->message() << "\n";
            return std::nullopt;
        }
        return RunDirectory(std::get<tempdir::TempDir>(std::move(created)));
    }

    RunDirectory(RunDirectory&&) = default;
    RunDirectory& operator=(RunDirectory&&) = delete;
    ~RunDirectory() { restore_tmpdir(); }

    const std::filesystem::path& path() const { return dir_.path(); }

    // True when nothing is left; else says what could not go.
    bool remove() {
        restore_tmpdir();
        const std::filesystem::path path = dir_.path();
        if (std::error_code error = dir_.remove()) {
            std::cerr << "error: could not remove " << path << ": " << error.message() << "\n";
            return false;
        }
        return true;
    }

private:
    explicit RunDirectory(tempdir::TempDir dir) : dir_(std::move(dir)) {
        const char* previous = getenv("TMPDIR");
        if (previous != nullptr) {
            previous_ = previous;
        }
        // Only while this process runs a single thread.
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }

    void restore_tmpdir() {
        if (restored_ || dir_.path().empty()) {
            return;
        }
        restored_ = true;
        if (previous_) {
            setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    tempdir::TempDir dir_;
    std::optional<std::string> previous_;
    bool restored_ = false;
};

int run_selected(const Selection& selection, const Options& options, const std::string& program) {
    auto started_at = std::chrono::steady_clock::now();
    std::unique_ptr<Reporter> reporter = reporters_for(options, program);
    if (!reporter) {
        return exit_usage_error;
    }
    std::optional<RunDirectory> run_directory = RunDirectory::create();
    if (!run_directory) {
        return exit_case_failed;
    }
    auto started_guard = RunGuard::start(run_directory->path());
    if (auto* error = std::get_if<std::error_code>(&started_guard)) {
        std::cerr << "error: cannot start the watcher that cleans up after the run: "
                  << error->message() << "\n";
        return exit_case_failed;
    }
    std::unique_ptr<RunGuard> guard = std::get<std::unique_ptr<RunGuard>>(std::move(started_guard));

    // A closed reader of the report shows up as a failed write, not as a silent death.
    signal(SIGPIPE, SIG_IGN);
    // Before any thread exists, so that every thread inherits the mask.
    BlockedInterrupts blocked;
    std::stop_source interrupt;
    InterruptWatcher watcher(interrupt);
    CheckedReport report(*reporter, std::cout, interrupt);

    reporter->suite_started(selection.cases.size());
    report_ignored(selection, *reporter);
    report.check();
    RunSettings settings{options.test_threads.value_or(0),
                         CaseContext{options.run_timeout, interrupt.get_token(), nullptr, guard.get()},
                         long_run_threshold};
    RunOutcome outcome = run_cases(ordered_cases(selection, options), settings, report);
    auto elapsed = std::chrono::steady_clock::now() - started_at;
    watcher.stop();

    SuiteSummary summary = summarize(selection, outcome);
    summary.elapsed = elapsed;
    summary.interrupted_by = watcher.received();
    reporter->suite_finished(summary);
    report.check();
    const bool nothing_left = run_directory->remove();

    if (summary.interrupted_by) {
        return 128 + *summary.interrupted_by;
    }
    if (!nothing_left) {
        return exit_case_failed;
    }
    if (report.lost()) {
        std::cerr << "error: the report could not be written to standard output: "
                  << std::generic_category().message(report.error_number()) << "\n";
        return exit_case_failed;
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
