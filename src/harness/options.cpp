/*
 * Turns the command line into an Options value and supplies the help text. Arguments are taken
 * strictly left to right from a cursor: each is a filter, a flag or an option with a value, and
 * the first error ends parsing. Rules that involve two options are checked only after the last
 * argument, so their order on the command line does not matter. An option's name appears both in a
 * predicate that recognises it and in the function that applies it, and these have to be kept in
 * step.
 */
#include "harness/options.hpp"

#include <charconv>
#include <limits>

namespace harness {
namespace {

// Cursor over the arguments that knows how to fetch an option's value.
class ArgumentStream {
public:
    explicit ArgumentStream(std::span<const std::string_view> args) : args_(args) {}

    bool done() const { return next_ == args_.size(); }
    // Does not check the end; call it only while done() is false.
    std::string_view take() { return args_[next_++]; }

    // The value of an option: the text after '=' when `inline_value` is present,
    // else the next argument unless it is an option itself.
    template <typename IsOption>
    std::optional<std::string_view> value_of(std::optional<std::string_view> inline_value,
                                             IsOption is_option) {
        // An inline value is taken as it stands, even when empty or shaped like an option:
        // "--skip=--list" skips names containing "--list", whereas "--skip --list" yields no
        // value.
        if (inline_value) {
            return inline_value;
        }
        // Nothing is consumed when the value is missing. An argument with a dash that is no known
        // option still counts as a value, so "--skip -x" gives "-x".
        if (done() || is_option(args_[next_])) {
            return std::nullopt;
        }
        return take();
    }

private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
};

// Accepts plain decimal digits only. "12x" stops before the end, "-5" and "+5" do not parse as
// unsigned, a number too large sets the error, and "0" is refused by the last test.
std::optional<unsigned long long> parse_positive(std::string_view text) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value == 0) {
        return std::nullopt;
    }
    return value;
}

