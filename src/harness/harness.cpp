#include "harness/harness.hpp"

#include <fcntl.h>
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
#include "harness/program_choice.hpp"
#include "harness/report_file.hpp"
#include "harness/reporter.hpp"
#include "harness/run_guard.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"
#include "harness/wording.hpp"
#include "tempdir/temp_dir.hpp"

namespace harness {
namespace {

// Why writing to standard output fails. The stream keeps no error number; one more
// byte straight to the descriptor (harmless to an output that is already broken)
// shows it.
std::string standard_output_error() {
    ssize_t written = -1;
    do {
        written = ::write(STDOUT_FILENO, "\n", 1);
    } while (written < 0 && errno == EINTR);
    return std::generic_category().message(written < 0 ? errno : EIO);
}

// Flushes `what` (the listing, the help text) to standard output; false, having
// said why, when it could not be written.
bool written_out(std::string_view what) {
    std::cout.flush();
    if (std::cout) {
        return true;
    }
    std::cerr << "error: " << what
              << " could not be written to standard output: " << standard_output_error() << "\n";
    return false;
}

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
        switch (result.status) {
            case CaseStatus::passed:
                ++summary.passed;
                break;
            case CaseStatus::cancelled:
                ++summary.cancelled;
                break;
            default:
                ++summary.failed;
        }
    }
    summary.cancelled += outcome.not_started.size();
    return summary;
}

