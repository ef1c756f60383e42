// The harness's command line, in the shape of the usual libtest options:
//   [FILTER...] --exact --skip PATTERN --ignored --include-ignored --list
//   --test-threads N --format pretty|terse|json|junit --color auto|always|never
//   -q --run-timeout SECONDS --logfile FILE --logfile-format json|junit --shuffle
//   --shuffle-seed N --report-time --show-output --fail-if-no-tests --program PATH
//   --keep-sandbox --help --version
// Both "--opt value" and "--opt=value" are accepted, though the next argument is
// never taken as a value when it is one of these options; "--" ends the options. Later
// occurrences of a single-valued option win. Parsing never prints or exits: a bad
// command line comes back as a usage HarnessError to be reported by the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "harness/case_context.hpp"
#include "harness/harness_error.hpp"

namespace harness {

enum class ReportFormat { pretty, terse, json, junit };
enum class ColorChoice { automatic, always, never };

// Which cases flagged ignore take part: none (reported ignored), only they, or all.
enum class IgnoredCases { report, run_only, run_too };

struct Options {
    std::vector<std::string> filters;
    std::vector<std::string> skips;
    bool exact = false;
    IgnoredCases ignored = IgnoredCases::report;
    bool list = false;
    bool help = false;
    std::optional<std::size_t> test_threads;  // absent: one thread per selected case
    ReportFormat format = ReportFormat::pretty;
    ColorChoice color = ColorChoice::automatic;
    std::chrono::seconds run_timeout = default_run_timeout;
    std::optional<std::string> logfile;  // a report file beside the console's report
    ReportFormat logfile_format = ReportFormat::junit;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;  // implies shuffle; absent: a new seed
    bool report_time = false;
    bool show_output = false;
    bool fail_if_no_tests = false;
    std::optional<std::string> program;  // the program under test, overriding the built-in one
    bool keep_sandbox = false;           // keep the sandboxes of failed cases
    bool version = false;

    bool operator==(const Options&) const = default;
};

// The largest --run-timeout accepted: a year, far beyond any real run, small enough
// that deadlines computed from it cannot overflow a clock.
inline constexpr std::chrono::seconds max_run_timeout{365L * 24 * 3600};

// `args` excludes the program name.
HarnessResult<Options> parse_options(std::span<const std::string_view> args);

// The full text printed for --help; with an `environment_variable`, the executable
// tests a program that --program or that variable may choose.
std::string help_text(std::string_view program, std::string_view environment_variable = {});

}  // namespace harness