// Differs from parse_positive in accepting 0, which is a valid seed.
std::optional<std::uint64_t> parse_seed(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Names are matched exactly, including case: "JSON" gives nullopt.
std::optional<ReportFormat> parse_format(std::string_view text) {
    if (text == "pretty")
        return ReportFormat::pretty;
    if (text == "terse")
        return ReportFormat::terse;
    if (text == "json")
        return ReportFormat::json;
    if (text == "junit")
        return ReportFormat::junit;
    return std::nullopt;
}

std::optional<ColorChoice> parse_color(std::string_view text) {
    if (text == "auto")
        return ColorChoice::automatic;
    if (text == "always")
        return ColorChoice::always;
    if (text == "never")
        return ColorChoice::never;
    return std::nullopt;
}

std::string invalid_value(std::string_view option, std::string_view value, std::string_view want) {
    return "invalid value '" + std::string(value) + "' for " + std::string(option) + ": expected " +
           std::string(want);
}

// Applies one option with a value; returns an error text on a bad value.
std::optional<std::string> apply_valued(Options& options, std::string_view name,
                                        std::string_view value) {
    // Patterns accumulate, while the other options here overwrite an earlier value.
    if (name == "--skip") {
        options.skips.emplace_back(value);
    } else if (name == "--test-threads") {
        auto threads = parse_positive(value);
        // The second test matters where size_t is narrower than unsigned long long; there the cast
        // below would otherwise cut the number down.
        if (!threads || *threads > std::numeric_limits<std::size_t>::max()) {
            return invalid_value(name, value, "a positive integer");
        }
        options.test_threads = static_cast<std::size_t>(*threads);
    } else if (name == "--format") {
        auto format = parse_format(value);
        if (!format) {
            return invalid_value(name, value, "pretty, terse, json or junit");
        }
        options.format = *format;
    } else if (name == "--color") {
        auto color = parse_color(value);
        if (!color) {
            return invalid_value(name, value, "auto, always or never");
        }
        options.color = *color;
    } else if (name == "--run-timeout") {
        auto seconds = parse_positive(value);
        // The limit is 365 * 24 * 3600 = 31536000 seconds, so 31536001 is refused. Comparing
        // before the conversion also keeps the cast to long long in range.
        if (!seconds || *seconds > static_cast<unsigned long long>(max_run_timeout.count())) {
            return invalid_value(
                name, value,
                "a whole number of seconds from 1 to " + std::to_string(max_run_timeout.count()));
        }
        options.run_timeout = std::chrono::seconds(static_cast<long long>(*seconds));
    } else if (name == "--logfile") {
        if (value.empty()) {
            return invalid_value(name, value, "a file name");
        }
        options.logfile = std::string(value);
    } else if (name == "--logfile-format") {
        auto format = parse_format(value);
        // An unknown name gives nullopt, which differs from both formats, so this one test turns
        // away misspelt names as well as pretty and terse.
        if (format != ReportFormat::json && format != ReportFormat::junit) {
            return invalid_value(name, value, "json or junit");
        }
        options.logfile_format = *format;
    } else if (name == "--program") {
        if (value.empty()) {
            return invalid_value(name, value, "the path of the program under test");
        }
        options.program = std::string(value);
    } else if (name == "--shuffle-seed") {
        auto seed = parse_seed(value);
        if (!seed) {
            return invalid_value(name, value, "a whole number from 0 to 18446744073709551615");
        }
        // A seed switches shuffling on by itself. A plain --shuffle leaves the seed untouched, so
        // "--shuffle-seed 7 --shuffle" still uses 7.
        options.shuffle = true;
        options.shuffle_seed = *seed;
    }
    // A name that matches no branch also ends here without an error, so a name added to
    // takes_value needs its own branch above or its value is silently dropped.
    return std::nullopt;
}

bool takes_value(std::string_view name) {
    return name == "--skip" || name == "--test-threads" || name == "--format" ||
           name == "--color" || name == "--run-timeout" || name == "--logfile" ||
           name == "--logfile-format" || name == "--shuffle-seed" || name == "--program";
}

// Has to list the same names as apply_flag. A flag missing here would still work alone, but
// "--skip" followed by it would swallow it as a pattern.
bool is_flag(std::string_view name) {
    return name == "--exact" || name == "--ignored" || name == "--include-ignored" ||
           name == "--list" || name == "-q" || name == "--quiet" || name == "--shuffle" ||
           name == "--report-time" || name == "--show-output" || name == "--fail-if-no-tests" ||
           name == "--keep-sandbox" ||
           name == "-h" || name == "--help" || name == "--version";
}

// One of this executable's options, alone or with "=value".
bool is_option(std::string_view arg) {
    // Only arguments with two dashes are cut at '=': "--format=json" is looked up as "--format",
    // while "-q=1" stays whole and is no option. Without an '=', find returns npos and the whole
    // argument is kept.
    std::string_view name = arg.substr(0, arg.starts_with("--") ? arg.find('=') : arg.npos);
    return arg == "--" || takes_value(name) || is_flag(name);
}

// Reads the arguments one by one into Options, stopping at the first error.
class CommandLineParser {
public:
    explicit CommandLineParser(std::span<const std::string_view> args) : stream_(args) {}

    HarnessResult<Options> parse() {
        while (!stream_.done()) {
            if (auto error = take_argument()) {
                return *error;
            }
        }
        // Both flags write the same field, where the later one wins, so the conflict can be seen
        // only from these two separate records.
        if (saw_ignored_ && saw_include_ignored_) {
            return usage_error(
                "the options --ignored and --include-ignored are mutually exclusive");
        }
        // Quiet changes only the pretty format: "-q --format json" stays json. An explicit
        // "--format pretty" looks the same as the default and becomes terse.
        if (quiet_ && options_.format == ReportFormat::pretty) {
            options_.format = ReportFormat::terse;
        }
        return options_;
    }

private:
    std::optional<HarnessError> take_argument() {
        std::string_view arg = stream_.take();
        if (arg == "--") {
            // Everything after "--" is a filter, so "-- --list" selects names containing "--list".
            while (!stream_.done()) {
                options_.filters.emplace_back(stream_.take());
            }
            return std::nullopt;
        }
        // An empty argument and a lone "-" count as filters. The length test comes first because
        // arg[0] must not be read from an empty view.
        if (arg.size() < 2 || arg[0] != '-') {
            options_.filters.emplace_back(arg);
            return std::nullopt;
        }
        return take_option(arg);
    }

    std::optional<HarnessError> take_option(std::string_view arg) {
        std::string_view name = arg;
        std::optional<std::string_view> inline_value;
        // Splits at the first '=', so "--skip=a=b" has the value "a=b".
        if (auto equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            inline_value = arg.substr(equals + 1);
        }
        if (takes_value(name)) {
            auto value = stream_.value_of(inline_value, is_option);
            if (!value) {
                return usage_error("option " + std::string(name) + " requires a value");
            }
            if (auto error = apply_valued(options_, name, *value)) {
                return usage_error(*error);
            }
            return std::nullopt;
        }
        // The name is checked before the stray value, so "--foo=1" is reported as unrecognized and
        // "--list=1" as taking no value. In the latter case the flag has already been set, which
        // does no harm because the error discards the options.
        if (!apply_flag(name)) {
            return usage_error("unrecognized option '" + std::string(arg) + "'");
        }
        if (inline_value) {
            return usage_error("option " + std::string(name) + " takes no value");
        }
        return std::nullopt;
    }

    // False when `name` is no known flag.
    bool apply_flag(std::string_view name) {
        if (name == "--exact") {
            options_.exact = true;
        } else if (name == "--ignored") {
            options_.ignored = IgnoredCases::run_only;
            saw_ignored_ = true;
        } else if (name == "--include-ignored") {
            options_.ignored = IgnoredCases::run_too;
            saw_include_ignored_ = true;
        } else if (name == "--list") {
            options_.list = true;
        } else if (name == "-q" || name == "--quiet") {
            // Kept apart from the format until parse() has seen all arguments; set at once, it
            // could be undone or overridden depending on the order.
            quiet_ = true;
        } else if (name == "--shuffle") {
            options_.shuffle = true;
        } else if (name == "--report-time") {
            options_.report_time = true;
        } else if (name == "--show-output") {
            options_.show_output = true;
        } else if (name == "--fail-if-no-tests") {
            options_.fail_if_no_tests = true;
        } else if (name == "--keep-sandbox") {
            options_.keep_sandbox = true;
        } else if (name == "-h" || name == "--help") {
            options_.help = true;
        } else if (name == "--version") {
            options_.version = true;
        } else {
            return false;
        }
        return true;
    }

    ArgumentStream stream_;
    // Holds its own copies of filters, patterns and paths, so the result does not depend on the
    // argument views after parsing.
    Options options_;
    bool quiet_ = false;
    bool saw_ignored_ = false;
    bool saw_include_ignored_ = false;
};

}  // namespace