void report_ignored(const Selection& selection, Reporter& reporter) {
    for (const PlannedCase& planned : selection.cases) {
        if (!planned.run) {
            reporter.case_finished(CaseResult{
                planned.test, CaseStatus::ignored, std::nullopt, planned.ignore_reason, {}, {}, {}});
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
// cannot be opened (said on standard error).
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

// The cases to run in the order they start, with the shuffle seed when shuffled.
SuiteStart planned_start(const Selection& selection, const Options& options,
                         const std::filesystem::path& program) {
    SuiteStart start{selection.cases.size(), cases_to_run(selection), program.string(), {}};
    if (options.shuffle) {
        std::uint64_t seed = options.shuffle_seed.value_or(std::random_device{}());
        std::cerr << "shuffling the cases with seed " << seed << " (replay: --shuffle-seed " << seed
                  << ")\n";
        shuffle_cases(start.to_run, seed);
        start.shuffle_seed = seed;
    }
    return start;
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

// Passes the runner's events to the reporter and checks the report after each, so
// that a report which can no longer be written, to standard output or to the file,
// stops the run as an interrupt does: a green status must never stand for a report
// nobody received. Cases the stop cut off are reported cancelled, with its cause.
class CheckedReport final : public RunListener {
public:
    CheckedReport(Reporter& reporter, std::stop_source on_loss, const InterruptWatcher& watcher)
        : reporter_(reporter), on_loss_(std::move(on_loss)), watcher_(watcher) {}

    void case_started(const TestDescriptor& test) override {
        reporter_.case_started(test);
        check();
    }
    void case_running_long(const TestDescriptor& test) override {
        reporter_.case_running_long(test);
        check();
    }
    void case_finished(const CaseResult& result) override {
        if (result.status != CaseStatus::cancelled) {
            reporter_.case_finished(result);
        } else {
            CaseResult cancelled = result;
            cancelled.cancel_reason = "cut off: " + cause();
            reporter_.case_finished(cancelled);
        }
        check();
    }

    // Reports the cases the stop kept from starting.
    void not_started(std::span<const TestDescriptor* const> cases) {
        for (const TestDescriptor* test : cases) {
            CaseResult result{test, CaseStatus::cancelled, std::nullopt, std::nullopt, {}, {}, {}};
            result.cancel_reason = "not started: " + cause();
            reporter_.case_finished(result);
            check();
        }
    }

    void check() {
        if (lost_) {
            return;
        }
        std::cout.flush();
        if (!std::cout) {
            lost_ = "standard output: " + standard_output_error();
        } else {
            lost_ = reporter_.write_error();
        }
        if (lost_) {
            on_loss_.request_stop();
        }
    }

    // What could not be written and why, once something could not.
    const std::optional<std::string>& lost() const { return lost_; }

private:
    std::string cause() const {
        if (auto signal_number = watcher_.received()) {
            return "interrupted by " + signal_name(*signal_number);
        }
        return lost_ ? "the report could not be written" : "the run was stopped";
    }

    Reporter& reporter_;
    std::stop_source on_loss_;
    const InterruptWatcher& watcher_;
    std::optional<std::string> lost_;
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
        if (!created) {
            std::cerr << "error: cannot create a temporary directory in " << base << ": "
                      << created.error().code.message() << "\n";
            return std::nullopt;
        }
        return RunDirectory(std::move(created).value());
    }

    RunDirectory(RunDirectory&&) = default;
    RunDirectory& operator=(RunDirectory&&) = delete;
    ~RunDirectory() { restore_tmpdir(); }

    const std::filesystem::path& path() const { return dir_.path(); }

    // True when nothing is left; else says what could not go.
    bool remove() {
        restore_tmpdir();
        const std::filesystem::path path = dir_.path();
        if (const posix::SystemResult<void> removed = dir_.remove(); !removed) {
            std::cerr << "error: could not remove " << path << ": " << removed.error().code.message()
                      << "\n";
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

int run_selected(const Selection& selection, const Options& options, const std::string& program,
                 const std::filesystem::path& program_under_test) {
    auto started_at = std::chrono::steady_clock::now();
    std::unique_ptr<Reporter> reporter = reporters_for(options, program);
    if (!reporter) {
        return exit_run_broken;
    }
    std::optional<RunDirectory> run_directory = RunDirectory::create();
    if (!run_directory) {
        return exit_run_broken;
    }
    auto started_guard = RunGuard::start(run_directory->path());
    if (!started_guard) {
        std::cerr << "error: cannot start the watcher that cleans up after the run: "
                  << started_guard.error().code.message() << "\n";
        return exit_run_broken;
    }
    std::unique_ptr<RunGuard> guard = std::move(started_guard).value();

    // Before any thread exists, so that every thread inherits the mask.
    BlockedInterrupts blocked;
    std::stop_source interrupt;
    InterruptWatcher watcher(interrupt);
    CheckedReport report(*reporter, interrupt, watcher);

    const SuiteStart start = planned_start(selection, options, program_under_test);
    reporter->suite_started(start);
    report.check();
    report_ignored(selection, *reporter);
    report.check();
    RunSettings settings{options.test_threads.value_or(0),
                         CaseContext{options.run_timeout, interrupt.get_token(), nullptr,
                                     guard.get(), program_under_test},
                         long_run_threshold};
    RunOutcome outcome = run_cases(start.to_run, settings, report);
    report.not_started(outcome.not_started);
    auto elapsed = std::chrono::steady_clock::now() - started_at;
    watcher.stop();

    SuiteSummary summary = summarize(selection, outcome);
    summary.elapsed = elapsed;
    summary.interrupted_by = watcher.received();
    summary.report_lost = report.lost();
    summary.empty_selection_fails = selection.cases.empty() && options.fail_if_no_tests;
    reporter->suite_finished(summary);
    report.check();
    const bool nothing_left = run_directory->remove();

    if (report.lost()) {
        std::cerr << "error: the report could not be written: " << *report.lost() << "\n";
    }
    if (summary.interrupted_by) {
        return 128 + *summary.interrupted_by;
    }
    if (!nothing_left || report.lost()) {
        return exit_run_broken;
    }
    if (summary.failed != 0) {
        return exit_case_failed;
    }
    return summary.empty_selection_fails ? exit_no_tests : exit_all_passed;
}

std::vector<std::string_view> arguments(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}

int usage_error(const std::string& program, const std::string& message) {
    std::cerr << "error: " << message << "\n"
              << "Run '" << program << " --help' for the options.\n";
    return exit_usage_error;
}

// The version of the project this executable belongs to.
constexpr std::string_view version = HARNESS_VERSION;

}  // namespace

int run_main(std::span<const TestDescriptor> cases, int argc, char** argv) {
    return run_main(cases, ProgramUnderTest{}, argc, argv);
}

int run_main(std::span<const TestDescriptor> cases, const ProgramUnderTest& program_choice,
             int argc, char** argv) {
    // A closed reader of the report, or a file size limit, shows up as a failed
    // write rather than a silent death.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    std::string program = program_name(argc, argv);
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0) {
        // Whatever opened next would take its place and receive the report.
        std::cerr << "error: standard output is closed; there is nowhere to report to\n";
        return exit_run_broken;
    }
    std::vector<std::string_view> args = arguments(argc, argv);
    auto parsed = parse_options(args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
        return usage_error(program, error->message);
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << help_text(program, program_choice.environment_variable);
        return written_out("the help text") ? exit_all_passed : exit_run_broken;
    }
    if (options.version) {
        std::cout << program << " " << version << "\n";
        return written_out("the version") ? exit_all_passed : exit_run_broken;
    }
    Selection selection = select_cases(cases, options);
    bool fail_for_nothing = nothing_selected(selection, options);
    if (options.list) {
        print_listing(std::cout, selection, options.format);
        if (!written_out("the listing")) {
            return exit_run_broken;
        }
        return fail_for_nothing ? exit_no_tests : exit_all_passed;
    }
    auto chosen = choose_program(program_choice, options.program);
    if (auto* problem = std::get_if<ProgramProblem>(&chosen)) {
        if (problem->usage_error) {
            return usage_error(program, problem->message);
        }
        std::cerr << "error: " << problem->message << "\n";
        return exit_run_broken;
    }
    try {
        return run_selected(selection, options, program, std::get<std::filesystem::path>(chosen));
    } catch (const std::exception& error) {
        std::cerr << "error: the run could not go on: " << error.what() << "\n";
        return exit_run_broken;
    }
}

}  // namespace harness
