#include "harness/harness.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "harness/harness_error.hpp"
#include "harness/interrupts.hpp"
#include "harness/options.hpp"
#include "harness/program_choice.hpp"
#include "harness/report_file.hpp"
#include "harness/reporter.hpp"
#include "harness/run_guard.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"
#include "harness/wording.hpp"
#include "platform/console.hpp"
#include "platform/environment.hpp"
#include "platform/interrupt_requests.hpp"
#include "platform/private_directory.hpp"
#include "tempdir/temp_dir.hpp"
#include "text/utf8.hpp"

namespace harness {
namespace {

// Why writing to standard output fails. The stream keeps no error number; one more
// byte straight to the descriptor (harmless to an output that is already broken)
// shows it.
std::string standard_output_error() {
    const platform::SystemResult<void> written = platform::write_standard_output("\n");
    return written ? std::make_error_code(std::errc::io_error).message()
                   : written.error().code.message();
}

// Flushes `what` (the listing, the help text) to standard output; why it could not
// be written, if so.
std::optional<HarnessError> written_out(std::string_view what) {
    std::cout.flush();
    if (std::cout) {
        return std::nullopt;
    }
    return run_broken(std::string(what) +
                      " could not be written to standard output: " + standard_output_error());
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

// The console's reporter, and beside it that of --logfile; why the file cannot be
// opened, if so.
HarnessResult<std::unique_ptr<Reporter>> reporters_for(const Options& options,
                                                       const std::string& program) {
    ReportDetail detail{options.report_time, options.show_output};
    const bool color = use_color(options.color, platform::standard_output_is_terminal());
    std::unique_ptr<Reporter> console =
        make_reporter(ReportStyle{options.format, color, program, detail}, std::cout);
    if (!options.logfile) {
        return console;
    }
    const std::filesystem::path logfile = text::path_from_utf8(*options.logfile);
    auto file = open_report_file(logfile, options.logfile_format, program, detail);
    if (auto* error = std::get_if<HarnessError>(&file)) {
        return *error;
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

// What to say when nothing was selected: a warning, or under --fail-if-no-tests
// the error that fails the run.
std::optional<HarnessError> nothing_selected(const Selection& selection, const Options& options) {
    if (!selection.cases.empty()) {
        return std::nullopt;
    }
    std::string message = "no test case was selected (" + std::to_string(selection.filtered_out) +
                          " filtered out by the filters, --skip and --ignored)";
    if (!options.fail_if_no_tests) {
        return HarnessError{HarnessError::Kind::warning, std::move(message)};
    }
    return HarnessError{HarnessError::Kind::no_tests,
                        message + "; --fail-if-no-tests makes this a failure"};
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
            cancelled.cancellation = Cancellation::cut_off;
            cancelled.cancel_reason = cut_off_reason();
            reporter_.case_finished(cancelled);
        }
        check();
    }

    // Reports the cases the stop kept from starting.
    void not_started(std::span<const TestDescriptor* const> cases) {
        for (const TestDescriptor* test : cases) {
            CaseResult result{test, CaseStatus::cancelled, std::nullopt, std::nullopt, {}, {}, {}};
            result.cancellation = Cancellation::not_started;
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
            lost_ = run_broken("standard output: " + standard_output_error());
        } else {
            lost_ = reporter_.write_error();
        }
        if (lost_) {
            on_loss_.request_stop();
        }
    }

    // What could not be written and why, once something could not.
    const std::optional<HarnessError>& lost() const { return lost_; }

private:
    std::string cut_off_reason() const {
        if (auto signal_number = watcher_.received()) {
            return "cut off by " + signal_name(*signal_number);
        }
        return "cut off: " + cause();
    }

    std::string cause() const {
        if (auto signal_number = watcher_.received()) {
            return "interrupted by " + signal_name(*signal_number);
        }
        return lost_ ? "the report could not be written" : "the run was stopped";
    }

    Reporter& reporter_;
    std::stop_source on_loss_;
    const InterruptWatcher& watcher_;
    std::optional<HarnessError> lost_;
};

// The variables that name the temporary directory to the programs of each system:
// TMPDIR on POSIX systems, TMP (then TEMP) on Windows. Each is set on every system,
// so that a case's child finds the run's directory whichever it reads.
constexpr std::array<const char*, 3> temporary_directory_variables{"TMPDIR", "TMP", "TEMP"};

// The run's own temporary directory, which the cases and their children get as
// their temporary directory, so that one removal, here or by the guard, leaves
// nothing behind.
class RunDirectory {
public:
    static HarnessResult<RunDirectory> create() {
        auto created =
            tempdir::TempDir::create_in(platform::system_temporary_directory(), "handoff-run-");
        if (!created) {
            return run_broken("cannot", created.error());
        }
        return RunDirectory(std::move(created).value());
    }

    RunDirectory(RunDirectory&&) = default;
    RunDirectory& operator=(RunDirectory&&) = delete;
    ~RunDirectory() { restore_variables(); }

    const std::filesystem::path& path() const { return dir_.path(); }

    // What could not go, if anything was left.
    std::optional<HarnessError> remove() {
        restore_variables();
        if (const platform::SystemResult<void> removed = dir_.remove(); !removed) {
            return run_broken("could not", removed.error());
        }
        return std::nullopt;
    }

private:
    explicit RunDirectory(tempdir::TempDir dir) : dir_(std::move(dir)) {
        for (std::size_t i = 0; i < temporary_directory_variables.size(); ++i) {
            if (const char* previous = getenv(temporary_directory_variables[i])) {
                previous_[i] = previous;
            }
            // Only while this process runs a single thread.
            platform::set_variable(temporary_directory_variables[i], dir_.path().string());
        }
    }

    void restore_variables() {
        if (restored_ || dir_.path().empty()) {
            return;
        }
        restored_ = true;
        for (std::size_t i = 0; i < temporary_directory_variables.size(); ++i) {
            if (previous_[i]) {
                platform::set_variable(temporary_directory_variables[i], *previous_[i]);
            } else {
                platform::unset_variable(temporary_directory_variables[i]);
            }
        }
    }

    tempdir::TempDir dir_;
    std::array<std::optional<std::string>, temporary_directory_variables.size()> previous_;
    bool restored_ = false;
};

// Says `error` on standard error; its exit status.
int told(const HarnessError& error, const std::string& program) {
    tell(std::cerr, error, program);
    return exit_status(error);
}

// Says on standard error why the run could not be carried out, and tells the
// reporter, so that every report asked for says so too: the cases to run are
// cancelled as never run. Its exit status.
int not_carried_out(const HarnessError& why, Reporter& reporter, const Selection& selection,
                    const SuiteStart& start, std::chrono::steady_clock::time_point started_at,
                    const std::string& program) {
    tell(std::cerr, why, program);
    reporter.suite_started(start);
    report_ignored(selection, reporter);
    for (const TestDescriptor* test : start.to_run) {
        CaseResult result{test, CaseStatus::cancelled, std::nullopt, std::nullopt, {}, {}, {}};
        result.cancellation = Cancellation::not_run;
        result.cancel_reason = "not run: the run could not be carried out";
        reporter.case_finished(result);
    }
    SuiteSummary summary;
    summary.filtered_out = selection.filtered_out;
    summary.ignored = selection.cases.size() - start.to_run.size();
    summary.cancelled = start.to_run.size();
    summary.elapsed = std::chrono::steady_clock::now() - started_at;
    summary.not_carried_out = why.message;
    reporter.suite_finished(summary);
    std::cout.flush();
    if (!std::cout) {
        tell(std::cerr, run_broken("the report could not be written: standard output: " +
                                   standard_output_error()),
             program);
    } else if (auto lost = reporter.write_error()) {
        tell(std::cerr, run_broken("the report could not be written: " + lost->message), program);
    }
    return exit_run_broken;
}

// Runs the selection against the chosen program; when no program could be chosen,
// or the run cannot be set up, reports why instead.
int run_selected(const Selection& selection, const Options& options, const std::string& program,
                 const HarnessResult<std::filesystem::path>& chosen) {
    auto started_at = std::chrono::steady_clock::now();
    auto reporters = reporters_for(options, program);
    if (auto* error = std::get_if<HarnessError>(&reporters)) {
        if (const auto* unusable = std::get_if<HarnessError>(&chosen)) {
            tell(std::cerr, *unusable, program);
        }
        return told(*error, program);
    }
    std::unique_ptr<Reporter> reporter = std::get<std::unique_ptr<Reporter>>(std::move(reporters));
    if (const auto* unusable = std::get_if<HarnessError>(&chosen)) {
        return not_carried_out(*unusable, *reporter, selection,
                               planned_start(selection, options, {}), started_at, program);
    }
    const std::filesystem::path& program_under_test = std::get<std::filesystem::path>(chosen);
    auto created = RunDirectory::create();
    if (auto* error = std::get_if<HarnessError>(&created)) {
        return not_carried_out(*error, *reporter, selection,
                               planned_start(selection, options, program_under_test), started_at,
                               program);
    }
    RunDirectory& run_directory = std::get<RunDirectory>(created);
    auto started_guard = RunGuard::start(run_directory.path());
    if (!started_guard) {
        return not_carried_out(run_broken("cannot", started_guard.error()), *reporter, selection,
                               planned_start(selection, options, program_under_test), started_at,
                               program);
    }
    std::unique_ptr<RunGuard> guard = std::move(started_guard).value();

    // Before any thread exists, so that every thread inherits the mask.
    platform::HeldInterrupts held;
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
                                     guard.get(), program_under_test, nullptr,
                                     options.keep_sandbox ? std::optional(
                                                                run_directory.path().parent_path())
                                                          : std::nullopt},
                         long_run_threshold};
    RunOutcome outcome = run_cases(start.to_run, settings, report);
    report.not_started(outcome.not_started);
    auto elapsed = std::chrono::steady_clock::now() - started_at;
    watcher.stop();