HarnessResult<Options> parse_options(std::span<const std::string_view> args) {
    return CommandLineParser(args).parse();
}

// The text is assembled in pieces so that the entry for --program can stand between two fixed
// blocks, and appears only when a variable name is given. The entries are written by hand: a new
// option needs one here as well.
std::string help_text(std::string_view program, std::string_view environment_variable) {
    std::string text = "Usage: " + std::string(program) + " [OPTIONS] [FILTER...]\n";
    text += R"(
Runs the test cases of this executable. A case is selected when its name contains
any FILTER (all cases when none is given) and no --skip pattern.

Options:
    --exact             FILTER and --skip patterns must match names exactly
    --skip PATTERN      skip cases whose name contains PATTERN (repeatable)
    --ignored           run only the cases marked ignored
    --include-ignored   run the cases marked ignored as well
    --list              list the selected cases instead of running them
    --test-threads N    run at most N cases at once (default: all selected cases)
    --format FORMAT     report as pretty (default), terse, json or junit
    --color WHEN        color the report: auto (default), always or never
    -q, --quiet         same as --format terse
    --run-timeout SECS  time limit of a child run whose case sets none (default: 30,
                        the longest a case sets; a case's own limit stays as it is)
    --logfile FILE      also write the report to FILE, kept complete after every case
    --logfile-format FORMAT
                        the format of FILE: junit (default) or json
    --shuffle           run the cases in a random order (the seed is printed)
    --shuffle-seed N    run the cases in the random order of seed N
    --report-time       show every case's duration in the pretty report
    --show-output       show the child runs of passed cases too (failed ones
                        always show theirs)
    --fail-if-no-tests  fail when no case is selected
    --keep-sandbox      keep the sandboxes of failed cases (their reports say where;
                        by default every sandbox is removed)
)";
    if (!environment_variable.empty()) {
        text += "    --program PATH      test the program at PATH instead of the one fixed at\n"
                "                        build time (also: the variable " +
                std::string(environment_variable) + ")\n";
    }
    // Begins on the opening line because a line break there would put a blank line into the option
    // list.
    text += R"(    -h, --help          print this text
    --version           print the name and version of this executable

An option's value may follow it as the next argument (unless that is one of the
options above) or after '=' ("--logfile=FILE").
A run or listing that selects no case says so on standard error.

Exit status:
      0  nothing failed
    101  a case failed
      2  usage error
      3  the run could not be carried out or its report was lost: the program
         under test is missing, the temporary directory or the clean-up guard
         could not be set up, or writing the report, listing or help failed
      4  --fail-if-no-tests is given and no case was selected
  128+N  interrupted by signal N (the cases cut off are reported cancelled)
)";
    return text;
}

}  // namespace harness