    SuiteSummary summary = summarize(selection, outcome);
    summary.elapsed = elapsed;
    summary.interrupted_by = watcher.received();
    if (report.lost()) {
        summary.report_lost = report.lost()->message;
    }
    summary.empty_selection_fails = selection.cases.empty() && options.fail_if_no_tests;
    reporter->suite_finished(summary);
    report.check();
    const std::optional<HarnessError> left = run_directory.remove();

    if (left) {
        tell(std::cerr, *left, program);
    }
    if (report.lost()) {
        tell(std::cerr, run_broken("the report could not be written: " + report.lost()->message),
             program);
    }
    if (summary.interrupted_by) {
        return platform::exit_status_on({*summary.interrupted_by});
    }
    if (left || report.lost()) {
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
    platform::report_lost_output_as_errors();
    std::string program = program_name(argc, argv);
    if (!platform::standard_output_is_open()) {
        // Whatever opened next would take its place and receive the report.
        std::cerr << "error: standard output is closed; there is nowhere to report to\n";
        return exit_run_broken;
    }
    std::vector<std::string_view> args = arguments(argc, argv);
    auto parsed = parse_options(args);
    if (auto* error = std::get_if<HarnessError>(&parsed)) {
        return told(*error, program);
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << help_text(program, program_choice.environment_variable);
        const std::optional<HarnessError> lost = written_out("the help text");
        return lost ? told(*lost, program) : exit_all_passed;
    }
    if (options.version) {
        std::cout << program << " " << version << "\n";
        const std::optional<HarnessError> lost = written_out("the version");
        return lost ? told(*lost, program) : exit_all_passed;
    }
    Selection selection = select_cases(cases, options);
    const std::optional<HarnessError> empty = nothing_selected(selection, options);
    const int empty_status = empty ? told(*empty, program) : exit_all_passed;
    if (options.list) {
        print_listing(std::cout, selection, options.format);
        const std::optional<HarnessError> lost = written_out("the listing");
        return lost ? told(*lost, program) : empty_status;
    }
    auto chosen = choose_program(program_choice, options.program);
    if (auto* error = std::get_if<HarnessError>(&chosen);
        error != nullptr && error->kind != HarnessError::Kind::run_broken) {
        return told(*error, program);
    }
    try {
        return run_selected(selection, options, program, chosen);
    } catch (const std::exception& error) {
        std::cerr << "error: the run could not go on: " << error.what() << "\n";
        return exit_run_broken;
    }
}

}  // namespace harness
